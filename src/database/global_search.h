#pragma once

#include "core/record.h"

#include <QString>

#include <array>
#include <string_view>

namespace db {

// The top bar's search: {type, id, text, detail} of active patients,
// medications, consultations and documents whose texts contain the search
// literally (case folded), at most limit of each kind, in that order of
// kinds. Fewer than two characters find nothing.
Records global_search(const QString& query, int limit = 30);

namespace sql {
// Patients, medications, consultations, documents: ?1 the folded search,
// ?2 the limit.
extern const std::array<std::string_view, 4> global_search;
} // namespace sql

} // namespace db
