#include "database/patients.h"

#include "database/connection.h"
#include "database/save_pattern.h"
#include "utils/clock.h"

namespace db {
namespace {
const QString kTable = QStringLiteral("patients");
} // namespace

Records get_patients(const QString& search, bool archived, int limit, int offset) {
    // contains_text folds the search once per statement, literally ("%"
    // and "_" are plain characters). The search sorts its matches instead of
    // walking the name index ("+last_name"): the walk would seek every
    // patient's row for the phone and social security columns, which is
    // several times slower than one pass over the table when few match.
    static constexpr std::string_view kAll = "SELECT * FROM patients WHERE is_archived = ?1 "
                                             "ORDER BY last_name, first_name LIMIT ?2 OFFSET ?3";
    static constexpr std::string_view kSearch =
        "SELECT * FROM patients WHERE is_archived = ?1 AND (contains_text(last_name, ?4) "
        "OR contains_text(first_name, ?4) OR contains_text(ssn, ?4) "
        "OR contains_text(phone, ?4) OR contains_text(mobile, ?4)) "
        "ORDER BY +last_name, first_name LIMIT ?2 OFFSET ?3";
    Connection conn(Access::Read);
    if (search.isEmpty())
        return conn.query(kAll, {archived ? 1 : 0, limit, offset});
    return conn.query(kSearch, {archived ? 1 : 0, limit, offset, search});
}

std::optional<Record> get_patient(qint64 patient_id) {
    return get_record(kTable, patient_id);
}

qint64 save_patient(const Record& data, std::optional<qint64> patient_id) {
    return save_record(kTable, data, patient_id);
}

void delete_patient(qint64 patient_id, bool hard) {
    if (hard) {
        delete_record(kTable, patient_id);
        return;
    }
    static constexpr std::string_view kArchive =
        "UPDATE patients SET is_archived = 1, updated_at = ?2 WHERE id = ?1";
    Connection conn(Access::Write);
    conn.execute(kArchive, {patient_id, utils::now_iso()});
}

qint64 count_patients(bool archived) {
    static constexpr std::string_view kCount = "SELECT COUNT(*) FROM patients WHERE is_archived = ?1";
    Connection conn(Access::Read);
    return conn.scalar(kCount, {archived ? 1 : 0}).to_int();
}

Records get_patient_names(const QString& search, int limit) {
    static constexpr std::string_view kNames =
        "SELECT id, first_name, last_name FROM patients WHERE is_archived = 0 "
        "AND (contains_text(last_name, ?1) OR contains_text(first_name, ?1)) "
        "ORDER BY last_name LIMIT ?2";
    if (search.isEmpty())
        return {};
    Connection conn(Access::Read);
    return conn.query(kNames, {search, limit});
}

} // namespace db
