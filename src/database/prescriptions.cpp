/*
 * Stores prescriptions as a header row with its ordered lines. Writes and deletions go through the
 * save pattern, which handles header and lines in one transaction. The reads each make their own
 * use of a read connection, so a header and its lines fetched by two calls may come from different
 * states of the file.
 */
#include "database/prescriptions.h"

#include "database/connection.h"
#include "database/list_filter.h"
#include "database/save_pattern.h"

namespace db {

Records get_prescriptions(std::optional<qint64> patient_id, int limit) {
    static constexpr std::string_view kBase =
        "SELECT pr.*, p.first_name || ' ' || p.last_name AS patient_name FROM prescriptions pr "
        "JOIN patients p ON p.id = pr.patient_id";
    // Prescriptions of the same date come latest identifier first, which keeps the order fixed
    // from one call to the next.
    static constexpr std::string_view kOrder = "ORDER BY pr.prescription_date DESC, pr.id DESC LIMIT ?";
    ListFilter filter;
    filter.add("pr.patient_id = ?", patient_id);
    // Bound after the patient condition, because its plain "?" stands last in the statement and
    // placeholders take values by position.
    filter.bind(limit);
    Connection conn(Access::Read);
    return conn.query(filter.sql(kBase, kOrder), filter.params());
}

qint64 save_prescription(const Record& data, const Records& items, std::optional<qint64> prescription_id) {
    return save_with_children(QStringLiteral("prescriptions"), data, prescription_id,
                              QStringLiteral("prescription_items"), QStringLiteral("prescription_id"), items);
}

std::optional<Record> get_prescription(qint64 prescription_id) {
    static constexpr std::string_view kHeader = "SELECT * FROM prescriptions WHERE id = ?1";
    Connection conn(Access::Read);
    return conn.query_one(kHeader, {prescription_id});
}

std::map<qint64, int> count_prescription_items(const std::vector<qint64>& prescription_ids) {
    std::map<qint64, int> counts;
    // An empty list must stop here: the text below already holds one placeholder and would find no
    // value for it.
    if (prescription_ids.empty())
        return counts;
    // One placeholder per identifier; the identifiers themselves are bound.
    std::string sql =
        "SELECT prescription_id, COUNT(*) AS n FROM prescription_items WHERE prescription_id IN (?";
    // Counting starts at 1 for that first placeholder: three identifiers give "IN (?, ?, ?)".
    for (std::size_t i = 1; i < prescription_ids.size(); ++i)
        sql += ", ?";
    sql += ") GROUP BY prescription_id";
    Params params(prescription_ids.begin(), prescription_ids.end());
    Connection conn(Access::Read);
    for (const Record& row : conn.query(sql, params))
        counts[row.integer(u"prescription_id")] = static_cast<int>(row.integer(u"n"));
    return counts;
}

Records get_prescription_items(qint64 prescription_id) {
    static constexpr std::string_view kItems =
        "SELECT * FROM prescription_items WHERE prescription_id = ?1 ORDER BY sort_order, id";
    Connection conn(Access::Read);
    return conn.query(kItems, {prescription_id});
}

void delete_prescription(qint64 prescription_id) {
    delete_with_children(QStringLiteral("prescriptions"), prescription_id,
                         QStringLiteral("prescription_items"), QStringLiteral("prescription_id"));
}

} // namespace db
