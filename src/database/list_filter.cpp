/*
 * Collects conditions and their values side by side, so that the text from sql() and the list from
 * params() match placeholder by placeholder.
 */
#include "database/list_filter.h"

namespace db {

void ListFilter::add(const char* condition, const QString& value) {
    if (value.isEmpty())
        return;
    m_where += m_where.empty() ? " WHERE " : " AND ";
    m_where += condition;
    m_params.push_back(value);
}

void ListFilter::add(const char* condition, std::optional<qint64> value) {
    // Only an absent value is skipped; an id of 0 still filters.
    if (!value)
        return;
    m_where += m_where.empty() ? " WHERE " : " AND ";
    m_where += condition;
    m_params.push_back(*value);
}

std::string ListFilter::sql(std::string_view base, std::string_view tail) const {
    std::string out(base);
    out += m_where;
    out += ' ';
    out += tail;
    return out;
}

} // namespace db
