/*
 * Checks password hashing against fixed digests and a direct OpenSSL computation, then the first
 * administrator, account lookup, the name of the doctor in charge and the audit log. The password
 * tests need no database; the others use a temporary home and prepare the database themselves.
 * Accounts with unusual names are inserted by SQL, and results are read through db functions or
 * straight from the tables. The audit tests also cover failure, which log_audit hides from its
 * caller while an ordinary read throws.
 */
#include "database/database.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>

namespace {

// 32 hex digits stand for a salt of 16 bytes.
const QRegularExpression kLowerHex32("^[0-9a-f]{32}$");
// 64 hex digits stand for the 32 bytes of a SHA-256 result.
const QRegularExpression kLowerHex64("^[0-9a-f]{64}$");

// PBKDF2 computed by OpenSSL directly, without going through our code.
QString raw_pbkdf2(const QString& password, const QString& salt_text) {
    const QByteArray pw = password.toUtf8();
    // The salt enters as the bytes of its hex text, 32 of them for a generated salt, not as the 16
    // bytes that text encodes. Decoding it first would give another digest.
    const QByteArray salt = salt_text.toUtf8();
    unsigned char out[32];
    // OpenSSL returns 1 on success. The round count, hash and output length must agree with
    // db::hash_password, or the first administrator's digest will not match.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                                reinterpret_cast<const unsigned char*>(salt.constData()),
                                static_cast<int>(salt.size()), 100000, EVP_sha256(), 32, out),
              1);
    // The length is given because raw digest bytes may include a zero, which would end a C string
    // early.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), 32).toHex());
}

// Inserts an account by SQL, so a test can use names such as a blank one. The hash and salt are
// fillers that match no password; columns not listed take the table's defaults.
qint64 add_user(const QString& username, const QString& first, const QString& last, const QString& role) {
    db::Connection conn(db::Access::Write);
    conn.execute("INSERT INTO users (username, password_hash, salt, first_name, last_name, role) "
                 "VALUES (?1, 'x', 'y', ?2, ?3, ?4)",
                 {username, first, last, role});
    conn.commit();
    // SQLite keeps the last row id per connection, so it is still available after the commit.
    return conn.last_insert_id();
}

// Has no SetUp of its own, because some tests must set the installation file or home folder before
// the database is prepared.
class AccountsTest : public TestHome {};

// ---- passwords ---------------------------------------------------------------

TEST(Passwords, DigestIsStandardPbkdf2OverTheSaltText) {
    // Reference digests from an independent PBKDF2-HMAC-SHA256 (100000 rounds).
    struct Case {
        QString password;
        QString salt;
        const char* digest;
    };
    // The accented case fixes the encoding as UTF-8. Its literal is cut after the escape because a
    // hex escape swallows the hex digits that follow, and the "dec" of "decin" would be taken for
    // some.
    const Case cases[] = {
        {"mot de passe", "0123456789abcdef0123456789abcdef",
         "8674a2d0be4c09b89e032839d3875d3a81e7ef67acf5554cb8d44c67d5a2bb12"},
        {QString::fromUtf8("M\xC3\xA9"
                           "decin-\xC3\xA9"),
         "00112233445566778899aabbccddeeff",
         "ee112d76ef487bd4519b4f9b18cf66810439ecc36c38eec25ea7165e66d71ccd"},
        {"", "", "64a868d4b23af696d3734d0b814d04cdd1ac280128e97653a05f32b49c13a29a"},
    };
    for (const auto& c : cases) {
        const auto [digest, salt] = db::hash_password(c.password, c.salt);
        EXPECT_EQ(digest, c.digest) << c.password.toStdString();
        // A given salt comes back unchanged, so the returned pair can be stored as it is.
        EXPECT_EQ(salt, c.salt);
    }
}

TEST(Passwords, FreshSaltsDifferAndAGivenSaltIsReproducible) {
    const auto [digest1, salt1] = db::hash_password("secret");
    const auto [digest2, salt2] = db::hash_password("secret");
    EXPECT_TRUE(kLowerHex32.match(salt1).hasMatch()) << salt1.toStdString();
    EXPECT_TRUE(kLowerHex64.match(digest1).hasMatch()) << digest1.toStdString();
    EXPECT_NE(salt1, salt2);
    EXPECT_NE(digest1, digest2);
    // Hashing again with the returned salt must repeat the digest, otherwise no stored password
    // could be checked later.
    EXPECT_EQ(db::hash_password("secret", salt1).first, digest1);
    // An upper-case salt is another salt text.
    EXPECT_NE(db::hash_password("secret", salt1.toUpper()).first, digest1);
}

TEST(Passwords, VerifyComparesWholeDigests) {
    const auto [digest, salt] = db::hash_password("Bonjour1");
    // An empty password is hashed like another: it verifies against its own digest, and "x" does
    // not.
    const auto [empty_digest, empty_salt] = db::hash_password("");
    struct Case {
        QString password;
        QString digest;
        QString salt;
        bool ok;
    };
    // The failing rows built on the first one alter a single input. The digest cut to 63 digits
    // and the one with a digit added are there because a comparison stopping at the shorter length
    // would accept both.
    const Case cases[] = {
        {"Bonjour1", digest, salt, true},
        {"bonjour1", digest, salt, false},
        {"Bonjour1 ", digest, salt, false},
        {"", digest, salt, false},
        {"Bonjour1", digest.toUpper(), salt, false},
        {"Bonjour1", digest.left(63), salt, false},
        {"Bonjour1", digest + "0", salt, false},
        {"Bonjour1", "", salt, false},
        {"Bonjour1", digest, salt.toUpper(), false},
        {"Bonjour1", digest, "", false},
        {"", empty_digest, empty_salt, true},
        {"x", empty_digest, empty_salt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::verify_password(c.password, c.digest, c.salt), c.ok)
            << "'" << c.password.toStdString() << "' / " << c.digest.toStdString() << " / "
            << c.salt.toStdString();
}

// ---- the first administrator -------------------------------------------------

TEST_F(AccountsTest, FirstStartCreatesTheAdministrator) {
    prepare_database();
    db::Connection conn(db::Access::Read);
    const auto rows = conn.query("SELECT * FROM users");
    ASSERT_EQ(rows.size(), 1u);
    const auto& admin = rows.front();
    EXPECT_EQ(admin.text(u"username"), "admin");
    EXPECT_EQ(admin.text(u"first_name"), "Administrateur");
    EXPECT_EQ(admin.text(u"last_name"), "Systeme");
    EXPECT_EQ(admin.text(u"title"), "Dr");
    EXPECT_EQ(admin.text(u"specialty"), "Medecine Generale");
    EXPECT_EQ(admin.text(u"role"), "admin");
    EXPECT_EQ(admin.integer(u"is_active"), 1);
    EXPECT_EQ(admin.text(u"settings_json"), "{}");
    EXPECT_EQ(admin.text(u"email"), "");
    // Null rather than empty text, as nobody has logged in yet.
    EXPECT_TRUE(admin[u"last_login"].is_null());

    const QString salt = admin.text(u"salt");
    const QString digest = admin.text(u"password_hash");
    EXPECT_TRUE(kLowerHex32.match(salt).hasMatch()) << salt.toStdString();
    // Recomputed outside db::hash_password, so a change made to hashing and verifying alike would
    // still show here.
    EXPECT_EQ(digest, raw_pbkdf2(db::initial_admin_password(), salt));
    EXPECT_TRUE(db::verify_password(db::initial_admin_password(), digest, salt));
}

TEST_F(AccountsTest, NoAccountIsAddedOnceUsersHoldsAnyRow) {
    prepare_database();
    // The administrator is already there, so this second call must leave the count at 1.
    db::create_default_user();
    {
        db::Connection conn(db::Access::Read);
        EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM users").to_int(), 1);
    }

    // Another home means a new database. init_database() makes the tables without an account, so
    // the doctor added next is the first row, and create_default_user() must then add nothing,
    // whatever that row's role.
    db::set_home_root(QDir(home()).filePath("other"));
    db::init_database();
    add_user("dr_remp", "Karim", "Saidi", "remplacant");
    db::create_default_user();
    db::Connection conn(db::Access::Read);
    // All usernames are joined into one text, so an extra account would show up as a second name.
    EXPECT_EQ(conn.scalar("SELECT group_concat(username) FROM users").to_text(), "dr_remp");
}

TEST_F(AccountsTest, InitialPasswordComesFromTheInstallationFile) {
    // Must come before prepare_database(), which stores the hash of this password. The comment
    // line, the indented key and the space inside the value exercise the parsing: the value is
    // "Tlemcen 2026!" in full.
    use_installation_file("; comment\n[installation]\n  initial_admin_password=Tlemcen 2026!\n");
    EXPECT_EQ(db::initial_admin_password(), "Tlemcen 2026!");

    prepare_database();
    const auto admin = db::get_user(0, "admin");
    ASSERT_TRUE(admin);
    EXPECT_TRUE(db::verify_password("Tlemcen 2026!", admin->text(u"password_hash"), admin->text(u"salt")));

    // Without the file the build's default applies.
    db::set_installation_file(QDir(home()).filePath("missing.ini"));
    const QString fallback = db::initial_admin_password();
    EXPECT_FALSE(fallback.isEmpty());
    // The password read earlier must not linger once the file setting points elsewhere.
    EXPECT_NE(fallback, "Tlemcen 2026!");
}

// ---- reading accounts ---------------------------------------------------------

TEST_F(AccountsTest, GetUserByIdFirstThenByExactName) {
    prepare_database();
    const qint64 other = add_user("dr_b", "Nadia", "Kaci", "remplacant");
    struct Case {
        qint64 id;
        const char* name;
        const char* expected; // username found, or nullptr
    };
    // A non-zero id settles the search by itself: 99 finds nothing although "admin" is a valid
    // name. The name counts when the id is 0. The administrator is the first row, hence id 1.
    const Case cases[] = {
        {1, nullptr, "admin"}, {1, "dr_b", "admin"}, // the id wins over the name
        {0, "dr_b", "dr_b"},   {other, "", "dr_b"},    {0, "admin", "admin"},
        {0, "Admin", nullptr}, {0, "admin ", nullptr}, // exact, case-sensitive
        {0, "", nullptr},      {0, nullptr, nullptr},  {99, "admin", nullptr},
    };
    for (const auto& c : cases) {
        // A null pointer becomes a null QString, so null and empty names are both tried.
        const auto user = db::get_user(c.id, c.name ? QString(c.name) : QString());
        if (c.expected) {
            ASSERT_TRUE(user) << c.id << " " << (c.name ? c.name : "-");
            EXPECT_EQ(user->text(u"username"), c.expected);
        } else {
            EXPECT_FALSE(user) << c.id << " " << (c.name ? c.name : "-");
        }
    }
    const auto admin = db::get_user(1);
    ASSERT_TRUE(admin);
    EXPECT_TRUE(admin->contains(u"password_hash"));
    EXPECT_TRUE(admin->contains(u"salt"));
    // The record has 17 fields; if get_user returns one more, this number must follow.
    EXPECT_EQ(admin->size(), 17u);
}

TEST_F(AccountsTest, WindowsGetTheAccountWithoutItsSecrets) {
    prepare_database();
    const auto admin = db::get_user(0, "admin");
    ASSERT_TRUE(admin);
    const db::Record shown = db::public_user(*admin);
    EXPECT_FALSE(shown.contains(u"password_hash"));
    EXPECT_FALSE(shown.contains(u"salt"));
    // Built from the full record, so a new column needs no change here, while the order of the
    // keys must be kept.
    QStringList expected = admin->keys();
    expected.removeAll("password_hash");
    expected.removeAll("salt");
    EXPECT_EQ(shown.keys(), expected);
    EXPECT_EQ(shown.text(u"role"), "admin");
}

TEST_F(AccountsTest, DoctorInChargeName) {
    prepare_database();
    db::set_setting("doctor_display_name", "Dr Amrani");
    const qint64 karim = add_user("dr_karim", "Karim", "Saidi", "remplacant");
    // A first name made of spaces counts as no name, so the setting is used for this doctor.
    add_user("dr_blank", "  ", "", "remplacant");
    add_user("dr_first", "Lina", "", "remplacant");
    // "Stale Name" belongs to no account. It would appear in a result if the function trusted the
    // record instead of reading the table.
    const auto record = [](const char* username, const char* role) {
        return db::Record{
            {"username", username}, {"role", role}, {"first_name", "Stale"}, {"last_name", "Name"}};
    };
    struct Case {
        std::optional<db::Record> user;
        const char* expected;
    };
    // Just the exact role "remplacant" leads to a lookup by username. A blank name, a deleted
    // account, a missing username or a capital letter in the role falls back to the setting.
    const Case cases[] = {
        {std::nullopt, "Dr Amrani"},
        {record("admin", "admin"), "Dr Amrani"},
        // Read again from the account: the record's names are not used.
        {record("dr_karim", "remplacant"), "Karim Saidi"},
        {record("dr_first", "remplacant"), "Lina"},
        {record("dr_blank", "remplacant"), "Dr Amrani"},
        {record("dr_gone", "remplacant"), "Dr Amrani"},
        {db::Record{{"role", "remplacant"}}, "Dr Amrani"},
        {record("dr_karim", "Remplacant"), "Dr Amrani"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::get_active_doctor_name(c.user), c.expected)
            << (c.user ? c.user->text(u"username").toStdString() : "none");

    // The principal doctor's setting is given as it is, even empty or missing.
    db::set_setting("doctor_display_name", "");
    EXPECT_EQ(db::get_active_doctor_name(record("admin", "admin")), "");
    {
        // Takes away both sources, the doctor's account and the setting, so the fallback has to
        // end in an empty text and not in an error.
        db::Connection conn(db::Access::Write);
        conn.execute("DELETE FROM users WHERE id = ?1", {static_cast<long long>(karim)});
        conn.exec("DELETE FROM cabinet_settings WHERE key = 'doctor_display_name'");
        conn.commit();
    }
    EXPECT_EQ(db::get_active_doctor_name(record("dr_karim", "remplacant")), "");
}

// ---- audit log ----------------------------------------------------------------

TEST_F(AccountsTest, AuditEntriesTakeTheGivenValuesAndTheDatabaseStamp) {
    prepare_database();
    db::log_audit(1, "LOGIN", {}, std::nullopt, "Connexion de admin");
    db::log_audit(std::nullopt, "LOGOUT");
    db::log_audit(1, "CREATE", "patient", 7, "Patient Benali Amina");
    // A screen without a current user reads its id as 0: no account.
    db::log_audit(db::Record{}.integer(u"id"), "LOGOUT");

    db::Connection conn(db::Access::Read);
    const auto rows = conn.query("SELECT * FROM audit_log ORDER BY id");
    ASSERT_EQ(rows.size(), 4u);
    const auto& login = rows[0];
    EXPECT_EQ(login[u"user_id"], db::Value(1));
    EXPECT_EQ(login.text(u"action"), "LOGIN");
    // An entity left out is stored as NULL, whereas details and address left out are stored as
    // empty text. Code reading the log meets both.
    EXPECT_TRUE(login[u"entity_type"].is_null());
    EXPECT_TRUE(login[u"entity_id"].is_null());
    EXPECT_EQ(login.text(u"details"), "Connexion de admin");
    EXPECT_EQ(login[u"ip_address"], db::Value(""));
    // The exact time is unknown here, so the form is checked. Text of this form sorts in time
    // order.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")
                    .match(login.text(u"timestamp"))
                    .hasMatch())
        << login.text(u"timestamp").toStdString();

    EXPECT_TRUE(rows[1][u"user_id"].is_null());
    EXPECT_EQ(rows[1][u"details"], db::Value(""));
    EXPECT_EQ(rows[2].text(u"entity_type"), "patient");
    EXPECT_EQ(rows[2][u"entity_id"], db::Value(7));
    // Stored as 0, the id would refer to no account and the row would be refused.
    EXPECT_TRUE(rows[3][u"user_id"].is_null());
}

TEST_F(AccountsTest, AuditFailuresAreSilent) {
    prepare_database();
    // An account that does not exist: the reference refuses the row.
    EXPECT_NO_THROW(db::log_audit(99, "LOGIN", {}, std::nullopt, "Connexion de fantome"));
    {
        db::Connection conn(db::Access::Read);
        // The count shows that the row was really refused and not quietly stored.
        EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM audit_log").to_int(), 0);
    }
    // No usable data folder at all: still nothing raised.
    QFile blocker(QDir(home()).filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where a folder is needed, so nothing can be created below it, even by a
    // privileged user.
    db::set_home_root(QDir(home()).filePath("file/below"));
    EXPECT_NO_THROW(db::log_audit(1, "LOGOUT"));
    // The same home makes an ordinary read throw, so log_audit did meet an error and kept it to
    // itself.
    EXPECT_THROW(db::get_setting("cabinet_name"), db::Error);
}

} // namespace
