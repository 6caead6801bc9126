/*
 * Checks how the secretary part of the settings loads and saves a password, eight permissions and
 * a list of allowed acts. Each test prepares the stored texts, opens the section, changes boxes
 * and saves, then compares the stored strings with their exact expected form. The password is kept
 * as a salted digest, which is computed a second time by an external Python process. Emptying a
 * password that exists goes through a question, so answers are queued before the save. The last
 * test opens the section as a replacement doctor, who may look but not save.
 */
#include "views/settings/settings_fixture.h"

#include "database/catalogues.h"
#include "database/settings.h"
#include "support/qt_print.h"
#include "views/settings/secretary_section.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

namespace {

using prompt::Answer;
using prompt::Kind;

const char* const kHash = "secretary_password_hash";
const char* const kSalt = "secretary_password_salt";
const char* const kPerms = "secretary_permissions";
const char* const kActs = "secretary_allowed_acts";

// SHA-256 of password + salt as Python's hashlib computes it, apart from
// the code under test.
QString python_digest(const QString& password, const QString& salt) {
    // The password and salt are passed as separate arguments, with no shell in between, so spaces
    // and accents need no quoting.
    QProcess python;
    python.start("python3", {"-c",
                             "import hashlib, sys; "
                             "print(hashlib.sha256((sys.argv[1] + sys.argv[2]).encode('utf-8')).hexdigest())",
                             password, salt});
    // A failure returns a text that can never equal a digest, so the comparison fails and displays
    // Python's own error message.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QStringLiteral("<python3 failed: %1>").arg(QString::fromUtf8(python.readAllStandardError()));
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed();
}

// Test helpers around the open section. What a test wants to see loaded must be in the store
// before open is called.
class SecretarySectionTest : public SettingsTest {
protected:
    void open(const QString& username = QStringLiteral("admin")) {
        open_settings(username);
        m_part = m_view->part<SecretarySection>();
        ASSERT_TRUE(m_part);
    }
    // Null when the key has no box; the tests ask for keys that the section is known to show.
    QCheckBox* permission(const QString& key) const {
        for (const auto& [k, box] : m_part->permission_boxes())
            if (k == key)
                return box;
        return nullptr;
    }
    // Dereferences the lookup without a check, so the code has to belong to an existing act.
    static qint64 act_id(const QString& code) { return db::get_act_by_code(code)->integer(u"id"); }
    // Boxes are tied to act ids, which the database assigns, so the tests name acts by code and
    // translate here.
    QCheckBox* act(const QString& code) const {
        for (const auto& [id, box] : m_part->act_boxes())
            if (id == act_id(code))
                return box;
        return nullptr;
    }
    void save() { click(m_part->save_button()); }
    void expect_saved_notice() const {
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(prompts().back().kind, Kind::Info);
        EXPECT_EQ(prompts().back().title, "Secretaire");
        EXPECT_EQ(prompts().back().text, "Parametres du module secretaire enregistres.");
    }
    static QString stored(const char* key) { return db::get_setting(key, "<absent>"); }

    SecretarySection* m_part = nullptr;
};

TEST_F(SecretarySectionTest, TheSectionShowsTheSeededPermissionsAndTheActsOffered) {
    open();
    QStringList labels;
    // Folds key, order and state into one text per box, so a single comparison covers all three.
    for (const auto& [key, box] : m_part->permission_boxes())
        labels << key + (box->isChecked() ? "=1" : "=0");
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(labels, (QStringList{"view_patients=1", "add_patient=1", "edit_patient=1", "delete_patient=0",
                                   "view_agenda=1", "add_rdv=1", "edit_rdv=1", "cancel_rdv=0"}));
    EXPECT_EQ(m_part->password_box()->text(), "");
    m_part->password_box()->setText("abc");
    EXPECT_EQ(m_part->password_box()->displayText(), "***");

    // Every active act but the consultation, in the store's order.
    QStringList expected;
    for (const auto& a : db::get_medical_acts())
        if (a.text(u"code") != "C")
            expected << a.text(u"name") + " (" + a.text(u"code") + ")";
    QStringList shown;
    for (const auto& [id, box] : m_part->act_boxes()) {
        shown << box->text();
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_EQ(shown, expected);
    // Without this, two empty lists would be equal and the comparison above would prove nothing.
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(SecretarySectionTest, APasswordIsStoredAsTheProgramReadsItWithANewSaltEachTime) {
    open();
    m_part->password_box()->setText("  Secr\u00e9taire 1 ");
    save();
    expect_saved_notice();
    // 32 lowercase hex digits, that is 16 bytes of salt.
    static const QRegularExpression hex32("^[0-9a-f]{32}$");
    const QString salt = stored(kSalt);
    EXPECT_TRUE(hex32.match(salt).hasMatch()) << salt.toStdString();
    // The digest covers the trimmed password followed by the salt as hex text, in UTF-8. The
    // accent in the password would reveal any other encoding.
    EXPECT_EQ(stored(kHash), python_digest(QString::fromUtf8("Secr\u00e9taire 1"), salt));

    // The box keeps the password: a second save keeps the access, salted anew.
    save();
    EXPECT_NE(stored(kSalt), salt);
    EXPECT_EQ(stored(kHash), python_digest(QString::fromUtf8("Secr\u00e9taire 1"), stored(kSalt)));
    // Two saves, two notices: with the password still in the box, the question about blocking is
    // not asked.
    EXPECT_TRUE(prompts().size() == 2u);
}

TEST_F(SecretarySectionTest, AnEmptyBoxAsksBeforeBlockingTheSecretary) {
    // The values only need to be non-empty: they mean that a password exists, and so that there is
    // an access to lose.
    db::set_settings({{kHash, "ab"}, {kSalt, "cd"}});
    open();
    permission("cancel_rdv")->setChecked(true);
    // "Non": the permissions are saved, the password stays.
    save();
    // The question and then the saved notice. Declining protects the password but does not cancel
    // the rest of the save.
    ASSERT_EQ(prompts().size(), 2u);
    EXPECT_EQ(prompts()[0].kind, Kind::YesNoDefaultNo);
    EXPECT_EQ(prompts()[0].title, "Secretaire");
    EXPECT_EQ(prompts()[0].text, "Aucun mot de passe n'est saisi : l'acces de la secretaire sera bloque.\n\n"
                                 "Bloquer l'acces secretaire ?");
    expect_saved_notice();
    EXPECT_EQ(stored(kHash), "ab");
    EXPECT_EQ(stored(kSalt), "cd");
    EXPECT_TRUE(stored(kPerms).endsWith("\"cancel_rdv\": 1}"));

    // "Oui": blocked, as with no password at all.
    answer({Answer::Yes});
    // Spaces alone count as no password.
    m_part->password_box()->setText("   ");
    save();
    EXPECT_EQ(stored(kHash), "");
    EXPECT_EQ(stored(kSalt), "");
    expect_saved_notice();
    // Nothing left to block: no question.
    clear_prompts();
    // The hash is empty by now, so saving with an empty box raises the notice alone.
    save();
    ASSERT_EQ(prompts().size(), 1u);
    expect_saved_notice();
}

TEST_F(SecretarySectionTest, PermissionsAndActsAreStoredInTheirForms) {
    db::set_setting(kPerms, "{\"add_rdv\": 1, \"delete_patient\": 1}");
    // 99999 is an id with no box. It is accepted on loading and disappears at the next save.
    db::set_setting(kActs, QStringLiteral("[%1, 99999]").arg(act_id("INJ")));
    open();
    EXPECT_TRUE(permission("add_rdv")->isChecked());
    EXPECT_TRUE(permission("delete_patient")->isChecked());
    EXPECT_FALSE(permission("view_patients")->isChecked()); // missing: unticked
    ASSERT_TRUE(act("INJ"));
    EXPECT_TRUE(act("INJ")->isChecked());
    ASSERT_TRUE(act("ECG"));
    act("ECG")->setChecked(true);
    save();
    // Saving writes all eight keys as 0 or 1 in the order of the boxes, even though only two were
    // stored before.
    EXPECT_EQ(stored(kPerms), "{\"view_patients\": 0, \"add_patient\": 0, \"edit_patient\": 0, "
                              "\"delete_patient\": 1, \"view_agenda\": 0, \"add_rdv\": 1, \"edit_rdv\": 0, "
                              "\"cancel_rdv\": 0}");
    // The ids in the order of the boxes; one whose act is not offered is dropped.
    std::vector<qint64> ticked;
    // The expected ids are gathered from the boxes themselves, because their order follows the
    // list of acts and not the order of ticking.
    for (const auto& [id, box] : m_part->act_boxes())
        if (box->isChecked())
            ticked.push_back(id);
    ASSERT_EQ(ticked.size(), 2u);
    EXPECT_EQ(stored(kActs), QStringLiteral("[%1, %2]").arg(ticked[0]).arg(ticked[1]));
}

TEST_F(SecretarySectionTest, UnreadableStoredTextsLeaveTheBoxesAsBuilt) {
    // Neither text is JSON. The permissions keep their initial ticks, with viewing allowed and
    // deleting not, and no act is ticked.
    db::set_setting(kPerms, "{pas du json");
    db::set_setting(kActs, "n'importe quoi");
    open();
    EXPECT_TRUE(permission("view_patients")->isChecked());
    EXPECT_FALSE(permission("delete_patient")->isChecked());
    for (const auto& [id, box] : m_part->act_boxes())
        EXPECT_FALSE(box->isChecked());
}

TEST_F(SecretarySectionTest, AReplacementDoctorSeesTheSectionButCannotSaveIt) {
    add_replacement_doctor("remp");
    db::set_settings({{kHash, "ab"}, {kSalt, "cd"}});
    open("remp");
    EXPECT_EQ(m_part->save_button(), nullptr);
    EXPECT_EQ(button(m_view->section_frame("secretaire"), "Enregistrer secretaire"), nullptr);
    EXPECT_TRUE(m_part->password_box()->isReadOnly());
    for (const auto& [key, box] : m_part->permission_boxes())
        EXPECT_FALSE(box->isEnabled()) << key.toStdString();
    const QString perms = stored(kPerms);
    // Calls the save directly, since there is no button to click. The method refuses by itself,
    // with one error and before writing anything.
    m_part->save_secretary_settings();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_EQ(stored(kHash), "ab");
    EXPECT_EQ(stored(kPerms), perms);
}

} // namespace
