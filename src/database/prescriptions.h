#pragma once

#include "core/record.h"

#include <map>
#include <optional>
#include <vector>

namespace db {

// Prescription headers with patient_name, newest prescription_date first.
Records get_prescriptions(std::optional<qint64> patient_id = std::nullopt, int limit = 100);
// One transaction: the header is updated (given columns) or inserted, then
// the lines are replaced as a whole set, each with prescription_id and its
// position from 0 as sort_order. Returns the prescription id. An update of a
// header that no longer exists raises StaleRecord and writes nothing.
qint64 save_prescription(const Record& data, const Records& items,
                         std::optional<qint64> prescription_id = std::nullopt);
// The header row alone, or nothing.
std::optional<Record> get_prescription(qint64 prescription_id);
// Its lines in sort_order.
Records get_prescription_items(qint64 prescription_id);
// The number of lines of each of those prescriptions, in one query; a
// prescription without lines is absent from the map.
std::map<qint64, int> count_prescription_items(const std::vector<qint64>& prescription_ids);
// One transaction: its lines, then the header.
void delete_prescription(qint64 prescription_id);

} // namespace db
