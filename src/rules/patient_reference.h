#pragma once

// How the patient pickers show a patient and read back the one chosen.

#include "database/record.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace patient_reference {

// "Last First (12)" from a record with id, last_name and first_name.
QString reference_of(const db::Record& patient);
// The references of the records, in their order.
QStringList references_of(const db::Records& patients);
// What every patient picker suggests for the typed text: the references of
// the active patients found by it (ten at most).
QStringList suggestions_for(const QString& typed);
// The identifier in the text's last parentheses: the text after its last
// "(", without ")", trimmed, as a whole number; nothing without one.
std::optional<qint64> patient_id_of(const QString& text);

} // namespace patient_reference
