#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace db {

// One SQLite value, keeping its storage class so that a REAL 1500 stays a
// real (written out later as 1500.0) and NULL stays distinct from "".
class Value {
public:
    enum class Type { Null, Integer, Real, Text };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v)
        : m_v(static_cast<qint64>(v ? 1 : 0)) {}
    Value(int v)
        : m_v(static_cast<qint64>(v)) {}
    Value(long v)
        : m_v(static_cast<qint64>(v)) {}
    Value(long long v)
        : m_v(static_cast<qint64>(v)) {}
    Value(double v)
        : m_v(v) {}
    Value(const QString& v)
        : m_v(v) {}
    Value(const char* v)
        : m_v(QString::fromUtf8(v)) {}
    template <typename T> Value(const std::optional<T>& v) {
        if (v)
            *this = Value(*v);
    }

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool is_null() const { return type() == Type::Null; }
    bool is_integer() const { return type() == Type::Integer; }
    bool is_real() const { return type() == Type::Real; }
    bool is_text() const { return type() == Type::Text; }

    // Conversions follow SQLite's own rules: text that is not a number gives
    // the fallback, a real gives its integer part.
    qint64 to_int(qint64 fallback = 0) const;
    double to_double(double fallback = 0.0) const;
    // NULL gives "", integers their decimal text, reals their shortest
    // round-trip text with a fractional part (1500.0).
    QString to_text() const;

    bool operator==(const Value& other) const = default;

private:
    std::variant<std::monostate, qint64, double, QString> m_v;
};

// Shortest decimal text that reads back as the same double, always with a
// fractional part or an exponent ("1500.0", "0.1", "1e+20").
QString real_text(double v);

// One row as an ordered map from column name to value: keys keep the order
// of the columns (or of insertion), lookups by name are linear, which is
// the fastest choice for rows of a few dozen columns.
class Record {
public:
    using Field = std::pair<QString, Value>;

    Record() = default;
    Record(std::initializer_list<Field> fields);

    bool contains(QStringView key) const { return find(key) != nullptr; }
    // The value under key. In a row read from the database a key it does
    // not have raises db::Error (a misspelt column must not read as NULL);
    // a map built by the program gives NULL. text(), integer() and real()
    // read the same way.
    const Value& operator[](QStringView key) const;

    // Replaces the value in place, or appends the key at the end.
    void set(const QString& key, Value value);
    // Appends without looking for the key: for callers that know it is new.
    void append(const QString& key, Value value) { m_fields.emplace_back(key, std::move(value)); }
    void reserve(std::size_t n) { m_fields.reserve(n); }
    bool remove(QStringView key);

    QString text(QStringView key) const { return (*this)[key].to_text(); }
    qint64 integer(QStringView key, qint64 fallback = 0) const { return (*this)[key].to_int(fallback); }
    double real(QStringView key, double fallback = 0.0) const { return (*this)[key].to_double(fallback); }

    QStringList keys() const;
    std::size_t size() const { return m_fields.size(); }
    bool empty() const { return m_fields.empty(); }
    auto begin() const { return m_fields.begin(); }
    auto end() const { return m_fields.end(); }

    // Marks the record as a row of the database: reads of absent keys raise.
    void set_strict() { m_strict = true; }
    bool strict() const { return m_strict; }

    // The fields and their order; strictness is no part of the value.
    bool operator==(const Record& other) const { return m_fields == other.m_fields; }

private:
    const Value* find(QStringView key) const;
    std::vector<Field> m_fields;
    bool m_strict = false;
};

using Records = std::vector<Record>;
using Params = std::vector<Value>;

// (act id, price) pairs: the acts of a consultation, the per-act prices of
// a convention.
using ActPrices = std::vector<std::pair<qint64, double>>;

// A lab-test category with its analyses, each by sort_order.
struct BilanCategory {
    Record category;
    Records items;
};

} // namespace db
