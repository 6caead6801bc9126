/*
 * Drives the patient register and its form as a user would, with clicks and typed keys, then
 * checks the widgets, the recorded prompts and the rows in the database. Tests put rows straight
 * into the database, so the screen shows them only after a refresh. Answers to questions and save
 * paths are queued before the click that needs them, since the click runs the whole action.
 * Expected ages, years and the export file name hold for a current date of 10 June 2026: a birth
 * year of 1980 gives 46, an age of 40 gives 1986.
 */
#include "database/database.h"
#include "support/screen_fixture.h"
#include "utils/csv.h"
#include "views/base/file_choice.h"
#include "views/base/rounded_button.h"
#include "views/consultations/consultation_form.h"
#include "views/consultations/consultations_view.h"
#include "views/patients/patient_form.h"
#include "views/patients/patients_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

using prompt::Answer;
using prompt::Kind;

// Gives the tests short access to the screen's list, form and search box, and to the stored rows.
// Several helpers use ASSERT, which leaves only the helper: the calling test goes on after a
// failure.
class PatientsScreen : public ScreenTest<PatientsView> {
protected:
    // Saves through the database layer and not the form, so no CREATE audit row comes from it;
    // tests that count audits rely on this. The names are set last and replace any given in extra.
    // Returns the new id.
    static qint64 add(const QString& last, const QString& first, db::Record extra = {}) {
        extra.set("last_name", last);
        extra.set("first_name", first);
        return db::save_patient(extra);
    }

    // This one-argument overload hides the inherited one of the same name, hence the qualified
    // call; without it the lookup would find only this method. The same holds for select_row.
    QStringList column(int c) const { return ScreenTestBase::column(list(), c); }
    QTreeWidget* list() const { return view()->patient_list(); }
    PatientForm* form() const { return view()->form(); }
    void select_row(int row) { ScreenTestBase::select_row(list(), row); }

    // Found by its label, as the view is asked for no accessor here. Gives null when no button has
    // that text, so a changed label shows up in the tests that click it.
    RoundedButton* search_button() const {
        for (auto* b : view()->findChildren<RoundedButton*>())
            if (b->text() == "Rechercher")
                return b;
        return nullptr;
    }
    // Clears first because key clicks add to the text already there. It does not start a search:
    // the test must press Return or click the button itself.
    void type_search(const QString& text) {
        view()->search_entry()->clear();
        QTest::keyClicks(view()->search_entry(), text);
    }

    // Sets the text in one go, without key events. The key must name a field edited in a
    // QLineEdit; combo boxes and text areas are reached by their own casts in the tests.
    void set_entry(const QString& key, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(form()->field(key));
        ASSERT_TRUE(edit) << key.toStdString();
        edit->setText(text);
    }
    // Needs an open form and a key whose field is a QLineEdit, since the cast result is used
    // directly.
    QString entry(const QString& key) const { return qobject_cast<QLineEdit*>(form()->field(key))->text(); }
    // Opens a new form and fills what a save requires. The age is set without Return or loss of
    // focus, so the year box has not followed yet and the save has to work the year out. Pass an
    // empty age to set the date boxes by hand.
    void fill_new(const QString& last, const QString& first, const QString& age) {
        click(view()->new_button());
        ASSERT_TRUE(form());
        set_entry("last_name", last);
        set_entry("first_name", first);
        form()->age_box()->setText(age);
    }
    static std::optional<db::Record> stored(qint64 id) { return db::get_patient(id); }
    // Reads the table itself, archived patients included, so its count can exceed the one on
    // screen. Ordering by id keeps rows in the order they were created.
    static db::Records all_rows() {
        db::Connection conn(db::Access::Read);
        return conn.query("SELECT * FROM patients ORDER BY id");
    }
};

// ---- register ----------------------------------------------------------

TEST_F(PatientsScreen, LayoutAndEmptyRegister) {
    EXPECT_EQ(view()->count_label()->text(), "0 patient(s) / 0 total");
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    // Asserted before it is used: a null placeholder would crash the next line rather than fail
    // the test.
    ASSERT_TRUE(view()->placeholder());
    EXPECT_EQ(view()->placeholder()->text(), "Selectionnez un patient\nou cliquez + Nouveau");
    EXPECT_EQ(view()->search_entry()->placeholderText(), "Rechercher...");
    EXPECT_EQ(view()->new_button()->text(), "+ Nouveau Patient");
    EXPECT_EQ(view()->export_button()->text(), "Exporter");
    QStringList headings;
    for (int c = 0; c < list()->columnCount(); ++c)
        headings << list()->headerItem()->text(c);
    EXPECT_EQ(headings, QStringList({"ID", "Nom", "Prenom", "Naissance", "Age", "Tel.", "Wilaya"}));
    // Widths drawn for Segoe UI, scaled to the font in use; an id of six
    // digits, a date and a three-digit age show whole.
    EXPECT_EQ(list()->columnWidth(6), scaled_width(100));
    // Measured with the list's own font, so the check holds whichever font the machine running the
    // tests has.
    const QFontMetrics fm(list()->font());
    EXPECT_GT(list()->columnWidth(0), fm.horizontalAdvance("123456"));
    EXPECT_GT(list()->columnWidth(3), fm.horizontalAdvance("12/03/1980"));
    EXPECT_GT(list()->columnWidth(4), fm.horizontalAdvance("104"));
    EXPECT_EQ(view()->splitter()->handleWidth(), 4);
    EXPECT_EQ(window().page_title()->text(), "Patients");
}

TEST_F(PatientsScreen, ListsActivePatientsByNameWithTheirCells) {
    const qint64 duvizu = add(
        "DUVIZU", "Amel",
        {{"birth_date", "1980-03-12"}, {"phone", "021 55 00"}, {"mobile", "0661"}, {"wilaya", "16 - Alger"}});
    const qint64 mobile_only = add("BENALI", "Karim", {{"mobile", "0555 12 34"}});
    const qint64 archived = add("ARCHIVE", "Zoe");
    // Without a second argument, delete_patient archives: the row stays in the table but must
    // leave both the list and the total.
    db::delete_patient(archived);
    view()->refresh();

    // Ordered by name, not by id: BENALI was added second and comes first.
    EXPECT_EQ(column(1), QStringList({"BENALI", "DUVIZU"}));
    EXPECT_EQ(column(0), QStringList({QString::number(mobile_only), QString::number(duvizu)}));
    EXPECT_EQ(column(3), QStringList({"", "12/03/1980"}));
    EXPECT_EQ(column(4), QStringList({"", "46"}));
    // The telephone cell prefers phone and falls back to mobile: DUVIZU has both and shows 021 55
    // 00, BENALI has only a mobile and shows that.
    EXPECT_EQ(column(5), QStringList({"0555 12 34", "021 55 00"}));
    EXPECT_EQ(column(6), QStringList({"", "16 - Alger"}));
    EXPECT_EQ(view()->count_label()->text(), "2 patient(s) / 2 total");
}

// The first display reads the register once (the shell's refresh comes in
// the same turn as the construction); every later refresh reads it again.
TEST_F(PatientsScreen, EveryRefreshAfterTheFirstDisplayReadsTheRegisterAgain) {
    add("BENALI", "Karim");
    // A second screen is built here because the fixture's own was made before BENALI was added. It
    // has to show her row with no refresh call.
    PatientsView screen(view()->parentWidget(), nullptr);
    EXPECT_EQ(ScreenTestBase::column(screen.patient_list(), 1), QStringList{"BENALI"});
    // Ends the turn of the construction, so that the refresh below counts as a later one and has
    // to read DUVIZU from the database.
    process_events();
    add("DUVIZU", "Amel");
    screen.refresh();
    EXPECT_EQ(ScreenTestBase::column(screen.patient_list(), 1), QStringList({"BENALI", "DUVIZU"}));
    EXPECT_EQ(screen.count_label()->text(), "2 patient(s) / 2 total");
}

TEST_F(PatientsScreen, SearchRunsOnReturnAndButtonNeverWhileTyping) {
    // Each row can be found by a different field: "ben" is in the first name Benyoucef and the
    // last name BENALI, while "0555" is in the phone 0555 11 and inside the ssn 190555.
    add("DUVIZU", "Benyoucef");
    add("BENALI", "Karim", {{"phone", "0555 11"}});
    add("RUDIZE", "Darer", {{"ssn", "190555"}});
    add("ZAHRA", "Lina", {{"mobile", "0770"}});
    view()->refresh();

    type_search("ben");
    EXPECT_EQ(list()->topLevelItemCount(), 4) << "typing alone searches nothing";
    QTest::keyClick(view()->search_entry(), Qt::Key_Return);
    EXPECT_EQ(column(1), QStringList({"BENALI", "DUVIZU"}));
    // The first number counts the rows shown, the second the whole active register, which the
    // search does not reduce.
    EXPECT_EQ(view()->count_label()->text(), "2 patient(s) / 4 total");

    type_search("0555");
    click(search_button());
    EXPECT_EQ(column(1), QStringList({"BENALI", "RUDIZE"}));

    // The placeholder, or a text equal to it, searches for everything.
    view()->search_entry()->clear();
    click(search_button());
    EXPECT_EQ(list()->topLevelItemCount(), 4);
    // Narrows the list again first; otherwise the four rows below could be left over from the
    // previous search.
    type_search("0555");
    click(search_button());
    type_search("Rechercher...");
    QTest::keyClick(view()->search_entry(), Qt::Key_Return);
    EXPECT_EQ(view()->count_label()->text(), "4 patient(s) / 4 total");
}

TEST_F(PatientsScreen, ListShowsAtMost200OfTheRegister) {
    {
        // The block closes the connection after its commit, before the screen reads the table
        // through its own.
        db::Connection conn;
        for (int i = 0; i < 205; ++i)
            conn.execute("INSERT INTO patients (last_name, first_name) VALUES (?1, 'X')",
                         {QString("NOM%1").arg(i, 3, 10, QChar('0'))});
        conn.commit();
    }
    view()->refresh();
    EXPECT_EQ(view()->count_label()->text(), "200 patient(s) / 205 total");
    EXPECT_EQ(column(1).last(), "NOM199");
}

TEST_F(PatientsScreen, SelectingARowOpensItsFormAndRefreshKeepsIt) {
    const qint64 id = add("DUVIZU", "Amel",
                          {{"birth_date", "1980-01-01"},
                           {"gender", "Feminin"},
                           {"wilaya", "16 - Alger"},
                           {"allergies", "Penicilline"}});
    view()->refresh();
    select_row(0);
    EXPECT_EQ(view()->selected_patient(), id);
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->patient_id(), id);
    EXPECT_EQ(form()->header()->text(), "Modifier patient");
    EXPECT_EQ(entry("last_name"), "DUVIZU");
    EXPECT_EQ(qobject_cast<QComboBox*>(form()->field("gender"))->currentText(), "Feminin");
    EXPECT_EQ(qobject_cast<QComboBox*>(form()->field("wilaya"))->currentText(), "16 - Alger");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(form()->field("allergies"))->toPlainText(), "Penicilline");
    // A stored 1 January shows 1 and 1.
    EXPECT_EQ(form()->date_boxes(), (patient_rules::DateBoxes{"1", "1", "1980"}));
    EXPECT_EQ(form()->age_text(), "46");
    ASSERT_TRUE(form()->delete_button());
    EXPECT_EQ(form()->delete_button()->text(), "Supprimer");

    // Typed but not saved. Neither a refresh nor leaving the screen and coming back may rebuild
    // the form, or the user would lose this input.
    set_entry("phone", "unsaved");
    view()->refresh();
    window().show_view("dashboard");
    window().show_view("patients");
    ASSERT_TRUE(form());
    EXPECT_EQ(entry("phone"), "unsaved");

    click(form()->cancel_button());
    EXPECT_FALSE(form());
    EXPECT_TRUE(view()->placeholder());
    // Cancel drops the typed phone; the stored record never received it.
    EXPECT_EQ(stored(id)->text(u"phone"), "");
}

// ---- form: year and age ------------------------------------------------

TEST_F(PatientsScreen, YearListNarrowsAsTheYearIsTyped) {
    click(view()->new_button());
    QComboBox* year = form()->year_box();
    // One entry for each year from 1920 to 2026, newest first, which makes 107.
    EXPECT_EQ(year->count(), 2026 - 1920 + 1);
    EXPECT_EQ(year->itemText(0), "2026");
    EXPECT_EQ(year->currentText(), "") << "a new patient starts without a year";
    EXPECT_EQ(form()->header()->text(), "Nouveau patient");
    EXPECT_FALSE(form()->delete_button());

    QTest::keyClicks(year, "19");
    EXPECT_EQ(year->currentText(), "19");
    // The years 1999 down to 1920 begin with 19, so 80 remain. The typed text must stay "19" and
    // not be completed to the first match.
    EXPECT_EQ(year->count(), 80);
    EXPECT_EQ(year->itemText(0), "1999");
    EXPECT_EQ(year->itemText(79), "1920");

    // Typing adds to the edit text, so the box is emptied before the second prefix.
    year->setEditText(QString());
    QTest::keyClicks(year, "18");
    EXPECT_EQ(year->currentText(), "18");
    EXPECT_EQ(year->count(), 2026 - 1920 + 1) << "no year begins with 18: all of them again";
}

TEST_F(PatientsScreen, AgeAndYearFollowEachOther) {
    click(view()->new_button());
    QComboBox* year = form()->year_box();
    QLineEdit* age = form()->age_box();

    // Picked from the list.
    const int index = year->findText("2000");
    year->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it to stand for the pick.
    emit year->activated(index);
    EXPECT_EQ(age->text(), "26");

    age->clear();
    QTest::keyClicks(age, "40");
    QTest::keyClick(age, Qt::Key_Return);
    EXPECT_EQ(year->currentText(), "1986");

    age->setText("130");
    QTest::keyClick(age, Qt::Key_Return);
    EXPECT_EQ(year->currentText(), "1986") << "an age over 120 leaves the year alone";
    // The spaces are trimmed before the age is read, and losing focus has the same effect as
    // Return: 2026 - 7 = 2019.
    age->setText(" 7 ");
    focus_out(age);
    EXPECT_EQ(year->currentText(), "2019");

    year->setEditText("1980");
    QTest::keyClick(year, Qt::Key_Return);
    EXPECT_EQ(age->text(), "46");
    year->setEditText("1990");
    focus_out(year);
    EXPECT_EQ(age->text(), "36");
    // Text that is no year leaves the age as it was, at the 36 worked out from 1990.
    year->setEditText("mil");
    focus_out(year);
    EXPECT_EQ(age->text(), "36");
}

// ---- form: saving ------------------------------------------------------

TEST_F(PatientsScreen, RequiredFieldsRefuseTheSaveAndKeepTheInput) {
    click(view()->new_button());
    // Blanks alone count as a missing name.
    set_entry("last_name", "  ");
    set_entry("first_name", "Amel");
    click(form()->save_button());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_EQ(prompts()[0].text, "Nom et prenom obligatoires.");

    set_entry("last_name", "DUVIZU");
    // The age is no number and the year box is empty, so no birth year can be found. The names are
    // valid now, which lets the save get as far as this check.
    form()->age_box()->setText("quarante");
    click(form()->save_button());
    ASSERT_EQ(prompts().size(), 2u);
    EXPECT_EQ(prompts()[1].text, "L'annee de naissance est obligatoire.");
    EXPECT_EQ(entry("first_name"), "Amel");
    EXPECT_EQ(form()->age_text(), "quarante");
    EXPECT_TRUE(all_rows().empty());
}

TEST_F(PatientsScreen, NewPatientFromAnAgeIsStoredAuditedAndHandedToConsultations) {
    // The spaces around the first name and in the notes below are there to be trimmed on saving.
    fill_new("DUVIZU", " Amel ", "40");
    set_entry("phone", "0555 00 11");
    qobject_cast<QComboBox*>(form()->field("blood_group"))->setCurrentText("O+");
    qobject_cast<QPlainTextEdit*>(form()->field("notes"))->setPlainText("  suivi tension\n");
    click(form()->save_button());

    // The streamed message is evaluated only when the check fails, so an empty prompt list is not
    // indexed.
    EXPECT_TRUE(prompts().empty()) << prompts()[0].text.toStdString();
    const db::Records rows = all_rows();
    ASSERT_EQ(rows.size(), 1u);
    const db::Record& p = rows[0];
    EXPECT_EQ(p.text(u"first_name"), "Amel");
    // An age gives only a year, so the date is stored as 1 January of 2026 - 40.
    EXPECT_EQ(p.text(u"birth_date"), "1986-01-01");
    EXPECT_EQ(p.text(u"blood_group"), "O+");
    EXPECT_EQ(p.text(u"notes"), "suivi tension");
    EXPECT_TRUE(p[u"convention_id"].is_null());
    EXPECT_FALSE(p.text(u"created_at").isEmpty());

    const db::Records audit = audit_rows("CREATE");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].integer(u"user_id"), window().current_user().integer(u"id"));
    EXPECT_EQ(audit[0].text(u"entity_type"), "patient");
    EXPECT_EQ(audit[0].integer(u"entity_id"), p.integer(u"id"));
    EXPECT_EQ(audit[0].text(u"details"), "Patient DUVIZU Amel");

    // Creating a patient switches to the consultations screen, with a consultation form already
    // open for the new id.
    EXPECT_EQ(window().current_view_name(), "consultations");
    auto* consultations = dynamic_cast<ConsultationsView*>(window().view("consultations"));
    ASSERT_TRUE(consultations && consultations->form());
    EXPECT_EQ(consultations->form()->patient_id(), p.integer(u"id"));

    // The register still holds the filled form, its year taken from the age.
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->header()->text(), "Nouveau patient");
    EXPECT_EQ(form()->year_box()->currentText(), "1986");
    EXPECT_EQ(view()->count_label()->text(), "1 patient(s) / 1 total");

    // Saving it again asks about the patient just created.
    answer({Answer::Cancel});
    click(form()->save_button());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Patient existant");
    EXPECT_TRUE(prompts()[0].text.startsWith(
        QString("Un patient avec le meme nom existe deja (ID: %1).").arg(p.integer(u"id"))));
    EXPECT_EQ(all_rows().size(), 1u);
}

// One row for each answer to the duplicate question. rows_after counts the whole table, the
// existing patient included, so 2 means that a second record was created.
struct DuplicateCase {
    const char* name;
    Answer answer;
    int rows_after;
    const char* header_after; // empty when the form must be the new one kept as filled
};

class DuplicateQuestion : public PatientsScreen, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateQuestion, AnswerDecides) {
    const DuplicateCase c = GetParam();
    const qint64 existing = add("RUDIZE", "Darer", {{"birth_date", "1986-01-01"}});
    view()->refresh();
    // Differs from the stored name in case and by a trailing space, yet must match. The age of 40
    // gives 1986-01-01, the stored birth date, which the match needs as well.
    fill_new("rudize", "DARER ", "40");
    answer({c.answer});
    click(form()->save_button());

    ASSERT_GE(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].kind, Kind::YesNoCancel);
    EXPECT_EQ(prompts()[0].title, "Patient existant");
    EXPECT_EQ(prompts()[0].text,
              QString("Un patient avec le meme nom existe deja (ID: %1).\nRUDIZE Darer\nNe(e) le "
                      "01/01/1986\n\nVoulez-vous ouvrir le dossier existant ?")
                  .arg(existing));
    EXPECT_EQ(static_cast<int>(all_rows().size()), c.rows_after);
    ASSERT_TRUE(form());
    // Yes drops the filled form and opens the existing record; No and Cancel both leave the new
    // form with the text as typed.
    if (c.answer == Answer::Yes) {
        EXPECT_EQ(form()->patient_id(), existing);
        EXPECT_EQ(form()->header()->text(), c.header_after);
        EXPECT_EQ(entry("last_name"), "RUDIZE");
    } else {
        EXPECT_FALSE(form()->patient_id());
        EXPECT_EQ(entry("last_name"), "rudize");
    }
    // The existing patient was added without an audit row, so only a creation confirmed with No
    // can account for one.
    EXPECT_EQ(audit_rows("CREATE").size(), c.answer == Answer::No ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, DuplicateQuestion,
                         ::testing::Values(DuplicateCase{"Yes", Answer::Yes, 1, "Modifier patient"},
                                           DuplicateCase{"No", Answer::No, 2, "Nouveau patient"},
                                           DuplicateCase{"Cancel", Answer::Cancel, 1, "Nouveau patient"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PatientsScreen, HomonymsAndArchivedNamesAskNothing) {
    // Same name but another birth date, 1979 against the 1986 that the age of 40 gives, so this is
    // a different person.
    add("RUDIZE", "Darer", {{"birth_date", "1979-01-01"}});
    db::delete_patient(add("RUDIZE", "Darer"));
    fill_new("RUDIZE", "Darer", "40");
    click(form()->save_button());
    EXPECT_TRUE(prompts().empty());
    // The homonym, the archived record and the new patient.
    EXPECT_EQ(all_rows().size(), 3u);
}

TEST_F(PatientsScreen, EditSavesEveryFieldAuditsAndReturnsToThePlaceholder) {
    const qint64 sntf = db::save_convention({{"entity_name", "SNTF"}, {"is_active", 1}});
    const qint64 id = add("DUVIZU", "Amel", {{"birth_date", "1980-03-12"}, {"convention_id", sntf}});
    const QString created = stored(id)->text(u"created_at");
    view()->refresh();
    select_row(0);
    EXPECT_TRUE(form()->convention_check()->isChecked());
    EXPECT_EQ(form()->convention_box()->currentText(), "SNTF");

    set_entry("city", " Blida ");
    // Changes the day alone; month and year come from the stored date, so 1980-03-12 becomes
    // 1980-03-13.
    form()->day_box()->setEditText("13");
    form()->convention_check()->setChecked(false);
    click(form()->save_button());

    EXPECT_TRUE(prompts().empty());
    const auto p = stored(id);
    EXPECT_EQ(p->text(u"city"), "Blida");
    EXPECT_EQ(p->text(u"birth_date"), "1980-03-13");
    EXPECT_TRUE((*p)[u"convention_id"].is_null()) << "unticking removes the convention";
    // An update must carry the creation time over and not set it afresh.
    EXPECT_EQ(p->text(u"created_at"), created);
    ASSERT_EQ(audit_rows("UPDATE").size(), 1u);
    EXPECT_EQ(audit_rows("UPDATE")[0].text(u"details"), "Patient DUVIZU Amel");
    EXPECT_FALSE(form());
    EXPECT_TRUE(view()->placeholder());
    EXPECT_EQ(window().current_view_name(), "patients") << "an edit hands nothing on";
}

TEST_F(PatientsScreen, StoredDateInAnotherFormFillsTheBoxesAndIsKeptWhenUntouched) {
    const qint64 id = add("DUVIZU", "Amel", {{"birth_date", "12/03/1980"}});
    view()->refresh();
    select_row(0);
    EXPECT_EQ(form()->date_boxes(), (patient_rules::DateBoxes{"12", "3", "1980"}));
    EXPECT_EQ(form()->age_text(), "46");
    set_entry("phone", "021");
    click(form()->save_button());
    // Saving another field must not rewrite the date into the ISO form. Only a change in the date
    // boxes does so, as the second half shows.
    EXPECT_EQ(stored(id)->text(u"birth_date"), "12/03/1980");

    // The save closed the form, so the row has to be selected again.
    select_row(0);
    form()->year_box()->setEditText("1981");
    click(form()->save_button());
    EXPECT_EQ(stored(id)->text(u"birth_date"), "1981-03-12");
}

TEST_F(PatientsScreen, AnEditWithAnImpossibleDateSaysErreurAndStoresNothing) {
    const qint64 id = add("DUVIZU", "Amel", {{"birth_date", "1980-03-12"}, {"city", "Blida"}});
    view()->refresh();
    select_row(0);
    set_entry("city", "Oran");
    form()->day_box()->setEditText("31");
    form()->month_box()->setEditText("2");
    click(form()->save_button());
    ASSERT_EQ(prompt_titles(), QStringList{"Erreur"});
    EXPECT_EQ(prompts()[0].text, "Date de naissance : le 31/2/1980 n'existe pas.");
    // The city was valid, but the refusal covers the whole record: neither field may be written.
    EXPECT_EQ(stored(id)->text(u"birth_date"), "1980-03-12");
    EXPECT_EQ(stored(id)->text(u"city"), "Blida");
    EXPECT_TRUE(audit_rows("UPDATE").empty());
    ASSERT_TRUE(form()) << "the form stays as filled";
    EXPECT_EQ(form()->date_boxes(), (patient_rules::DateBoxes{"31", "2", "1980"}));

    form()->day_box()->setEditText("28");
    click(form()->save_button());
    EXPECT_EQ(stored(id)->text(u"birth_date"), "1980-02-28");
    EXPECT_EQ(stored(id)->text(u"city"), "Oran");
}

TEST_F(PatientsScreen, ANewPatientBornOnADayThatDoesNotExistIsRefused) {
    fill_new("DUVIZU", "Amel", "");
    form()->day_box()->setEditText("31");
    form()->month_box()->setEditText("2");
    form()->year_box()->setEditText("1980");
    click(form()->save_button());
    ASSERT_EQ(prompt_titles(), QStringList{"Erreur"});
    EXPECT_EQ(prompts()[0].text, "Date de naissance : le 31/2/1980 n'existe pas.");
    EXPECT_TRUE(all_rows().empty());
    ASSERT_TRUE(form()) << "the form stays as filled";
    EXPECT_EQ(form()->date_boxes(), (patient_rules::DateBoxes{"31", "2", "1980"}));

    // 1980 is a leap year, so 29 February exists and the same form can now be saved.
    form()->day_box()->setEditText("29");
    click(form()->save_button());
    ASSERT_EQ(all_rows().size(), 1u);
    EXPECT_EQ(all_rows()[0].text(u"birth_date"), "1980-02-29");
}

TEST_F(PatientsScreen, UpdateOfAPatientDeletedMeanwhileIsAnError) {
    const qint64 id = add("DUVIZU", "Amel", {{"birth_date", "1980-03-12"}});
    view()->refresh();
    select_row(0);
    // The second argument removes the row for good instead of archiving it, while the form still
    // holds its id.
    db::delete_patient(id, true); // the secretary's workstation removed the row
    click(form()->save_button());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_TRUE(
        prompts()[0].text.startsWith("Cet enregistrement a ete supprime ou modifie sur un autre poste"))
        << prompts()[0].text.toStdString();
    // The failed update must not fall back to inserting the patient again.
    EXPECT_TRUE(all_rows().empty());
    EXPECT_TRUE(audit_rows("UPDATE").empty());
    ASSERT_TRUE(form()) << "the form stays as filled";
    EXPECT_EQ(entry("last_name"), "DUVIZU");
}

TEST_F(PatientsScreen, ArchiveAsksSupprimerThenKeepsTheRecordOutOfTheList) {
    const qint64 id = add("DUVIZU", "Amel");
    add("ZAHRA", "Lina");
    view()->refresh();
    select_row(0);

    answer({Answer::No});
    click(form()->delete_button());
    ASSERT_EQ(prompts().size(), 1u);
    // No is the default button, so pressing Return by habit does not archive.
    EXPECT_EQ(prompts()[0].kind, Kind::YesNoDefaultNo);
    EXPECT_EQ(prompts()[0].title, "Supprimer");
    EXPECT_EQ(prompts()[0].text, "Supprimer ce patient ?\n(Le dossier sera archive)");
    EXPECT_EQ(stored(id)->integer(u"is_archived"), 0);
    ASSERT_TRUE(form());

    answer({Answer::Yes});
    click(form()->delete_button());
    // The record can still be read by its id; archiving only takes it out of the list and the
    // counts.
    EXPECT_EQ(stored(id)->integer(u"is_archived"), 1);
    EXPECT_EQ(column(1), QStringList({"ZAHRA"}));
    EXPECT_EQ(view()->count_label()->text(), "1 patient(s) / 1 total");
    EXPECT_TRUE(view()->placeholder());
    EXPECT_TRUE(audit_rows("UPDATE").empty());
}

TEST_F(PatientsScreen, ListShowsEveryoneAgainAfterASaveWhileTheSearchTextStays) {
    add("DUVIZU", "Amel", {{"birth_date", "1980-03-12"}});
    add("ZAHRA", "Lina");
    view()->refresh();
    type_search("zah");
    QTest::keyClick(view()->search_entry(), Qt::Key_Return);
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    select_row(0);
    // ZAHRA was added without a birth date, and a save needs a year; the age supplies it.
    form()->age_box()->setText("30");
    click(form()->save_button());
    // The reload after a save does not apply the search text again, so both patients are back.
    EXPECT_EQ(list()->topLevelItemCount(), 2);
    EXPECT_EQ(view()->search_entry()->text(), "zah");
}

// ---- export --------------------------------------------------------------

TEST_F(PatientsScreen, ExportWritesEveryActivePatientInTheSharedCsvForm) {
    // Holds the characters that force quoting in CSV: a comma, double quotes and a line break
    // inside a field.
    const qint64 a = add("DUVIZU, Jr", "Amel \"Mimi\"", {{"notes", "ligne 1\nligne 2"}, {"phone", "0555"}});
    add("ZAHRA", "Lina");
    db::delete_patient(add("ARCHIVE", "Zoe"));
    {
        // As a program binding numbers would store them: a real kept by an
        // INTEGER column, a real written into a TEXT column.
        db::Connection conn;
        conn.execute("UPDATE patients SET is_minor = ?1, rhesus = ?2 WHERE id = ?3", {0.5, 1500.0, a});
        conn.commit();
    }
    // Narrows the list to one row, to show that the export takes the register and not what is on
    // screen.
    type_search("ZAHRA");
    QTest::keyClick(view()->search_entry(), Qt::Key_Return);
    const QString path = QDir(home()).filePath("patients"); // no extension given
    answer_save(path);
    click(view()->export_button());

    ASSERT_EQ(save_requests().size(), 1u);
    EXPECT_EQ(save_requests()[0].default_suffix, "csv");
    EXPECT_EQ(save_requests()[0].filter, "CSV (*.csv)");
    EXPECT_EQ(save_requests()[0].suggested_name, "patients_2026-06-10.csv");
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Information");
    EXPECT_EQ(prompts()[0].text, "2 patients exportes.") << "the search text is ignored";

    // The path was given without an extension, so the default suffix must have been added to it.
    QFile file(path + ".csv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList columns = db::Connection(db::Access::Read).table_columns("patients");
    ASSERT_EQ(columns.size(), 42);
    EXPECT_EQ(columns.first(), "id");
    EXPECT_EQ(columns.last(), "convention_id");
    // Skips the three bytes of the UTF-8 byte order mark checked above; left in, they would become
    // part of the first column name.
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.startsWith(columns.join(',') + "\r\n"));
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_TRUE(text.contains(",\"DUVIZU, Jr\","));
    EXPECT_TRUE(text.contains(",\"Amel \"\"Mimi\"\"\","));
    // Rows end with CR LF, but a line break inside a quoted field keeps its single LF.
    EXPECT_TRUE(text.contains("\"ligne 1\nligne 2\""));

    const auto rows = utils::parse_csv(text);
    // The header and two patients; the archived one is left out.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], columns);
    // Looks a cell up by column name, so the checks do not depend on column positions. Row 0 is
    // the header, and patients start at 1 in name order.
    const auto at = [&](int row, const char* column) { return rows[row].at(columns.indexOf(column)); };
    EXPECT_EQ(at(1, "last_name"), "DUVIZU, Jr");
    EXPECT_EQ(at(1, "is_minor"), "0.5");
    EXPECT_EQ(at(1, "rhesus"), "1500.0");
    EXPECT_EQ(at(1, "convention_id"), "") << "NULL is an empty field";
    // The test gave no country, so this value comes from a default.
    EXPECT_EQ(at(1, "country"), "Algerie");
    EXPECT_EQ(at(2, "last_name"), "ZAHRA");
}

TEST_F(PatientsScreen, ExportHoldsTheFirstTenThousandByName) {
    {
        db::Connection conn;
        db::Statement st = conn.prepare("INSERT INTO patients (last_name, first_name) VALUES (?1, 'X')");
        // The bound is inclusive: one patient more than the limit, NOM00000 to NOM10000. One
        // prepared statement is bound anew for each row, all in one transaction.
        for (int i = 0; i <= PatientsView::EXPORT_LIMIT; ++i)
            st.bind({QString("NOM%1").arg(i, 5, 10, QChar('0'))}).run();
        conn.commit();
    }
    const QString path = QDir(home()).filePath("tous.csv");
    answer_save(path);
    click(view()->export_button());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].text,
              "10000 patients exportes sur 10001 : la liste est limitee a 10000 patients.");
    const auto rows = utils::read_csv_file(path);
    // The header and 10000 patients. The last by name is NOM09999, and NOM10000 is the one left
    // out.
    ASSERT_EQ(rows.size(), 10001u);
    const int last_name = rows[0].indexOf("last_name");
    EXPECT_EQ(rows.back().at(last_name), "NOM09999");
}

TEST_F(PatientsScreen, ExportCancelledOrEmptyWritesNothingAndSaysNothing) {
    // An empty path stands for a cancelled save dialog.
    answer_save(QString());
    click(view()->export_button());
    const QString path = QDir(home()).filePath("vide.csv");
    answer_save(path);
    // The only patient is archived, so the register counts as empty. The dialog is still shown,
    // which makes the second save request below, but no file is made.
    db::delete_patient(add("ARCHIVE", "Zoe"));
    click(view()->export_button());
    EXPECT_EQ(save_requests().size(), 2u);
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PatientsScreen, ExportThatCannotWriteSaysErreurAndTheScreenGoesOn) {
    add("ZAHRA", "Lina");
    // The parent folders do not exist, so the file cannot be opened for writing.
    answer_save(QDir(home()).filePath("absent/dossier/patients.csv"));
    click(view()->export_button());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_FALSE(prompts()[0].text.isEmpty());

    view()->refresh();
    EXPECT_EQ(list()->topLevelItemCount(), 1);
    answer_save(QDir(home()).filePath("patients.csv"));
    click(view()->export_button());
    // Prompts add up over the test, so the newest is last, after the error. The message keeps its
    // plural for a single patient.
    EXPECT_EQ(prompts().back().text, "1 patients exportes.");
}

} // namespace
