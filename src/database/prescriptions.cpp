#include "database/prescriptions.h"

#include "database/connection.h"
#include "database/save_pattern.h"

namespace db {

Records get_prescriptions(std::optional<qint64> patient_id, int limit) {
    static constexpr std::string_view kAll =
        "SELECT pr.*, p.first_name || ' ' || p.last_name AS patient_name FROM prescriptions pr "
        "JOIN patients p ON p.id = pr.patient_id ORDER BY pr.prescription_date DESC LIMIT ?1";
    static constexpr std::string_view kOfPatient =
        "SELECT pr.*, p.first_name || ' ' || p.last_name AS patient_name FROM prescriptions pr "
        "JOIN patients p ON p.id = pr.patient_id WHERE pr.patient_id = ?2 "
        "ORDER BY pr.prescription_date DESC LIMIT ?1";
    Connection conn(Access::Read);
    if (patient_id)
        return conn.query(kOfPatient, {limit, *patient_id});
    return conn.query(kAll, {limit});
}

qint64 save_prescription(const Record& data, const Records& items, std::optional<qint64> prescription_id,
                         int* changed) {
    static constexpr std::string_view kClear = "DELETE FROM prescription_items WHERE prescription_id = ?1";
    Connection conn(Access::Write);
    const qint64 id = save_record(conn, QStringLiteral("prescriptions"), data, prescription_id, changed);
    if (prescription_id)
        conn.execute(kClear, {id});
    insert_children(conn, QStringLiteral("prescription_items"), QStringLiteral("prescription_id"), id, items,
                    true);
    return id;
}

Records get_prescription_items(qint64 prescription_id) {
    static constexpr std::string_view kItems =
        "SELECT * FROM prescription_items WHERE prescription_id = ?1 ORDER BY sort_order, id";
    Connection conn(Access::Read);
    return conn.query(kItems, {prescription_id});
}

void delete_prescription(qint64 prescription_id) {
    static constexpr std::string_view kItems = "DELETE FROM prescription_items WHERE prescription_id = ?1";
    static constexpr std::string_view kHeader = "DELETE FROM prescriptions WHERE id = ?1";
    Connection conn(Access::Write);
    conn.execute(kItems, {prescription_id});
    conn.execute(kHeader, {prescription_id});
}

} // namespace db
