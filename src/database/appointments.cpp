/*
 * Reads and writes appointments. The list joins each appointment to its patient and narrows the
 * result with a ListFilter, while single-row work goes to the shared record helpers by table name.
 * The count runs its own query on a read connection.
 */
#include "database/appointments.h"

#include "database/connection.h"
#include "database/list_filter.h"
#include "database/save_pattern.h"
#include "utils/clock.h"

namespace db {

Records get_appointments(const QString& day, std::optional<qint64> patient_id, const QString& status,
                         const QString& start_date, const QString& end_date) {
    // The inner join leaves out an appointment whose patient row is missing, and in SQLite `||`
    // gives NULL for patient_name if either name is NULL.
    static constexpr std::string_view kBase =
        "SELECT a.*, p.first_name || ' ' || p.last_name AS patient_name, p.phone AS patient_phone, "
        "p.mobile AS patient_mobile FROM appointments a JOIN patients p ON p.id = a.patient_id";
    static constexpr std::string_view kOrder = "ORDER BY a.appointment_date, a.start_time, a.id";
    ListFilter filter;
    filter.add("a.appointment_date = ?", day);
    filter.add("a.patient_id = ?", patient_id);
    filter.add("a.status = ?", status);
    filter.add("a.appointment_date >= ?", start_date);
    filter.add("a.appointment_date <= ?", end_date);
    Connection conn(Access::Read);
    return conn.query(filter.sql(kBase, kOrder), filter.params());
}

std::optional<Record> get_appointment(qint64 appointment_id) {
    return get_record(QStringLiteral("appointments"), appointment_id);
}

qint64 save_appointment(const Record& data, std::optional<qint64> appointment_id) {
    return save_record(QStringLiteral("appointments"), data, appointment_id);
}

void delete_appointment(qint64 appointment_id) {
    delete_record(QStringLiteral("appointments"), appointment_id);
}

qint64 count_appointments_today() {
    static constexpr std::string_view kCount =
        "SELECT COUNT(*) FROM appointments WHERE appointment_date = ?1";
    Connection conn(Access::Read);
    // The day is bound as text in ISO form, so 5 March 2024 is compared as "2024-03-05".
    return conn.scalar(kCount, {utils::today().toString(Qt::ISODate)}).to_int();
}

} // namespace db
