/*
 * Checks the rules for accounts and the audit list, mostly as tables of inputs with the exact
 * result expected. It covers name splitting, password messages, the secretary's digest and salt,
 * the JSON kept for permissions and acts, and the display of audit times and action words. The
 * functions are called directly with literals, so a case can be added as one more row. Only the
 * audit time test depends on the process, through its time zone, and the LocalZone fixture puts
 * that back afterwards.
 */
#include "rules/account_rules.h"

#include "support/qt_print.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace ar = account_rules;

namespace {

// Only the first blank splits, and the rest is kept untouched, double blanks included. A single
// word serves as both first and last name, and an empty name gives two empty parts.
TEST(AccountRules, DoctorNamesSplitAtTheFirstBlank) {
    const struct {
        const char* name;
        const char* first;
        const char* last;
    } cases[] = {
        {"Jean Paul Martin", "Jean", "Paul Martin"},
        {"Duvizu", "Duvizu", "Duvizu"},
        {"Amel Ben  Ali", "Amel", "Ben  Ali"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto [first, last] = ar::split_doctor_name(c.name);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

// An empty result means the boxes are accepted. Three empty boxes are fine for the principal form,
// where they mean no change, but an error in the own-password form. Empty boxes are reported
// before a mismatch, so a lone "x" as confirmation gives the message about missing fields. Nothing
// is trimmed and case counts: "new " does not match "new".
TEST(AccountRules, PasswordBoxesAreCheckedAsTyped) {
    const struct {
        const char *old_pw, *new_pw, *confirm, *principal, *own;
    } cases[] = {
        {"", "", "", "", "Remplissez tous les champs."},
        {"", "", "x", "Remplissez tous les champs MDP.", "Remplissez tous les champs."},
        {"old", "", "", "Remplissez tous les champs MDP.", "Remplissez tous les champs."},
        {"", "new", "new", "Remplissez tous les champs MDP.", "Remplissez tous les champs."},
        {"old", "new", "New", "Les MDP ne correspondent pas.", "MDP ne correspondent pas."},
        {"old", "new ", "new", "Les MDP ne correspondent pas.", "MDP ne correspondent pas."},
        {"old", "new", "new", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ar::principal_password_error(c.old_pw, c.new_pw, c.confirm), c.principal) << c.confirm;
        EXPECT_EQ(ar::own_password_error(c.old_pw, c.new_pw, c.confirm), c.own) << c.confirm;
    }
}

// The salt is appended as its 32 written characters, not as the 16 bytes they spell; decoding it
// first would change the digests and no stored password would match.
TEST(AccountRules, SecretaryDigestIsSha256OfPasswordThenSaltText) {
    // Reference digests from Python's hashlib.sha256((pw + salt).encode()).
    const struct {
        // The accented password shows that the text is hashed as UTF-8. Its literal is split after
        // "\xC3\xA9" because a hex escape takes in all hex digits that follow, and the "dec" of
        // "decin" would be read as part of it.
        QString password;
        const char* salt;
        const char* digest;
    } cases[] = {
        {"secret", "00112233445566778899aabbccddeeff",
         "751a2684a150ca680e66fdaecfcbb9952cf81a27ffaf710e54820abdee9412a7"},
        {QString::fromUtf8("M\xC3\xA9"
                           "decin \xC3\xA9"),
         "0123456789abcdef0123456789abcdef",
         "dc2e2c9fafe192f5ee0fdfaba83aacd2abc91d134eb334a856b9c8b27fd987a4"},
        {"", "ffffffffffffffffffffffffffffffff",
         "352302489bc2fcf025cf00cda8308033f97ac87712ce90b4d7cd72c58e4c3af9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ar::secretary_digest(c.password, c.salt), c.digest) << c.password.toStdString();

    // A salt is 32 small hex digits, and two calls in a row must give different ones.
    static const QRegularExpression hex32("^[0-9a-f]{32}$");
    const QString a = ar::new_secretary_salt();
    const QString b = ar::new_secretary_salt();
    EXPECT_TRUE(hex32.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(AccountRules, PermissionsAndActsInTheStoredForms) {
    // All eight keys are written in a fixed order, whatever order they were given in, and a key
    // left out is written as 0. The blanks after colons and commas belong to the expected text.
    EXPECT_EQ(ar::permissions_json({{"view_patients", true}, {"cancel_rdv", true}, {"add_patient", false}}),
              "{\"view_patients\": 1, \"add_patient\": 0, \"edit_patient\": 0, \"delete_patient\": 0, "
              "\"view_agenda\": 0, \"add_rdv\": 0, \"edit_rdv\": 0, \"cancel_rdv\": 1}");
    EXPECT_EQ(ar::allowed_acts_json({}), "[]");
    // Acts keep the order they were given in; they are not sorted.
    EXPECT_EQ(ar::allowed_acts_json({7, 3, 12}), "[7, 3, 12]");

    // The seeded text, without blanks, reads as the same permissions.
    const auto seeded = ar::read_permissions("{\"view_patients\":1,\"add_patient\":1,\"edit_patient\":1,"
                                             "\"delete_patient\":0,\"view_agenda\":1,\"add_rdv\":1,"
                                             "\"edit_rdv\":1,\"cancel_rdv\":0}");
    ASSERT_TRUE(seeded);
    // Ties the seeded text to the initial ticks in secretary_permissions(): changing one without
    // the other fails here.
    for (const auto& p : ar::secretary_permissions())
        EXPECT_EQ(seeded->at(p.key), p.initially) << p.key;
    // A missing key is unticked; unreadable texts give nothing.
    const auto partial = ar::read_permissions("{\"add_rdv\": 1}");
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->at("add_rdv"));
    EXPECT_FALSE(partial->at("view_patients"));
    // Valid JSON that is not an object counts as unreadable too, as with "[1]".
    for (const char* bad : {"", "[1]", "{oops", "\"x\""})
        EXPECT_FALSE(ar::read_permissions(bad)) << bad;

    EXPECT_EQ(ar::read_allowed_acts("[3, 7]"), (std::vector<qint64>{3, 7}));
    // An entry that is not a whole number is dropped and the others stay: the text "7" is not
    // converted and 2.5 is not rounded.
    EXPECT_EQ(ar::read_allowed_acts("[3, \"7\", 2.5, 9]"), (std::vector<qint64>{3, 9}));
    // Numbers no identifier can be are left out, never converted.
    EXPECT_EQ(ar::read_allowed_acts("[1e30, -1e300, 4, 1.7976931348623157e308]"), (std::vector<qint64>{4}));
    // Unlike read_permissions, an unreadable text gives an empty list here, the same result as a
    // list with no acts.
    EXPECT_TRUE(ar::read_allowed_acts("not json").empty());
    EXPECT_TRUE(ar::read_allowed_acts("{}").empty());
}

// Sets the process's time zone for one test and restores it after.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override {
        // Copies the value at once, because the pointer from getenv may no longer be good after
        // the variable is changed.
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
        m_had = std::getenv("TZ") != nullptr;
    }
    void TearDown() override {
        // Tells a TZ that was unset from one that was set but empty; m_saved is empty in both
        // cases.
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it last read, so it has to be told to read TZ again after
        // the restore.
        tzset();
    }
    // Tests change the zone through here so that the tzset call is not forgotten after the
    // variable is set.
    static void use(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had = false;
};

// Stored times are read as UTC and shown in the zone of the process. A text that cannot be read as
// a time is only cut in two, at the "T" or a blank, and never shifted.
TEST_F(LocalZone, AuditTimesShowInTheComputersLocalTime) {
    use("Europe/Paris");
    const struct {
        const char* stored;
        const char* date;
        const char* time;
    } cases[] = {
        {"2026-06-10 08:30:05", "2026-06-10", "10:30:05"},        // summer: UTC+2
        {"2026-01-10 23:30:00", "2026-01-11", "00:30:00"},        // winter: UTC+1, next day
        {"2026-06-10T08:30:05.123456", "2026-06-10", "10:30:05"}, // "T" and fractions
        {"2026-13-10 08:30:05", "2026-13-10", "08:30:05"},        // unreadable: as stored
        {"2026-06-10Tmidi-et-quart", "2026-06-10", "midi-et-"},   // cut at "T", 8 characters
        {"10/06/2026 midi et quart", "10/06/2026", "midi"},       // cut at the blanks
        {"hier", "hier", ""},                                     // one piece
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto [date, time] = ar::audit_time_display(c.stored);
        EXPECT_EQ(date, c.date) << c.stored;
        EXPECT_EQ(time, c.time) << c.stored;
    }
    // Changes the zone within the same test, so the display must follow the current zone and not
    // one remembered from the first calls. Algiers is at UTC+1 in June as well, hence 09:30:05
    // where Paris showed 10:30:05.
    use("Africa/Algiers");
    EXPECT_EQ(ar::audit_time_display("2026-06-10 08:30:05").second, "09:30:05");
}

TEST(AccountRules, ActionWordsAndFilters) {
    EXPECT_EQ(ar::connection_action_word("LOGIN"), "Connexion");
    EXPECT_EQ(ar::connection_action_word("LOGOUT"), "Deconnexion");
    // The comparison is case-sensitive, and a word that is not exactly "LOGIN" is shown here as a
    // disconnection.
    EXPECT_EQ(ar::connection_action_word("login"), "Deconnexion");
    // The order counts too, with the entry for everything, "Tout", at the head of the list.
    EXPECT_EQ(ar::audit_filters(), (QStringList{"Tout", "LOGIN", "LOGOUT", "CREATE", "UPDATE", "DELETE"}));
}

} // namespace
