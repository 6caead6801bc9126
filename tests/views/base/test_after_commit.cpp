// What follows a save's commit (reloading the list, rebuilding the form) may
// fail while the record is stored: every form then says so, stands for the
// stored record, and a second press updates it.
#include "database/database.h"
#include "support/screen_fixture.h"
#include "support/store_faults.h"
#include "views/base/rounded_button.h"
#include "views/documents/documents_view.h"
#include "views/documents/new_document_form.h"
#include "views/patients/patient_form.h"
#include "views/patients/patients_view.h"
#include "views/prescriptions/prescription_form.h"
#include "views/prescriptions/prescriptions_view.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <optional>

namespace {

// The test body drives three unrelated screens through plain BaseView pointers, so a row's lambdas
// must cast to the view class that its screen key returns.
struct FollowUpCase {
    const char* name;
    const char* screen;
    // Pasted as is into the SQL of count and newest, so it must be the literal name of a table
    // with an id column.
    const char* table;
    // Opens the screen's new form for the patient and fills it.
    std::function<void(BaseView*, qint64 patient)> fill;
    // The open form's "Enregistrer", and the stored record it stands for.
    std::function<RoundedButton*(BaseView*)> save;
    // Empty when no form is open. An empty optional compares unequal to any id, so a closed form
    // fails the check instead of crashing it.
    std::function<std::optional<qint64>(BaseView*)> stands_for;
};

const FollowUpCase kCases[] = {
    {"prescription", "prescriptions", "prescriptions",
     [](BaseView* v, qint64 patient) {
         v->open_patient_form(patient);
         static_cast<PrescriptionsView*>(v)->form()->add_medication_row({{"medication_name", "Doliprane"}});
     },
     [](BaseView* v) { return static_cast<PrescriptionsView*>(v)->form()->save_button(); },
     [](BaseView* v) -> std::optional<qint64> {
         const PrescriptionForm* form = static_cast<PrescriptionsView*>(v)->form();
         return form ? form->prescription_id() : std::nullopt;
     }},
    {"document", "documents", "documents",
     [](BaseView* v, qint64 patient) {
         v->open_patient_form(patient);
         NewDocumentForm* form = static_cast<DocumentsView*>(v)->new_form();
         form->set_title_text("Certificat");
         form->set_content_text("Certifie avoir examine le patient.");
     },
     [](BaseView* v) { return static_cast<DocumentsView*>(v)->new_form()->button("Enregistrer"); },
     [](BaseView* v) -> std::optional<qint64> {
         const NewDocumentForm* form = static_cast<DocumentsView*>(v)->new_form();
         return form ? form->stored_id() : std::nullopt;
     }},
    {"patient", "patients", "patients",
     [](BaseView* v, qint64) {
         // The patient argument goes unused because this form creates a patient itself. The one
         // saved in SetUp is still in the table, so the counts compare against a non-empty table.
         auto* view = static_cast<PatientsView*>(v);
         view->new_patient();
         qobject_cast<QLineEdit*>(view->form()->field("last_name"))->setText("Kaci");
         qobject_cast<QLineEdit*>(view->form()->field("first_name"))->setText("Lyes");
         view->form()->set_year_text("1980");
     },
     [](BaseView* v) { return static_cast<PatientsView*>(v)->form()->save_button(); },
     [](BaseView* v) -> std::optional<qint64> {
         const PatientForm* form = static_cast<PatientsView*>(v)->form();
         return form ? form->patient_id() : std::nullopt;
     }},
};

class AfterCommit : public ScreenTestBase, public testing::WithParamInterface<FollowUpCase> {
protected:
    // The patient is saved before the test makes the store refuse anything, so the forms that need
    // one can open normally.
    void SetUp() override {
        ScreenTestBase::SetUp();
        open_window();
        m_patient = db::save_patient({{"last_name", "Duvizu"}, {"first_name", "Amel"}});
    }
    // Asks the database rather than the form, so the result shows what was stored whatever the
    // screen displays. SQL cannot bind a table name as a parameter, hence the text substitution.
    static qint64 count(const char* table) {
        db::Connection conn(db::Access::Read);
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table).toStdString()).to_int();
    }
    // The highest id is the record just saved only if exactly one row was added, which is why the
    // test checks the count first.
    static qint64 newest(const char* table) {
        db::Connection conn(db::Access::Read);
        return conn.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(table).toStdString()).to_int();
    }

    qint64 m_patient = 0;
};

TEST_P(AfterCommit, ASaveWhoseReloadFailsSaysSavedAndTheSecondPressUpdates) {
    const FollowUpCase& c = GetParam();
    window().show_view(c.screen);
    BaseView* view = window().view(c.screen);
    ASSERT_TRUE(view);
    c.fill(view, m_patient);
    // Counted after the form is filled, so the difference comes from pressing save alone.
    const qint64 before = count(c.table);
    RoundedButton* save = c.save(view);
    {
        // Lives only for this block: the first press runs under it, while the counts and the
        // second press below run after it is gone.
        BusyAfterFirstWrite busy;
        // The screen may be left by a hand-off that fails too: the button is
        // pressed, not clicked where it stands.
        save->click();
        // Proves that the failure did take place. Without it, a save that met no refusal would be
        // tested as if it had.
        ASSERT_GT(busy.refused(), 0);
    }
    ASSERT_EQ(count(c.table), before + 1);
    const qint64 id = newest(c.table);
    ASSERT_FALSE(prompts().empty());
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_TRUE(prompts()[0].text.startsWith(
        "Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre recharge.\n\n"))
        << prompts()[0].text.toStdString();
    // A hand-off that fails too may add prompts after the first, so each of them is checked for
    // the contradicting message.
    for (const auto& p : prompts())
        EXPECT_FALSE(p.text.contains("Rien n'a ete enregistre")) << p.text.toStdString();
    EXPECT_EQ(c.stands_for(view), id);

    // Drops the prompts of the first press so that the emptiness check below speaks for the second
    // press only.
    clear_prompts();
    // The button is asked for again because the first press may have rebuilt the form, which would
    // leave the earlier pointer dangling.
    c.save(view)->click();
    // The streamed text is evaluated only when the check fails, so prompts()[0] is not reached on
    // an empty list.
    EXPECT_TRUE(prompts().empty()) << prompts()[0].text.toStdString();
    EXPECT_EQ(count(c.table), before + 1) << "the second press updates the stored record";
}

// The case name becomes the test's suffix, as in Forms/AfterCommit.<test>/patient, so it must be
// unique and hold only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Forms, AfterCommit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FollowUpCase>& param) { return param.param.name; });

} // namespace
