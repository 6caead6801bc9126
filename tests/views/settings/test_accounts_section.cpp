/*
 * Works the accounts part of the settings screen through its own boxes and buttons, then reads
 * accounts and settings back from the database. Accounts and settings a test needs are stored
 * before open(), since the section shows what it finds when the window is built. A click on a save
 * or delete button leaves its outcome in prompts(), where the last entry is the one expect_last
 * compares. The first tests cover the principal's block, the next ones the blocks of replacement
 * doctors, and the last one the reduced section a replacement doctor gets, with only his own
 * password to change.
 */
#include "views/settings/settings_fixture.h"

#include "app/login_window.h"
#include "database/settings.h"
#include "support/qt_print.h"
#include "support/store_faults.h"
#include "views/settings/accounts_section.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using prompt::Answer;
using prompt::Kind;
using Block = AccountsSection::DoctorBlock;

class AccountsSectionTest : public SettingsTest {
protected:
    // open_settings replaces the previous window, so the section pointer is fetched again here.
    // Nothing that uses m_part, entry() or block() may run before this call.
    void open(const QString& username = QStringLiteral("admin")) {
        open_settings(username);
        m_part = m_view->part<AccountsSection>();
        ASSERT_TRUE(m_part);
    }
    // at() throws for a key the screen does not have, so a test that expects a box to be absent
    // asks entries().count() instead.
    QLineEdit* entry(const char* key) const { return m_view->entries().at(key); }
    void type_passwords(const char* old_pw, const char* new_pw, const char* confirm) const {
        entry("old_pw")->setText(old_pw);
        entry("new_pw")->setText(new_pw);
        entry("confirm_pw")->setText(confirm);
    }
    void expect_last(Kind kind, const QString& title, const QString& text) const {
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(prompts().back().kind, kind);
        EXPECT_EQ(prompts().back().title, title);
        EXPECT_EQ(prompts().back().text, text);
    }
    // Reads the row again at each call and goes through principal_username(), so the account is
    // still found after a test has renamed it.
    static db::Record admin() { return *db::get_user(0, db::principal_username()); }
    // The password is stored only as a digest, so the candidate is verified with the salt of the
    // same row instead of being compared as text.
    static bool admin_password_is(const QString& pw) {
        const auto a = admin();
        return db::verify_password(pw, a.text(u"password_hash"), a.text(u"salt"));
    }
    // Looks the block up at each call. A save or a delete can change the list, so a reference kept
    // across a click could outlive its block.
    Block& block(std::size_t i) const { return *m_part->blocks().at(i); }
    static void fill(Block& b, const QString& id, const QString& name, const QString& pw,
                     const QString& confirm) {
        b.id_entry->setText(id);
        b.name_entry->setText(name);
        b.pw_entry->setText(pw);
        b.pw_confirm->setText(confirm);
    }
    // Stores an account directly, without the screen. The name is cut at its first space: "Jean
    // Remp" gives "Jean" and "Remp", and a single word serves as both names. nullopt as the id
    // asks for a new account, so a username already taken fails the assertion.
    static void save_doctor(const QString& username, const QString& name, const QString& password) {
        const auto [first, last] = std::pair{name.section(' ', 0, 0), name.section(' ', 1)};
        ASSERT_EQ(db::save_replacement_doctor(std::nullopt, username, first, last.isEmpty() ? first : last,
                                              password),
                  db::AccountSave::Saved);
    }

    AccountsSection* m_part = nullptr;
};

// ---- principal block -------------------------------------------------------

TEST_F(AccountsSectionTest, ThePrincipalBlockShowsTheAccountAndHidesPasswords) {
    db::set_setting("doctor_display_name", "Dr Amel Duvizu");
    db::set_setting("skip_login", "1");
    open();
    EXPECT_EQ(m_part->principal_id()->text(), "admin");
    EXPECT_EQ(entry("doctor_display_name")->text(), "Dr Amel Duvizu");
    EXPECT_TRUE(m_part->skip_login_box()->isChecked());
    for (const char* key : {"old_pw", "new_pw", "confirm_pw"}) {
        EXPECT_EQ(entry(key)->text(), "") << key;
        entry(key)->setText("abc");
        // text() would return "abc" even from a masked box; displayText() is what the user sees,
        // one star per character.
        EXPECT_EQ(entry(key)->displayText(), "***") << key;
    }
    EXPECT_TRUE(m_part->blocks().empty());
    ASSERT_TRUE(m_part->add_button());
    EXPECT_EQ(m_part->own_password_button(), nullptr);
}

TEST_F(AccountsSectionTest, PrincipalSaveRefusalsAndTheirTexts) {
    const QString initial = db::initial_admin_password();
    // The rows follow the order of the checks: identifier, all three password boxes as soon as one
    // is filled, matching passwords, old password. In the fourth row "x" is also a wrong old
    // password, yet the mismatch is reported, so the comparison comes before the verification.
    const struct {
        const char* id;
        const char* old_pw;
        const char* new_pw;
        const char* confirm;
        const char* refusal;
    } cases[] = {
        {"  ", "", "", "", "L'identifiant ne peut pas etre vide."},
        {"admin", "", "", "x", "Remplissez tous les champs MDP."},
        {"admin", "x", "", "", "Remplissez tous les champs MDP."},
        {"admin", "x", "a", "b", "Les MDP ne correspondent pas."},
        {"admin", "faux", "neuf", "neuf", "Ancien MDP incorrect."},
    };
    open();
    entry("doctor_display_name")->setText("Dr Refus");
    for (const auto& c : cases) {
        m_part->principal_id()->setText(c.id);
        type_passwords(c.old_pw, c.new_pw, c.confirm);
        click(m_part->principal_save());
        expect_last(Kind::Error, "Erreur", c.refusal);
    }
    // "Dr Refus" stood in its box during all five refusals, so an early write of the name would
    // show here as well.
    EXPECT_TRUE(admin_password_is(initial));
    EXPECT_EQ(db::get_setting("doctor_display_name"), "");
    // The fallback "<absent>" tells a key that was never written from one stored with an empty
    // value.
    EXPECT_EQ(db::get_setting("skip_login", "<absent>"), "<absent>");
}

TEST_F(AccountsSectionTest, SavingWithoutPasswordsKeepsItAndStoresTheRest) {
    open();
    m_part->principal_id()->setText("  drduvizu ");
    entry("doctor_display_name")->setText("  Dr Duvizu ");
    m_part->skip_login_box()->setChecked(true);
    click(m_part->principal_save());
    expect_last(Kind::Info, "Succes", "Medecin principal enregistre.");
    EXPECT_EQ(admin().text(u"username"), "drduvizu");
    EXPECT_TRUE(admin_password_is(db::initial_admin_password()));
    EXPECT_EQ(db::get_setting("doctor_display_name"), "Dr Duvizu");
    EXPECT_EQ(db::get_setting("skip_login"), "1");
    // Every screen shares the renamed record, so a second save finds it.
    EXPECT_EQ(m_window->current_user().text(u"username"), "drduvizu");
    // Filling the three boxes turns the same button into a password change. The identifier box
    // still holds the text of the first save, so the account is found under its new name and is
    // not refused as a duplicate of itself.
    type_passwords(qPrintable(db::initial_admin_password()), "Nouveau 1", "Nouveau 1");
    m_part->skip_login_box()->setChecked(false);
    click(m_part->principal_save());
    expect_last(Kind::Info, "Succes", "Medecin principal enregistre.");
    EXPECT_TRUE(admin_password_is("Nouveau 1"));
    // Clearing the box stores "0"; the key is not removed.
    EXPECT_EQ(db::get_setting("skip_login"), "0");
    for (const char* key : {"old_pw", "new_pw", "confirm_pw"})
        EXPECT_EQ(entry(key)->text(), "") << key;
    // Trimming applies to the stored value only: the box keeps the blanks as typed, while the
    // database holds "drduvizu".
    EXPECT_EQ(m_part->principal_id()->text(), "  drduvizu ");
}

TEST_F(AccountsSectionTest, RenamingToATakenIdentifierChangesNothing) {
    save_doctor("remp", "Jean Remp", "pw");
    open();
    m_part->principal_id()->setText("remp");
    entry("doctor_display_name")->setText("Dr Nouveau Nom");
    // These passwords would be accepted on their own, so the refusal can only come from the
    // identifier, and it has to hold back the name and the password too.
    type_passwords(qPrintable(db::initial_admin_password()), "neuf", "neuf");
    click(m_part->principal_save());
    expect_last(Kind::Error, "Erreur", "Cet identifiant est deja utilise.");
    EXPECT_EQ(admin().text(u"username"), "admin");
    EXPECT_TRUE(admin_password_is(db::initial_admin_password()));
    EXPECT_EQ(db::get_setting("doctor_display_name"), "");
    EXPECT_EQ(m_window->current_user().text(u"username"), "admin");
    // A refusal leaves the typed passwords in place. The next click depends on it: only the
    // identifier is changed before saving again.
    EXPECT_EQ(entry("new_pw")->text(), "neuf");
    // Letter case makes another identifier.
    m_part->principal_id()->setText("Remp");
    click(m_part->principal_save());
    expect_last(Kind::Info, "Succes", "Medecin principal enregistre.");
    EXPECT_EQ(admin().text(u"username"), "Remp");
}

// ---- replacement doctors ---------------------------------------------------

TEST_F(AccountsSectionTest, NewReplacementDoctorsAndTheirNames) {
    open();
    // The first word becomes the first name and the rest the last name. A single word fills both
    // columns, which is why "Duvizu" is shown as "Duvizu Duvizu" once the block is read back.
    const struct {
        const char* name;
        const char* first;
        const char* last;
        const char* shown;
    } cases[] = {
        {" Jean Paul Martin ", "Jean", "Paul Martin", "Jean Paul Martin"},
        {"Duvizu", "Duvizu", "Duvizu", "Duvizu Duvizu"},
    };
    int n = 0;
    for (const auto& c : cases) {
        m_part->add_button()->click();
        const QString id = QStringLiteral("doc%1").arg(++n);
        // A new block is added at the end, hence size() - 1. The password has blanks around it and
        // the confirmation has none, so the save goes through only if both are trimmed before they
        // are compared.
        fill(block(m_part->blocks().size() - 1), id, c.name, "  secret  ", "secret");
        click(block(m_part->blocks().size() - 1).save);
        // The message repeats the name as typed, trimmed, and not the stored pair: 'Duvizu' here,
        // although the box then shows "Duvizu Duvizu".
        expect_last(Kind::Info, "Succes",
                    QStringLiteral("Medecin '%1' enregistre.").arg(QString(c.name).trimmed()));
        const auto account = *db::get_user(0, id);
        EXPECT_EQ(account.text(u"first_name"), c.first);
        EXPECT_EQ(account.text(u"last_name"), c.last);
        EXPECT_EQ(account.text(u"role"), "remplacant");
        EXPECT_EQ(account.text(u"title"), "Dr");
        EXPECT_EQ(block(m_part->blocks().size() - 1).name_entry->text(), c.shown);
        EXPECT_EQ(block(m_part->blocks().size() - 1).pw_entry->text(), "");
    }
    // After both saves the setting names the first doctor, not the one saved last.
    EXPECT_EQ(db::get_setting("replace_doctor_name"), "Jean Paul Martin");
    process_events();

    // The trimmed password opens the real login window.
    LoginWindow login;
    QSignalSpy logged_in(&login, &LoginWindow::logged_in);
    // The login takes the password as typed: with the blanks it is refused, and without them it
    // matches the trimmed one that was stored.
    login.username_entry()->setText("doc2");
    login.password_entry()->setText("  secret  ");
    login.login();
    EXPECT_EQ(logged_in.count(), 0);
    login.password_entry()->setText("secret");
    login.login();
    ASSERT_EQ(logged_in.count(), 1);
    // at(0).at(0) is the first argument of the first emission, the record of the account that
    // logged in.
    EXPECT_EQ(db::get_active_doctor_name(logged_in.at(0).at(0).value<db::Record>()), "Duvizu Duvizu");
}

TEST_F(AccountsSectionTest, ReplacementSaveRefusals) {
    save_doctor("remp", "Jean Remp", "pw");
    open();
    ASSERT_EQ(m_part->blocks().size(), 1u);
    // Kept to show later that neither the refusals nor a save without a new password touch the
    // stored password.
    const QString digest = db::get_user(0, "remp")->text(u"password_hash");
    // Each row reaches one check further: identifier present, name present, identifier free,
    // passwords equal. The fourth row breaks the last two rules at once and expects the text about
    // the identifier, so that check comes first.
    const struct {
        const char* id;
        const char* name;
        const char* pw;
        const char* confirm;
        const char* refusal;
    } existing[] = {
        {" ", "Jean Remp", "", "", "L'identifiant est obligatoire."},
        {"remp", "  ", "", "", "Le nom du medecin est obligatoire."},
        {"admin", "Jean Autre", "", "", "Cet identifiant est deja utilise."},
        {"admin", "Jean Autre", "un", "deux", "Cet identifiant est deja utilise."},
        {"remp2", "Jean Autre", "un", "deux", "Les MDP ne correspondent pas."},
    };
    for (const auto& c : existing) {
        fill(block(0), c.id, c.name, c.pw, c.confirm);
        click(block(0).save);
        expect_last(Kind::Error, "Erreur", c.refusal);
    }
    const auto kept = *db::get_user(0, "remp");
    EXPECT_EQ(kept.text(u"last_name"), "Remp");
    EXPECT_EQ(kept.text(u"password_hash"), digest);

    m_part->add_button()->click();
    // An account without a password cannot be created, and "  " counts as none because it is
    // trimmed first. The last row has valid passwords, so only the taken identifier can stop it.
    const struct {
        const char* id;
        const char* pw;
        const char* confirm;
        const char* refusal;
    } fresh[] = {
        {"neuf", "", "", "Le mot de passe est obligatoire pour un nouveau medecin."},
        {"neuf", "  ", "", "Le mot de passe est obligatoire pour un nouveau medecin."},
        {"neuf", "a", "b", "Les MDP ne correspondent pas."},
        {"remp", "a", "a", "Cet identifiant est deja utilise."},
    };
    for (const auto& c : fresh) {
        fill(block(1), c.id, "Nadia Neuf", c.pw, c.confirm);
        click(block(1).save);
        expect_last(Kind::Error, "Erreur", c.refusal);
    }
    // The second block is still on the screen, but none of its attempts created an account.
    EXPECT_EQ(db::get_replacement_doctors().size(), 1u);
    EXPECT_EQ(db::get_setting("replace_doctor_name"), "Jean Remp");

    // No new password: a confirmation alone is no mismatch, the password stays.
    fill(block(0), "remp", "Jean Remplacant", "", "zz");
    click(block(0).save);
    expect_last(Kind::Info, "Succes", "Medecin 'Jean Remplacant' enregistre.");
    EXPECT_EQ(db::get_user(0, "remp")->text(u"password_hash"), digest);
    EXPECT_EQ(db::get_setting("replace_doctor_name"), "Jean Remplacant");
}

TEST_F(AccountsSectionTest, SavingOneBlockDropsTheUnsavedOthers) {
    open();
    m_part->add_button()->click();
    m_part->add_button()->click();
    ASSERT_EQ(m_part->blocks().size(), 2u);
    fill(block(0), "premier", "Ali Premier", "pw", "pw");
    fill(block(1), "second", "Said Second", "pw", "pw");
    // The save rebuilds the blocks from the stored accounts. The second one was filled but never
    // saved, so there is no account to bring it back.
    click(block(0).save);
    process_events();
    ASSERT_EQ(m_part->blocks().size(), 1u);
    EXPECT_EQ(block(0).id_entry->text(), "premier");
    EXPECT_FALSE(db::get_user(0, "second"));
}

TEST_F(AccountsSectionTest, DeletingADoctorWithoutAndWithAHistory) {
    save_doctor("jamais", "Jean Jamais", "pw");
    save_doctor("connecte", "Karim Connecte", "pw");
    // One entry in the activity log is enough to count as a history; the other doctor gets none,
    // so the two deletes below end differently.
    db::log_audit(db::get_user(0, "connecte")->integer(u"id"), "LOGIN", {}, {}, "Connexion de connecte");
    open();
    ASSERT_EQ(m_part->blocks().size(), 2u);

    // An unsaved block goes without a question.
    m_part->add_button()->click();
    click(block(2).remove);
    EXPECT_EQ(m_part->blocks().size(), 2u);
    EXPECT_TRUE(prompts().empty());

    click(block(0).remove); // "Non" by default
    expect_last(Kind::YesNoDefaultNo, "Confirmer", "Supprimer le medecin 'Jean Jamais' ?");
    EXPECT_TRUE(db::get_user(0, "jamais"));
    // The queued answer is used up by the next question, which is why it is queued again before
    // the second doctor's delete.
    answer({Answer::Yes});
    click(block(0).remove);
    expect_last(Kind::Info, "Succes", "Medecin 'Jean Jamais' supprime.");
    EXPECT_FALSE(db::get_user(0, "jamais"));
    process_events();
    ASSERT_EQ(m_part->blocks().size(), 1u);

    // The name box empty, the identifier names him; his history keeps him.
    block(0).name_entry->setText(" ");
    answer({Answer::Yes});
    click(block(0).remove);
    // The question comes before the refusal, so it is the last prompt but one. It names the doctor
    // from the boxes as they stand, not from the stored name.
    EXPECT_EQ(prompts()[prompts().size() - 2].text, "Supprimer le medecin 'connecte' ?");
    expect_last(
        Kind::Error, "Erreur",
        "Le medecin 'connecte' a un historique dans les dossiers (connexions, journal d'activite) et ne "
        "peut pas etre supprime.");
    EXPECT_TRUE(db::get_user(0, "connecte"));
    ASSERT_EQ(m_part->blocks().size(), 1u);
    // A refused delete does not reload the blocks, so the blank typed above is still there.
    EXPECT_EQ(block(0).name_entry->text(), " ");
}

TEST_F(AccountsSectionTest, ADeleteWhoseBlocksCannotBeReloadedSaysItIsStored) {
    save_doctor("jamais", "Jean Jamais", "pw");
    open();
    ASSERT_EQ(m_part->blocks().size(), 1u);
    {
        // The inner scope ends the fault before the account is read back below. The delete itself
        // must get through and the reading that follows must be refused; refused() above zero
        // shows that the fault really struck, without which the test would prove nothing.
        BusyAfterFirstWrite busy;
        answer({Answer::Yes});
        click(block(0).remove);
        ASSERT_GT(busy.refused(), 0);
    }
    ASSERT_GE(prompts().size(), 2u);
    // The success message comes first and the reload error after it, so the user learns that the
    // doctor is gone even though the display is out of date.
    EXPECT_EQ(prompts()[prompts().size() - 2].text, "Medecin 'Jean Jamais' supprime.");
    expect_reload_failure();
    EXPECT_FALSE(db::get_user(0, "jamais"));
}

// ---- a replacement doctor's own account --------------------------------------

TEST_F(AccountsSectionTest, AReplacementDoctorChangesOnlyHisOwnPassword) {
    save_doctor("remp", "Jean Remp", "ancien");
    // A second doctor is there to show that the change reaches only the account that is logged in.
    save_doctor("autre", "Ali Autre", "autre");
    open("remp");
    EXPECT_EQ(m_part->principal_id(), nullptr);
    EXPECT_EQ(m_part->add_button(), nullptr);
    EXPECT_TRUE(m_part->blocks().empty());
    EXPECT_EQ(button(m_view->section_frame("cabinet"), "Enregistrer"), nullptr);
    EXPECT_FALSE(m_view->entries().count("old_pw"));
    ASSERT_TRUE(m_part->own_password_button());

    // Nothing is trimmed or folded here: "Neuf" does not confirm "neuf", and "ancien " with a
    // trailing blank is not the old password.
    const struct {
        const char *old_pw, *new_pw, *confirm, *refusal;
    } refusals[] = {
        {"", "neuf", "neuf", "Remplissez tous les champs."},
        {"ancien", "neuf", "Neuf", "MDP ne correspondent pas."},
        {"faux", "neuf", "neuf", "Ancien MDP incorrect."},
        {"ancien ", "neuf", "neuf", "Ancien MDP incorrect."},
    };
    for (const auto& c : refusals) {
        entry("repl_old_pw")->setText(c.old_pw);
        entry("repl_new_pw")->setText(c.new_pw);
        entry("repl_confirm_pw")->setText(c.confirm);
        click(m_part->own_password_button());
        expect_last(Kind::Error, "Erreur", c.refusal);
    }
    entry("repl_old_pw")->setText("ancien");
    // The blanks are part of the new password and are stored with it, unlike in the principal's
    // blocks, where a doctor's password is trimmed before it is saved.
    entry("repl_new_pw")->setText(" neuf ");
    entry("repl_confirm_pw")->setText(" neuf ");
    click(m_part->own_password_button());
    expect_last(Kind::Info, "Succes", "Votre mot de passe a ete modifie.");
    const auto remp = *db::get_user(0, "remp");
    EXPECT_TRUE(db::verify_password(" neuf ", remp.text(u"password_hash"), remp.text(u"salt")));
    const auto other = *db::get_user(0, "autre");
    EXPECT_TRUE(db::verify_password("autre", other.text(u"password_hash"), other.text(u"salt")));
    for (const char* key : {"repl_old_pw", "repl_new_pw", "repl_confirm_pw"})
        EXPECT_EQ(entry(key)->text(), "") << key;
}

} // namespace
