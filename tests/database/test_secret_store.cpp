/*
 * Checks where the messaging token is kept: in a secret store, with its row in the settings table
 * left empty. Most tests put an in-memory store behind the database layer, save or migrate a
 * token, then look at both the store and the file. They cover trimming, refused characters, a
 * store that cannot be reached and the move of a token out of an earlier file. The last test runs
 * the same path against the system's keyring. The store is shared by the whole process, so each
 * fixture takes it away again when a test ends.
 */
#include "database/database.h"
#include "support/test_home.h"

#include <QFile>

#include <memory>

namespace {

// The settings row and the store entry go by this same key. The two queries below spell it out, so
// a change must reach them too.
const QString kKey = QStringLiteral("wa_api_token");

QString file_token() {
    db::Connection conn(db::Access::Read);
    return conn.scalar("SELECT value FROM cabinet_settings WHERE key = 'wa_api_token'").to_text();
}

// Tells a row that was emptied from a row that was deleted, which an empty token value alone does
// not show.
bool file_token_row_exists() {
    db::Connection conn(db::Access::Read);
    return conn.scalar("SELECT COUNT(*) FROM cabinet_settings WHERE key = 'wa_api_token'").to_int() == 1;
}

class SecretStoreTest : public TestHome {
protected:
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
        // The test keeps its own pointer to the store it hands over, to read the contents and
        // switch availability directly. GoogleTest builds a new fixture for each test, so each
        // starts with an empty store.
        db::set_secret_store(m_store);
    }
    void TearDown() override {
        db::set_secret_store(nullptr);
        TestHome::TearDown();
    }
    std::shared_ptr<db::MemorySecretStore> m_store = std::make_shared<db::MemorySecretStore>();
};

TEST_F(SecretStoreTest, TheTokenGoesToTheStoreTrimmedAndNeverToTheFile) {
    EXPECT_FALSE(db::whatsapp_token_configured());
    db::set_whatsapp_token(QStringLiteral("  EAAB-jeton  "));
    EXPECT_EQ(m_store->contents().value(kKey), "EAAB-jeton");
    EXPECT_TRUE(db::whatsapp_token_configured());
    EXPECT_EQ(file_token(), "");
    // Searching the raw bytes covers more than the one settings row: the token would be found in
    // any table or leftover page of this file.
    QFile file(db::get_db_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("EAAB-jeton"));

    // Blanks are trimmed to nothing, and saving an empty token removes the entry instead of
    // storing an empty one.
    db::set_whatsapp_token(QStringLiteral("   "));
    EXPECT_TRUE(m_store->contents().isEmpty());
    EXPECT_FALSE(db::whatsapp_token_configured());
}

TEST_F(SecretStoreTest, ATokenThatWouldBreakItsHeaderIsRefused) {
    // Line breaks, an inner space, a tab and a letter beyond ASCII. Blanks at the ends are
    // trimmed, but inside the token they are refused.
    for (const QString& token : {QStringLiteral("EAAB\r\nX-Autre: 1"), QStringLiteral("EAAB jeton"),
                                 QStringLiteral("EAAB\tjeton"), QStringLiteral("jeton\u00e9")})
        EXPECT_THROW(db::set_whatsapp_token(token), db::Error) << token.toStdString();
    EXPECT_TRUE(m_store->contents().isEmpty());
}

TEST_F(SecretStoreTest, MessagingIsConfiguredWithATokenAndAPhoneNumberIdentifier) {
    EXPECT_FALSE(db::whatsapp_configured());
    db::set_setting(QStringLiteral("wa_phone_number_id"), QStringLiteral("1065"));
    EXPECT_FALSE(db::whatsapp_configured());
    db::set_whatsapp_token(QStringLiteral("jeton"));
    EXPECT_TRUE(db::whatsapp_configured());
    // A blank identifier counts as none, although its row holds a character.
    db::set_setting(QStringLiteral("wa_phone_number_id"), QStringLiteral(" "));
    EXPECT_FALSE(db::whatsapp_configured());
}

TEST_F(SecretStoreTest, AnUnreachableStoreRefusesTheSaveAndStoresNothing) {
    m_store->set_available(false);
    try {
        db::set_whatsapp_token(QStringLiteral("EAAB-jeton"));
        // Reached only if the save did not throw. An exception of another type is not caught here
        // and fails the test as well.
        ADD_FAILURE() << "saved without a store";
    } catch (const db::SecretStoreUnavailable& e) {
        EXPECT_TRUE(e.message().startsWith(u"Le coffre des identifiants du systeme est inaccessible"))
            << e.what();
        EXPECT_FALSE(e.message().contains(u"EAAB-jeton"));
    }
    EXPECT_EQ(file_token(), "");
    EXPECT_FALSE(db::whatsapp_token_configured());
}

TEST_F(SecretStoreTest, ATokenOfAnEarlierFileMovesIntoTheStore) {
    // Written as a plain setting, past the store, to imitate an earlier file. The blanks show
    // later that the move trims the token.
    db::set_setting(kKey, QStringLiteral(" EAAB-ancien "));
    m_store->set_available(false);
    EXPECT_FALSE(db::migrate_whatsapp_token());
    EXPECT_EQ(file_token(), " EAAB-ancien "); // kept until it has somewhere safe to go

    m_store->set_available(true);
    EXPECT_TRUE(db::migrate_whatsapp_token());
    EXPECT_EQ(m_store->contents().value(kKey), "EAAB-ancien");
    EXPECT_TRUE(file_token_row_exists());
    EXPECT_EQ(file_token(), "");

    // Nothing left to move: the stored token stays as it is.
    EXPECT_TRUE(db::migrate_whatsapp_token());
    EXPECT_EQ(m_store->contents().value(kKey), "EAAB-ancien");
}

// Runs only inside a session with a keyring daemon (scripts/test.sh sets
// CALVENOR_REAL_KEYRING=1 under dbus-run-session with gnome-keyring).
class RealKeyring : public TestHome {
protected:
    void SetUp() override {
        // GoogleTest still calls TearDown after a skip here, so TearDown then runs without
        // TestHome::SetUp having run.
        if (qEnvironmentVariable("CALVENOR_REAL_KEYRING") != u"1")
            GTEST_SKIP() << "no keyring session (CALVENOR_REAL_KEYRING=1)";
        TestHome::SetUp();
    }
    void TearDown() override {
        db::set_secret_store(nullptr);
        TestHome::TearDown();
    }
};

TEST_F(RealKeyring, KeepsReadsAndRemovesTheToken) {
    const auto store = db::make_keychain_store(QStringLiteral("Dr Calvenor tests"));
    // An earlier run that stopped halfway may have left its entry in the keyring, which outlives
    // the process.
    store->remove(kKey);
    EXPECT_EQ(store->read(kKey), std::nullopt);
    // Written straight to the store, since set_whatsapp_token refuses the accented letter. It
    // checks that such text comes back unchanged.
    store->write(kKey, QStringLiteral("EAAB-réel"));
    EXPECT_EQ(store->read(kKey), QStringLiteral("EAAB-réel"));

    prepare_database();
    db::set_secret_store(store);
    // The store already holds a token at this point; the one found in the file replaces it.
    db::set_setting(kKey, QStringLiteral("EAAB-ancien"));
    EXPECT_TRUE(db::migrate_whatsapp_token());
    EXPECT_EQ(store->read(kKey), QStringLiteral("EAAB-ancien"));
    EXPECT_EQ(file_token(), "");
    EXPECT_TRUE(db::whatsapp_token_configured());

    db::set_whatsapp_token(QString());
    EXPECT_EQ(store->read(kKey), std::nullopt);
    // Removing an entry that is already gone must not be an error.
    EXPECT_NO_THROW(store->remove(kKey));
}

} // namespace
