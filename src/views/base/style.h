#pragma once

#include <QFont>
#include <QString>

class QLineEdit;

class QApplication;
class QWidget;

// The program's one look: the Fusion style, a palette and one application
// stylesheet, all made from constants::COLORS. Installed once per run.
void apply_app_style(QApplication& app);
QString app_style_sheet();

// Qt's own texts in French (context menus, file dialogs, standard buttons):
// Debian's qtbase_fr translation, kept by app. False when it is not
// installed; the texts then stay in English.
bool load_qt_translations(QApplication& app);

// The family every text uses: "Segoe UI" where it is installed, else the
// humanist sans the install script provides (Noto Sans), else Qt's default.
QString app_font_family();
// app_font_family() at that point size.
QFont app_font(int point_size, bool bold = false);

// The screens' pixel widths are drawn for "Segoe UI" 9, whose average
// character is 7 pixels wide: a width in those pixels, scaled by the
// average character of the font in use.
int scaled_width(int segoe_pixels);

// A palette name of COLORS, or a fixed "#RRGGBB", as a stylesheet colour.
QString style_color(const QString& name_or_hex);

// n times the width of "0" in the widget's font: the measure of widths
// given in characters.
int chars_width(const QWidget* widget, int n);
// Makes a line edit, combo box or text box at least n characters wide, its
// frame and margins added; other widgets get n characters exactly.
void set_width_chars(QWidget* widget, int n);
// The width set_width_chars gives widget for n characters.
int width_for_chars(const QWidget* widget, int n);

// Paints widget's own background (not its children's) in that colour. The
// widget keeps its object name; one without a name gets "calvenor_bg".
void set_background(QWidget* widget, const QString& name_or_hex);
// Hides the box's text, each typed character showing as "*". The hint comes
// from a style of its own: under the program's style sheets a box's own
// lineedit-password-character is not applied.
void set_password_echo(QLineEdit* box);
