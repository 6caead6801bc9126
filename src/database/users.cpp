#include "database/users.h"

#include "database/connection.h"
#include "database/error.h"
#include "database/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#ifndef CALVENOR_DEFAULT_ADMIN_PASSWORD
#define CALVENOR_DEFAULT_ADMIN_PASSWORD "admin"
#endif

namespace db {

namespace {
constexpr int kIterations = 100000;
constexpr int kDigestBytes = 32;
constexpr int kSaltBytes = 16;

QString g_installation_file;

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
    if (QCoreApplication::instance())
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("calvenor.ini"));
    return {};
}
} // namespace

std::pair<QString, QString> hash_password(const QString& password, const QString& salt) {
    QString salt_text = salt;
    if (salt_text.isNull()) {
        unsigned char raw[kSaltBytes];
        if (RAND_bytes(raw, kSaltBytes) != 1)
            throw Error("no secure random source available");
        salt_text = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), kSaltBytes).toHex());
    }
    const QByteArray digest = pbkdf2(password.toUtf8(), salt_text.toUtf8());
    return {QString::fromLatin1(digest.toHex()), salt_text};
}

bool verify_password(const QString& password, const QString& stored_hash, const QString& stored_salt) {
    const QByteArray computed =
        hash_password(password, stored_salt.isNull() ? QString("") : stored_salt).first.toLatin1();
    const QByteArray stored = stored_hash.toUtf8();
    if (computed.size() != stored.size())
        return false;
    return CRYPTO_memcmp(computed.constData(), stored.constData(), static_cast<std::size_t>(stored.size())) ==
           0;
}

void set_installation_file(const QString& path) {
    g_installation_file = path;
}

QString initial_admin_password() {
    QFile file(installation_file());
    if (!installation_file().isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QString key = QStringLiteral("initial_admin_password=");
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(key))
                return line.mid(key.size());
        }
    }
    return QStringLiteral(CALVENOR_DEFAULT_ADMIN_PASSWORD);
}

void create_default_user() {
    Connection conn(Access::Write);
    if (conn.scalar("SELECT COUNT(*) FROM users").to_int() != 0)
        return;
    const auto [digest, salt] = hash_password(initial_admin_password());
    conn.execute(
        "INSERT INTO users (username, password_hash, salt, first_name, last_name, title, specialty, role) "
        "VALUES ('admin', ?1, ?2, 'Administrateur', 'Systeme', 'Dr', 'Medecine Generale', 'admin')",
        {digest, salt});
}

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

Record public_user(Record user) {
    user.remove(u"password_hash");
    user.remove(u"salt");
    return user;
}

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
    try {
        Connection conn(Access::Write);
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

} // namespace db
