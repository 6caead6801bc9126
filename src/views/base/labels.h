#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Every label of the program is made here. A label shows its text as it is:
// a name typed as "<b>Karim</b>" shows those very characters. Rich text is
// for markup the program writes itself, and then every stored or typed
// value inside it goes through toHtmlEscaped() first.
struct LabelOptions {
    // A palette name of COLORS or a fixed "#RRGGBB"; none lets the parent's
    // background show through.
    QString background;
    // The label is transparent to the mouse: presses and hovering count as
    // its parent's (a click area, a row that reacts to the pointer).
    bool clicks_to_parent = false;
    Qt::TextFormat format = Qt::PlainText;
};

// A label whose presses and hovering count as those of the area it sits on.
inline const LabelOptions kClickThrough{QString(), true};

// A label in that font, its text in a palette colour (or a fixed "#RRGGBB").
// Colours go through the widget's palette, not a style sheet each: screens
// that hold hundreds of labels (the agenda, the dashboard) stay fast.
QLabel* create_text_label(QWidget* parent, const QString& text, const QFont& font,
                          const QString& colour = QStringLiteral("text"), const LabelOptions& options = {});
// The same in the program's font at that size and weight.
QLabel* create_text_label(QWidget* parent, const QString& text, int point_size = 9,
                          const QString& colour = QStringLiteral("text"), bool bold = false);
