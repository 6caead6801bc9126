#include "database/patients.h"

#include "database/connection.h"
#include "database/save_pattern.h"
#include "utils/clock.h"

#include <optional>

namespace db {
namespace {
const QString kTable = QStringLiteral("patients");

// French order (the collation french_name of every connection) cannot
// walk the binary name index, but the names read from it come nearly in
// that order, which spares the sort most of its work. The list of active
// patients therefore sorts the names read from that index, far smaller
// than the table, and reads the table only for the first of them, sifting
// out archived patients: the statement's last parameter is that number of
// names. It starts at twice the rows the page reaches and grows while
// archived patients left the page short and names remain unread.
Records first_active(Connection& conn, std::string_view sql, Params params, qint64 page_rows, qint64 reach) {
    static constexpr std::string_view kCountAll = "SELECT COUNT(*) FROM patients";
    qint64 names = 2 * reach + 50;
    std::optional<qint64> all;
    params.push_back(names);
    for (;;) {
        params.back() = names;
        Records rows = conn.query(sql, params);
        if (static_cast<qint64>(rows.size()) >= page_rows)
            return rows;
        if (!all)
            all = conn.scalar(kCountAll).to_int();
        if (names >= *all)
            return rows;
        names *= 4;
    }
}

} // namespace

const std::string_view sql::active_patients =
    "SELECT p.* FROM (SELECT id, last_name, first_name FROM patients "
    "ORDER BY last_name COLLATE french_name, first_name COLLATE french_name, id LIMIT ?3) AS k "
    "CROSS JOIN patients AS p ON p.id = k.id WHERE p.is_archived = 0 "
    "ORDER BY k.last_name COLLATE french_name, k.first_name COLLATE french_name, k.id LIMIT ?1 OFFSET ?2";

// Rows of the same name come in identifier order, so that the pages are
// slices of one order.
Records get_patients(const QString& search, bool archived, int limit, int offset) {
    // The searches and the other lists sort only the identifiers and names
    // of the rows they keep, read from the narrow search index, then read
    // the page's rows by identifier. contains_text folds the search once
    // per statement, literally ("%" and "_" are plain characters).
    static constexpr std::string_view kList =
        "SELECT p.* FROM (SELECT id, last_name, first_name FROM patients WHERE is_archived = ?1 "
        "ORDER BY last_name COLLATE french_name, first_name COLLATE french_name, id LIMIT ?2 OFFSET ?3) AS k "
        "CROSS JOIN patients AS p ON p.id = k.id "
        "ORDER BY k.last_name COLLATE french_name, k.first_name COLLATE french_name, k.id";
    static constexpr std::string_view kSearch =
        "SELECT p.* FROM (SELECT id, last_name, first_name FROM patients WHERE is_archived = ?1 "
        "AND contains_text(last_name, first_name, ssn, phone, mobile, ?4) "
        "ORDER BY last_name COLLATE french_name, first_name COLLATE french_name, id LIMIT ?2 OFFSET ?3) AS k "
        "CROSS JOIN patients AS p ON p.id = k.id "
        "ORDER BY k.last_name COLLATE french_name, k.first_name COLLATE french_name, k.id";
    Connection conn(Access::Read);
    if (!search.isEmpty())
        return conn.query(kSearch, {archived ? 1 : 0, limit, offset, search});
    if (archived || limit < 0 || offset < 0)
        return conn.query(kList, {archived ? 1 : 0, limit, offset});
    return first_active(conn, sql::active_patients, {limit, offset}, limit,
                        static_cast<qint64>(limit) + offset);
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
    conn.commit();
}

qint64 count_patients(bool archived) {
    static constexpr std::string_view kArchived = "SELECT COUNT(*) FROM patients WHERE is_archived = 1";
    Connection conn(Access::Read);
    return conn.scalar(archived ? kArchived : sql::active_patient_count).to_int();
}

Records get_patient_names(const QString& search, int limit) {
    static constexpr std::string_view kNames =
        "SELECT id, first_name, last_name FROM patients "
        "WHERE is_archived = 0 AND contains_words(?1, last_name, first_name) "
        "ORDER BY last_name COLLATE french_name, id LIMIT ?2";
    if (search.trimmed().isEmpty() || limit == 0)
        return {};
    Connection conn(Access::Read);
    return conn.query(kNames, {search, limit});
}

} // namespace db
