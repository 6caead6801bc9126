/*
 * Converts the print layout between the JSON text of the settings store and the values or box
 * texts of the form. The writers walk FIELD_KEYS and assemble the text member by member; the
 * readers parse it with Qt and replace whatever is missing or of an unexpected type, so they
 * report no error. The arrays passed in and out have no keys of their own: index i means
 * FIELD_KEYS[i] throughout.
 */
#include "rules/page_layout_rules.h"

#include "utils/json_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace page_layout {

// The index ties each key to its label and to its slot in the position and option arrays, so a
// change of order must be made in all of them. The keys are also the member names in the stored
// JSON: after a renaming, a saved field reads as missing.
const std::array<QString, FIELD_COUNT> FIELD_KEYS = {QStringLiteral("date"),   QStringLiteral("nom"),
                                                     QStringLiteral("prenom"), QStringLiteral("age"),
                                                     QStringLiteral("sexe"),   QStringLiteral("adresse")};
const std::array<QString, FIELD_COUNT> FIELD_LABELS = {QStringLiteral("Date"),   QStringLiteral("Nom"),
                                                       QStringLiteral("Prenom"), QStringLiteral("Age"),
                                                       QStringLiteral("Sexe"),   QStringLiteral("Adresse")};

QString field_label(const QString& key) {
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELD_KEYS[i] == key)
            return FIELD_LABELS[i];
    // An unknown key is its own label.
    return key == QLatin1String("_med") ? QStringLiteral("Zone Rx") : key;
}

FieldOptions default_options(const QString& key) {
    return {true, key == QLatin1String("nom") || key == QLatin1String("prenom"), std::nullopt};
}

namespace {

QString number(qint64 v) {
    return QString::number(v);
}

QJsonObject object_of(const QString& json) {
    // Broken JSON, an empty text and a top-level array all end as an empty object, in which the
    // readers simply find no field.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// The text a box shows for a stored member: a number in its shortest
// form (400, 12.5), a text as it is, a switch as 1 or 0.
QString member_text(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers go through an integer so that 400.0 shows as "400" and large ones get no
        // exponent; the bound keeps the cast within the range of qint64.
        if (std::trunc(d) == d && std::abs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Reached for a missing member, null, an array or an object.
    return QStringLiteral("0");
}

// Reads a switch stored as a boolean, a number or a text. The fallback serves only for a missing
// or null member; a blank text or "0" means off.
bool flag(const QJsonValue& v, bool fallback) {
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        return !s.isEmpty() && s != QLatin1String("0");
    }
    return true;
}

} // namespace

QString fields_json(const std::array<FieldPosition, FIELD_COUNT>& positions) {
    // A vector keeps the order of FIELD_KEYS, whereas a QJsonObject would sort its members by
    // name.
    std::vector<std::pair<QString, QString>> members;
    for (int i = 0; i < FIELD_COUNT; ++i)
        members.emplace_back(FIELD_KEYS[i],
                             utils::json_object({{QStringLiteral("x"), number(positions[i].x)},
                                                 {QStringLiteral("y"), number(positions[i].y)}}));
    return utils::json_object(members);
}

QString field_options_json(const std::array<FieldOptions, FIELD_COUNT>& options) {
    std::vector<std::pair<QString, QString>> members;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const FieldOptions& o = options[i];
        std::vector<std::pair<QString, QString>> inner = {
            {QStringLiteral("active"), number(o.active ? 1 : 0)},
            {QStringLiteral("bold"), number(o.bold ? 1 : 0)}};
        // Without a size the member is left out, and read_field_options then gives an empty size
        // text.
        if (o.size)
            inner.emplace_back(QStringLiteral("size"), number(*o.size));
        members.emplace_back(FIELD_KEYS[i], utils::json_object(inner));
    }
    return utils::json_object(members);
}

std::map<QString, PositionTexts> read_field_positions(const QString& json) {
    const QJsonObject root = object_of(json);
    std::map<QString, PositionTexts> out;
    for (const QString& key : FIELD_KEYS) {
        // No entry is made, so the caller can tell a field that was never stored from one stored
        // at 0.
        if (!root.contains(key))
            continue;
        const QJsonObject field = root.value(key).toObject();
        out[key] = {member_text(field.value(QStringLiteral("x"))),
                    member_text(field.value(QStringLiteral("y")))};
    }
    return out;
}

std::array<OptionState, FIELD_COUNT> read_field_options(const QString& json) {
    const QJsonObject root = object_of(json);
    std::array<OptionState, FIELD_COUNT> out;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const QString& key = FIELD_KEYS[i];
        const FieldOptions defaults = default_options(key);
        const QJsonObject field = root.value(key).toObject();
        // Tested for absence before member_text, which would turn a missing size into "0" instead
        // of an empty box.
        const QJsonValue size = field.value(QStringLiteral("size"));
        out[i] = {flag(field.value(QStringLiteral("active")), defaults.active),
                  flag(field.value(QStringLiteral("bold")), defaults.bold),
                  size.isUndefined() || size.isNull() ? QString() : member_text(size)};
    }
    return out;
}

} // namespace page_layout
