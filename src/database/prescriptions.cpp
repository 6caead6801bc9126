#include "database/prescriptions.h"

#include "database/connection.h"
#include "database/list_filter.h"
#include "database/save_pattern.h"

namespace db {

Records get_prescriptions(std::optional<qint64> patient_id, int limit) {
    static constexpr std::string_view kBase =
        "SELECT pr.*, p.first_name || ' ' || p.last_name AS patient_name FROM prescriptions pr "
        "JOIN patients p ON p.id = pr.patient_id";
    static constexpr std::string_view kOrder = "ORDER BY pr.prescription_date DESC, pr.id DESC LIMIT ?";
    ListFilter filter;
    filter.add("pr.patient_id = ?", patient_id);
    filter.bind(limit);
    Connection conn(Access::Read);
    return conn.query(filter.sql(kBase, kOrder), filter.params());
}

qint64 save_prescription(const Record& data, const Records& items, std::optional<qint64> prescription_id) {
    return save_with_children(QStringLiteral("prescriptions"), data, prescription_id,
                              QStringLiteral("prescription_items"), QStringLiteral("prescription_id"), items);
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
