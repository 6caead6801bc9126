/*
 * Lists, reads, saves and deletes documents; both reads join the patient for patient_name, while
 * saving and deleting go through the shared record helpers.
 */
#include "database/documents.h"

#include "database/connection.h"
#include "database/list_filter.h"
#include "database/save_pattern.h"

namespace db {

Records get_documents(std::optional<qint64> patient_id, const QString& document_type, int limit) {
    static constexpr std::string_view kBase =
        "SELECT d.*, p.first_name || ' ' || p.last_name AS patient_name FROM documents d "
        "JOIN patients p ON p.id = d.patient_id";
    static constexpr std::string_view kOrder = "ORDER BY d.created_at DESC, d.id DESC LIMIT ?";
    // Conditions and values must be added in the same order, as the placeholders are matched by
    // position, with the limit last.
    ListFilter filter;
    filter.add("d.patient_id = ?", patient_id);
    filter.add("d.document_type = ?", document_type);
    filter.bind(limit);
    Connection conn(Access::Read);
    return conn.query(filter.sql(kBase, kOrder), filter.params());
}

std::optional<Record> get_document(qint64 document_id) {
    // Repeats the join of the list, so that a single document carries the same columns as a listed
    // one.
    static constexpr std::string_view kOne =
        "SELECT d.*, p.first_name || ' ' || p.last_name AS patient_name FROM documents d "
        "JOIN patients p ON p.id = d.patient_id WHERE d.id = ?1";
    Connection conn(Access::Read);
    return conn.query_one(kOne, {document_id});
}

qint64 save_document(const Record& data, std::optional<qint64> document_id) {
    return save_record(QStringLiteral("documents"), data, document_id);
}

void delete_document(qint64 document_id) {
    delete_record(QStringLiteral("documents"), document_id);
}

} // namespace db
