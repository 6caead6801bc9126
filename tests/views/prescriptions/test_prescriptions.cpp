/*
 * Drives the prescriptions screen through its own widgets, then checks what reached the database,
 * the recorded prompts, the printed pages and the opened URLs. PrescriptionsScreen works on that
 * one view, with TMPDIR moved to a private folder, while PrescriptionHandOffs opens a window in
 * which two other screens are replaced by recorders. Both take their rows from PrescriptionData,
 * whose helpers write straight to the database, so a test that stores prescriptions this way calls
 * refresh() before it reads or selects in the list. Saving, printing, renewing and deleting can
 * replace or remove the form, so the tests fetch it again after a click and keep no pointer to it.
 * Today is 2026-06-10 for these tests.
 */
#include "database/database.h"
#include "support/screen_fixture.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/desktop.h"
#include "views/base/print_page.h"
#include "views/base/rounded_button.h"
#include "views/prescriptions/prescription_form.h"
#include "views/prescriptions/prescriptions_view.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

using prompt::Answer;
using prompt::Kind;

// What the prescription tests add to the database, and the pages they
// print into a folder of their own.
class PrescriptionData {
protected:
    // Gives the new patient's id. It leaves no "CREATE" audit row behind: the saving test adds its
    // patient this way and still counts exactly one.
    static qint64 add_patient(const QString& last, const QString& first) {
        return db::save_patient({{"last_name", last}, {"first_name", first}, {"birth_date", "1984-03-02"}});
    }
    // A full line record: fields not given are empty strings rather than missing keys. A test that
    // needs more sets them afterwards on the returned record.
    static db::Record item(const QString& name, const QString& dosage = {}) {
        return {{"medication_name", name}, {"dosage", dosage}, {"form", ""},        {"quantity", ""},
                {"frequency", ""},         {"duration", ""},   {"instructions", ""}};
    }
    // Stores without going through the form, so the open view knows nothing of the new row until
    // it is refreshed.
    static qint64 add_prescription(qint64 patient, const QString& date, const db::Records& items) {
        return db::save_prescription({{"patient_id", patient}, {"prescription_date", date}}, items);
    }
    // ?1 is bound to two columns, so the generic name equals the name. That is why a suggestion
    // for such a medication shows the name twice, the second time in parentheses.
    static void add_medication(const QString& name, const QString& form, const QString& dosages,
                               const QString& packaging, const QString& interactions = {}) {
        db::Connection conn;
        conn.execute(
            "INSERT INTO medications (name, generic_name, form, dosages, conditionnement, interactions) "
            "VALUES (?1, ?1, ?2, ?3, ?4, ?5)",
            {name, form, dosages, packaging, interactions});
        // Committed before the connection goes out of scope, so that the screen's own queries find
        // the medication.
        conn.commit();
    }
    // SQL cannot bind a table name as a parameter, so it is pasted into the text. Pass only table
    // names written in the tests.
    static qint64 count(const char* table) {
        db::Connection conn(db::Access::Read);
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table).toStdString()).to_int();
    }
    // Reads the lines of the open form in their order on screen, saved or not. Compare with
    // get_prescription_items() to see what is stored.
    static QStringList names(const PrescriptionForm* form) {
        QStringList out;
        for (const MedicationLine* line : form->lines())
            out << line->name();
        return out;
    }
};

// One view on its own, with a patient ready and a private folder for the printed pages. GoogleTest
// builds a new fixture for each test, so neither the folder nor the patient id is carried over.
class PrescriptionsScreen : public ScreenTest<PrescriptionsView>, protected PrescriptionData {
protected:
    // TMPDIR is changed before the base class sets up the view, so that nothing started there can
    // pick up the old folder. The patient comes last because adding one needs the database.
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        m_old_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        ScreenTest<PrescriptionsView>::SetUp();
        m_patient = add_patient("Duvizu", "Amel");
    }
    // The reverse order of SetUp: the view is torn down while TMPDIR still names the private
    // folder, and only then does the variable get its old value back.
    void TearDown() override {
        ScreenTest<PrescriptionsView>::TearDown();
        qputenv("TMPDIR", m_old_tmpdir);
    }

    QTreeWidget* list() const { return view()->prescription_list(); }
    // Null while the placeholder is shown, as before the first selection, after a cancel or after
    // a deletion. Check it before use.
    PrescriptionForm* form() const { return view()->form(); }
    // The patient field's text for a known patient: last name, first name and the id in
    // parentheses, such as "Duvizu Amel (7)". The form shows the same text when it opens a stored
    // prescription.
    QString reference() const { return QStringLiteral("Duvizu Amel (%1)").arg(m_patient); }
    // The pages still on disk, sorted by name and not by time of printing. An empty list can also
    // mean that a page was written and then removed.
    QStringList pages() const {
        return QDir(m_temp.path()).entryList({"calvenor_ord_*.html"}, QDir::Files, QDir::Name);
    }

    // A new form for the patient holding these lines.
    void new_form_with(const QStringList& meds) {
        // Fills the patient field and adds the lines directly, without the medication search.
        // Nothing is saved yet, so a test can still change the fields before it clicks a button.
        click(view()->new_button());
        ASSERT_TRUE(form());
        form()->patient_entry()->setText(reference());
        for (const QString& med : meds)
            form()->add_medication_row(item(med));
    }
    // Sends real key presses, because a QLineEdit emits textEdited for typing but not for
    // setText().
    void type_search(const QString& text) {
        form()->med_search()->setFocus();
        QTest::keyClicks(form()->med_search(), text);
    }
    // A click on the line's "X", once the form is laid out as the user sees it.
    void remove_line(std::size_t i) {
        // A line just added may not have its final place yet. mouseClick() aims at the centre of
        // the button, so pending layout work has to run first.
        process_events();
        QTest::mouseClick(form()->lines().at(i)->remove_button(), Qt::LeftButton);
    }
    // The title must match exactly, so "Info", "Confirmer" and "Erreur impression" are left out.
    // The texts keep the order in which the prompts came.
    QStringList error_texts() const {
        QStringList out;
        for (const RecordedPrompt& p : prompts())
            if (p.title == "Erreur")
                out << p.text;
        return out;
    }

    qint64 m_patient = 0;
    // Built before SetUp() runs, hence under the original TMPDIR. Its destructor removes the
    // folder with any pages left in it.
    QTemporaryDir m_temp;
    QByteArray m_old_tmpdir;
};

TEST_F(PrescriptionsScreen, ListsThe200NewestWithTheirLineCounts) {
    // Stored first but dated later than the 200 that follow. Its second place in the list
    // therefore shows that the order comes from the date and not from the id.
    const qint64 three = add_prescription(m_patient, "2026-06-09", {item("A"), item("B"), item("C")});
    {
        db::Connection conn; // one transaction for the 200 older ones
        for (int i = 0; i < 200; ++i) {
            conn.execute("INSERT INTO prescriptions (patient_id, prescription_date) VALUES (?1, ?2)",
                         {m_patient, QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate)});
            // last_insert_id() has to be read here, on the same connection and before another
            // insert, to give the id of the prescription just stored.
            conn.execute("INSERT INTO prescription_items (prescription_id, medication_name) VALUES (?1, 'X')",
                         {conn.last_insert_id()});
        }
        conn.commit();
    }
    // A prescription without lines must still be listed, with "0" as its count. A query that kept
    // only prescriptions with items would lose it.
    const qint64 newest = add_prescription(m_patient, "2026-06-10", {});
    view()->refresh();
    ASSERT_EQ(list()->topLevelItemCount(), 200);
    EXPECT_EQ(list()->headerItem()->text(3), "Rx");
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QString::number(newest));
    EXPECT_EQ(list()->topLevelItem(0)->text(1), "10/06/2026");
    EXPECT_EQ(list()->topLevelItem(0)->text(2), "Amel Duvizu");
    EXPECT_EQ(list()->topLevelItem(0)->text(3), "0");
    EXPECT_EQ(list()->topLevelItem(1)->text(0), QString::number(three));
    EXPECT_EQ(list()->topLevelItem(1)->text(3), "3");
    // 202 prescriptions are stored. The two of June 2026 take rows 0 and 1, which leaves 198 rows
    // for the older ones: i = 199 down to i = 2, and i = 2 is 3 January 2024.
    EXPECT_EQ(list()->topLevelItem(199)->text(1), "03/01/2024"); // the two oldest are left out
    EXPECT_EQ(view()->placeholder()->text(), "Selectionnez une ordonnance\nou creez-en une nouvelle");
}

TEST_F(PrescriptionsScreen, ANewFormIsDatedTodayWithoutPatient) {
    click(view()->new_button());
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Nouvelle ordonnance");
    // The form writes dates as YYYY-MM-DD, while the list shows them as DD/MM/YYYY.
    EXPECT_EQ(form()->date_entry()->text(), "2026-06-10");
    EXPECT_EQ(form()->patient_entry()->text(), "");
    EXPECT_EQ(form()->flash_box(), nullptr); // no preset yet
    EXPECT_TRUE(form()->lines().empty());
    // isVisibleTo() asks whether the label would show if the form did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(form()->warnings()->isVisibleTo(form()));
}

// The checks run in the order patient, lines, date. Each step below repairs just the fault
// reported before it, so each click gives one message.
TEST_F(PrescriptionsScreen, RefusalsComeInOrderAndStoreNothing) {
    click(view()->new_button());
    click(form()->save_button());
    click(form()->print_button());
    form()->patient_entry()->setText(reference());
    click(form()->save_button());
    form()->add_medication_row(item("Doliprane"));
    // Well formed, but February has no 31st day: the date must exist and not merely fit the
    // pattern.
    form()->date_entry()->setText("31/02/2026");
    click(form()->save_button());
    // The first two texts are the same because saving and printing both refuse a missing patient.
    EXPECT_EQ(error_texts(),
              (QStringList{"Patient obligatoire.", "Patient obligatoire.", "Ajoutez au moins un medicament.",
                           "Date : saisissez une date valide (JJ/MM/AAAA ou AAAA-MM-JJ)."}));
    EXPECT_EQ(count("prescriptions"), 0);
    EXPECT_TRUE(pages().isEmpty());
    EXPECT_TRUE(opened_urls().empty());
}

TEST_F(PrescriptionsScreen, SavingStoresThenEditsTheSamePrescription) {
    new_form_with({"Doliprane", "Spasfon"});
    // Read with the day first and without leading zeros: 9 June, stored as 2026-06-09.
    form()->date_entry()->setText("9/6/2026");
    // The spaces around this dosage, and around the instructions below, are there to show that
    // both are trimmed before they are stored.
    form()->lines()[0]->field("dosage")->setText("  1 g ");
    form()->lines()[1]->instructions()->setPlainText(" Apres le repas ");
    click(form()->save_button());
    ASSERT_EQ(count("prescriptions"), 1);
    const qint64 id = db::get_prescriptions().front().integer(u"id");
    // The save selects the new prescription and leaves its form open for editing. A second save
    // then updates it instead of creating another.
    EXPECT_EQ(view()->selected_prescription(), id);
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Modifier ordonnance");
    EXPECT_EQ(form()->prescription_id(), id);
    EXPECT_EQ(names(form()), (QStringList{"Doliprane", "Spasfon"}));
    EXPECT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(list()->topLevelItem(0)->text(3), "2");

    const auto header = db::get_prescription(id);
    EXPECT_EQ(header->text(u"prescription_date"), "2026-06-09");
    EXPECT_EQ(header->text(u"prescription_type"), "standard");
    EXPECT_EQ(header->text(u"status"), "active");
    const db::Records stored = db::get_prescription_items(id);
    EXPECT_EQ(stored[0].text(u"dosage"), "1 g");
    EXPECT_EQ(stored[1].text(u"instructions"), "Apres le repas");
    // sort_order counts from 0, so the second line has 1.
    EXPECT_EQ(stored[1].integer(u"sort_order"), 1);
    ASSERT_EQ(audit_rows("CREATE").size(), 1u);
    EXPECT_EQ(audit_rows("CREATE")[0].text(u"entity_type"), "prescription");
    EXPECT_EQ(audit_rows("CREATE")[0].integer(u"entity_id"), id);

    // Changes the form only. The stored line goes with the next save, which leaves the
    // prescription with exactly the lines shown.
    remove_line(0);
    EXPECT_EQ(names(form()), QStringList{"Spasfon"});
    click(form()->save_button());
    EXPECT_EQ(count("prescriptions"), 1);
    EXPECT_EQ(db::get_prescription_items(id).size(), 1u);
    EXPECT_EQ(audit_rows("UPDATE").size(), 1u);
}

TEST_F(PrescriptionsScreen, SelectingARowOpensItsForm) {
    const qint64 id = add_prescription(m_patient, "2026-05-02", {item("Doliprane", "1 g"), item("Spasfon")});
    view()->refresh();
    select_row(list(), 0);
    ASSERT_TRUE(form());
    EXPECT_EQ(view()->selected_prescription(), id);
    EXPECT_EQ(form()->header()->text(), "Modifier ordonnance");
    EXPECT_EQ(form()->patient_entry()->text(), reference());
    EXPECT_EQ(form()->date_entry()->text(), "2026-05-02");
    EXPECT_EQ(names(form()), (QStringList{"Doliprane", "Spasfon"}));
    EXPECT_EQ(form()->lines()[0]->field("dosage")->text(), "1 g");
    // Cancelling removes the form and brings the placeholder back.
    click(form()->cancel_button());
    EXPECT_EQ(form(), nullptr);
    EXPECT_TRUE(view()->placeholder());
}

// Boxes filled from the stored record show how their texts begin, however
// narrow: "Boite de 12..." and not "...ite de 8 comprimes".
TEST_F(PrescriptionsScreen, FilledBoxesShowTheStartOfTheirTexts) {
    const QString long_text =
        "Boite de 12 comprimes secables, a renouveler trois mois, puis une boite de 8 comprimes";
    const qint64 patient = add_patient("Benabdelmoumene-Boukhalfa", "Abdelkader Mohamed-Lamine");
    db::Record line = item("Amoxicilline Acide clavulanique");
    // The five single-line boxes of a medication line. The instructions are a multi-line box and
    // are not part of this check.
    for (const char* key : {"dosage", "form", "quantity", "frequency", "duration"})
        line.set(key, long_text);
    add_prescription(patient, "2026-05-02", {line});
    view()->refresh();
    select_row(list(), 0);
    ASSERT_TRUE(form());
    // The boxes need their final width before anyone can tell which part of a text they show.
    process_events();
    std::vector<std::pair<QString, QLineEdit*>> boxes = {{"patient", form()->patient_entry()}};
    for (const char* key : {"dosage", "form", "quantity", "frequency", "duration"})
        boxes.emplace_back(key, form()->lines()[0]->field(key));
    // QLineEdit::setText() leaves the cursor at the end, so a text wider than its box shows its
    // tail unless the cursor is moved back to the start.
    for (const auto& [what, box] : boxes)
        EXPECT_TRUE(shows_start_of_text(box)) << what.toStdString();
}

TEST_F(PrescriptionsScreen, PresetsAreAppended) {
    // Saved before the form opens, since a form opened without any preset has no preset box at
    // all.
    db::save_flash_prescription("Angine", {{{"medication_name", "Amoxicilline"},
                                            {"dosage", "1 g"},
                                            {"frequency", "2 fois par jour"},
                                            {"duration", "7 jours"}},
                                           {{"medication_name", "Doliprane"}, {"quantity", "1 boite"}}});
    new_form_with({"Spasfon"});
    ASSERT_TRUE(form()->flash_box());
    // -1 means that no preset is chosen: the first one is not preselected, so a stray click on the
    // button adds nothing.
    EXPECT_EQ(form()->flash_box()->currentIndex(), -1);
    click(form()->flash_button()); // nothing chosen: nothing happens
    EXPECT_EQ(names(form()), QStringList{"Spasfon"});
    form()->flash_box()->setCurrentIndex(0);
    click(form()->flash_button());
    // Applying the same preset again adds its two lines again, with no merging of duplicates: 1 +
    // 2 + 2 = 5 lines, the one already there staying first.
    click(form()->flash_button());
    EXPECT_EQ(names(form()),
              (QStringList{"Spasfon", "Amoxicilline", "Doliprane", "Amoxicilline", "Doliprane"}));
    const db::Record first = form()->lines()[1]->values();
    EXPECT_EQ(first.text(u"dosage"), "1 g");
    EXPECT_EQ(first.text(u"frequency"), "2 fois par jour");
    EXPECT_EQ(first.text(u"duration"), "7 jours");
    EXPECT_EQ(form()->lines()[2]->values().text(u"quantity"), "1 boite");
}

TEST_F(PrescriptionsScreen, AChosenSuggestionGivesThatMedicationsLine) {
    // A name that a reading of the suggestion text would cut short.
    add_medication("Fer - Acide folique (Tardyferon)", "Comprime", "50mg, 80mg", "Boite de 30");
    click(view()->new_button());
    // Matches in the middle of the name and without regard to case: "tardy" finds "(Tardyferon)".
    type_search("tardy");
    AutocompleteEntry* search = form()->med_search();
    ASSERT_TRUE(search->popup());
    ASSERT_EQ(search->listbox()->count(), 1);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Return);
    // The pattern is name (generic name) - form dosages. This name itself holds " - " and
    // parentheses, so the line below can only be right if it comes from the chosen record and not
    // from this text.
    EXPECT_EQ(search->text(),
              "Fer - Acide folique (Tardyferon) (Fer - Acide folique (Tardyferon)) - Comprime 50mg, 80mg");
    click(form()->add_button());
    ASSERT_EQ(form()->lines().size(), 1u);
    const db::Record line = form()->lines()[0]->values();
    EXPECT_EQ(line.text(u"medication_name"), "Fer - Acide folique (Tardyferon)");
    EXPECT_EQ(line.text(u"form"), "Comprime");
    // Of the listed dosages "50mg, 80mg" the line takes the first. The quantity comes from the
    // packaging.
    EXPECT_EQ(line.text(u"dosage"), "50mg");
    EXPECT_EQ(line.text(u"quantity"), "Boite de 30");
    EXPECT_EQ(search->text(), "");
}

TEST_F(PrescriptionsScreen, ATypedNameTakesTheFieldsOfAnExactMatchOnly) {
    add_medication("Doliprane Codeine", "Comprime", "500mg", "Boite de 16");
    click(view()->new_button());
    type_search("Doliprane");
    // The test adds only Doliprane Codeine, so plain Doliprane is already in the database. The
    // fields checked at the end are those of that record.
    ASSERT_GE(form()->last_search_results().size(), 2u); // Doliprane and Doliprane Codeine
    // With the popup closed nothing is chosen, and the button has only the typed name to go by.
    form()->med_search()->close_popup();
    click(form()->add_button());
    // No medication has this name. The line is still added, with the name alone and every other
    // field empty.
    type_search("Sirop maison");
    click(form()->add_button());
    form()->med_search()->setText("   ");
    click(form()->add_button()); // blank: nothing
    ASSERT_EQ(names(form()), (QStringList{"Doliprane", "Sirop maison"}));
    const db::Record doliprane = form()->lines()[0]->values();
    EXPECT_EQ(doliprane.text(u"form"), "Comprime");
    EXPECT_EQ(doliprane.text(u"dosage"), "500mg");
    const db::Record typed = form()->lines()[1]->values();
    for (const char* key : {"dosage", "form", "quantity", "frequency", "duration", "instructions"})
        EXPECT_EQ(typed.text(QString::fromLatin1(key)), "") << key;
}

TEST_F(PrescriptionsScreen, WarningsFollowAddedAndRemovedLinesOnly) {
    // The interaction is declared on this side only, and in lower case. The warning still has to
    // pair it with "Aspirine", whose own interactions are empty.
    add_medication("Warfarine", "Comprime", "5mg", "", "aspirine, AINS");
    add_medication("Aspirine", "Comprime", "100mg", "");
    const qint64 id = add_prescription(m_patient, "2026-06-01", {item("Warfarine"), item("Aspirine")});
    view()->refresh();
    select_row(list(), 0);
    ASSERT_EQ(form()->prescription_id(), id);
    EXPECT_FALSE(form()->warnings()->isVisibleTo(form())); // stored lines open without warnings

    type_search("Aspirine");
    form()->med_search()->close_popup();
    click(form()->add_button());
    EXPECT_TRUE(form()->warnings()->isVisibleTo(form()));
    // The form now holds Warfarine and two Aspirine lines. Each Aspirine makes a pair with
    // Warfarine, so the same sentence comes twice.
    EXPECT_EQ(form()->warnings()->text(),
              "Interaction possible: Warfarine / Aspirine\nInteraction possible: Warfarine / Aspirine");

    // Removing the only Warfarine ends both pairs, and the warnings are hidden again.
    remove_line(0);
    EXPECT_EQ(names(form()), (QStringList{"Aspirine", "Aspirine"}));
    EXPECT_FALSE(form()->warnings()->isVisibleTo(form()));
}

TEST_F(PrescriptionsScreen, RenewalCopiesIntoANewFormDatedToday) {
    db::Record detailed = item("Amoxicilline", "1 g");
    detailed.set("frequency", "2 fois par jour");
    detailed.set("instructions", "Pendant 7 jours");
    const qint64 first = add_prescription(m_patient, "2026-01-15", {detailed, item("Doliprane")});
    view()->refresh();

    // With no row selected there is nothing to renew: a notice comes up and no form opens.
    click(view()->renew_button());
    EXPECT_EQ(prompts().back().title, "Info");
    EXPECT_EQ(prompts().back().text, "Selectionnez une ordonnance.");
    EXPECT_EQ(form(), nullptr);

    select_row(list(), 0);
    click(view()->renew_button());
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Nouvelle ordonnance");
    // Without an id the save creates a prescription. Had the copy kept the old id, the original
    // would be overwritten.
    EXPECT_FALSE(form()->prescription_id().has_value());
    EXPECT_EQ(form()->date_entry()->text(), "2026-06-10");
    EXPECT_EQ(form()->patient_entry()->text(), reference());
    ASSERT_EQ(names(form()), (QStringList{"Amoxicilline", "Doliprane"}));
    EXPECT_EQ(form()->lines()[0]->values().text(u"frequency"), "2 fois par jour");
    EXPECT_EQ(form()->lines()[0]->instructions()->toPlainText(), "Pendant 7 jours");

    click(form()->save_button());
    EXPECT_EQ(count("prescriptions"), 2);
    EXPECT_EQ(db::get_prescription(first)->text(u"prescription_date"), "2026-01-15");
    EXPECT_EQ(db::get_prescription_items(first).size(), 2u);
    // The selection moves to the copy, which comes first in the list because 2026-06-10 is later
    // than 2026-01-15.
    EXPECT_NE(view()->selected_prescription(), first);
    EXPECT_EQ(list()->topLevelItem(0)->text(1), "10/06/2026");
}

TEST_F(PrescriptionsScreen, DeletionAsksWithNoAsDefault) {
    add_prescription(m_patient, "2026-01-15", {item("Doliprane")});
    view()->refresh();
    click(view()->delete_button());
    EXPECT_EQ(prompt_titles(), QStringList{"Info"});

    select_row(list(), 0);
    // Drops the "Info" prompt of the first click, so that the count below covers the confirmation
    // alone.
    clear_prompts();
    click(view()->delete_button()); // unanswered: "Non"
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].kind, Kind::YesNoDefaultNo);
    EXPECT_EQ(prompts()[0].title, "Confirmer");
    EXPECT_EQ(prompts()[0].text, "Supprimer cette ordonnance ?");
    EXPECT_EQ(count("prescriptions"), 1);
    EXPECT_TRUE(form());

    // Answers the confirmation that the next click raises.
    answer({Answer::Yes});
    click(view()->delete_button());
    EXPECT_EQ(count("prescriptions"), 0);
    // The lines must go with their prescription, and none may stay behind without one.
    EXPECT_EQ(count("prescription_items"), 0);
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_FALSE(view()->selected_prescription().has_value());
    EXPECT_EQ(form(), nullptr);
}

TEST_F(PrescriptionsScreen, ARefusedDeletionSaysErreurAndKeepsEverything) {
    const qint64 id = add_prescription(m_patient, "2026-01-15", {item("Doliprane")});
    {
        // Stands in for a file that refuses the deletion.
        db::Connection conn;
        // RAISE(ABORT) makes the DELETE fail with an error and undoes what that statement did. The
        // trigger is part of the database, so it also acts on the view's connection.
        conn.exec(
            "CREATE TRIGGER refuse BEFORE DELETE ON prescriptions BEGIN SELECT RAISE(ABORT, 'refus'); END");
        conn.commit();
    }
    view()->refresh();
    select_row(list(), 0);
    answer({Answer::Yes});
    click(view()->delete_button());
    EXPECT_EQ(prompt_titles(), (QStringList{"Confirmer", "Erreur"}));
    EXPECT_TRUE(db::get_prescription(id).has_value());
    // The line is still there although only the prescription's own deletion was refused: the two
    // go together or not at all.
    EXPECT_EQ(db::get_prescription_items(id).size(), 1u);
    EXPECT_EQ(view()->selected_prescription(), id);
}

TEST_F(PrescriptionsScreen, AnUpdateOfAPrescriptionDeletedElsewhereStoresNothing) {
    const qint64 id = add_prescription(m_patient, "2026-01-15", {item("Doliprane")});
    view()->refresh();
    select_row(list(), 0);
    // Goes past the view, which keeps its selection and an open form for an id that no longer
    // exists.
    db::delete_prescription(id); // at another workstation
    form()->add_medication_row(item("Spasfon"));
    click(form()->save_button());
    EXPECT_EQ(prompt_titles(), QStringList{"Erreur"});
    // The update must neither bring the prescription back nor store lines for it, and it leaves no
    // audit row.
    EXPECT_EQ(count("prescriptions"), 0);
    EXPECT_EQ(count("prescription_items"), 0);
    EXPECT_TRUE(audit_rows("UPDATE").empty());
    EXPECT_EQ(names(form()), (QStringList{"Doliprane", "Spasfon"})); // the form stays as it was
}

// Printing stores the form first. The first click creates the prescription and turns the form into
// an edit form, so the second click updates the same row, and only the page is new.
TEST_F(PrescriptionsScreen, PrintingTwiceStoresOnePrescriptionAndPrintsTwoPages) {
    new_form_with({"Doliprane"});
    click(form()->print_button());
    ASSERT_EQ(count("prescriptions"), 1);
    const qint64 id = *view()->selected_prescription();
    EXPECT_EQ(form()->header()->text(), "Modifier ordonnance");
    click(form()->print_button());
    EXPECT_EQ(count("prescriptions"), 1);
    EXPECT_EQ(db::get_prescription_items(id).size(), 1u);
    // Storing by way of a print writes no audit row, unlike the save button.
    EXPECT_TRUE(audit_rows("CREATE").empty());
    EXPECT_TRUE(audit_rows("UPDATE").empty());
    EXPECT_TRUE(prompts().empty());

    const QStringList printed = pages();
    ASSERT_EQ(printed.size(), 2);
    ASSERT_EQ(opened_urls().size(), 2u);
    QStringList opened;
    for (const QUrl& url : opened_urls())
        opened << QFileInfo(url.toLocalFile()).fileName();
    // The URLs come in the order of opening and pages() sorts by name, so both lists must be
    // sorted before they are compared.
    opened.sort();
    EXPECT_EQ(opened, printed);
    QFile page(m_temp.filePath(printed[0]));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // The page prints the last name in capitals, though it is stored as "Duvizu".
    EXPECT_TRUE(html.contains("DUVIZU"));
    EXPECT_TRUE(html.contains("<strong>1. Doliprane</strong>"));
    EXPECT_TRUE(html.contains("10/06/2026"));
    EXPECT_EQ(pending_printed_pages(view()).size(), 2);
}

TEST_F(PrescriptionsScreen, ASettingThatIsNotANumberStopsBeforeAnyPage) {
    // The unit after the digits is enough to make the setting invalid: "11px" is not read as 11.
    db::set_setting("prescription_font_size", "11px");
    new_form_with({"Doliprane"});
    click(form()->print_button());
    EXPECT_EQ(count("prescriptions"), 1); // stored first, as always
    EXPECT_EQ(prompt_titles(), QStringList{"Erreur"});
    EXPECT_TRUE(prompts()[0].text.contains("Taille police")) << prompts()[0].text.toStdString();
    EXPECT_TRUE(pages().isEmpty());
    EXPECT_TRUE(opened_urls().empty());
}

TEST_F(PrescriptionsScreen, APageThatCannotBeOpenedSaysErreurImpression) {
    // Returning false reports that the page could not be opened. The prescription stays stored,
    // but no page file may be left in the folder.
    desktop::set_opener([](const QUrl&) { return false; });
    new_form_with({"Doliprane"});
    click(form()->print_button());
    EXPECT_EQ(count("prescriptions"), 1);
    EXPECT_EQ(prompt_titles(), QStringList{"Erreur impression"});
    EXPECT_TRUE(pages().isEmpty());
}

TEST_F(PrescriptionsScreen, TheConsultationHandOffOpensANewFormForThePatient) {
    // Stands for another screen sending its patient here. The form that opens must be filled in
    // but not yet saved.
    ASSERT_TRUE(window().hand_off(screen::prescriptions, m_patient));
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Nouvelle ordonnance");
    EXPECT_EQ(form()->patient_entry()->text(), reference());
    EXPECT_EQ(form()->date_entry()->text(), "2026-06-10");
    EXPECT_EQ(form()->patient_id(), m_patient);
}

// The document and invoice screens stand in as targets that record what
// they are handed.
class HandOffTarget : public BaseView {
public:
    using BaseView::BaseView;
    bool accepts_patient_hand_off() const override { return true; }
    void open_patient_form(qint64 patient_id) override { handed.push_back(patient_id); }
    // Ids in order of arrival. Keeping them all, and not just the last, lets a test notice a
    // patient handed over twice.
    std::vector<qint64> handed;
};

// Uses a window with its table of screens, because a hand-off leaves the prescriptions view and
// shows another one.
class PrescriptionHandOffs : public ScreenTestBase, protected PrescriptionData {
protected:
    void SetUp() override {
        ScreenTestBase::SetUp();
        ScreenTable screens = default_screens();
        for (ScreenEntry& entry : screens)
            if (entry.name == screen::documents || entry.name == screen::billing)
                entry.factory = make_screen<HandOffTarget>;
        // The factories must be replaced before this call, as the window receives the table here.
        // The prescriptions entry keeps its real factory.
        open_window(std::move(screens));
        window().show_view(screen::prescriptions);
        m_view = dynamic_cast<PrescriptionsView*>(window().view(screen::prescriptions));
        ASSERT_TRUE(m_view);
        m_patient = add_patient("Duvizu", "Amel");
    }
    PrescriptionsView* m_view = nullptr;
    qint64 m_patient = 0;
};

TEST_F(PrescriptionHandOffs, DocumentAndInvoiceTakeThePatientAfterTheSave) {
    // Both rounds share one window and one database. Each starts with the new button, because the
    // form left by the first round would otherwise update its prescription instead of adding a
    // second.
    for (const QString& target : {screen::documents, screen::billing}) {
        SCOPED_TRACE(target.toStdString());
        click(m_view->new_button());
        m_view->form()->patient_entry()->setText(QStringLiteral("Duvizu Amel (%1)").arg(m_patient));
        m_view->form()->add_medication_row(item("Doliprane"));
        click(target == screen::documents ? m_view->form()->document_button()
                                          : m_view->form()->invoice_button());
        EXPECT_EQ(window().current_view_name(), target);
        auto* shown = dynamic_cast<HandOffTarget*>(window().view(target));
        ASSERT_TRUE(shown);
        // Exactly one id: the target is called once, with the patient of the form.
        EXPECT_EQ(shown->handed, std::vector<qint64>{m_patient});
        // The form stays open behind the target, now as an edit form, which shows that the save
        // came before the switch.
        ASSERT_TRUE(m_view->form());
        EXPECT_EQ(m_view->form()->header()->text(), "Modifier ordonnance");
        EXPECT_TRUE(audit_rows("CREATE").empty());
        // Back to the prescriptions screen, so that the next round clicks on a view that is shown.
        window().show_view(screen::prescriptions);
    }
    EXPECT_EQ(count("prescriptions"), 2);
    EXPECT_TRUE(prompts().empty());
}

} // namespace
