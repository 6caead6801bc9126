#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The rules of the settings sections that manage who may use the program:
// doctors' accounts, the secretary's access and the audit views.
namespace account_rules {

// ---- doctors' accounts ----------------------------------------------------

// A doctor's name as typed, split at its first blank: the first name before
// it, the rest (further blanks included) as the last name. A name without a
// blank is both the first and the last name.
std::pair<QString, QString> split_doctor_name(const QString& name);

// The refusal of a principal block's three password boxes (as typed), or the
// empty text when they may be saved: all empty keeps the password.
QString principal_password_error(const QString& old_pw, const QString& new_pw, const QString& confirm);
// The same for the own-password change, whose texts are shorter.
QString own_password_error(const QString& old_pw, const QString& new_pw, const QString& confirm);

// ---- secretary access -----------------------------------------------------

// The permission keys in the order the section shows and stores them, with
// their labels and their state before anything is loaded.
struct Permission {
    const char* key;
    const char* label;
    bool initially;
};
const std::vector<Permission>& secretary_permissions();

// 16 bytes of the operating system's secure random source as 32 lower-case
// hexadecimal digits. Raises std::runtime_error when none is available.
QString new_secretary_salt();
// SHA-256 of the password's UTF-8 bytes followed by the salt text, as 64
// lower-case hexadecimal digits: the form the secretary program checks.
QString secretary_digest(const QString& password, const QString& salt);

// The stored permissions object: every key of secretary_permissions() in
// order, 1 or 0 ({"view_patients": 1, "add_patient": 0, ...}).
QString permissions_json(const std::map<QString, bool>& ticked);
// The stored array of act ids, in the given order ([3, 7]).
QString allowed_acts_json(const std::vector<qint64>& ids);
// A stored permissions text read back: nothing when it is not a JSON object;
// a key it lacks (or holds as anything but a true number) is unticked.
std::optional<std::map<QString, bool>> read_permissions(const QString& text);
// A stored act list read back: the ids it holds; empty when unreadable.
std::vector<qint64> read_allowed_acts(const QString& text);

// ---- audit views ------------------------------------------------------------

// A stored audit time as the lists show it: date and time of day. A text
// that reads as a UTC date and time ("2026-06-10 08:30:00", or with a "T"
// and fractions) is shown in the computer's local time (date as
// year-month-day, time as HH:MM:SS); any other text is cut at its first
// blank, else at its "T", the time keeping its first 8 characters.
std::pair<QString, QString> audit_time_display(const QString& stored);

// "Connexion" for a login, "Deconnexion" for every other action.
QString connection_action_word(const QString& action);

// The journal's filters, "Tout" first; the others are action names.
const QStringList& audit_filters();

} // namespace account_rules
