#pragma once

#include "core/record.h"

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
// The first account whose role is "admin", every column; nothing when there
// is none.
std::optional<Record> get_admin_user();
// The account as handed to the windows: without password_hash and salt.
Record public_user(Record user);

// The name printed as the doctor in charge (may be empty).
QString get_active_doctor_name(const std::optional<Record>& current_user = std::nullopt);

// Appends an audit entry; never raises (a failure writes nothing). A user id
// of 0 (a record without "id") is no account and is stored as NULL.
void log_audit(std::optional<qint64> user_id, const QString& action, const QString& entity_type = QString(),
               std::optional<qint64> entity_id = std::nullopt, const QString& details = QString());

// ---- accounts kept by the settings screen --------------------------------

// What an account save came to: stored, or refused because another account
// already has that exact user name.
enum class AccountSave { Saved, DuplicateUsername };

// The user name of the first account whose role is "admin", or "admin".
QString principal_username();
// The principal doctor's block in one transaction: the account's user name
// (unchanged when equal), its password when new_password is not empty, and
// the settings doctor_display_name and skip_login. A duplicate user name
// writes nothing. StaleRecord when the account is gone.
AccountSave save_principal_account(qint64 user_id, const QString& username, const QString& new_password,
                                   const QString& display_name, bool skip_login);

// Whether an account other than other_than has exactly that user name.
bool username_taken(const QString& username, std::optional<qint64> other_than = std::nullopt);
// The replacement doctors (id, username, first_name, last_name), by id.
Records get_replacement_doctors();
// Inserts (no user_id) or updates a replacement doctor's account, a new
// digest and salt when password is not empty, then sets
// replace_doctor_name from the replacement doctor with the smallest id;
// all in one transaction. A duplicate user name writes nothing.
AccountSave save_replacement_doctor(std::optional<qint64> user_id, const QString& username,
                                    const QString& first_name, const QString& last_name,
                                    const QString& password);
// Deletes a replacement doctor's account. False, deleting nothing, when
// records (the audit entries of his logins above all) still point to it.
bool delete_replacement_doctor(qint64 user_id);
// A new digest and a fresh salt for the account. StaleRecord when it is gone.
void set_user_password(qint64 user_id, const QString& password);

// ---- audit views ------------------------------------------------------------

// Logins and logouts, newest first (timestamp, then id), at most limit of
// them (a negative limit: all): timestamp, username (NULL without an
// account), action, details.
Records get_connection_history(int limit);
// Every entry, or those whose action is exactly action when it is not
// empty, newest first, at most limit (negative: all): timestamp, username,
// action, entity_type, entity_id, details.
Records get_audit_entries(const QString& action, int limit);
// Deletes every audit entry.
void clear_audit_log();

} // namespace db
