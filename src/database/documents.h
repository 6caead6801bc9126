#pragma once

#include "core/record.h"

#include <QString>

#include <optional>

namespace db {

// Documents with patient_name, newest created_at first; an empty type
// does not restrict.
Records get_documents(std::optional<qint64> patient_id = std::nullopt,
                      const QString& document_type = QString(), int limit = 100);
// The document with patient_name; nothing when it or its patient is missing.
std::optional<Record> get_document(qint64 document_id);
// Save pattern (see save_pattern.h).
qint64 save_document(const Record& data, std::optional<qint64> document_id = std::nullopt);
void delete_document(qint64 document_id);

} // namespace db
