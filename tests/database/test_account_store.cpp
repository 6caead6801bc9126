/*
 * Runs the account, settings and audit log functions of db against a real database and reads the
 * results back through the same functions. The fixture prepares the database and looks up the
 * administrator's id before a test body starts. Its helpers add doctors through the save function
 * under test, and log rows by direct SQL where a test needs a chosen time or a user without an
 * account. Refusals come in two forms: a taken username is a returned value, while an id without
 * an account throws StaleRecord.
 */
#include "database/database.h"
#include "support/qt_print.h"
#include "support/test_home.h"

namespace {

class AccountStore : public TestHome {
protected:
    void SetUp() override {
        // GoogleTest calls the most derived SetUp, so the base one runs just because it is called
        // here.
        TestHome::SetUp();
        prepare_database();
        // Id 0 makes the lookup go by name. The account must exist by now, as the result is
        // dereferenced at once.
        m_admin = db::get_user(0, "admin")->integer(u"id");
    }
    // Splits the name at its first space: "Amel Ben Ali" gives "Amel" and "Ben Ali". nullopt asks
    // for a new account. EXPECT is used because ASSERT needs a function returning void; the id is
    // then read back by username.
    static qint64 add_doctor(const QString& username, const QString& name = "Jean Remp",
                             const QString& password = "pw") {
        EXPECT_EQ(db::save_replacement_doctor(std::nullopt, username, name.section(' ', 0, 0),
                                              name.section(' ', 1), password),
                  db::AccountSave::Saved);
        return db::get_user(0, username)->integer(u"id");
    }
    // Goes around log_audit, whose stamp comes from the database, so that a test can choose the
    // time. A nullopt user is stored as NULL.
    static void add_entry(const QString& when, std::optional<qint64> user, const QString& action,
                          const QString& details = QString()) {
        // SQLite ignores a change of foreign_keys inside a transaction, so the open one is ended
        // first and another begun for the insert. Without this the row for account 424242 would be
        // refused.
        db::Connection conn(db::Access::Write);
        // Entries of accounts deleted since (by an older version or by hand).
        conn.exec("COMMIT; PRAGMA foreign_keys = OFF; BEGIN");
        conn.execute("INSERT INTO audit_log (timestamp, user_id, action, details) VALUES (?1, ?2, ?3, ?4)",
                     {when, user ? db::Value(static_cast<long long>(*user)) : db::Value(), action, details});
        conn.commit();
    }
    qint64 m_admin = 0;
};

TEST_F(AccountStore, ThePrincipalBlockIsSavedWholeOrNotAtAll) {
    add_doctor("remp");
    // The whole record is kept, so the comparison after the refusal covers the hash and salt too.
    const auto before = *db::get_user(m_admin);
    // A taken identifier changes nothing, not even the display name.
    EXPECT_EQ(db::save_principal_account(m_admin, "remp", "nouveau", "Dr Duvizu", true),
              db::AccountSave::DuplicateUsername);
    EXPECT_EQ(*db::get_user(m_admin), before);
    EXPECT_EQ(db::get_setting("doctor_display_name"), "");
    // The fallback text tells a setting that was not written from one stored empty.
    EXPECT_EQ(db::get_setting("skip_login", "<absent>"), "<absent>");

    // Letter case makes another identifier.
    EXPECT_EQ(db::save_principal_account(m_admin, "Remp", "nouveau", "Dr Duvizu", true),
              db::AccountSave::Saved);
    const auto after = *db::get_user(m_admin);
    EXPECT_EQ(after.text(u"username"), "Remp");
    EXPECT_TRUE(db::verify_password("nouveau", after.text(u"password_hash"), after.text(u"salt")));
    EXPECT_EQ(db::get_setting("doctor_display_name"), "Dr Duvizu");
    EXPECT_EQ(db::get_setting("skip_login"), "1");
    EXPECT_EQ(db::principal_username(), "Remp");

    // No password keeps the one stored.
    EXPECT_EQ(db::save_principal_account(m_admin, "Remp", "", "", false), db::AccountSave::Saved);
    EXPECT_EQ(db::get_user(m_admin)->text(u"password_hash"), after.text(u"password_hash"));
    // Turning the option off leaves "0" in the setting; the row does not go away.
    EXPECT_EQ(db::get_setting("skip_login"), "0");

    EXPECT_THROW(db::save_principal_account(9999, "x", "", "", false), db::StaleRecord);
}

TEST_F(AccountStore, ReplacementDoctorsAreInsertedUpdatedAndNamed) {
    // Created first, so it has the smaller id although its username sorts last. Order by id and
    // order by name can thus be told apart.
    const qint64 second = add_doctor("b_second", "Karim Saidi");
    const qint64 first_id = add_doctor("a_first", "Amel Ben Ali");
    EXPECT_LT(second, first_id);
    // The name setting follows the smallest id, whatever the order of names.
    EXPECT_EQ(db::get_setting("replace_doctor_name"), "Karim Saidi");

    const auto doctors = db::get_replacement_doctors();
    ASSERT_EQ(doctors.size(), 2u);
    EXPECT_EQ(doctors[0].text(u"username"), "b_second");
    EXPECT_EQ(doctors[1].text(u"last_name"), "Ben Ali");
    const auto created = *db::get_user(first_id);
    // Neither the role nor the title was passed to the save.
    EXPECT_EQ(created.text(u"role"), "remplacant");
    EXPECT_EQ(created.text(u"title"), "Dr");

    // Another account's name (the administrator's too) is refused, nothing changes.
    EXPECT_EQ(db::save_replacement_doctor(second, "admin", "X", "Y", "zz"),
              db::AccountSave::DuplicateUsername);
    // The same refusal when inserting: the count of two below shows that no row was added.
    EXPECT_EQ(db::save_replacement_doctor(std::nullopt, "a_first", "X", "Y", "zz"),
              db::AccountSave::DuplicateUsername);
    EXPECT_EQ(db::get_replacement_doctors().size(), 2u);
    EXPECT_EQ(db::get_user(second)->text(u"username"), "b_second");

    // Keeping one's own name is no duplicate; an empty password keeps it.
    const QString digest = db::get_user(second)->text(u"password_hash");
    EXPECT_EQ(db::save_replacement_doctor(second, "b_second", "Karim", "Saidi-Ali", ""),
              db::AccountSave::Saved);
    EXPECT_EQ(db::get_user(second)->text(u"password_hash"), digest);
    // The setting is refreshed by an update as well, since this doctor still has the smallest id.
    EXPECT_EQ(db::get_setting("replace_doctor_name"), "Karim Saidi-Ali");
    EXPECT_EQ(db::save_replacement_doctor(second, "b_second", "Karim", "Saidi-Ali", "neuf"),
              db::AccountSave::Saved);
    const auto changed = *db::get_user(second);
    EXPECT_TRUE(db::verify_password("neuf", changed.text(u"password_hash"), changed.text(u"salt")));

    EXPECT_THROW(db::save_replacement_doctor(9999, "ghost", "X", "Y", ""), db::StaleRecord);
    // A failed update must not turn into an insert.
    EXPECT_FALSE(db::get_user(0, "ghost"));
}

TEST_F(AccountStore, ADoctorWithAHistoryIsNotDeleted) {
    const qint64 quiet = add_doctor("quiet");
    const qint64 busy = add_doctor("busy");
    db::log_audit(busy, "LOGIN", {}, {}, "Connexion de busy");
    EXPECT_TRUE(db::delete_replacement_doctor(quiet));
    EXPECT_FALSE(db::get_user(quiet));
    // One audit row naming the doctor is enough to get false and keep the account.
    EXPECT_FALSE(db::delete_replacement_doctor(busy));
    EXPECT_TRUE(db::get_user(busy));
    // The principal doctor is never deleted here.
    EXPECT_TRUE(db::delete_replacement_doctor(m_admin));
    // The call returned true although the account stays, so true does not prove that a row was
    // removed.
    EXPECT_TRUE(db::get_user(m_admin));
    // Once the journal is empty, nothing holds him any more.
    db::clear_audit_log();
    EXPECT_TRUE(db::delete_replacement_doctor(busy));
    EXPECT_FALSE(db::get_user(busy));
}

TEST_F(AccountStore, AnOwnPasswordChangeGivesAFreshSalt) {
    const auto before = *db::get_user(m_admin);
    db::set_user_password(m_admin, "autre");
    const auto after = *db::get_user(m_admin);
    // Hash and salt must change together, or the verification below would fail.
    EXPECT_NE(after.text(u"salt"), before.text(u"salt"));
    EXPECT_TRUE(db::verify_password("autre", after.text(u"password_hash"), after.text(u"salt")));
    EXPECT_THROW(db::set_user_password(9999, "x"), db::StaleRecord);
}

TEST_F(AccountStore, AuditListsAreNewestFirstFilteredAndLimited) {
    const qint64 doctor = add_doctor("remp");
    add_entry("2026-06-10 08:00:00", m_admin, "LOGIN", "Connexion de admin");
    add_entry("2026-06-10 09:00:00", doctor, "CREATE", "Patient X");
    add_entry("2026-06-10 10:00:00", std::nullopt, "LOGOUT");
    add_entry("2026-06-10 10:00:00", m_admin, "LOGOUT"); // same second: the later entry first
    add_entry("2026-06-09 23:00:00", 424242, "DELETE");  // an account that no longer exists

    // A limit of -1 means no limit. Of the five rows, the two LOGOUT and the LOGIN count as
    // connections; CREATE and DELETE do not.
    const auto history = db::get_connection_history(-1);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].text(u"username"), "admin");
    // An entry without a user stays in the list with a null name; an inner join on users would
    // lose it.
    EXPECT_TRUE(history[1][u"username"].is_null());
    EXPECT_EQ(history[2].text(u"details"), "Connexion de admin");
    EXPECT_EQ(db::get_connection_history(2).size(), 2u);

    // A null action means no filter. The DELETE row was inserted last but is dated a day earlier,
    // so it must come last.
    const auto all = db::get_audit_entries(QString(), -1);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.back().text(u"action"), "DELETE");
    EXPECT_TRUE(all.back()[u"username"].is_null());
    EXPECT_EQ(db::get_audit_entries("CREATE", 10).front().text(u"username"), "remp");
    EXPECT_EQ(db::get_audit_entries("create", 10).size(), 0u);
    EXPECT_EQ(db::get_audit_entries(QString(), 1).size(), 1u);

    db::clear_audit_log();
    EXPECT_TRUE(db::get_audit_entries(QString(), -1).empty());
}

TEST_F(AccountStore, SeveralSettingsAreWrittenTogether) {
    db::set_settings({{"secretary_password_hash", "h"}, {"secretary_password_salt", "s"}});
    EXPECT_EQ(db::get_setting("secretary_password_hash"), "h");
    EXPECT_EQ(db::get_setting("secretary_password_salt"), "s");
    // When one write fails, those before it are not kept either.
    write_sql("CREATE TRIGGER refuse_b BEFORE INSERT ON cabinet_settings WHEN NEW.key = 'b' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger refuses "b" alone and "a" could be stored by itself, so its absence shows that
    // both share one transaction.
    EXPECT_THROW(db::set_settings({{"a", "1"}, {"b", "2"}}), db::Error);
    EXPECT_EQ(db::get_setting("a", "<absent>"), "<absent>");
}

} // namespace
