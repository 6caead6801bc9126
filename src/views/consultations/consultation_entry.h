#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// A one-line entry of the consultation form: 10-point, width_chars wide,
// showing the start of its value.
QLineEdit* consultation_entry(QWidget* parent, int width_chars, const QString& value = QString());
