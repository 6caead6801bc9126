/*
 * Builds a filled line edit and moves its cursor, initially after the text, back to position 0.
 */
#include "views/consultations/consultation_entry.h"

#include "views/base/style.h"

#include <QLineEdit>

QLineEdit* consultation_entry(QWidget* parent, int width_chars, const QString& value) {
    auto* edit = new QLineEdit(value, parent);
    edit->setFont(app_font(10));
    set_width_chars(edit, width_chars);
    edit->setCursorPosition(0);
    return edit;
}
