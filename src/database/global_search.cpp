#include "database/global_search.h"

#include "database/connection.h"

namespace db {

// ?1 is the search, folded once per statement by contains_text and matched
// literally: no wildcard of LIKE applies.
// Each kind comes in identifier order, the order of a plain scan of its
// table, whatever index the engine walks: the patients' and consultations'
// search indexes lead with the identifier, so that the scans read narrow
// entries and stop at the limit.
const std::array<std::string_view, 4> sql::global_search = {
    R"SQL(
SELECT 'patient' AS type, id, last_name || ' ' || first_name AS text, COALESCE(phone, '') AS detail
FROM patients
WHERE is_archived = 0
  AND contains_text(last_name, first_name, phone, ?1)
ORDER BY id
LIMIT ?2
)SQL",
    R"SQL(
SELECT 'medicament' AS type, id, name AS text,
       COALESCE(generic_name, '') || ' - ' || COALESCE(form, '') AS detail
FROM medications
WHERE contains_text(name, generic_name, ?1)
ORDER BY id
LIMIT ?2
)SQL",
    R"SQL(
SELECT 'consultation' AS type, c.id AS id,
       COALESCE(p.last_name, '') || ' ' || COALESCE(p.first_name, '') || ' - ' || COALESCE(c.diagnosis, '') AS text,
       c.consultation_date AS detail
FROM consultations c
LEFT JOIN patients p ON p.id = c.patient_id
WHERE contains_text(c.diagnosis, c.reason, ?1)
ORDER BY c.id
LIMIT ?2
)SQL",
    R"SQL(
SELECT 'document' AS type, id, title AS text, document_type AS detail
FROM documents
WHERE contains_text(title, content, ?1)
ORDER BY id
LIMIT ?2
)SQL",
};

Records global_search(const QString& query, int limit) {
    // Characters, not UTF-16 units: one emoji is one character typed.
    if (query.toUcs4().size() < 2)
        return {};
    const Params params{query, limit};
    Connection conn(Access::Read);
    Records out;
    for (const std::string_view query_sql : sql::global_search) {
        Statement st = conn.prepare(query_sql);
        st.bind(params);
        while (st.step())
            out.push_back(st.row());
    }
    return out;
}

} // namespace db
