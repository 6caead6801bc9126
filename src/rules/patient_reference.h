#pragma once

#include "database/record.h"

#include <QString>

#include <optional>

// How the patient pickers show a patient and read one back.
namespace patient_reference {

// "Dupont Jean (12)": last name, first name, identifier in parentheses, from
// a record holding id, last_name and first_name.
QString patient_reference(const db::Record& patient);
// The identifier inside the last parentheses of a picker's text: the text
// after the last "(" with every ")" removed and blanks trimmed, read as a
// whole number. Nothing when the text lacks "(" or ")" or that number
// cannot be read.
std::optional<qint64> patient_id_from_reference(const QString& text);

} // namespace patient_reference
