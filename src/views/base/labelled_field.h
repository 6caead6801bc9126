#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// A form's fields: a label and its box side by side in two cells of a grid,
// the box a one-line entry, a combo box or a multi-line text.

// The combo box's open list becomes as wide as its longest entry (never
// narrower than the box), measured again whenever its entries change.
void fit_popup_width(QComboBox* combo);

// The field is a QLineEdit ("entry", the default for any unknown type), a
// QComboBox ("combo": editable, or a choice from its list only when read-
// only; width - 2 characters, its open list as wide as its longest entry)
// or a QPlainTextEdit ("text": four lines high; Tab moves to the next field).
struct LabelEntry {
    QLabel* label = nullptr;
    QWidget* field = nullptr;

    QLineEdit* line_edit() const;
    QComboBox* combo() const;
    QPlainTextEdit* text_edit() const;
};

// Label in cell (row, col), field in (row, col + 1) of the parent's grid
// layout (one is created when the parent has no layout yet; a parent with
// another kind of layout is a programming error: std::invalid_argument).
LabelEntry create_label_entry(QWidget* parent, const QString& label_text, int row, int col = 0,
                              int width = 30, const QString& default_value = QString(), bool readonly = false,
                              const QString& entry_type = QStringLiteral("entry"));

// A form's one-line entry outside a grid: 10-point, width_chars wide,
// holding text with its start in view.
QLineEdit* create_entry(QWidget* parent, int width_chars, const QString& text = QString());

// Gives a one-line box a text from the program, its start in view. Qt puts
// the cursor, and the view with it, at the end of a text set in a box: a
// box narrower than its text would show how the text ends.
void set_entry_text(QLineEdit* box, const QString& text);
