/*
 * Builds JSON text by plain concatenation: json_string escapes one string, and the object and
 * array functions join pieces that are already JSON, so nested values are built from the inside
 * out.
 */
#include "utils/json_text.h"

namespace utils {

QString json_string(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        // Goes by UTF-16 unit, so a character beyond U+FFFF comes out as two escapes, the
        // surrogate pair JSON expects.
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString json_object(const std::vector<std::pair<QString, QString>>& members) {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(members.size()));
    // Only the key is escaped here; the value goes in as is, so a plain string must pass through
    // json_string first.
    for (const auto& [key, value] : members)
        parts << json_string(key) + QLatin1String(": ") + value;
    return u'{' + parts.join(QLatin1String(", ")) + u'}';
}

QString json_array(const QStringList& items) {
    return u'[' + items.join(QLatin1String(", ")) + u']';
}

QString json_string_array(const QStringList& texts) {
    QStringList items;
    items.reserve(texts.size());
    for (const QString& t : texts)
        items << json_string(t);
    return json_array(items);
}

} // namespace utils
