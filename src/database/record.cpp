/*
 * Converts database values between Qt variants, integers, reals and text, and keeps a row as a
 * list of named fields in the order they were added. Numeric conversions give the caller's
 * fallback for null or unreadable text. Since set replaces the value of a key already there, keys
 * stay unique, and the linear searches can stop at the first match.
 */
#include "database/record.h"

#include <charconv>
#include <cmath>

namespace db {

Value Value::from_variant(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Value(static_cast<long long>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    default:
        // Other types are kept as their text; a QDate, for instance, becomes its ISO form.
        return Value(v.toString());
    }
}

qint64 Value::to_int(qint64 fallback) const {
    switch (type()) {
    case Type::Integer:
        return std::get<qint64>(m_v);
    case Type::Real: {
        const double d = std::get<double>(m_v);
        // The cast cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN and the infinities have
        // no integer and give the fallback.
        return std::isfinite(d) ? static_cast<qint64>(d) : fallback;
    }
    case Type::Text: {
        bool ok = false;
        const QString t = std::get<QString>(m_v).trimmed();
        // Tried as an integer first, so that large identifiers keep every digit: 9007199254740993
        // would lose its last unit as a double. "12.7" fails here and becomes 12 below.
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return i;
        const double d = t.toDouble(&ok);
        return ok && std::isfinite(d) ? static_cast<qint64>(d) : fallback;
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

QVariant Value::to_variant() const {
    switch (type()) {
    case Type::Integer:
        return QVariant::fromValue(std::get<qint64>(m_v));
    case Type::Real:
        return QVariant(std::get<double>(m_v));
    case Type::Text:
        return QVariant(std::get<QString>(m_v));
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
    char buf[64];
    // Writes the shortest digits that read back as the same double, whatever the locale.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    QString text = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    // Keeps a real recognisable as one: 3.0 comes out as "3" and gets ".0", while 100000.0 comes
    // out as "1e+05" and stays.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

Record::Record(std::initializer_list<Field> fields) {
    // Going through set, a repeated key keeps its first position and takes its last value.
    for (const auto& [k, v] : fields)
        set(k, v);
}

const Value* Record::find(QStringView key) const {
    for (const auto& f : m_fields)
        if (f.first == key)
            return &f.second;
    return nullptr;
}

const Value& Record::operator[](QStringView key) const {
    // One shared null lets a reference be returned for a missing key; a missing field and a stored
    // null thus read alike, and find tells them apart.
    static const Value null_value;
    const Value* v = find(key);
    return v ? *v : null_value;
}

void Record::set(const QString& key, Value value) {
    for (auto& f : m_fields)
        if (f.first == key) {
            f.second = std::move(value);
            return;
        }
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
