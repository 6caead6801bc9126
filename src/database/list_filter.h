#pragma once

#include "core/record.h"

#include <QString>

#include <optional>
#include <string>

namespace db {

// Builds "WHERE a AND b" from fixed condition texts, each with one "?"
// placeholder for its bound value; a filter whose value is absent or empty
// is left out, so that the remaining ones can use their indexes.
class ListFilter {
public:
    void add(const char* condition, const QString& value);
    void add(const char* condition, std::optional<qint64> value);
    // The base statement, the conditions and the tail (ORDER BY ...).
    std::string sql(std::string_view base, std::string_view tail) const;
    const Params& params() const { return m_params; }
    // Binds one more value (a limit) after the conditions' ones.
    void bind(const Value& value) { m_params.push_back(value); }

private:
    std::string m_where;
    Params m_params;
};

} // namespace db
