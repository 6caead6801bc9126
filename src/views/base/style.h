#pragma once

#include <QFont>
#include <QString>

class QApplication;
class QWidget;

// The program's one look: the Fusion style, a palette and one application
// stylesheet, all made from constants::COLORS. Installed once per run.
void apply_app_style(QApplication& app);
QString app_style_sheet();

// "Segoe UI" at that point size; where the family is not installed, Qt's
// default family at that size.
QFont app_font(int point_size, bool bold = false);

// A palette name of COLORS, or a fixed "#RRGGBB", as a stylesheet colour.
QString style_color(const QString& name_or_hex);

// n times the width of "0" in the widget's font: the measure of widths
// given in characters.
int chars_width(const QWidget* widget, int n);
// Makes a line edit, combo box or text box at least n characters wide, its
// frame and margins added; other widgets get n characters exactly.
void set_width_chars(QWidget* widget, int n);

// Paints widget's own background (not its children's) in that colour. The
// widget keeps its object name; one without a name gets "calvenor_bg".
void set_background(QWidget* widget, const QString& name_or_hex);
