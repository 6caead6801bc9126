/*
 * Holds the rules for accounts as functions that keep no changing state: password form checks,
 * salted digests, the JSON forms of permissions and allowed acts, and the wording of the audit
 * log. secretary_permissions is the one list that both permissions_json and read_permissions walk,
 * so writing and reading cover the same keys. Form checks answer with the message to show, where
 * an empty text means accepted.
 */
#include "rules/account_rules.h"

#include "utils/json_text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <openssl/rand.h>

#include <cmath>
#include <stdexcept>

namespace account_rules {

// Splits at the first blank only: "A B C" gives "A" and "B C". A name without a blank fills both
// halves, so neither is empty.
std::pair<QString, QString> split_doctor_name(const QString& name) {
    const qsizetype blank = name.indexOf(u' ');
    if (blank < 0)
        return {name, name};
    return {name.left(blank), name.mid(blank + 1)};
}

// Three empty fields mean that no password change is wanted, which is accepted. Filling only the
// confirmation is already an incomplete change. Whether the old password is right is not checked
// here.
QString principal_password_error(const QString& old_pw, const QString& new_pw, const QString& confirm) {
    if (old_pw.isEmpty() && new_pw.isEmpty() && confirm.isEmpty())
        return {};
    if (old_pw.isEmpty() || new_pw.isEmpty())
        return QStringLiteral("Remplissez tous les champs MDP.");
    if (new_pw != confirm)
        return QStringLiteral("Les MDP ne correspondent pas.");
    return {};
}

// Here empty fields are refused, since there is no case for leaving the password unchanged.
QString own_password_error(const QString& old_pw, const QString& new_pw, const QString& confirm) {
    if (old_pw.isEmpty() || new_pw.isEmpty())
        return QStringLiteral("Remplissez tous les champs.");
    if (new_pw != confirm)
        return QStringLiteral("MDP ne correspondent pas.");
    return {};
}

// The keys are the member names in the JSON. After a key is renamed, texts written earlier read as
// not granted for it.
const std::vector<Permission>& secretary_permissions() {
    static const std::vector<Permission> list = {
        {"view_patients", "Consulter patients", true},
        {"add_patient", "Ajouter patient", true},
        {"edit_patient", "Modifier patient", true},
        {"delete_patient", "Supprimer patient", false},
        {"view_agenda", "Consulter agenda", true},
        {"add_rdv", "Prendre RDV", true},
        {"edit_rdv", "Modifier RDV", true},
        {"cancel_rdv", "Annuler RDV", false},
    };
    return list;
}

QString new_secretary_salt() {
    unsigned char raw[16];
    // Any result but 1 leaves the buffer without usable random bytes, so no salt is returned. On
    // success the 16 bytes become 32 hexadecimal characters.
    if (RAND_bytes(raw, sizeof raw) != 1)
        throw std::runtime_error("no secure random source available");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex());
}

// Hashes the password followed by the salt's hexadecimal text, not its raw bytes. Changing that
// order or the encoding would make digests computed earlier stop matching.
QString secretary_digest(const QString& password, const QString& salt) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8() + salt.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Walks the known permissions and not the ticked map: a key absent from the map is written as 0,
// and an unknown key in it is dropped.
QString permissions_json(const std::map<QString, bool>& ticked) {
    std::vector<std::pair<QString, QString>> members;
    for (const Permission& p : secretary_permissions()) {
        const auto it = ticked.find(QString::fromLatin1(p.key));
        members.emplace_back(QString::fromLatin1(p.key),
                             it != ticked.end() && it->second ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return utils::json_object(members);
}

QString allowed_acts_json(const std::vector<qint64>& ids) {
    QStringList items;
    for (const qint64 id : ids)
        items << QString::number(id);
    return utils::json_array(items);
}

// nullopt means the text is not a JSON object, which differs from a map with everything off.
// Otherwise every known key is in the map: {"add_rdv": 1} gives true for that key and false for
// the other seven. A value stored as text, such as "1", counts as off.
std::optional<std::map<QString, bool>> read_permissions(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    std::map<QString, bool> out;
    for (const Permission& p : secretary_permissions()) {
        const QJsonValue v = object.value(QString::fromLatin1(p.key));
        out[QString::fromLatin1(p.key)] = (v.isDouble() && v.toDouble() != 0) || (v.isBool() && v.toBool());
    }
    return out;
}

// Unreadable text and an empty array both give an empty list. Unsuitable elements are skipped one
// by one: [3, 4.5, "7", 1e30] gives only 3.
std::vector<qint64> read_allowed_acts(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    std::vector<qint64> ids;
    for (const QJsonValue v : doc.array()) {
        if (!v.isDouble())
            continue;
        // Converted only once known to be a whole number an identifier can
        // be: a plain cast of 1e30 is undefined.
        const double d = v.toDouble();
        // From 2^53 on, a double can no longer tell neighbouring whole numbers apart, so a larger
        // identifier might stand for another one.
        if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) // 2^53
            ids.push_back(static_cast<qint64>(d));
    }
    return ids;
}

std::pair<QString, QString> audit_time_display(const QString& stored) {
    static const QRegularExpression utc(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T](\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?$"));
    if (const auto m = utc.match(stored); m.hasMatch()) {
        QDateTime at = QDateTime::fromString(m.captured(1) + u' ' + m.captured(2),
                                             QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The pattern checks digits only, so a month of 13 gets this far. It is invalid here and
        // falls through to the plain split.
        if (at.isValid()) {
            // Keeps the clock reading and only declares it to be UTC, so it must come before
            // toLocalTime. At one hour ahead, 23:30:00 then shows as 00:30:00 on the next day.
            at.setTimeZone(QTimeZone::utc());
            const QDateTime local = at.toLocalTime();
            return {local.toString(QStringLiteral("yyyy-MM-dd")), local.toString(QStringLiteral("HH:mm:ss"))};
        }
    }
    // Other forms are split without conversion, at the first blank or else at the first "T". The
    // time is cut to eight characters, so "10:15:30+01:00" shows as "10:15:30".
    qsizetype cut = stored.indexOf(u' ');
    if (cut < 0)
        cut = stored.indexOf(u'T');
    if (cut < 0)
        return {stored, QString()};
    const QString rest = stored.mid(cut + 1);
    const qsizetype next = rest.indexOf(u' ');
    return {stored.left(cut), (next < 0 ? rest : rest.left(next)).left(8)};
}

// Everything except the exact "LOGIN" reads as a disconnection, so only login and logout entries
// belong here.
QString connection_action_word(const QString& action) {
    return action == QLatin1String("LOGIN") ? QStringLiteral("Connexion") : QStringLiteral("Deconnexion");
}

const QStringList& audit_filters() {
    static const QStringList filters = {QStringLiteral("Tout"),   QStringLiteral("LOGIN"),
                                        QStringLiteral("LOGOUT"), QStringLiteral("CREATE"),
                                        QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    return filters;
}

} // namespace account_rules
