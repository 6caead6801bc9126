#pragma once

#include "database/record.h"

#include <QString>

#include <optional>
#include <utility>

namespace db {

// PBKDF2-HMAC-SHA256 over the password's UTF-8 bytes, the salt text's UTF-8
// bytes as salt, 100000 iterations, 32 bytes; both returned as lower-case
// hexadecimal. Without a salt a fresh 16-byte random one is made. Raises
// db::Error when the derivation or the random source fails.
std::pair<QString, QString> hash_password(const QString& password, const QString& salt = QString());
// Constant-time comparison of the digest of password with the stored one;
// raises as hash_password does, never answering from a failed derivation.
bool verify_password(const QString& password, const QString& stored_hash, const QString& stored_salt);

// The password that the first administrator account is created with:
// initial_admin_password in calvenor.ini beside the program, else the
// default chosen when the program was built.
QString initial_admin_password();
// Points the installation file somewhere else (tests); empty restores it.
void set_installation_file(const QString& path);

// Creates the "admin" account when the users table has no row at all.
void create_default_user();

// By id (non-zero) or else by exact user name; nothing when neither is given
// or no row matches. The record holds every users column.
std::optional<Record> get_user(qint64 user_id = 0, const QString& username = QString());
// The account as handed to the windows: without password_hash and salt.
Record public_user(Record user);

// The name printed as the doctor in charge (may be empty).
QString get_active_doctor_name(const std::optional<Record>& current_user = std::nullopt);

// Appends an audit entry; never raises (a failure writes nothing). A user id
// of 0 (a record without "id") is no account and is stored as NULL.
void log_audit(std::optional<qint64> user_id, const QString& action, const QString& entity_type = QString(),
               std::optional<qint64> entity_id = std::nullopt, const QString& details = QString());

} // namespace db
