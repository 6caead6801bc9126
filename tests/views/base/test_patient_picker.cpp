// The patient pickers of every form, as a user meets them: typing more
// words narrows the suggestions, and a reference to no patient is refused
// before anything is stored.
#include "database/database.h"
#include "support/screen_fixture.h"
#include "views/appointments/agenda_view.h"
#include "views/appointments/appointment_form.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/rounded_button.h"
#include "views/billing/billing_view.h"
#include "views/billing/invoice_form.h"
#include "views/consultations/consultation_form.h"
#include "views/consultations/consultations_view.h"
#include "views/documents/documents_view.h"
#include "views/documents/new_document_form.h"
#include "views/prescriptions/prescription_form.h"
#include "views/prescriptions/prescriptions_view.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>

#include <functional>

namespace {

// One form that takes a patient reference: how a user opens it empty on its
// screen, and the table its save writes.
struct Picker {
    // Name by which the window shows and finds the screen.
    const char* screen;
    // Counted before and after a save. It can differ from the screen's name, as "billing" and
    // "invoices" do.
    const char* table;
    // Expects the view already on show, and returns the patient field of the form it has just
    // opened.
    std::function<AutocompleteEntry*(BaseView*)> open;
};

// Each test walks this whole table. The casts are unchecked, so a row's screen name must belong to
// the view class its function casts to.
const Picker kPickers[] = {
    {"consultations", "consultations",
     [](BaseView* v) {
         auto* view = static_cast<ConsultationsView*>(v);
         view->new_consultation();
         return view->form()->patient_entry();
     }},
    {"prescriptions", "prescriptions",
     [](BaseView* v) {
         auto* view = static_cast<PrescriptionsView*>(v);
         view->new_prescription();
         // With a medication filled in, the patient is the one thing left to decide whether the
         // save goes through.
         view->form()->add_medication_row({{"medication_name", "Doliprane"}, {"dosage", "1 g"}});
         return view->form()->patient_entry();
     }},
    {"documents", "documents",
     [](BaseView* v) {
         auto* view = static_cast<DocumentsView*>(v);
         view->new_document();
         return view->new_form()->patient_entry();
     }},
    {"billing", "invoices",
     [](BaseView* v) {
         auto* view = static_cast<BillingView*>(v);
         view->new_invoice();
         return view->form()->patient_entry();
     }},
    {"appointments", "appointments",
     [](BaseView* v) {
         auto* view = static_cast<AppointmentsView*>(v);
         view->new_appointment();
         return view->form_fields()->patient_entry();
     }},
};

class PatientPickers : public ScreenTestBase {
protected:
    void SetUp() override {
        ScreenTestBase::SetUp();
        // Every last name is shared: only a second word reaches a patient.
        m_amine = add("Khelifi", "Amine");
        // Twelve patients with the same name, two more than the ten suggestions shown, so that the
        // cut and the order by identifier can both be seen.
        for (int i = 0; i < 12; ++i)
            m_karims.push_back(add("Khelifi", "Karim"));
        // The archived one brings the Khelifi to fourteen: Amine, the twelve Karim and this one.
        add("Khelifi", "Karim", 1);
        // A near miss: "kar" is found in Benkara, but Khelil does not contain "khelifi", so
        // "Khelifi Kar" must leave this patient out.
        add("Benkara", "Khelil");
        // Matches "kar" by first name and nothing of "khelifi", so a search that accepted either
        // word would show it.
        add("Bensalem", "Karim");
        open_window();
    }

    // Returns the identifier the database gave, which the tests need to build references.
    static qint64 add(const char* last, const char* first, int archived = 0) {
        return db::save_patient({{"last_name", last}, {"first_name", first}, {"is_archived", archived}});
    }
    // Opens a new read connection for each count, so it reads what the save has committed. The
    // table name is put into the text because SQL cannot bind a name as a parameter.
    static qint64 count(const char* table) {
        db::Connection conn(db::Access::Read);
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table).toStdString()).to_int();
    }
    // The form a suggestion takes: last name Khelifi, first name Amine and identifier 7 give
    // "Khelifi Amine (7)".
    static QString reference(const char* last, const char* first, qint64 id) {
        return QStringLiteral("%1 %2 (%3)").arg(last, first).arg(id);
    }

    // Returns null when the screen has no view. GoogleTest's ASSERT macros need a function
    // returning void, so the check here is an EXPECT and the callers assert the result.
    AutocompleteEntry* open(const Picker& picker) {
        window().show_view(picker.screen);
        process_events();
        BaseView* view = window().view(picker.screen);
        EXPECT_TRUE(view) << picker.screen;
        return view ? picker.open(view) : nullptr;
    }
    // What the list under the field shows after the user typed text.
    static QStringList suggestions_after_typing(AutocompleteEntry* entry, const QString& text) {
        // Emptied first, since the typed keys would otherwise be added to the previous search.
        entry->clear();
        entry->setFocus();
        QTest::keyClicks(entry, text);
        QStringList out;
        // Without a popup or a list there is nothing to read, and the result is an empty list,
        // which is how a search without matches is recognised.
        if (entry->popup() && entry->listbox())
            for (int i = 0; i < entry->listbox()->count(); ++i)
                out << entry->listbox()->item(i)->text();
        // Closed so that the next search cannot read this one's entries.
        entry->close_popup();
        return out;
    }
    void press_save(const Picker& picker) {
        RoundedButton* save = nullptr;
        // The search covers the whole view, hidden parts included, so the caption alone is not
        // enough: the button must also be one that shows within the view.
        for (auto* b : window().view(picker.screen)->findChildren<RoundedButton*>())
            if (b->text() == "Enregistrer" && b->isVisibleTo(window().view(picker.screen)))
                save = b;
        ASSERT_TRUE(save) << picker.screen;
        click(save);
        process_events();
    }

    qint64 m_amine = 0;
    std::vector<qint64> m_karims;
};

TEST_F(PatientPickers, EveryTypedWordNarrowsTheSuggestions) {
    QStringList first_ten_karims;
    for (int i = 0; i < 10; ++i)
        first_ten_karims << reference("Khelifi", "Karim", m_karims[i]);
    for (const Picker& picker : kPickers) {
        SCOPED_TRACE(picker.screen);
        AutocompleteEntry* entry = open(picker);
        ASSERT_TRUE(entry);
        // One word: ten of the fourteen named Khelifi, by last name then
        // identifier.
        const QStringList khelifi = suggestions_after_typing(entry, "Khelifi");
        // Stops here on a wrong size, because front() below must not be called on an empty list.
        ASSERT_EQ(khelifi.size(), 10);
        // All share the last name, so the identifier decides, and Amine was saved before the
        // others.
        EXPECT_EQ(khelifi.front(), reference("Khelifi", "Amine", m_amine));
        // Each word in the last or the first name, in any order and case.
        EXPECT_EQ(suggestions_after_typing(entry, "Khelifi Kar"), first_ten_karims);
        // The double space must not count as an empty word, and neither order nor case changes the
        // result.
        EXPECT_EQ(suggestions_after_typing(entry, "kar  KHELIFI"), first_ten_karims);
        EXPECT_EQ(suggestions_after_typing(entry, "Khelifi Am"),
                  QStringList{reference("Khelifi", "Amine", m_amine)});
        // All three words must match one patient, and nobody is both Karim and Amine.
        EXPECT_TRUE(suggestions_after_typing(entry, "Khelifi Kar Amine").isEmpty());
    }
}

TEST_F(PatientPickers, AReferenceToNoPatientIsRefusedBeforeAnythingIsStored) {
    // A consultation's pending file would be copied before the transaction.
    const QString source = QDir(home()).filePath("bilan.pdf");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    // Stands in for the file dialog and hands back the prepared file at once. It applies to every
    // later choice until it is cleared at the end.
    file_choice::set_open_chooser([source](QWidget*, const file_choice::OpenRequest&) { return source; });
    for (const Picker& picker : kPickers) {
        SCOPED_TRACE(picker.screen);
        AutocompleteEntry* entry = open(picker);
        ASSERT_TRUE(entry);
        // Finds a form on the consultations screen only; the other screens have no file to attach.
        if (auto* form = window().view(picker.screen)->findChild<ConsultationForm*>()) {
            for (auto* b : form->findChildren<RoundedButton*>())
                if (b->text() == "+ Ajouter fichier")
                    click(b);
            ASSERT_EQ(form->pending().size(), 1u);
        }
        const qint64 before = count(picker.table);
        clear_prompts();
        // Has the shape of a real reference, but its identifier belongs to none of the patients
        // saved here, so it is the lookup that must refuse it.
        entry->setText("xyz (999)");
        press_save(picker);
        ASSERT_EQ(prompts().size(), 1u);
        EXPECT_EQ(prompts()[0].title, "Erreur");
        EXPECT_EQ(prompts()[0].text, "Patient introuvable");
        EXPECT_EQ(count(picker.table), before);
        // The same form then stores for a patient that exists.
        clear_prompts();
        // The rest of the form is as it was at the refusal, so this also shows that a refused save
        // leaves the form usable.
        entry->setText(reference("Khelifi", "Amine", m_amine));
        press_save(picker);
        EXPECT_EQ(count(picker.table), before + 1)
            << (prompts().empty() ? "" : prompts()[0].text.toStdString());
    }
    // Attachments are kept in a folder named after the patient's identifier, so a folder 999 would
    // mean the file was copied before the patient was checked.
    EXPECT_FALSE(QDir(db::attachments_dir()).exists("999"));
    // Exactly one file: the consultation saved for Amine copied it once, and the refused attempt
    // left none.
    EXPECT_EQ(
        QDir(QDir(db::attachments_dir()).filePath(QString::number(m_amine))).entryList(QDir::Files).size(),
        1);
    // Puts the ordinary chooser back, so that this one does not outlive the test.
    file_choice::set_open_chooser({});
}

} // namespace
