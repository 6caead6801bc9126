/*
 * Converts single SQLite values between integer, real and text, and keeps rows as ordered lists of
 * named values. Value's conversions switch on the stored alternative and answer NULL or unreadable
 * text with the fallback; to_text leaves reals to real_text. Lookups in a Record go through find,
 * a linear scan from the front, and operator[] decides between a null value and an exception when
 * the key is absent.
 */
#include "core/record.h"

#include "core/error.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace db {

namespace {
// A real read as an integer the way SQLite does it: the integer part,
// saturated at the ends of the 64-bit range (a plain cast would be undefined).
qint64 saturated_integer(double d) {
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The largest qint64, 2^63 - 1, has no exact double, so the bound is 2^63 itself and equality
    // must saturate too.
    if (d >= limit)
        return std::numeric_limits<qint64>::max();
    if (d <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}
} // namespace

qint64 Value::to_int(qint64 fallback) const {
    switch (type()) {
    case Type::Integer:
        return std::get<qint64>(m_v);
    case Type::Real: {
        const double d = std::get<double>(m_v);
        return std::isnan(d) ? fallback : saturated_integer(d);
    }
    case Type::Text: {
        bool ok = false;
        const QString t = std::get<QString>(m_v).trimmed();
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return i;
        // Reached by text such as "12.7", which gives 12, and by integers too long for 64 bits,
        // which saturate. Trying the integer first keeps digits that a double would lose above
        // 2^53.
        const double d = t.toDouble(&ok);
        return ok && !std::isnan(d) ? saturated_integer(d) : fallback;
    }
    case Type::Null:
        break;
    }
    return fallback;
}

double Value::to_double(double fallback) const {
    switch (type()) {
    case Type::Integer:
        return static_cast<double>(std::get<qint64>(m_v));
    case Type::Real:
        return std::get<double>(m_v);
    case Type::Text: {
        bool ok = false;
        const double d = std::get<QString>(m_v).trimmed().toDouble(&ok);
        return ok ? d : fallback;
    }
    case Type::Null:
        break;
    }
    return fallback;
}

QString Value::to_text() const {
    switch (type()) {
    case Type::Integer:
        return QString::number(std::get<qint64>(m_v));
    case Type::Real:
        return real_text(std::get<double>(m_v));
    case Type::Text:
        return std::get<QString>(m_v);
    case Type::Null:
        break;
    }
    return {};
}

QString real_text(double v) {
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // The shortest digits that read back as v, then laid out in positional
    // form for exponents -4 to 15 and in scientific form beyond, so that
    // 0.0001 stays "0.0001" and 1e+16 does not become a 17-digit number.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e_pos = sci.find('e');
    int exponent = 0;
    // std::from_chars refuses a leading plus sign, so the start skips "e+" but keeps a minus:
    // "1.5e+03" gives 3, "1e-04" gives -4.
    std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    if (exponent < -4 || exponent >= 16)
        return QString::fromLatin1(sci.data(), static_cast<qsizetype>(sci.size()));

    const bool negative = sci.front() == '-';
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, e_pos - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    std::string text;
    if (exponent < 0) {
        // 0.05 has digits "5" and exponent -2: one zero goes in between, giving "0.05".
        text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto int_len = static_cast<std::size_t>(exponent) + 1;
        // 1500 has digits "15" and int_len 4, padded to "1500.0"; 12.5 has "125" and int_len 2,
        // split into "12.5".
        if (digits.size() <= int_len)
            text = digits + std::string(int_len - digits.size(), '0') + ".0";
        else
            text = digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
    return QString::fromLatin1((negative ? "-" : "") + text);
}

Record::Record(std::initializer_list<Field> fields) {
    // Going through set means that a repeated key keeps its first position and takes its last
    // value.
    for (const auto& [k, v] : fields)
        set(k, v);
}

const Value* Record::find(QStringView key) const {
    // append can add a key twice; the first one is then the one found.
    for (const auto& f : m_fields)
        if (f.first == key)
            return &f.second;
    return nullptr;
}

const Value& Record::operator[](QStringView key) const {
    // Static, so that the reference returned for an absent key stays valid after the call.
    static const Value null_value;
    if (const Value* v = find(key))
        return *v;
    if (m_strict)
        throw Error(QStringLiteral("the row has no column named %1").arg(key));
    return null_value;
}

void Record::set(const QString& key, Value value) {
    for (auto& f : m_fields)
        if (f.first == key) {
            f.second = std::move(value);
            return;
        }
    // Growing the vector may move its fields, so a reference taken earlier from operator[] must
    // not be used after this.
    m_fields.emplace_back(key, std::move(value));
}

bool Record::remove(QStringView key) {
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        if (it->first == key) {
            m_fields.erase(it);
            return true;
        }
    return false;
}

QStringList Record::keys() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_fields.size()));
    for (const auto& f : m_fields)
        out << f.first;
    return out;
}

} // namespace db
