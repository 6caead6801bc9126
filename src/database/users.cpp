/*
 * Keeps the accounts of the users table with their password digests, and the audit log that refers
 * to them. A password goes through hash_password, which yields a digest and a salt text; both are
 * stored, and verify_password repeats the derivation from the stored salt. Readers open a Read
 * connection, while writers open a Write connection, check and change rows on it and end with
 * commit. Helpers that take a Connection work inside the caller's transaction and leave the commit
 * to it, so that one save can change a user name, a password and settings together or not at all.
 */
#include "database/users.h"

#include "core/error.h"
#include "core/record.h"
#include "database/connection.h"
#include "database/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#ifndef CALVENOR_DEFAULT_ADMIN_PASSWORD
// Applies when the build defines no other value; a replacement must be a quoted string literal,
// because QStringLiteral wraps it below.
#define CALVENOR_DEFAULT_ADMIN_PASSWORD "admin"
#endif

namespace db {

namespace {
// The count is not stored beside the digests: changing it, or kDigestBytes, makes the passwords
// already stored fail to verify. kSaltBytes may change, since verification takes the stored salt
// text at whatever length it has.
constexpr int kIterations = 100000;
constexpr int kDigestBytes = 32;
constexpr int kSaltBytes = 16;

// Shared by the whole process; empty means the default place that installation_file works out.
QString g_installation_file;

// Derives the raw digest; hash_password turns it into text. The buffer is sized first because
// OpenSSL writes exactly kDigestBytes into it.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt) {
    QByteArray out(kDigestBytes, '\0');
    // A failed derivation leaves the buffer as it was: storing or comparing
    // that would make every password alike.
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), kIterations, EVP_sha256(), kDigestBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw Error(QStringLiteral("Le calcul de l'empreinte du mot de passe a echoue (OpenSSL)."));
    return out;
}

QString installation_file() {
    if (!g_installation_file.isEmpty())
        return g_installation_file;
    // applicationDirPath needs an application object. Without one the path stays empty, which
    // initial_admin_password takes as "no file".
    if (QCoreApplication::instance())
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("calvenor.ini"));
    return {};
}
} // namespace

std::pair<QString, QString> hash_password(const QString& password, const QString& salt) {
    QString salt_text = salt;
    // Null and empty differ here: a null salt asks for a fresh one, an empty but non-null salt is
    // used as it stands.
    if (salt_text.isNull()) {
        unsigned char raw[kSaltBytes];
        if (RAND_bytes(raw, kSaltBytes) != 1)
            throw Error("no secure random source available");
        // The salt is the hexadecimal text (16 bytes give 32 characters), and that text, not the
        // raw bytes, enters the derivation. The stored column can therefore be passed back
        // unchanged.
        salt_text = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), kSaltBytes).toHex());
    }
    const QByteArray digest = pbkdf2(password.toUtf8(), salt_text.toUtf8());
    return {QString::fromLatin1(digest.toHex()), salt_text};
}

// Derives the digest again with the stored salt. A null stored salt is turned into an empty one,
// as hash_password would otherwise draw a random salt and the result could not be compared.
bool verify_password(const QString& password, const QString& stored_hash, const QString& stored_salt) {
    const QByteArray computed =
        hash_password(password, stored_salt.isNull() ? QString("") : stored_salt).first.toLatin1();
    const QByteArray stored = stored_hash.toUtf8();
    // CRYPTO_memcmp reads the same number of bytes from both buffers, so unequal lengths must be
    // refused first. A computed digest has 64 characters (32 bytes in hexadecimal).
    if (computed.size() != stored.size())
        return false;
    return CRYPTO_memcmp(computed.constData(), stored.constData(), static_cast<std::size_t>(stored.size())) ==
           0;
}

void set_installation_file(const QString& path) {
    g_installation_file = path;
}

// Scans the file line by line instead of parsing sections, and the first line that starts with the
// key wins. Without a path, a readable file or such a line, the built-in default is returned.
QString initial_admin_password() {
    QFile file(installation_file());
    if (!installation_file().isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QString key = QStringLiteral("initial_admin_password=");
        while (!file.atEnd()) {
            // Trimming drops the line end and outer blanks, so " initial_admin_password=abc "
            // gives "abc". A blank before the equals sign would keep the key from matching.
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(key))
                return line.mid(key.size());
        }
    }
    return QStringLiteral(CALVENOR_DEFAULT_ADMIN_PASSWORD);
}

void create_default_user() {
    static constexpr std::string_view kAny = "SELECT EXISTS (SELECT 1 FROM users)";
    // Read first: a start on a file with accounts never waits for the
    // write lock another workstation may hold.
    {
        Connection reader(Access::Read);
        if (reader.scalar(kAny).to_int() != 0)
            return;
    }
    // The reader is closed by now, so another workstation may have added the account in between.
    // The same question is asked again under the write connection before inserting.
    Connection conn(Access::Write);
    if (conn.scalar(kAny).to_int() != 0) {
        conn.commit();
        return;
    }
    const auto [digest, salt] = hash_password(initial_admin_password());
    conn.execute(
        "INSERT INTO users (username, password_hash, salt, first_name, last_name, title, specialty, role) "
        "VALUES ('admin', ?1, ?2, 'Administrateur', 'Systeme', 'Dr', 'Medecine Generale', 'admin')",
        {digest, salt});
    conn.commit();
}

// The id takes precedence: when it is not 0, username is ignored even if no row has that id.
std::optional<Record> get_user(qint64 user_id, const QString& username) {
    if (user_id != 0) {
        Connection conn(Access::Read);
        return conn.query_one("SELECT * FROM users WHERE id = ?1", {static_cast<long long>(user_id)});
    }
    if (!username.isEmpty()) {
        Connection conn(Access::Read);
        return conn.query_one("SELECT * FROM users WHERE username = ?1", {username});
    }
    return std::nullopt;
}

std::optional<Record> get_admin_user() {
    static constexpr std::string_view kAdminSql = "SELECT * FROM users WHERE role = 'admin' LIMIT 1";
    Connection conn(Access::Read);
    return conn.query_one(kAdminSql);
}

// Records from get_user and get_admin_user hold all columns, digest and salt included, so pass
// them through here before handing them on.
Record public_user(Record user) {
    user.remove(u"password_hash");
    user.remove(u"salt");
    return user;
}

// For a replacement doctor the account is read again by user name, so a name changed since
// current_user was loaded is the one returned. A missing account or a blank name falls back to the
// doctor_display_name setting, as other roles do.
QString get_active_doctor_name(const std::optional<Record>& current_user) {
    const auto settings = get_all_settings();
    if (current_user && current_user->text(u"role") == QLatin1String("remplacant")) {
        if (const auto account = get_user(0, current_user->text(u"username"))) {
            const QString name =
                (account->text(u"first_name") + u' ' + account->text(u"last_name")).trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return settings.value(QStringLiteral("doctor_display_name"));
}

void log_audit(std::optional<qint64> user_id, const QString& action, const QString& entity_type,
               std::optional<qint64> entity_id, const QString& details) {
    // The entry has its own connection and commit, apart from the transaction of the action it
    // describes. Opening the connection is inside the try too, so a failure there is swallowed
    // like one of the insert.
    try {
        Connection conn(Access::Write);
        // A missing or zero user id becomes NULL, but an entity id of 0 is stored as 0; only a
        // missing one becomes NULL.
        conn.execute("INSERT INTO audit_log (user_id, action, entity_type, entity_id, details) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)",
                     {user_id && *user_id != 0 ? Value(static_cast<long long>(*user_id)) : Value(), action,
                      entity_type.isEmpty() ? Value() : Value(entity_type),
                      entity_id ? Value(static_cast<long long>(*entity_id)) : Value(), details});
        conn.commit();
    } catch (...) {
        // An audit entry must never fail the action that asked for it.
    }
}

QString principal_username() {
    Connection conn(Access::Read);
    const Value name = conn.scalar("SELECT username FROM users WHERE role = 'admin' ORDER BY id LIMIT 1");
    return name.is_null() ? QStringLiteral("admin") : name.to_text();
}

namespace {

// Runs on the caller's connection, so the check and the write that follows share one transaction.
// IS NOT matters when other_than is missing: "id IS NOT NULL" holds for each account, whereas "id
// <> NULL" would match none and report every name as free.
bool username_taken(Connection& conn, const QString& username, std::optional<qint64> other_than) {
    return conn
        .query_one("SELECT 1 FROM users WHERE username = ?1 AND id IS NOT ?2",
                   {username, other_than ? Value(static_cast<long long>(*other_than)) : Value()})
        .has_value();
}

// Replaces digest and salt in one statement, as neither is usable without its partner. No changed
// row means the account is gone, and the exception leaves before the caller's commit.
void update_password(Connection& conn, qint64 user_id, const QString& password) {
    const auto [digest, salt] = hash_password(password);
    if (conn.execute("UPDATE users SET password_hash = ?1, salt = ?2 WHERE id = ?3",
                     {digest, salt, static_cast<long long>(user_id)}) == 0)
        throw StaleRecord(QStringLiteral("users"), user_id);
}

} // namespace

// The answer can be outdated by the time a form is saved; the save functions therefore repeat the
// check in their own write transaction.
bool username_taken(const QString& username, std::optional<qint64> other_than) {
    Connection conn(Access::Read);
    return username_taken(conn, username, other_than);
}

AccountSave save_principal_account(qint64 user_id, const QString& username, const QString& new_password,
                                   const QString& display_name, bool skip_login) {
    Connection conn(Access::Write);
    const auto account =
        conn.query_one("SELECT username FROM users WHERE id = ?1", {static_cast<long long>(user_id)});
    if (!account)
        throw StaleRecord(QStringLiteral("users"), user_id);
    // An unchanged name skips both the check and the update. The comparison is exact, so a change
    // of case alone counts as a new name.
    if ((*account)[u"username"].to_text() != username) {
        if (username_taken(conn, username, user_id)) {
            // Nothing has been written yet; the commit just ends the transaction. This return must
            // stay ahead of the updates for a duplicate to leave password and settings alone.
            conn.commit();
            return AccountSave::DuplicateUsername;
        }
        conn.execute("UPDATE users SET username = ?1 WHERE id = ?2",
                     {username, static_cast<long long>(user_id)});
    }
    if (!new_password.isEmpty())
        update_password(conn, user_id, new_password);
    // Passing conn keeps the settings in the same transaction as the account.
    set_setting(conn, QStringLiteral("doctor_display_name"), display_name);
    set_setting(conn, QStringLiteral("skip_login"), skip_login ? QStringLiteral("1") : QStringLiteral("0"));
    conn.commit();
    return AccountSave::Saved;
}

Records get_replacement_doctors() {
    Connection conn(Access::Read);
    return conn.query(
        "SELECT id, username, first_name, last_name FROM users WHERE role = 'remplacant' ORDER BY id");
}

AccountSave save_replacement_doctor(std::optional<qint64> user_id, const QString& username,
                                    const QString& first_name, const QString& last_name,
                                    const QString& password) {
    Connection conn(Access::Write);
    // For a new account user_id is empty, so the name is compared with all accounts, whatever
    // their role.
    if (username_taken(conn, username, user_id)) {
        conn.commit();
        return AccountSave::DuplicateUsername;
    }
    if (user_id) {
        // Title and role are left as they are, and an empty password keeps the present digest and
        // salt.
        if (conn.execute("UPDATE users SET username = ?1, first_name = ?2, last_name = ?3 WHERE id = ?4",
                         {username, first_name, last_name, static_cast<long long>(*user_id)}) == 0)
            throw StaleRecord(QStringLiteral("users"), *user_id);
        if (!password.isEmpty())
            update_password(conn, *user_id, password);
    } else {
        const auto [digest, salt] = hash_password(password);
        conn.execute("INSERT INTO users (username, password_hash, salt, first_name, last_name, title, role) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, 'Dr', 'remplacant')",
                     {username, digest, salt, first_name, last_name});
    }
    // Read after the write so that a new or renamed doctor is taken into account. With replacement
    // doctors 3 and 7, saving 7 still stores the name of 3.
    if (const auto first = conn.query_one(
            "SELECT first_name, last_name FROM users WHERE role = 'remplacant' ORDER BY id LIMIT 1"))
        set_setting(conn, QStringLiteral("replace_doctor_name"),
                    ((*first)[u"first_name"].to_text() + u' ' + (*first)[u"last_name"].to_text()).trimmed());
    conn.commit();
    return AccountSave::Saved;
}

// The role condition protects other accounts: their ids match no row, nothing is deleted and the
// result is still true. The commit is inside the try because SQLite reports deferred foreign keys
// only there.
bool delete_replacement_doctor(qint64 user_id) {
    try {
        Connection conn(Access::Write);
        conn.execute("DELETE FROM users WHERE id = ?1 AND role = 'remplacant'",
                     {static_cast<long long>(user_id)});
        conn.commit();
    } catch (const Error& e) {
        // Only the foreign-key refusal is an expected answer; other database errors go on to the
        // caller.
        if (e.code() == SQLITE_CONSTRAINT_FOREIGNKEY)
            return false;
        throw;
    }
    return true;
}

void set_user_password(qint64 user_id, const QString& password) {
    Connection conn(Access::Write);
    update_password(conn, user_id, password);
    conn.commit();
}

Records get_connection_history(int limit) {
    // SQLite accepts ORDER BY and LIMIT only at the end of a UNION, hence the extra SELECT around
    // each half. With a limit of 50, up to 50 logins and 50 logouts are merged and the newest 50
    // kept. The LEFT JOIN retains entries without an account.
    Connection conn(Access::Read);
    // Each action's newest entries come in order from its own index range,
    // so only 2 x limit rows are merged, never the whole history.
    static constexpr std::string_view kHistory =
        "SELECT a.timestamp, u.username, a.action, a.details FROM ("
        "SELECT * FROM (SELECT id, timestamp, user_id, action, details FROM audit_log "
        "WHERE action = 'LOGIN' ORDER BY timestamp DESC, id DESC LIMIT ?1) "
        "UNION ALL "
        "SELECT * FROM (SELECT id, timestamp, user_id, action, details FROM audit_log "
        "WHERE action = 'LOGOUT' ORDER BY timestamp DESC, id DESC LIMIT ?1)) a "
        "LEFT JOIN users u ON u.id = a.user_id "
        "ORDER BY a.timestamp DESC, a.id DESC LIMIT ?1";
    return conn.query(kHistory, {limit});
}

Records get_audit_entries(const QString& action, int limit) {
    Connection conn(Access::Read);
    // Two fixed statements keep the action a bound value; note that limit is ?1 here and ?2 in the
    // filtered one.
    if (action.isEmpty())
        return conn.query("SELECT a.timestamp, u.username, a.action, a.entity_type, a.entity_id, a.details "
                          "FROM audit_log a LEFT JOIN users u ON u.id = a.user_id "
                          "ORDER BY a.timestamp DESC, a.id DESC LIMIT ?1",
                          {limit});
    return conn.query("SELECT a.timestamp, u.username, a.action, a.entity_type, a.entity_id, a.details "
                      "FROM audit_log a LEFT JOIN users u ON u.id = a.user_id "
                      "WHERE a.action = ?1 "
                      "ORDER BY a.timestamp DESC, a.id DESC LIMIT ?2",
                      {action, limit});
}

// Entries removed here no longer point to an account, so they stop holding back
// delete_replacement_doctor.
void clear_audit_log() {
    Connection conn(Access::Write);
    conn.exec("DELETE FROM audit_log");
    conn.commit();
}

} // namespace db
