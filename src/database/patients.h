#pragma once

#include "core/record.h"

#include <QString>

#include <optional>
#include <string_view>

namespace db {

// Active (or, with archived, archived) patients by last then first name,
// then identifier. A non-empty search keeps those whose last name, first
// name, ssn, phone or mobile contains it, literally and without regard to
// case.
Records get_patients(const QString& search = QString(), bool archived = false, int limit = 200,
                     int offset = 0);
// The patient, archived or not.
std::optional<Record> get_patient(qint64 patient_id);
// Save pattern (see save_pattern.h).
qint64 save_patient(const Record& data, std::optional<qint64> patient_id = std::nullopt);
// Archives the patient; hard deletes the row instead (refused by the
// database while any record names the patient).
void delete_patient(qint64 patient_id, bool hard = false);
qint64 count_patients(bool archived = false);
// The pickers' feed: id, first_name, last_name of active patients whose
// last or first name contains each blank-separated word of search (typing
// more narrows the list: "Khelifi Kar"), by last name, then identifier. A
// search without a word gives an empty list.
Records get_patient_names(const QString& search = QString(), int limit = 10);

// The register's statements, for measuring them on one connection.
namespace sql {
// A page of active patients without a search: ?1 the limit, ?2 the offset,
// ?3 the names read from the name index (see get_patients).
extern const std::string_view active_patients;
// The active patients' number (count_patients, and the dashboard's first
// counter). Every patient is counted from the pages of the smallest index,
// without visiting its entries; those not active (archived, or whatever
// else another program wrote: NULL, other numbers, texts) are few, and
// found along the search index: the difference is the active patients.
inline constexpr std::string_view active_patient_count =
    "SELECT (SELECT COUNT(*) FROM patients) - (SELECT COUNT(*) FROM patients "
    "WHERE is_archived IS NULL OR is_archived < 0 OR is_archived > 0)";
} // namespace sql

} // namespace db
