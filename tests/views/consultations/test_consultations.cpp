/*
 * Drives the consultations screen through its widgets and compares the outcome with the stored
 * rows, the copied files, the recorded prompts and the requests a fake messaging service receives.
 * A test usually opens a form, fills it, presses a button by its caption and then reads the
 * database directly, so what is shown and what is stored are checked apart. The fixture saves one
 * patient beforehand and swaps the file chooser for a queue of paths. Faults come from SQL
 * triggers or from hooks on database access, to show what a save keeps when a later step fails.
 */
#include "database/database.h"
#include "support/fake_whatsapp.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "support/store_faults.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/desktop.h"
#include "views/base/file_choice.h"
#include "views/base/placeholder_view.h"
#include "views/base/rounded_button.h"
#include "views/billing/billing_view.h"
#include "views/billing/invoice_form.h"
#include "views/consultations/consultation_form.h"
#include "views/consultations/consultations_view.h"
#include "views/prescriptions/prescription_form.h"
#include "views/prescriptions/prescriptions_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace std::chrono_literals;
using prompt::Answer;
using prompt::Kind;

// The tests share the patient Jean Dupont, a queue of paths handed to the file chooser and a log
// of the chooser's requests. Helpers look the form up through form() on each use, because pressing
// a button can drop the form, as "Annuler" does, so a pointer kept across a press may dangle.
class ConsultationsScreen : public ScreenTest<ConsultationsView> {
protected:
    // The base set-up runs before the patient is saved, and TearDown undoes things in the reverse
    // order, so the fixture's own work happens inside the base's lifetime.
    void SetUp() override {
        ScreenTest::SetUp();
        file_choice::set_open_chooser([this](QWidget*, const file_choice::OpenRequest& request) {
            m_open_requests.push_back(request);
            // Paths are handed out first in, first out. An empty queue gives an empty path instead
            // of failing, so a test that opens the chooser without queueing a file gets no file.
            return m_chosen.isEmpty() ? QString() : m_chosen.takeFirst();
        });
        m_patient =
            db::save_patient({{"last_name", "Dupont"}, {"first_name", "Jean"}, {"mobile", "0555123456"}});
    }

    // The chooser callback captures this fixture, and the messaging address and timeout are kept
    // outside it. They are reset here so that no later test calls into a destroyed object or finds
    // a service already set up.
    void TearDown() override {
        file_choice::set_open_chooser({});
        db::set_whatsapp_base_url(QUrl());
        db::set_whatsapp_timeout(0ms);
        ScreenTest::TearDown();
    }

    ConsultationForm* form() const { return view()->form(); }
    // The messaging service is set up and answers through service.
    static void send_through(const FakeService& service) {
        // The form enables its notice box only when the service is configured, so this has to run
        // before the form is opened. The address comes from the fake, which keeps requests local.
        db::set_whatsapp_base_url(service.url());
        db::set_whatsapp_timeout(2000ms);
        db::set_whatsapp_token("tok-123");
        db::set_setting("wa_phone_number_id", "1065");
    }
    // The ASSERT ends only this helper, not the calling test. Events are processed after the click
    // so that work the click has queued is done before the caller checks anything.
    void press(const QString& text) {
        ASSERT_TRUE(form());
        click(form()->button(text));
        process_events();
    }
    // The number in parentheses is what ties the text to a patient: "Dupont Jean (1)" names
    // patient 1, whereas a bare "Dupont" on a blank form is refused as having no patient.
    void new_form_for_patient() {
        click(view()->new_button());
        ASSERT_TRUE(form());
        form()->patient_entry()->setText(QStringLiteral("Dupont Jean (%1)").arg(m_patient));
    }
    // Works for both kinds of field: single-line ones such as the weight, and the multi-line
    // reason. The text is set from code, so a QLineEdit emits textChanged but not textEdited; use
    // type() when real key presses matter.
    void set_text(const QString& key, const QString& text) {
        QWidget* w = form()->field(key);
        ASSERT_TRUE(w) << key.toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(text);
        else
            qobject_cast<QPlainTextEdit*>(w)->setPlainText(text);
    }
    void type(const QString& key, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(form()->field(key));
        ASSERT_TRUE(edit);
        edit->clear();
        QTest::keyClicks(edit, text);
        // keyClicks sends nothing for an empty text, so a Backspace is sent to make sure the field
        // still receives a key press and release after being emptied.
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
    }
    // Relies on acts() and act_boxes() running in parallel, with box i belonging to act i. Returns
    // null for a code the form does not offer, which is how a test checks that an act has gone.
    QCheckBox* act_box(const QString& code) const {
        for (std::size_t i = 0; i < form()->acts().size(); ++i)
            if (form()->acts()[i].code == code)
                return form()->act_boxes()[i];
        return nullptr;
    }
    // Adds a file through "+ Ajouter fichier", with its label.
    void attach(const QString& path, const QString& label = QString()) {
        // The path must be queued before the click, because the chooser is asked during it. The
        // new file is then expected at the back of the pending list, and that is the entry that
        // receives the label.
        m_chosen << path;
        RoundedButton* add = nullptr;
        for (auto* b : form()->findChildren<RoundedButton*>())
            if (b->text() == "+ Ajouter fichier")
                add = b;
        click(add);
        ASSERT_FALSE(form()->pending().empty());
        form()->pending().back().label->setText(label);
    }
    // The folder is taken relative to the test's home and created when needed. The file is closed
    // when f goes out of scope, so its contents are fully written by the time the caller uses the
    // path.
    QString make_file(const QString& folder, const QString& name, const QByteArray& contents) const {
        QDir(home()).mkpath(folder);
        const QString path = QDir(QDir(home()).filePath(folder)).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return path;
    }
    QString patient_folder() const {
        return QDir(db::attachments_dir()).filePath(QString::number(m_patient));
    }
    static qint64 count(const char* table) {
        db::Connection conn(db::Access::Read);
        // SQL cannot bind a table name as a parameter, so the name is spliced into the statement;
        // callers pass literals.
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table).toStdString()).to_int();
    }
    static db::Records rows(const char* sql, const db::Params& params = {}) {
        db::Connection conn(db::Access::Read);
        return conn.query(sql, params);
    }
    // The lookup result is dereferenced unchecked, so the code must belong to an existing act.
    static qint64 act(const QString& code) { return db::get_act_by_code(code)->integer(u"id"); }
    // Clicks a label of an attachment line (its name or its "X").
    static void click_line(QWidget* line, const QString& object_name) {
        auto* label = line->findChild<QLabel*>(object_name);
        ASSERT_TRUE(label) << object_name.toStdString();
        QTest::mouseClick(label, Qt::LeftButton);
    }
    // Keeps the order in which the errors were shown and leaves out confirmations, information and
    // warnings. The prompts pile up until clear_prompts(), so an unchanged size after a second
    // press means that press raised no new error.
    std::vector<QString> error_texts() const {
        std::vector<QString> out;
        for (const auto& p : prompts())
            if (p.kind == Kind::Error)
                out.push_back(p.text);
        return out;
    }

    qint64 m_patient = 0;
    // Paths waiting for the chooser; each request takes one from the front.
    QStringList m_chosen;
    std::vector<file_choice::OpenRequest> m_open_requests;
};

// ---- the list and the empty form ----------------------------------------

TEST_F(ConsultationsScreen, NewFormOpensWithItsDefaults) {
    EXPECT_TRUE(view()->placeholder());
    EXPECT_EQ(view()->placeholder()->text(), "Selectionnez une consultation\nou creez-en une nouvelle");
    click(view()->new_button());
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Nouvelle consultation");
    EXPECT_EQ(form()->patient_entry()->text(), "");
    EXPECT_EQ(form()->date_entry()->text(), "2026-06-10");
    EXPECT_EQ(form()->bmi_label()->text(), "IMC: -");
    ASSERT_FALSE(form()->acts().empty());
    // Compares every box with its own act's code, so this fails if "C" starts unticked as well as
    // if any other act starts ticked.
    for (std::size_t i = 0; i < form()->acts().size(); ++i)
        EXPECT_EQ(form()->act_boxes()[i]->isChecked(), form()->acts()[i].code == "C") << i;
    EXPECT_FALSE(form()->notice_check()->isChecked());
    // No service address has been set in this test, so the notice cannot be chosen and the hint
    // gives the reason.
    EXPECT_FALSE(form()->notice_check()->isEnabled());
    ASSERT_TRUE(form()->notice_hint());
    EXPECT_EQ(form()->notice_hint()->text(), "(API non configuree)");
    EXPECT_FALSE(form()->template_box()->isEnabled());
    EXPECT_FALSE(view()->selected_consultation());

    // Without a patient reference the blank form has no patient.
    form()->patient_entry()->setText("Dupont");
    press("Enregistrer");
    EXPECT_EQ(error_texts(), (std::vector<QString>{"Patient obligatoire."}));
    EXPECT_EQ(count("consultations"), 0);

    // "Annuler" drops the form and its pending file without a question.
    attach(make_file("docs", "note.txt", "x"));
    press("Annuler");
    EXPECT_FALSE(form());
    EXPECT_TRUE(view()->placeholder());
    // The single prompt is the earlier "Patient obligatoire." error, which shows that cancelling
    // asked nothing.
    EXPECT_EQ(prompts().size(), 1u);
    // A pending file is copied into the patient's folder only on saving, so cancelling leaves not
    // even an empty folder behind.
    EXPECT_FALSE(QDir(patient_folder()).exists());
}

TEST_F(ConsultationsScreen, NewPatientHandOffOpensAFormForThatPatient) {
    ASSERT_TRUE(window().hand_off("consultations", m_patient));
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->patient_entry()->text(), QStringLiteral("Dupont Jean (%1)").arg(m_patient));
    EXPECT_EQ(form()->header()->text(), "Nouvelle consultation");
    // Clearing the field keeps the handed-in patient.
    form()->patient_entry()->clear();
    press("Enregistrer");
    // The same press without a patient text fails on a blank form. Here the form was opened with a
    // patient, and that one is used when the field holds no reference.
    EXPECT_EQ(rows("SELECT patient_id FROM consultations").at(0).integer(u"patient_id"), m_patient);
}

TEST_F(ConsultationsScreen, BodyMassIndexFollowsTheTypedWeightAndHeight) {
    click(view()->new_button());
    type("weight", "70");
    type("height", "175");
    // The height is in centimetres: 70 / (1.75 x 1.75) = 22.857, shown as 22.9.
    EXPECT_EQ(form()->bmi_label()->text(), "IMC: 22.9");
    // A height of zero would mean dividing by zero, so the label goes back to a dash; the next
    // lines check that it recovers once the height is valid again.
    type("height", "0");
    EXPECT_EQ(form()->bmi_label()->text(), "IMC: -");
    type("height", "175");
    EXPECT_EQ(form()->bmi_label()->text(), "IMC: 22.9");
    type("height", "");
    EXPECT_EQ(form()->bmi_label()->text(), "IMC: -");
}

TEST_F(ConsultationsScreen, VitalSignsThatAreNotNumbersOfTheirKindStoreNothing) {
    // Values a measurement cannot take are refused the same way.
    for (const auto& [key, text, label] :
         {std::tuple{"spo2", "98.5", "SpO2%"}, std::tuple{"temperature", "37,5", "Temp."},
          std::tuple{"heart_rate", "-5", "FC : \"-5\" n'est pas une valeur possible (de 20 a 300)."},
          std::tuple{"temperature", "50", "Temp. : \"50\" n'est pas une valeur possible (de 30 a 45)."},
          std::tuple{"weight", "0", "Poids(kg) : "}}) {
        // Errors from the previous round would otherwise add up and break the count of one below.
        // Each round also opens a fresh form, so a refused value does not linger into the next.
        clear_prompts();
        new_form_for_patient();
        set_text(key, text);
        press("Enregistrer");
        const auto errors = error_texts();
        ASSERT_EQ(errors.size(), 1u) << key;
        // Only the start of the message is compared, so some rows give just the field's label
        // while others give the whole sentence with the accepted range.
        EXPECT_TRUE(errors[0].startsWith(label)) << errors[0].toStdString();
        EXPECT_EQ(form()->header()->text(), "Nouvelle consultation");
    }
    // Checked after all the rounds: a refused measurement must stop the save before either the
    // consultation or its ticked default act is kept.
    EXPECT_EQ(count("consultations"), 0);
    EXPECT_EQ(count("consultation_acts"), 0);
}

TEST_F(ConsultationsScreen, TypedDatesAreStoredAsIsoAndOtherTextIsRefused) {
    new_form_for_patient();
    // February has no 31st. The text must be refused, not rolled over into March.
    form()->date_entry()->setText("31/02/2026");
    press("Enregistrer");
    ASSERT_EQ(error_texts().size(), 1u);
    EXPECT_TRUE(error_texts()[0].startsWith("Date")) << error_texts()[0].toStdString();
    EXPECT_EQ(count("consultations"), 0);

    // The day comes first: 5/6/2026 is 5 June, stored as 2026-06-05. The form then shows the
    // stored form of the date, not the typed one.
    form()->date_entry()->setText("5/6/2026");
    press("Enregistrer");
    EXPECT_EQ(rows("SELECT consultation_date FROM consultations").at(0).text(u"consultation_date"),
              "2026-06-05");
    EXPECT_EQ(form()->date_entry()->text(), "2026-06-05");
}

TEST_F(ConsultationsScreen, PatientFieldSuggestsReferencesAndAStoredFormKeepsItsPatient) {
    const qint64 other = db::save_patient({{"last_name", "Durand"}, {"first_name", "Lea"}});
    click(view()->new_button());
    AutocompleteEntry* entry = form()->patient_entry();
    entry->setFocus();
    // "Du" begins both Dupont and Durand, so both references must be offered, each with its
    // patient's identifier.
    QTest::keyClicks(entry, "Du");
    ASSERT_TRUE(entry->popup());
    QStringList shown;
    for (int i = 0; i < entry->listbox()->count(); ++i)
        shown << entry->listbox()->item(i)->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Dupont Jean (%1)").arg(m_patient),
                                  QStringLiteral("Durand Lea (%1)").arg(other)}));
    entry->close_popup();

    entry->setText(QStringLiteral("Durand Lea (%1)").arg(other));
    press("Enregistrer");
    // Dereferencing is valid only because a successful save leaves the new consultation selected.
    const qint64 id = *view()->selected_consultation();
    // On the stored form, a text without an identifier keeps its patient.
    form()->patient_entry()->setText("quelqu'un");
    press("Enregistrer");
    EXPECT_TRUE(error_texts().empty());
    EXPECT_EQ(db::get_consultation(id)->integer(u"patient_id"), other);
    EXPECT_EQ(form()->patient_entry()->text(), QStringLiteral("Durand Lea (%1)").arg(other));
}

// ---- saving ---------------------------------------------------------------

TEST_F(ConsultationsScreen, SaveWithAndWithoutAVitalSignsRow) {
    new_form_for_patient();
    set_text("reason", "  Toux seche  ");
    set_text("heart_rate", "80");
    press("Enregistrer");
    ASSERT_EQ(count("consultations"), 1);
    const db::Record c = rows("SELECT * FROM consultations").at(0);
    const qint64 id = c.integer(u"id");
    // The typed text had two spaces on either side; they are trimmed before storing.
    EXPECT_EQ(c.text(u"reason"), "Toux seche");
    EXPECT_EQ(c[u"heart_rate"], db::Value(qint64{80}));
    // The heart rate is kept on the consultation itself and does not add a row to the vitals
    // table. The weight and height entered further down do.
    EXPECT_EQ(count("vitals"), 0);
    EXPECT_EQ(view()->selected_consultation(), id);
    EXPECT_EQ(view()->consultation_list()->topLevelItemCount(), 1);
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Modifier consultation");
    EXPECT_EQ(qobject_cast<QLineEdit*>(form()->field("heart_rate"))->text(), "80");
    ASSERT_EQ(audit_rows("CREATE").size(), 1u);
    EXPECT_EQ(audit_rows("CREATE")[0].text(u"entity_type"), "consultation");
    EXPECT_EQ(audit_rows("CREATE")[0].integer(u"entity_id"), id);

    set_text("weight", "70");
    set_text("height", "175");
    press("Enregistrer");
    // The second press is deliberate. Each save with a weight and height adds a vitals row, while
    // the consultation is updated in place: one consultation, two vitals rows and two UPDATE audit
    // entries.
    press("Enregistrer");
    EXPECT_EQ(count("consultations"), 1);
    const db::Records vitals = rows("SELECT * FROM vitals ORDER BY id");
    ASSERT_EQ(vitals.size(), 2u);
    EXPECT_EQ(vitals[0].integer(u"consultation_id"), id);
    // The comparison is exact, so the index must be stored already rounded to one decimal, 22.9
    // and not 22.857.
    EXPECT_EQ(vitals[0].real(u"bmi"), 22.9);
    EXPECT_EQ(vitals[0].text(u"measurement_date"), "2026-06-10");
    EXPECT_EQ(form()->bmi_label()->text(), "IMC: 22.9");
    EXPECT_EQ(qobject_cast<QLineEdit*>(form()->field("weight"))->text(), "70.0");
    EXPECT_EQ(audit_rows("UPDATE").size(), 2u);

    // Clearing the height clears the stored index too.
    set_text("height", "");
    press("Enregistrer");
    // The height alone was emptied and the weight is still there, so a null here shows that the
    // old index is not carried over when it can no longer be worked out.
    EXPECT_TRUE(db::get_consultation(id)->operator[](u"bmi").is_null());
}

TEST_F(ConsultationsScreen, ActsArePricedAtTheCurrentDefaultAndDeactivatedOnesDrop) {
    new_form_for_patient();
    act_box("ECG")->setChecked(true);
    act_box("GLY")->setChecked(true);
    press("Enregistrer");
    const qint64 id = *view()->selected_consultation();

    // Changes the default price after the consultation was saved, so the next save can show which
    // price it uses.
    db::save_medical_act({{"default_price", 2500.0}}, act("ECG"));
    db::delete_medical_act(act("GLY"));
    // Selecting the row again rebuilds the form from the acts as they now stand, which is why GLY
    // no longer has a box.
    select_row(view()->consultation_list(), 0);
    ASSERT_TRUE(form());
    EXPECT_FALSE(act_box("GLY"));
    EXPECT_TRUE(act_box("ECG")->isChecked());
    press("Enregistrer");

    const db::Records acts =
        rows("SELECT m.code, ca.price FROM consultation_acts ca JOIN medical_acts m ON m.id = ca.act_id "
             "WHERE ca.consultation_id = ?1 ORDER BY m.code",
             {id});
    // Three acts were ticked at first: C by default, ECG and GLY. Saving again drops GLY, moves
    // ECG to 2500 and leaves C at its unchanged default of 1500.
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].text(u"code"), "C");
    EXPECT_EQ(acts[0].real(u"price"), 1500.0);
    EXPECT_EQ(acts[1].text(u"code"), "ECG");
    EXPECT_EQ(acts[1].real(u"price"), 2500.0);
}

TEST_F(ConsultationsScreen, AFaultAfterTheActsLeavesNothingStoredAndNoCopy) {
    {
        // The trigger must be committed before the form saves, and the block closes this
        // connection so that it does not stand in the way of the save.
        db::Connection conn;
        // Refusing the attachment row makes the save fail late, after the consultation and its
        // acts. RAISE(ABORT) carries its text into the error, which the test then looks for in the
        // prompt.
        conn.exec("CREATE TRIGGER refuse BEFORE INSERT ON attachments BEGIN "
                  "SELECT RAISE(ABORT, 'disque plein'); END");
        conn.commit();
    }
    new_form_for_patient();
    set_text("weight", "70");
    attach(make_file("docs", "bilan.pdf", "sang"));
    press("Enregistrer");
    ASSERT_EQ(error_texts().size(), 1u);
    EXPECT_TRUE(error_texts()[0].contains("disque plein")) << error_texts()[0].toStdString();
    // The consultation, its acts and its vitals belong to one transaction with the attachment, so
    // all of them must be gone after the failure.
    EXPECT_EQ(count("consultations"), 0);
    EXPECT_EQ(count("consultation_acts"), 0);
    EXPECT_EQ(count("vitals"), 0);
    EXPECT_TRUE(QDir(patient_folder()).entryList(QDir::Files).isEmpty());
    // The form is left as it was, its file still pending.
    EXPECT_EQ(form()->header()->text(), "Nouvelle consultation");
    EXPECT_EQ(form()->pending().size(), 1u);
}

TEST_F(ConsultationsScreen, AReloadThatFailsAfterTheCommitSaysSavedAndASecondPressUpdates) {
    new_form_for_patient();
    set_text("reason", "Toux");
    attach(make_file("docs", "bilan_b.pdf", "sang"), "sang");
    {
        // The fault lasts only for this block, so the reads that follow work normally. Checking
        // refused() proves that the lock was really met; without it the test could pass with no
        // fault at all.
        BusyAfterFirstWrite busy;
        press("Enregistrer");
        ASSERT_GT(busy.refused(), 0);
    }
    ASSERT_EQ(count("consultations"), 1);
    const qint64 id = rows("SELECT id FROM consultations").at(0).integer(u"id");
    ASSERT_EQ(error_texts().size(), 1u);
    const QString said = error_texts()[0];
    EXPECT_TRUE(said.startsWith("Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre "
                                "recharge.\n\nLa base de donnees est occupee ou verrouillee par un autre "
                                "poste : reessayez dans un instant."))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith("\n\nDetail : database is locked")) << said.toStdString();
    EXPECT_FALSE(said.contains("Rien n'a ete enregistre")) << said.toStdString();
    // The form that stays is the stored consultation's, its file no longer
    // pending.
    ASSERT_TRUE(form());
    // The form must take on the stored identifier although the reload failed. If it stayed a new
    // form, the next press would insert a second consultation.
    EXPECT_EQ(form()->consultation_id(), id);
    EXPECT_EQ(form()->header()->text(), "Modifier consultation");
    EXPECT_TRUE(form()->pending().empty());

    set_text("reason", "Toux seche");
    press("Enregistrer");
    EXPECT_EQ(error_texts().size(), 1u) << "the second press goes through";
    EXPECT_EQ(count("consultations"), 1);
    EXPECT_EQ(rows("SELECT reason FROM consultations").at(0).text(u"reason"), "Toux seche");
    // One row and one copy after two saves: the file left the pending list with the first commit,
    // so the second press does not attach it again.
    EXPECT_EQ(count("attachments"), 1);
    EXPECT_EQ(QDir(patient_folder()).entryList(QDir::Files), QStringList{"bilan_b.pdf"});
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->consultation_id(), id);
    EXPECT_EQ(form()->attachment_lines().size(), 1u);
}

TEST_F(ConsultationsScreen, AKeyboardSaveLeavesTheFocusOnTheStoredFormsButton) {
    window().activateWindow();
    // A widget has keyboard focus only while its window is active, so the checks on focus would be
    // meaningless without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    new_form_for_patient();
    RoundedButton* save = form()->button("Enregistrer");
    save->setFocus();
    ASSERT_TRUE(save->hasFocus());
    QTest::keyClick(save, Qt::Key_Space);
    process_events();
    ASSERT_EQ(count("consultations"), 1);
    ASSERT_TRUE(form());
    ASSERT_TRUE(form()->is_edit());
    // The button is fetched again because the form may have been rebuilt by the save, which would
    // leave the earlier pointer dangling.
    EXPECT_EQ(QApplication::focusWidget(), form()->button("Enregistrer"));
    // A second Space saves the stored consultation again, in this screen.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    process_events();
    // If the focus had slipped to another control, Space would have pressed that one instead,
    // perhaps leaving this screen.
    EXPECT_EQ(window().current_view_name(), "consultations");
    EXPECT_EQ(count("consultations"), 1);
    EXPECT_TRUE(prompts().empty());
}

TEST_F(ConsultationsScreen, SavingAConsultationDeletedElsewhereStoresNothing) {
    new_form_for_patient();
    press("Enregistrer");
    const qint64 id = *view()->selected_consultation();
    // Deletes the row behind the open form's back, which still holds its identifier. The save must
    // then fail as a whole, without recreating the consultation or leaving acts or vitals that
    // belong to nothing.
    db::delete_consultation(id);
    set_text("weight", "70");
    press("Enregistrer");
    ASSERT_EQ(error_texts().size(), 1u);
    EXPECT_EQ(count("consultations"), 0);
    EXPECT_EQ(count("consultation_acts"), 0);
    EXPECT_EQ(count("vitals"), 0);
}

// ---- attachments ----------------------------------------------------------

TEST_F(ConsultationsScreen, TwoFilesOfOneNameGiveTwoCopiesThatOpenTheirOwnFile) {
    new_form_for_patient();
    attach(make_file("a", "bilan.pdf", "premier"), " sang ");
    attach(make_file("b", "bilan.pdf", "second"));
    ASSERT_EQ(m_open_requests.size(), 2u);
    EXPECT_EQ(m_open_requests[0].title, "Ajouter une piece jointe");
    EXPECT_EQ(m_open_requests[0].filter, "Tous (*.*);;Images (*.jpg *.png *.bmp);;PDF (*.pdf)");
    press("Enregistrer");

    const db::Records stored = rows("SELECT * FROM attachments ORDER BY id");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].text(u"file_name"), "bilan.pdf");
    EXPECT_EQ(stored[1].text(u"file_name"), "bilan.pdf");
    EXPECT_EQ(stored[0].text(u"label"), "sang");
    EXPECT_EQ(stored[0].text(u"file_type"), ".pdf");
    const QDir folder(patient_folder());
    EXPECT_EQ(stored[0].text(u"file_path"), folder.filePath("bilan.pdf"));
    // The second copy gets a number before its extension so that it cannot overwrite the first,
    // while file_name keeps the name the user chose for both rows.
    EXPECT_EQ(stored[1].text(u"file_path"), folder.filePath("bilan (1).pdf"));
    // Sorted by name, the numbered copy comes first because a space sorts before a dot.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), (QStringList{"bilan (1).pdf", "bilan.pdf"}));

    // The stored form lists them (newest first); each name opens its copy.
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->pending().empty());
    const auto lines = form()->attachment_lines();
    ASSERT_EQ(lines.size(), 2u);
    click_line(lines[0], "attachment_name");
    click_line(lines[1], "attachment_name");
    ASSERT_EQ(opened_urls().size(), 2u);
    // The lines run newest first, so the first click opened "second" and the later one "premier";
    // hence the crossed indexes.
    QFile first(opened_urls()[1].toLocalFile());
    QFile second(opened_urls()[0].toLocalFile());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "premier");
    EXPECT_EQ(second.readAll(), "second");
}

TEST_F(ConsultationsScreen, AFailedCopyKeepsTheFilesOwnPathAndItsDeletionLeavesTheFile) {
    // A plain file where the patient's folder should be: nothing can be copied.
    QDir().mkpath(db::attachments_dir());
    // The file is named after the patient's identifier, exactly where the folder would go, so
    // creating the folder fails and so does the copy.
    make_file(QDir(home()).relativeFilePath(db::attachments_dir()), QString::number(m_patient), "");
    const QString own = make_file("docs", "radio.png", "png");
    new_form_for_patient();
    attach(own);
    press("Enregistrer");
    ASSERT_EQ(count("attachments"), 1);
    // When the copy fails the save still goes through, and the row points at the user's original
    // file instead.
    EXPECT_EQ(rows("SELECT file_path FROM attachments").at(0).text(u"file_path"), own);

    auto lines = form()->attachment_lines();
    ASSERT_EQ(lines.size(), 1u);
    click_line(lines[0], "attachment_name");
    ASSERT_EQ(opened_urls().size(), 1u);
    EXPECT_EQ(opened_urls()[0].toLocalFile(), own);

    // "Non" keeps it; "Oui" removes the row and the line, not the user's file.
    click_line(lines[0], "attachment_delete");
    // No answer is queued for the first click, so its confirmation counts as a refusal. Yes is
    // queued only for the second.
    EXPECT_EQ(count("attachments"), 1);
    answer({Answer::Yes});
    click_line(lines[0], "attachment_delete");
    process_events();
    EXPECT_EQ(prompt_titles(), (QStringList{"Confirmer", "Confirmer"}));
    EXPECT_EQ(count("attachments"), 0);
    EXPECT_TRUE(form()->attachment_lines().empty());
    // The row held the path of a file outside the attachments folder, so deleting the row must not
    // delete that file.
    EXPECT_TRUE(QFile::exists(own));
}

TEST_F(ConsultationsScreen, DeletingAStoredAttachmentRemovesItsCopyAndKeepsTheFormsEntries) {
    new_form_for_patient();
    attach(make_file("docs", "ecg.pdf", "trace"));
    press("Enregistrer");
    const QString copy = QDir(patient_folder()).filePath("ecg.pdf");
    ASSERT_TRUE(QFile::exists(copy));
    // This text is never saved. It survives only if deleting an attachment removes its line
    // without reloading the form from the database.
    set_text("diagnosis", "non enregistre");
    answer({Answer::Yes});
    click_line(form()->attachment_lines().at(0), "attachment_delete");
    process_events();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(count("attachments"), 0);
    EXPECT_EQ(qobject_cast<QLineEdit*>(form()->field("diagnosis"))->text(), "non enregistre");
    EXPECT_TRUE(form()->attachment_lines().empty());

    // A deletion the data store refuses leaves the row, its file and its line.
    attach(make_file("docs", "echo.pdf", "image"));
    press("Enregistrer");
    {
        db::Connection conn;
        conn.exec(
            "CREATE TRIGGER keep BEFORE DELETE ON attachments BEGIN SELECT RAISE(ABORT, 'verrou'); END");
        conn.commit();
    }
    clear_prompts();
    answer({Answer::Yes});
    click_line(form()->attachment_lines().at(0), "attachment_delete");
    process_events();
    EXPECT_EQ(prompt_titles(), (QStringList{"Confirmer", "Erreur"}));
    EXPECT_EQ(count("attachments"), 1);
    // The file may go only once its row has gone. Were the copy removed before the refused
    // deletion, the remaining row would name a file that no longer exists.
    EXPECT_TRUE(QFile::exists(QDir(patient_folder()).filePath("echo.pdf")));
    EXPECT_EQ(form()->attachment_lines().size(), 1u);
}

TEST_F(ConsultationsScreen, OpeningAMissingFileSaysSo) {
    view()->open_file(QDir(home()).filePath("parti.pdf"));
    // An empty path must give the same warning as a path that does not exist, and neither may
    // reach the opener.
    view()->open_file(QString());
    EXPECT_TRUE(opened_urls().empty());
    ASSERT_EQ(prompts().size(), 2u);
    for (const auto& p : prompts()) {
        EXPECT_EQ(p.kind, Kind::Warning);
        EXPECT_EQ(p.title, "Fichier");
        EXPECT_EQ(p.text, "Fichier introuvable.");
    }
    // The file exists this time but the opener reports failure, which is an error and not a
    // warning. The two earlier warnings are therefore not counted below.
    desktop::set_opener([](const QUrl&) { return false; });
    view()->open_file(make_file("docs", "x.pdf", "x"));
    ASSERT_EQ(error_texts().size(), 1u);
    EXPECT_TRUE(error_texts()[0].startsWith("Impossible d'ouvrir le fichier:\n"));
}

// ---- WhatsApp notice --------------------------------------------------------

TEST_F(ConsultationsScreen, WhatsAppNoticeNeverUndoesTheSave) {
    FakeService service;
    send_through(service);

    // Each case gives the service's answer, whether the patient still has a number, and whether a
    // warning is expected. The case without a number must come last, since it wipes both numbers
    // from the shared patient.
    const struct {
        FakeService::Answer answer;
        bool phone;
        bool warned;
    } cases[] = {{FakeService::Answer::Sent, true, false},
                 {FakeService::Answer::Unauthorized, true, true},
                 {FakeService::Answer::Sent, false, true}};
    int stored = 0;
    for (const auto& c : cases) {
        service.answer = c.answer;
        if (!c.phone)
            db::save_patient({{"mobile", ""}, {"phone", ""}}, m_patient);
        clear_prompts();
        new_form_for_patient();
        EXPECT_TRUE(form()->notice_check()->isEnabled());
        EXPECT_FALSE(form()->notice_hint());
        form()->notice_check()->setChecked(true);
        EXPECT_TRUE(form()->template_box()->isEnabled());
        EXPECT_EQ(form()->template_box()->currentIndex(), 0);
        press("Enregistrer");
        // The count grows by one in every case, including those where the notice fails: the
        // consultation is kept whatever becomes of the message.
        EXPECT_EQ(count("consultations"), ++stored);
        EXPECT_EQ(prompt_titles(), c.warned ? QStringList{"WhatsApp"} : QStringList{});
        EXPECT_EQ(form()->header()->text(), "Modifier consultation");
        // The stored form comes back unticked, so saving it again does not send a second message
        // unless the user asks for it.
        EXPECT_FALSE(form()->notice_check()->isChecked());
    }
    // The last case never reached the service.
    EXPECT_EQ(service.requests.size(), 2u);
}

TEST_F(ConsultationsScreen, AReloadThatFailsAfterTheNoticeLeavesNoNoticeToSendAgain) {
    FakeService service;
    send_through(service);
    // Once the notice is out, the audit entry, the reload of the list and the
    // rebuild of the form all meet another workstation's lock.
    struct Lock {
        // The destructor clears the hook even when an ASSERT leaves the test early, so the
        // simulated lock cannot spill over into later tests.
        ~Lock() { db::set_use_hook_for_tests({}); }
    } lock;
    // The hook is installed only when the request arrives. By then the consultation is committed,
    // so only the work after the notice meets the lock.
    service.on_request = [] {
        db::set_use_hook_for_tests([](db::Access) { throw db::Error("database is locked", SQLITE_BUSY); });
    };

    new_form_for_patient();
    set_text("reason", "Toux");
    form()->notice_check()->setChecked(true);
    press("Enregistrer");
    service.on_request = {};
    // Must be lifted before the counts below, which open database connections themselves and would
    // throw as well.
    db::set_use_hook_for_tests({});
    ASSERT_EQ(service.requests.size(), 1u);
    ASSERT_EQ(count("consultations"), 1);
    ASSERT_EQ(error_texts().size(), 1u);
    EXPECT_TRUE(error_texts()[0].startsWith("Les donnees ont bien ete enregistrees, mais l'affichage n'a pas "
                                            "pu etre recharge."))
        << error_texts()[0].toStdString();
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Modifier consultation");
    // The box is unticked even though the form could not be rebuilt. This is what keeps the second
    // press from sending another message.
    EXPECT_FALSE(form()->notice_check()->isChecked());
    EXPECT_FALSE(form()->template_box()->isEnabled());

    set_text("reason", "Toux seche");
    press("Enregistrer");
    EXPECT_EQ(error_texts().size(), 1u) << "the second press goes through";
    EXPECT_EQ(rows("SELECT reason FROM consultations").at(0).text(u"reason"), "Toux seche");
    EXPECT_EQ(service.requests.size(), 1u) << "the patient is told once";
}

// ---- hand-offs --------------------------------------------------------------

TEST_F(ConsultationsScreen, SaveAndHandOnToAPrescriptionOrAnInvoice) {
    new_form_for_patient();
    set_text("weight", "70");
    press("Enreg. + Ordonnance");
    EXPECT_EQ(window().current_view_name(), "prescriptions");
    auto* prescriptions = dynamic_cast<PrescriptionsView*>(window().view("prescriptions"));
    ASSERT_TRUE(prescriptions);
    ASSERT_TRUE(prescriptions->form());
    EXPECT_EQ(prescriptions->form()->header()->text(), "Nouvelle ordonnance");
    EXPECT_EQ(prescriptions->form()->patient_id(), m_patient);
    EXPECT_EQ(count("consultations"), 1);
    // Saving on the way to another screen stores the consultation but adds neither a vitals row
    // nor an audit entry, although a weight was typed.
    EXPECT_EQ(count("vitals"), 0);
    EXPECT_TRUE(audit_rows("CREATE").empty());
    const qint64 id = *view()->selected_consultation();

    window().show_view("consultations");
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Modifier consultation");
    press("Facture");
    EXPECT_EQ(window().current_view_name(), "billing");
    auto* billing = dynamic_cast<BillingView*>(window().view("billing"));
    ASSERT_TRUE(billing && billing->form());
    // An invoice without an identifier is a new one, not yet stored; only the patient is carried
    // over.
    EXPECT_FALSE(billing->form()->invoice_id());
    EXPECT_EQ(billing->form()->patient_id(), m_patient);

    window().show_view("consultations");
    press("Enregistrer");
    EXPECT_EQ(count("consultations"), 1);
    // The weight typed at the start comes back with the stored form, and this ordinary save adds
    // the vitals row. A count of one shows that "Facture" had added none, and the single UPDATE
    // entry says the same for the audit.
    EXPECT_EQ(count("vitals"), 1);
    EXPECT_EQ(rows("SELECT consultation_id FROM vitals").at(0).integer(u"consultation_id"), id);
    EXPECT_EQ(audit_rows("UPDATE").size(), 1u);
}

// ---- deletion and refresh -----------------------------------------------------

TEST_F(ConsultationsScreen, DeletingAConsultation) {
    click(view()->delete_button());
    EXPECT_EQ(prompt_titles(), QStringList{"Info"});
    EXPECT_EQ(prompts()[0].text, "Selectionnez une consultation.");

    new_form_for_patient();
    set_text("weight", "70");
    press("Enregistrer");
    const qint64 id = *view()->selected_consultation();
    clear_prompts();
    // With no answer queued the confirmation is declined, so the consultation must still be there;
    // the same click with Yes then deletes it.
    click(view()->delete_button());
    EXPECT_EQ(count("consultations"), 1);
    answer({Answer::Yes});
    click(view()->delete_button());
    process_events();
    EXPECT_EQ(prompts().back().text, "Supprimer cette consultation et ses actes ?");
    EXPECT_FALSE(db::get_consultation(id));
    EXPECT_EQ(count("consultation_acts"), 0);
    const db::Records history = db::get_vitals(m_patient);
    ASSERT_EQ(history.size(), 1u) << "the weight stays in the patient's history";
    EXPECT_EQ(history[0].real(u"weight"), 70.0);
    // The measurement outlives its consultation: only the link is set to null, so the patient's
    // history keeps the weight.
    EXPECT_TRUE(history[0][u"consultation_id"].is_null());
    EXPECT_FALSE(view()->selected_consultation());
    EXPECT_TRUE(view()->placeholder());
    EXPECT_EQ(view()->consultation_list()->topLevelItemCount(), 0);

    // A consultation that a prescription names is refused, and stays shown.
    new_form_for_patient();
    press("Enregistrer");
    const qint64 named = *view()->selected_consultation();
    // The prescription refers to the consultation by its identifier, which is what makes the
    // database layer refuse the deletion.
    db::save_prescription(
        {{"patient_id", m_patient}, {"prescription_date", "2026-06-10"}, {"consultation_id", named}}, {});
    clear_prompts();
    answer({Answer::Yes});
    click(view()->delete_button());
    process_events();
    EXPECT_EQ(prompt_titles(), (QStringList{"Confirmer", "Erreur"}));
    EXPECT_TRUE(db::get_consultation(named));
    // The single act is the default "C". Finding it still there shows that a refused deletion does
    // not strip the acts before failing.
    EXPECT_EQ(count("consultation_acts"), 1);
    EXPECT_EQ(view()->selected_consultation(), named);
    ASSERT_TRUE(form());
}

TEST_F(ConsultationsScreen, ListShowsTheNewestTwoHundredAndRefreshKeepsTheForm) {
    {
        db::Connection conn;
        // Five rows more than the list shows, on consecutive days, so both the limit and the order
        // can be seen. Each reason has 45 characters, which is longer than the list displays.
        for (int i = 0; i < 205; ++i)
            conn.execute(
                "INSERT INTO consultations (patient_id, consultation_date, reason) VALUES (?1, ?2, ?3)",
                {m_patient, QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate), QString(45, u'r')});
        conn.commit();
    }
    // The rows were inserted directly into the table, so the view knows nothing of them until it
    // is refreshed.
    view()->refresh();
    QTreeWidget* list = view()->consultation_list();
    ASSERT_EQ(list->topLevelItemCount(), 200);
    // Day 204 after 1 January 2025 is 24 July, the newest row; the five oldest, 1 to 5 January,
    // are the ones left out.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QDate(2025, 1, 1).addDays(204).toString("dd/MM/yyyy"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), "Jean Dupont");
    // The list cuts the reason to 40 characters, while the form opened below must show all 45;
    // otherwise a save would store the shortened text.
    EXPECT_EQ(list->topLevelItem(0)->text(3).size(), 40);

    select_row(view()->consultation_list(), 0);
    ASSERT_TRUE(form());
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(form()->field("reason"))->toPlainText().size(), 45);
    set_text("diagnosis", "pas encore enregistre");
    ConsultationForm* open = form();
    QTest::keyClick(&window(), Qt::Key_F5);
    process_events();
    // Comparing pointers shows that F5 kept the very same form and did not build an equal one, so
    // the unsaved diagnosis is not lost.
    EXPECT_EQ(form(), open);
    EXPECT_EQ(qobject_cast<QLineEdit*>(form()->field("diagnosis"))->text(), "pas encore enregistre");
}

} // namespace
