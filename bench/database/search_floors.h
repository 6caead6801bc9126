#pragma once

#include "database/connection.h"
#include "database/global_search.h"
#include "database/patients.h"

#include <QString>

#include <array>
#include <string_view>
#include <vector>

// The floors of the searches and of the register: for each statement the
// best plan found on the large practice, a search matched by SQLite's own
// LIKE instead of the data store's folding. For the benchmarks' texts
// (ASCII letters, or accented letters that match themselves) LIKE finds
// the same rows; each benchmark checks that it does, in the same order,
// before it measures. The register's first page and its count of active
// patients match no text: their floors are the data store's own statements
// on one connection, db::sql::active_patients with its names read in one
// round (twice the page and 50) and db::sql::active_patient_count.
namespace bench {

// ?1 the LIKE pattern of the search (like_pattern), ?2 the limit.
inline constexpr std::array<std::string_view, 4> kGlobalSearchFloors = {
    R"SQL(
SELECT 'patient' AS type, id, last_name || ' ' || first_name AS text, COALESCE(phone, '') AS detail
FROM patients
WHERE is_archived = 0
  AND (last_name LIKE ?1 ESCAPE '\' OR first_name LIKE ?1 ESCAPE '\' OR phone LIKE ?1 ESCAPE '\')
ORDER BY id
LIMIT ?2
)SQL",
    R"SQL(
SELECT 'medicament' AS type, id, name AS text,
       COALESCE(generic_name, '') || ' - ' || COALESCE(form, '') AS detail
FROM medications
WHERE name LIKE ?1 ESCAPE '\' OR generic_name LIKE ?1 ESCAPE '\'
ORDER BY id
LIMIT ?2
)SQL",
    R"SQL(
SELECT 'consultation' AS type, c.id AS id,
       COALESCE(p.last_name, '') || ' ' || COALESCE(p.first_name, '') || ' - ' || COALESCE(c.diagnosis, '') AS text,
       c.consultation_date AS detail
FROM consultations c
LEFT JOIN patients p ON p.id = c.patient_id
WHERE c.diagnosis LIKE ?1 ESCAPE '\' OR c.reason LIKE ?1 ESCAPE '\'
ORDER BY c.id
LIMIT ?2
)SQL",
    R"SQL(
SELECT 'document' AS type, id, title AS text, document_type AS detail
FROM documents
WHERE title LIKE ?1 ESCAPE '\' OR content LIKE ?1 ESCAPE '\'
ORDER BY id
LIMIT ?2
)SQL",
};

// The register's search of ?1 (a LIKE pattern): the identifiers and names
// of the matches sorted, read from the narrow search index, then the page's
// rows.
inline constexpr std::string_view kRegisterSearchFloor =
    "SELECT p.* FROM (SELECT id, last_name, first_name FROM patients WHERE is_archived = 0 "
    "AND (last_name LIKE ?1 ESCAPE '\\' OR first_name LIKE ?1 ESCAPE '\\' OR ssn LIKE ?1 ESCAPE '\\' "
    "OR phone LIKE ?1 ESCAPE '\\' OR mobile LIKE ?1 ESCAPE '\\') "
    "ORDER BY last_name COLLATE french_name, first_name COLLATE french_name, id LIMIT 200) AS k "
    "CROSS JOIN patients AS p ON p.id = k.id "
    "ORDER BY k.last_name COLLATE french_name, k.first_name COLLATE french_name, k.id";

// The LIKE pattern that finds text anywhere, its wildcards taken literally.
inline QString like_pattern(const QString& text) {
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// The rows of a prepared statement, read into records as the data store
// reads them.
inline db::Records read_rows(db::Statement& st, const db::Params& params) {
    st.bind(params);
    db::Records rows;
    while (st.step())
        rows.push_back(st.row());
    return rows;
}

// The rows of the floor of statement kind (0 to 3), read as the data store
// reads them.
inline db::Records global_search_floor(db::Connection& conn, std::size_t kind, const QString& text,
                                       int limit = 30) {
    return conn.query(kGlobalSearchFloors[kind], {like_pattern(text), limit});
}

// What the texts of the benchmarks are: rare (one document names that
// patient), common (the consultations' most frequent reason) and no match.
struct SearchText {
    const char* name;
    const char* text;
};
inline constexpr std::array<SearchText, 3> kSearchTexts = {
    {{"rare", "Gaël Ikhlef"}, {"common", "toux"}, {"none", "xqzw"}}};

} // namespace bench
