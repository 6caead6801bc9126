/*
 * Runs the program's start, login, logout and quit through StartupController and LoginWindow
 * against a real database file in the test's own home folder. start_app decides between the main
 * window and the login, a login leads to the main window, and a confirmed logout goes through that
 * decision again. Settings, accounts and the installation file therefore have to be in place
 * before start_app. Prompts are recorded by the fixture, and their answers must be queued before
 * the action that asks. Closed windows are deleted later, so tests call process_events before they
 * look for the result.
 */
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "database/database.h"
#include "database/secret_store.h"
#include "support/ui_fixture.h"
#include "views/base/rounded_button.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <functional>
#include <optional>

namespace {

using prompt::Answer;

// Writes the account straight into the table, hashed with its own salt, so a test can choose any
// role and password. Returns the new row's id.
qint64 insert_user(const QString& username, const QString& password, const QString& role,
                   const QString& first_name = "Karim", const QString& last_name = "Haddad") {
    const auto [digest, salt] = db::hash_password(password);
    db::Connection conn(db::Access::Write);
    conn.execute("INSERT INTO users (username, password_hash, salt, first_name, last_name, title, role) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, 'Dr', ?6)",
                 {username, digest, salt, first_name, last_name, role});
    conn.commit();
    // The id belongs to the connection that made the insert, so it is read from the same one.
    return conn.last_insert_id();
}

void set_admin_password(const QString& password) {
    // Digest and salt come as a pair and are stored together; a digest kept with another salt
    // would match no password.
    const auto [digest, salt] = db::hash_password(password);
    db::Connection conn(db::Access::Write);
    // Updates an existing row only, so the admin account has to be there already. Without it
    // nothing changes and nothing fails.
    conn.execute("UPDATE users SET password_hash = ?1, salt = ?2 WHERE username = 'admin'", {digest, salt});
    conn.commit();
}

class StartupTest : public UiTest {
protected:
    // Shows the pending welcome box now; a loaded machine may already have
    // let its delay run out while the test waited for something else.
    void show_welcome(const StartupController& controller) {
        // The controller gives a null timer when no welcome is pending, and then there is nothing
        // to fire.
        if (QTimer* delay = controller.welcome_timer())
            fire(delay);
    }
};

// ---- Which window opens first
// -------------------------------------------------------------------------------

struct FirstWindowCase {
    // Also becomes the test's name through the generator below, so it must be unique and made of
    // letters and digits.
    const char* name;
    bool admin_exists;
    // No value leaves the setting unwritten, which is a different case from a stored "0".
    std::optional<QString> skip_login;
    bool admin_password_changed;
    bool expect_main;
    bool expect_welcome;
};

// GoogleTest finds this by the argument's type and uses it in its messages; otherwise it would
// print the struct as raw bytes.
void PrintTo(const FirstWindowCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstWindowTest : public StartupTest, public ::testing::WithParamInterface<FirstWindowCase> {};

TEST_P(FirstWindowTest, OpensTheRightWindowAndWelcomesOnlyWithTheInitialPassword) {
    const FirstWindowCase& c = GetParam();
    db::init_database();
    if (!c.admin_exists)
        insert_user("remplacant1", "pw", "remplacant");
    // Comes after the optional insert above: when an account already exists, no default admin is
    // added, which is how the cases without an administrator are made.
    db::create_default_user();
    if (c.skip_login)
        db::set_setting("skip_login", *c.skip_login);
    // Has to follow create_default_user, since it changes the row which that call inserts.
    if (c.admin_password_changed)
        set_admin_password("change");

    StartupController controller;
    QSignalSpy finished(&controller, &StartupController::finished);
    controller.start_app();

    // Together these two lines demand exactly one window: the one expected is there and the other
    // is not.
    EXPECT_EQ(controller.main_window() != nullptr, c.expect_main);
    EXPECT_EQ(controller.login_window() != nullptr, !c.expect_main);
    if (c.expect_main) {
        const db::Record& user = controller.main_window()->current_user();
        EXPECT_EQ(user.text(u"username"), "admin");
        EXPECT_EQ(user.text(u"role"), "admin");
        // The record given to the window must carry neither the hash nor the salt, however the
        // user got in.
        EXPECT_FALSE(user.contains(u"password_hash"));
        EXPECT_FALSE(user.contains(u"salt"));
        EXPECT_TRUE(controller.main_window()->isVisible());
    } else {
        EXPECT_TRUE(controller.login_window()->isVisible());
    }
    EXPECT_TRUE(prompts().empty()) << "nothing is shown before the delay";

    if (c.expect_welcome) {
        QTimer* delay = controller.welcome_timer();
        ASSERT_NE(delay, nullptr);
        EXPECT_EQ(delay->interval(), startup::kWelcomeDelayMs);
        EXPECT_TRUE(delay->isSingleShot());
        // Fires the timer by hand, so the test does not wait for the real delay. Interval and
        // single-shot mode are checked just before, as firing by hand would not show them.
        fire(delay);
        ASSERT_EQ(prompts().size(), 1u);
        EXPECT_EQ(prompts()[0].kind, prompt::Kind::Info);
        EXPECT_EQ(prompts()[0].title, "Bienvenue");
        EXPECT_EQ(prompts()[0].text, "Bienvenue sur Dr Calvenor !\n\n"
                                     "Veuillez definir votre identifiant et votre mot de passe\n"
                                     "dans Parametres > Cabinet > Medecin principal.");
    } else {
        EXPECT_EQ(controller.welcome_timer(), nullptr) << "no welcome is due";
    }
    EXPECT_TRUE(audit_rows("LOGIN").empty()) << "an opening without login writes no LOGIN";
    EXPECT_EQ(finished.count(), 0);
}

// The cases follow one rule. Without an administrator the login opens, whatever skip_login says.
// With the initial password the main window opens, and the welcome follows unless skip_login is
// "1". With a changed password only "1" opens the main window, so "oui" leads to the login just as
// "0" does.
INSTANTIATE_TEST_SUITE_P(
    DecisionTable, FirstWindowTest,
    ::testing::Values(
        FirstWindowCase{"NoAdminOpensLogin", false, std::nullopt, false, false, false},
        FirstWindowCase{"NoAdminOpensLoginEvenWithSkipLogin", false, QString("1"), false, false, false},
        FirstWindowCase{"SkipAbsentInitialPasswordWelcomes", true, std::nullopt, false, true, true},
        FirstWindowCase{"SkipZeroInitialPasswordWelcomes", true, QString("0"), false, true, true},
        FirstWindowCase{"SkipOneInitialPasswordNoWelcome", true, QString("1"), false, true, false},
        FirstWindowCase{"SkipOneChangedPasswordOpensMain", true, QString("1"), true, true, false},
        FirstWindowCase{"SkipAbsentChangedPasswordOpensLogin", true, std::nullopt, true, false, false},
        FirstWindowCase{"SkipZeroChangedPasswordOpensLogin", true, QString("0"), true, false, false},
        FirstWindowCase{"SkipOtherTextCountsAsZero", true, QString("oui"), true, false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(StartupTest, TheInitialPasswordIsTheInstallationsOwn) {
    const QString ini = QDir(home()).filePath("calvenor.ini");
    QFile file(ini);
    // Written before the first start, because that start creates the administrator with the
    // password named here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write("[installation]\ninitial_admin_password=Cabinet-2024\n");
    file.close();
    db::set_installation_file(ini);

    StartupController controller;
    controller.start_app();
    ASSERT_NE(controller.main_window(), nullptr);
    EXPECT_TRUE(startup::admin_has_default_password(db::get_admin_user()));
    fire(controller.welcome_timer());
    EXPECT_EQ(prompt_titles(), QStringList{"Bienvenue"});

    // The same database under an installation with another initial password:
    // the administrator no longer has "the initial password".
    file.open(QIODevice::WriteOnly | QIODevice::Text);
    // Opening with WriteOnly emptied the file, so this password replaces the former one and does
    // not join it.
    file.write("[installation]\ninitial_admin_password=autre\n");
    file.close();
    // The stored account has not changed since the check above, only the file has. The answer
    // turns to false because the comparison reads the file's present password.
    EXPECT_FALSE(startup::admin_has_default_password(db::get_admin_user()));
}

TEST_F(StartupTest, AdminLookupIsEmptyWithoutAnAdminAccount) {
    db::init_database();
    // An account exists but it is no administrator, and create_default_user is left out so that
    // none is added.
    insert_user("remplacant1", "pw", "remplacant");
    EXPECT_FALSE(db::get_admin_user().has_value());
    // The empty lookup result is passed straight on, so the check must accept "no administrator"
    // and answer false.
    EXPECT_FALSE(startup::admin_has_default_password(db::get_admin_user()));
}

TEST_F(StartupTest, AFailingStartShowsErrorAndEndsWithStatusOne) {
    // The data folder cannot be created under a home that is a plain file.
    const QString blocked = QDir(home()).filePath("not-a-folder");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path was worked out from home() beforehand, as changing the root may change what home()
    // gives.
    db::set_home_root(blocked);

    StartupController controller;
    QSignalSpy finished(&controller, &StartupController::finished);
    // The failure must not leave start_app as an exception: it is turned into one error prompt and
    // then the finished signal.
    controller.start_app();

    EXPECT_EQ(controller.main_window(), nullptr);
    EXPECT_EQ(controller.login_window(), nullptr);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_EQ(prompts()[0].kind, prompt::Kind::Error);
    EXPECT_TRUE(prompts()[0].text.contains("Impossible de creer le dossier de donnees"))
        << prompts()[0].text.toStdString();
    ASSERT_EQ(finished.count(), 1);
    // Status 1 marks the failed start; a normal quit or a closed login ends with 0.
    EXPECT_EQ(finished[0][0].toInt(), 1);
}

TEST_F(StartupTest, ATokenLeftInTheFileMovesToTheCredentialStoreAtStart) {
    // The test keeps its own pointer to the store, so it can still read the contents after the
    // store has been taken out of use.
    auto store = std::make_shared<db::MemorySecretStore>();
    db::set_secret_store(store);
    prepare_database();
    db::set_setting("wa_api_token", "EAAG-ancien");
    StartupController controller;
    controller.start_app();
    // With the store taken away, get_setting cannot answer from it, so the empty value below shows
    // that the token has left the database file.
    db::set_secret_store(nullptr);
    EXPECT_EQ(store->contents().value("wa_api_token"), "EAAG-ancien");
    EXPECT_EQ(db::get_setting("wa_api_token"), "");
}

// ---- Login window
// ------------------------------------------------------------------------------------------

class LoginTest : public StartupTest {
protected:
    // The admin password is changed so that start_app opens the login and not the main window. The
    // second account has blanks inside its password to show whether they are kept.
    void SetUp() override {
        StartupTest::SetUp();
        prepare_database();
        set_admin_password("secret");
        m_doc_id = insert_user("doc", " pad ", "remplacant", "Lina", "Mansouri");
    }
    qint64 m_doc_id = 0;
};

struct LoginCase {
    const char* name;
    QString username;
    QString password;
    QString expected_user; // empty: refused
    QString expected_error;
    // True when a field was left empty: the typed password stays. After a wrong identifier or
    // password the field is emptied.
    bool keeps_password;
};

void PrintTo(const LoginCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginCaseTest : public LoginTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginCaseTest, ChecksTheIdentifierAndPassword) {
    const LoginCase& c = GetParam();
    LoginWindow window;
    QSignalSpy logged_in(&window, &LoginWindow::logged_in);
    window.username_entry()->setText(c.username);
    window.password_entry()->setText(c.password);
    // Calls the check directly, without showing the window; the button and the Return key have
    // tests of their own.
    window.login();

    if (c.expected_user.isEmpty()) {
        EXPECT_EQ(logged_in.count(), 0);
        EXPECT_EQ(window.error_label()->text(), c.expected_error);
        // The identifier stays exactly as typed, blanks included, even though the check itself
        // ignores the blanks around it.
        EXPECT_EQ(window.username_entry()->text(), c.username);
        EXPECT_EQ(window.password_entry()->text(), c.keeps_password ? c.password : QString());
        EXPECT_TRUE(audit_rows("LOGIN").empty());
        return;
    }
    ASSERT_EQ(logged_in.count(), 1);
    const auto user = logged_in[0][0].value<db::Record>();
    EXPECT_EQ(user.text(u"username"), c.expected_user);
    EXPECT_FALSE(user.contains(u"password_hash"));
    EXPECT_FALSE(user.contains(u"salt"));
    const db::Records rows = audit_rows("LOGIN");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].integer(u"user_id"), user.integer(u"id"));
    // The entry names the stored account and not the typed text: "  admin \t" is recorded as
    // "Connexion de admin".
    EXPECT_EQ(rows[0].text(u"details"), "Connexion de " + c.expected_user);
    // A login concerns no record, so both entity columns are null and not zero or empty text.
    EXPECT_TRUE(rows[0][u"entity_type"].is_null());
    EXPECT_TRUE(rows[0][u"entity_id"].is_null());
}

const QString kFill = "Veuillez remplir tous les champs.";
// An unknown identifier and a wrong password give the same message, so it does not reveal which of
// the two was at fault.
const QString kWrong = "Identifiant ou mot de passe incorrect.";

// The identifier is trimmed before use, the password is not: " pad " logs in and "pad" does not. A
// blank identifier becomes empty by the trim, so it asks for the missing field and is not refused
// as wrong. Letter case counts in both fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginCaseTest,
    ::testing::Values(LoginCase{"Admin", "admin", "secret", "admin", "", false},
                      LoginCase{"BlanksAroundTheIdentifierAreDropped", "  admin \t", "secret", "admin", "",
                                false},
                      LoginCase{"BlanksOfThePasswordCount", "doc", " pad ", "doc", "", false},
                      LoginCase{"PasswordWithoutItsBlanksIsWrong", "doc", "pad", "", kWrong, false},
                      LoginCase{"LetterCaseOfTheIdentifierCounts", "Admin", "secret", "", kWrong, false},
                      LoginCase{"UnknownIdentifier", "personne", "secret", "", kWrong, false},
                      LoginCase{"WrongPassword", "admin", "Secret", "", kWrong, false},
                      LoginCase{"EmptyIdentifier", "", "secret", "", kFill, true},
                      LoginCase{"BlankIdentifier", "   ", "secret", "", kFill, true},
                      LoginCase{"EmptyPassword", "admin", "", "", kFill, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LoginTest, WindowLayoutAndFocus) {
    LoginWindow window;
    window.show();
    // Size and focus are only settled once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Dr Calvenor - Connexion");
    EXPECT_EQ(window.size(), QSize(450, 520));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    EXPECT_EQ(window.password_entry()->echoMode(), QLineEdit::Password);
    window.password_entry()->setText("abc");
    // displayText() is what the field draws, while text() would still give "abc".
    EXPECT_EQ(window.password_entry()->displayText(), "***") << "each character shows as *";
    window.password_entry()->clear();
    EXPECT_TRUE(window.error_label()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), window.username_entry());
}

TEST_F(LoginTest, ReturnLogsInFromThePasswordFieldOnly) {
    LoginWindow window;
    window.show();
    QSignalSpy logged_in(&window, &LoginWindow::logged_in);
    window.username_entry()->setText("admin");
    window.password_entry()->setText("secret");
    // Return in the identifier field must not even try to log in: both fields are filled, so an
    // attempt would have succeeded and raised the signal.
    QTest::keyClick(window.username_entry(), Qt::Key_Return);
    EXPECT_EQ(logged_in.count(), 0);
    EXPECT_TRUE(window.error_label()->text().isEmpty());
    QTest::keyClick(window.password_entry(), Qt::Key_Return);
    EXPECT_EQ(logged_in.count(), 1);
}

TEST_F(LoginTest, AStoreFailureSaysErreurWithTheCauseAndKeepsTheWindow) {
    LoginWindow window;
    QSignalSpy logged_in(&window, &LoginWindow::logged_in);
    {
        // The block closes this connection before the login opens its own. Renaming the table
        // leaves a sound file in which the account query fails, and that is the failure wanted
        // here.
        db::Connection conn(db::Access::Write);
        conn.exec("ALTER TABLE users RENAME TO users_elsewhere");
        conn.commit();
    }
    window.username_entry()->setText("admin");
    window.password_entry()->setText("secret");
    // A marker text. A failure of the database goes to a prompt, so the label must still read
    // "avant" afterwards, neither cleared nor replaced.
    window.error_label()->setText("avant");
    window.login();
    EXPECT_EQ(logged_in.count(), 0);
    EXPECT_EQ(window.error_label()->text(), "avant");
    EXPECT_EQ(window.password_entry()->text(), "secret");
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].kind, prompt::Kind::Error);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_TRUE(prompts()[0].text.startsWith("La base de donnees ne peut pas etre lue"));
    EXPECT_TRUE(prompts()[0].text.contains("no such table: users")) << prompts()[0].text.toStdString();
}

TEST_F(LoginTest, ClickingTheButtonClosesTheLoginAndOpensTheMainWindow) {
    StartupController controller;
    controller.start_app();
    // A QPointer becomes null when its object is deleted, which lets the test see that deletion
    // further down.
    QPointer<LoginWindow> login = controller.login_window();
    ASSERT_TRUE(login);
    login->username_entry()->setText("doc");
    login->password_entry()->setText(" pad ");
    // The button's own command closes the window that holds it.
    QTest::mouseClick(login->login_button(), Qt::LeftButton);

    ASSERT_NE(controller.main_window(), nullptr);
    EXPECT_EQ(controller.main_window()->current_user().integer(u"id"), m_doc_id);
    EXPECT_FALSE(controller.main_window()->current_user().contains(u"password_hash"));
    // The controller lets go of the login window at once, but the object itself lives until events
    // are processed. Deleting it directly would destroy the button while its own click is still
    // being handled.
    EXPECT_EQ(controller.login_window(), nullptr);
    process_events();
    EXPECT_FALSE(login) << "the login window is gone";
    EXPECT_EQ(audit_rows("LOGIN").size(), 1u);
    EXPECT_EQ(controller.welcome_timer(), nullptr) << "no welcome after a login";
    EXPECT_TRUE(prompts().empty());
}

TEST_F(LoginTest, ClosingTheLoginWindowEndsTheRunWithoutAudit) {
    StartupController controller;
    QSignalSpy finished(&controller, &StartupController::finished);
    controller.start_app();
    ASSERT_NE(controller.login_window(), nullptr);
    controller.login_window()->close();
    // Closing ends the run straight away, without a question and without events being processed
    // first.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 0);
    db::Connection conn(db::Access::Read);
    // Counts the whole table and not just LOGIN rows, so an entry of any kind would fail the test.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM audit_log").to_int(), 0);
}

// ---- Logout and quit
// ---------------------------------------------------------------------------------------

TEST_F(StartupTest, LogoutAsksThenRunsTheStartUpAgain) {
    StartupController controller;
    controller.start_app();
    QPointer<MainApplication> first = controller.main_window();
    ASSERT_TRUE(first);
    // The welcome is shown and cleared first, so that it cannot mix with the logout question later
    // on.
    fire(controller.welcome_timer());
    EXPECT_EQ(prompt_titles(), QStringList{"Bienvenue"});
    clear_prompts();

    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    answer({Answer::No});
    QTest::mouseClick(first->logout_link(), Qt::LeftButton);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].kind, prompt::Kind::YesNo);
    EXPECT_EQ(prompts()[0].title, "Deconnexion");
    EXPECT_EQ(prompts()[0].text, "Voulez-vous vous deconnecter ?");
    process_events();
    // Events have been processed by now, so a restart wrongly queued by the refused logout would
    // have shown itself.
    EXPECT_EQ(controller.main_window(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(audit_rows("LOGOUT").empty());

    clear_prompts();
    answer({Answer::Yes});
    QTest::mouseClick(first->logout_link(), Qt::LeftButton);
    const db::Records rows = audit_rows("LOGOUT");
    ASSERT_EQ(rows.size(), 1u);
    // The old window is hidden but not deleted until the next process_events, so its user can
    // still be read here.
    EXPECT_EQ(rows[0].integer(u"user_id"), first->current_user().integer(u"id"));
    EXPECT_TRUE(rows[0].text(u"details").isEmpty());
    EXPECT_FALSE(first->isVisible());
    process_events();
    EXPECT_FALSE(first) << "the old main window is deleted";
    ASSERT_NE(controller.main_window(), nullptr) << "the initial password still opens the main window";
    EXPECT_TRUE(controller.main_window()->views().size() == 1u) << "a new window with only its first screen";
    show_welcome(controller);
    // The prompts were cleared before the second question, so these are the confirmed logout and
    // the welcome of the new start, in that order.
    EXPECT_EQ(prompt_titles(), (QStringList{"Deconnexion", "Bienvenue"}));
}

TEST_F(StartupTest, WithSkipLoginAReplacementDoctorsLogoutLeadsToTheAdministrator) {
    prepare_database();
    // Without this the first start would open the main window as administrator, and there would be
    // no login for the other doctor.
    set_admin_password("secret");
    insert_user("doc", "pw", "remplacant");
    StartupController controller;
    controller.start_app();
    ASSERT_NE(controller.login_window(), nullptr);
    controller.login_window()->username_entry()->setText("doc");
    controller.login_window()->password_entry()->setText("pw");
    controller.login_window()->login();
    ASSERT_NE(controller.main_window(), nullptr);
    EXPECT_EQ(controller.main_window()->current_user().text(u"username"), "doc");

    // Set while the doctor's session is running. The logout goes through the start decision again,
    // which now finds "1" and opens the administrator's session without a login.
    db::set_setting("skip_login", "1");
    answer({Answer::Yes});
    controller.main_window()->logout();
    process_events();
    ASSERT_NE(controller.main_window(), nullptr);
    EXPECT_EQ(controller.main_window()->current_user().text(u"username"), "admin");
    EXPECT_EQ(controller.login_window(), nullptr);
}

TEST_F(StartupTest, AfterThePasswordChangeTheLogoutLeadsToTheLogin) {
    StartupController controller;
    controller.start_app();
    ASSERT_NE(controller.main_window(), nullptr);
    QPointer<QTimer> welcome = controller.welcome_timer();
    ASSERT_TRUE(welcome);
    // The start saw the initial password and scheduled a welcome. The change comes after that, so
    // the pending welcome is out of date and the next start must lead to the login.
    set_admin_password("secret");
    answer({Answer::Yes});
    controller.main_window()->logout();
    EXPECT_EQ(prompt_titles(), QStringList{"Deconnexion"});
    // Checked before events are processed, so the logout itself must have stopped or deleted the
    // timer. Either outcome passes.
    EXPECT_FALSE(welcome && welcome->isActive()) << "the confirmed logout cancelled the welcome";
    clear_prompts();
    process_events();
    EXPECT_EQ(controller.main_window(), nullptr);
    ASSERT_NE(controller.login_window(), nullptr);
    EXPECT_EQ(controller.welcome_timer(), nullptr);
    EXPECT_TRUE(prompts().empty()) << "no welcome once the password is changed";
}

TEST_F(StartupTest, AWelcomeDueWhenTheLogoutIsConfirmedIsNeverShown) {
    StartupController controller;
    controller.start_app();
    QPointer<MainApplication> window = controller.main_window();
    ASSERT_TRUE(window);
    QPointer<QTimer> welcome = controller.welcome_timer();
    ASSERT_TRUE(welcome);
    set_admin_password("secret");
    answer({Answer::Yes});
    window->logout();
    // Even if the delay ran out before the window is deleted (a busy
    // machine), nothing shows over the closed window.
    if (welcome)
        QMetaObject::invokeMethod(welcome, "timeout", Qt::DirectConnection);
    // process_events is left out on purpose: the timeout signal is sent between the confirmed
    // logout and the deletion of the window, the moment when a late welcome could still appear.
    EXPECT_EQ(prompt_titles(), QStringList{"Deconnexion"});
}

TEST_F(StartupTest, QuitAsksFirstFromCtrlQAndTheCloseButton) {
    StartupController controller;
    QSignalSpy finished(&controller, &StartupController::finished);
    controller.start_app();
    QPointer<MainApplication> window = controller.main_window();
    ASSERT_TRUE(window);
    window->activateWindow();
    // Ctrl+Q is a shortcut, and Qt delivers shortcuts to the active window only.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    show_welcome(controller);
    EXPECT_EQ(prompt_titles(), QStringList{"Bienvenue"});
    clear_prompts();

    // One answer is queued for each question: this one for Ctrl+Q, the next for the close button.
    answer({Answer::No});
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    answer({Answer::No});
    window->close();
    EXPECT_EQ(prompt_titles(), (QStringList{"Quitter", "Quitter"}));
    EXPECT_EQ(prompts()[0].text, "Voulez-vous quitter Dr Calvenor ?");
    EXPECT_EQ(prompts()[0].kind, prompt::Kind::YesNo);
    process_events();
    // close() was called on the window, so this shows that a refusal makes it ignore the close
    // event and not just put off the end.
    EXPECT_TRUE(window && window->isVisible()) << "declined: the window stays";
    EXPECT_TRUE(audit_rows("LOGOUT").empty());
    EXPECT_EQ(finished.count(), 0);

    answer({Answer::Yes});
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    // The audit entry is written as soon as the answer is given, while the finished signal is only
    // checked after events have run.
    EXPECT_EQ(audit_rows("LOGOUT").size(), 1u);
    process_events();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 0);
    // The window is not only hidden but deleted by the time the run ends.
    EXPECT_FALSE(window);
}

TEST_F(StartupTest, TheCloseButtonQuitsOnYes) {
    StartupController controller;
    QSignalSpy finished(&controller, &StartupController::finished);
    controller.start_app();
    ASSERT_NE(controller.main_window(), nullptr);
    answer({Answer::Yes});
    // The window's own close takes the same path as Ctrl+Q: the question, one LOGOUT entry, then
    // status 0.
    controller.main_window()->close();
    EXPECT_EQ(audit_rows("LOGOUT").size(), 1u);
    process_events();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 0);
}

// ---- Shared database file
// ----------------------------------------------------------------------------------

TEST_F(StartupTest, TheSharedFileNamedLocallyServesLoginSessionAndAudit) {
    prepare_database();
    const QString share = QDir(home()).filePath("partage");
    ASSERT_TRUE(QDir().mkpath(share));
    const QString shared = QDir(share).filePath("cabinet.db");
    // The file must exist before the start, since a named shared file that is not there is refused
    // and never created.
    create_shared_file(shared);
    // No shared path is in use yet, so the setting goes into the local file, where the next start
    // looks for it.
    db::set_setting("network_db_path", shared);
    // Kept so that the local file can be opened by its own path at the end, when plain connections
    // lead to the shared one.
    const QString local = db::local_db_path();

    StartupController controller;
    controller.start_app();
    EXPECT_EQ(db::get_db_path(), shared);
    ASSERT_TRUE(QFile::exists(shared)) << "the shared file is prepared";
    ASSERT_NE(controller.main_window(), nullptr) << "its new admin has the initial password";

    // Changing the shared admin's password leads the next start to the
    // login, which checks and records against the shared file.
    set_admin_password("partage");
    answer({Answer::Yes});
    controller.main_window()->logout();
    process_events();
    ASSERT_NE(controller.login_window(), nullptr);
    controller.login_window()->username_entry()->setText("admin");
    controller.login_window()->password_entry()->setText("partage");
    controller.login_window()->login();
    ASSERT_NE(controller.main_window(), nullptr);
    EXPECT_EQ(audit_rows("LOGIN").size(), 1u);
    EXPECT_EQ(audit_rows("LOGOUT").size(), 1u);

    // Names the file explicitly; a connection without a path would open the shared file and prove
    // nothing about the local one.
    db::Connection local_conn(local, db::Access::Read);
    EXPECT_EQ(local_conn.scalar("SELECT COUNT(*) FROM audit_log").to_int(), 0)
        << "nothing went to the local file";
}

// An unmounted share: its folder missing, or there and empty. The session
// keeps the local file and says so before any window.
TEST_F(StartupTest, ASharedPathWhoseFolderOrFileIsMissingKeepsTheLocalFileAndWarnsFirst) {
    prepare_database();
    // Only "partage" is created, and it stays empty. "absent" does not exist, so each case fails
    // for its own cause.
    ASSERT_TRUE(QDir().mkpath(QDir(home()).filePath("partage")));
    struct Case {
        const char* shared;
        QString cause;
    };
    const Case cases[] = {
        {"absent/cabinet.db", "Le dossier partage " +
                                  QDir::toNativeSeparators(QDir(home()).filePath("absent")) +
                                  " est inaccessible"},
        {"partage/cabinet.db", "Le dossier partage " +
                                   QDir::toNativeSeparators(QDir(home()).filePath("partage")) +
                                   " ne contient pas le fichier cabinet.db."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shared);
        clear_prompts();
        const QString shared = QDir(home()).filePath(c.shared);
        // The setting can be rewritten on each pass because the session before it stayed on the
        // local file, which is the one read at the next start.
        db::set_setting("network_db_path", shared);
        StartupController controller;
        // Takes the number of prompts at the moment the window opens. It must be 1: a value of 0
        // would mean that the warning came after the window or not at all.
        std::size_t prompts_at_window = 0;
        QObject::connect(&controller, &StartupController::main_window_opened,
                         [&] { prompts_at_window = prompts().size(); });
        controller.start_app();
        EXPECT_EQ(db::get_db_path(), db::local_db_path());
        ASSERT_NE(controller.main_window(), nullptr);
        ASSERT_GE(prompts().size(), 1u);
        EXPECT_EQ(prompts_at_window, 1u) << "the warning came before the window";
        const RecordedPrompt& warning = prompts()[0];
        EXPECT_EQ(warning.kind, prompt::Kind::Warning);
        EXPECT_EQ(warning.title, "Base de donnees partagee");
        EXPECT_TRUE(warning.text.startsWith("La base de donnees partagee " +
                                            QDir::toNativeSeparators(shared) + " ne peut pas etre utilisee"))
            << warning.text.toStdString();
        EXPECT_TRUE(warning.text.contains(c.cause)) << warning.text.toStdString();
        EXPECT_TRUE(
            warning.text.contains("Cette session travaille sur la base de donnees propre a ce poste (" +
                                  QDir::toNativeSeparators(db::local_db_path()) + ")"))
            << warning.text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(shared)) << "never created";
        // Hidden entries are listed too, so a journal or temporary file left in the share would
        // also fail the test. In the first case the folder is not the one named, and stays empty
        // as well.
        EXPECT_EQ(QDir(QDir(home()).filePath("partage"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList())
            << "nothing is written into the shared folder";
    }
}

TEST_F(StartupTest, NoWarningWithoutASharedFileOrWithItInUse) {
    prepare_database();
    // This first controller, with no shared path set, stays alive while the second one starts on
    // the shared file.
    StartupController local;
    local.start_app();
    ASSERT_NE(local.main_window(), nullptr);
    EXPECT_TRUE(prompts().empty());

    const QString shared = QDir(home()).filePath("partage/cabinet.db");
    create_shared_file(shared);
    db::set_setting("network_db_path", shared);
    StartupController on_share;
    on_share.start_app();
    EXPECT_EQ(db::get_db_path(), shared);
    EXPECT_TRUE(prompts().empty());
}

// The doctor reconnects the share while the warning is up: the session
// stays on the file the warning named, the local one.
class ShareBackDuringTheWarning : public prompt::Service {
public:
    explicit ShareBackDuringTheWarning(std::function<void()> reconnect)
        : m_reconnect(std::move(reconnect)) {}
    // Runs the reconnection inside the warning, before the caller gets its answer, so the share
    // comes back at the very moment the start is waiting. Messages get Ok and questions get No, so
    // nothing is confirmed by accident.
    prompt::Answer ask(QWidget*, prompt::Kind kind, const QString& title, const QString&) override {
        titles << title;
        if (kind == prompt::Kind::Warning)
            m_reconnect();
        return kind == prompt::Kind::Warning || kind == prompt::Kind::Info ? prompt::Answer::Ok
                                                                           : prompt::Answer::No;
    }
    QStringList titles;

private:
    std::function<void()> m_reconnect;
};

TEST_F(StartupTest, AShareBackWhileTheWarningIsUpStaysOutOfTheSession) {
    prepare_database();
    const QString shared = QDir(home()).filePath("partage/cabinet.db");
    // The file does not exist yet, so the start finds the share unusable and warns. Only then does
    // the service create it.
    db::set_setting("network_db_path", shared);
    auto service = std::make_shared<ShareBackDuringTheWarning>([shared] { create_shared_file(shared); });
    // Takes the place of the fixture's recorder, so the titles are read from this object and not
    // from prompts().
    prompt::set_service(service);
    StartupController controller;
    controller.start_app();
    // A single title: the start neither warns twice nor looks at the share again once the warning
    // is closed.
    EXPECT_EQ(service->titles, QStringList{"Base de donnees partagee"});
    ASSERT_NE(controller.main_window(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(shared));
    // The path in use stays empty although the setting still names the share and the file now
    // exists.
    EXPECT_EQ(db::network_db_path(), "");
    EXPECT_EQ(db::get_db_path(), db::local_db_path());
}

// Another workstation holds the write lock longer than a start would wait:
// a file already up to date opens all the same, without a word.
class LockedFileStartTest : public StartupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LockedFileStartTest, AnUpToDateFileOpensWhileAnotherConnectionHoldsTheWriteLock) {
    prepare_database();
    QString file = db::local_db_path();
    // True runs the test on a shared file, false on the local one. The setting is saved while the
    // local file is still in use; only then is the shared path switched on, so that the second
    // prepare_database brings the shared file up to date.
    if (GetParam()) {
        file = QDir(home()).filePath("partage/cabinet.db");
        create_shared_file(file);
        db::set_setting("network_db_path", file);
        db::set_network_db_path(file);
        prepare_database();
    }
    // A plain SQLite connection plays the other workstation, independent of the program's own
    // connections.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the update leaves each value as it was.
    // Others can still read the file but cannot write, so a start that insisted on writing to an
    // up-to-date file would be held up here.
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; UPDATE cabinet_settings SET value = value WHERE key = "
                           "'cabinet_name'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Forgets the path set by the test, so start_app has to find the file through the stored
    // setting as in a real start.
    db::reset_network_db_path_for_tests();
    StartupController controller;
    QSignalSpy finished(&controller, &StartupController::finished);
    controller.start_app();
    EXPECT_EQ(db::get_db_path(), file);
    EXPECT_NE(controller.main_window(), nullptr);
    EXPECT_EQ(prompts().size(), 0u) << (prompts().empty() ? "" : prompts()[0].text.toStdString());
    EXPECT_EQ(finished.count(), 0);
    // Releases the lock before the connection closes; nothing of the update is kept.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

INSTANTIATE_TEST_SUITE_P(Files, LockedFileStartTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SharedFile" : "LocalFile"; });

} // namespace
