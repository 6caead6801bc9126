/*
 * Drives the practice, recipients, acts and agenda parts of the settings view through their real
 * widgets and compares three things: what the widgets show, what the database then holds, and
 * which prompts were raised. A test usually writes settings first, then calls open_settings,
 * because the fields are filled from the store when the view is opened. After that it edits boxes,
 * clicks the section's button and reads the result back. Fields are reached by setting key through
 * the view's shared entries map. The acts tests use a derived fixture that opens the view in
 * SetUp, so their store changes come after the list has been filled.
 */
#include "views/settings/settings_fixture.h"

#include "database/catalogues.h"
#include "database/settings.h"
#include "support/store_faults.h"
#include "utils/constants.h"
#include "views/settings/acts_section.h"
#include "views/settings/agenda_section.h"
#include "views/settings/correspondents_section.h"
#include "views/settings/practice_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

namespace {

using prompt::Answer;
using prompt::Kind;

// Common helpers for the tests below. They read m_view, so open_settings has to run before entry
// is used.
class PracticeSections : public SettingsTest {
protected:
    // at() throws on a key that was not registered, so a missing field fails the test at this
    // point instead of handing back a null pointer.
    QLineEdit* entry(const char* key) const { return m_view->entries().at(key); }
    // The fallback text separates a key with no row from a key stored as an empty string; several
    // tests below expect exactly "".
    static QString stored(const char* key) { return db::get_setting(key, "<absent>"); }
    void expect_last_prompt(Kind kind, const QString& title, const QString& text) const {
        // back() on an empty list is undefined, hence the guard. A failed ASSERT leaves only this
        // helper, and the calling test goes on.
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(prompts().back().kind, kind);
        EXPECT_EQ(prompts().back().title, title);
        EXPECT_EQ(prompts().back().text, text);
    }
};

// ---- practice ------------------------------------------------------------

TEST_F(PracticeSections, PracticeFieldsShowWhatIsStoredAndEmptyStaysEmpty) {
    // The seeded name is "Cabinet Medical", so storing an empty text first shows that the field
    // does not fall back on a default.
    db::set_setting("cabinet_name", "");
    db::set_setting("cabinet_phone", "021 00 11");
    db::set_setting("cabinet_city", "Oran");
    db::set_setting("cabinet_wilaya", "Oran (ancienne saisie)");
    open_settings();
    auto* practice = m_view->part<PracticeSection>();
    ASSERT_TRUE(practice);
    EXPECT_EQ(entry("cabinet_name")->text(), "");
    EXPECT_EQ(entry("cabinet_phone")->text(), "021 00 11");
    EXPECT_EQ(practice->city_box()->text(), "Oran");
    EXPECT_EQ(practice->wilaya_box()->currentText(), "Oran (ancienne saisie)");
    // A box that is not editable can only display one of its items, so the old wilaya text seen
    // above must have been added to the list.
    EXPECT_FALSE(practice->wilaya_box()->isEditable());

    // An older wilaya text the user did not change is kept as it stands.
    entry("cabinet_name")->setText("  Cabinet Duvizu  ");
    click(practice->save_button());
    EXPECT_EQ(stored("cabinet_name"), "Cabinet Duvizu");
    EXPECT_EQ(stored("cabinet_wilaya"), "Oran (ancienne saisie)");
    expect_last_prompt(Kind::Info, "Cabinet", "Informations du cabinet enregistrees.");

    // On a box that is not editable, setCurrentText only selects an existing item. Without an item
    // "31 - Oran" the old text would stay and be saved again.
    practice->wilaya_box()->setCurrentText("31 - Oran");
    practice->city_box()->setText(" Es Senia ");
    click(practice->save_button());
    EXPECT_EQ(stored("cabinet_wilaya"), "31 - Oran");
    EXPECT_EQ(stored("cabinet_city"), "Es Senia");
}

TEST_F(PracticeSections, SavingThePracticeStoresTheDoctorNameOfTheAccountsBlockWhenThere) {
    open_settings();
    auto* practice = m_view->part<PracticeSection>();
    // No doctor field is registered at this point; the save must still succeed and leave the key
    // as an empty text, not absent.
    click(practice->save_button());
    EXPECT_EQ(stored("doctor_display_name"), "");
    QLineEdit doctor;
    doctor.setText("  Dr Duvizu ");
    // The save finds the doctor's name through the shared entries map, so a bare line edit placed
    // there stands for the accounts block.
    m_view->entries()["doctor_display_name"] = &doctor;
    click(practice->save_button());
    // The map holds a plain pointer to a local widget. It is taken out before the widget goes out
    // of scope, or the view would keep a dangling entry.
    m_view->entries().erase("doctor_display_name");
    EXPECT_EQ(stored("doctor_display_name"), "Dr Duvizu");
}

TEST_F(PracticeSections, AReplacementDoctorSeesThePracticeReadOnly) {
    // Declared before the window is opened, since the fill colours compared further down depend on
    // how the widgets are styled.
    const ScopedAppStyle look;
    db::set_setting("cabinet_name", "Cabinet Medical El Amel");
    db::set_setting("cabinet_wilaya", "16 - Alger");
    add_replacement_doctor("remp");
    open_settings("remp");
    auto* practice = m_view->part<PracticeSection>();
    EXPECT_FALSE(m_view->is_admin());
    EXPECT_EQ(entry("cabinet_name")->text(), "Cabinet Medical El Amel");
    // Read-only, and looking so: greyed on the page's background, where an
    // editable box is white.
    const QColor read_only(constants::color("bg"));
    // Renders the box and reads one pixel near its right end at mid-height, away from the border
    // and from a short left-aligned text. For a box of 200 by 30 that is the pixel (194, 15).
    const auto fill = [](QLineEdit* box) {
        return box->grab().toImage().pixelColor(box->width() - 6, box->height() / 2);
    };
    for (const QString& key : PracticeSection::ENTRY_KEYS) {
        EXPECT_TRUE(m_view->entries().at(key)->isReadOnly()) << key.toStdString();
        EXPECT_EQ(fill(m_view->entries().at(key)), read_only) << key.toStdString();
    }
    EXPECT_TRUE(practice->city_box()->isReadOnly());
    EXPECT_EQ(fill(practice->city_box()), read_only);
    // The counter-check: this password box stays editable for the replacement doctor and must be
    // white, so the grey found above comes from the read-only state and not from the style of
    // every box.
    EXPECT_EQ(fill(m_view->entries().at("repl_old_pw")), QColor(Qt::white));
    EXPECT_FALSE(practice->wilaya_box()->isEnabled());
    EXPECT_EQ(practice->wilaya_box()->currentText(), "16 - Alger");
    // The button is not built at all for this account, rather than built and disabled; the search
    // by label confirms that no other one carries its text.
    EXPECT_EQ(practice->save_button(), nullptr);
    EXPECT_EQ(button(m_view, "Enregistrer cabinet"), nullptr);
}

TEST_F(PracticeSections, EditsStayWhenLeavingAndComingBack) {
    open_settings();
    entry("cabinet_name")->setText("Non enregistre");
    entry("slot_duration")->setText("20");
    // Leaves in two ways: first to another section of the same view, then to another view and back
    // with a refresh. Neither may reload the fields from the store over unsaved text.
    QTest::mouseClick(m_view->navigator_label("agenda"), Qt::LeftButton);
    m_window->show_view("patients");
    m_window->show_view("settings");
    m_window->refresh_view();
    EXPECT_EQ(entry("cabinet_name")->text(), "Non enregistre");
    EXPECT_EQ(entry("slot_duration")->text(), "20");
    // Still the seeded name: moving around neither drops the edit nor saves it.
    EXPECT_EQ(stored("cabinet_name"), "Cabinet Medical");
}

// ---- recipients ------------------------------------------------------------

TEST_F(PracticeSections, RecipientsIgnoreBlanksKeepDuplicatesAndAreStoredAtOnce) {
    open_settings();
    auto* dest = m_view->part<CorrespondentsSection>();
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->rows(), QStringList());
    RoundedButton* add = button(m_view->section_frame("correspondants"), "+ Ajouter");

    // Only spaces: nothing is added, no status is shown, and the stored value remains an empty
    // JSON array.
    dest->entry()->setText("   ");
    click(add);
    EXPECT_EQ(stored("destinataires"), "[]");
    EXPECT_EQ(dest->status()->text(), "");

    // The first name equals the second once trimmed, which gives the duplicate. The third carries
    // quotes, which have to be escaped in the stored JSON.
    for (const char* who : {" Dr Kaci, cardiologue ", "Dr Kaci, cardiologue", QT_TR_NOOP("Pr \"Hadj\"")}) {
        dest->entry()->setText(QString::fromUtf8(who));
        click(add);
    }
    EXPECT_EQ(dest->entry()->text(), "");
    EXPECT_EQ(dest->rows(), QStringList({"Dr Kaci, cardiologue", "Dr Kaci, cardiologue", "Pr \"Hadj\""}));
    // Compared as raw text, so the separator ", " and the escaped quotes are part of the expected
    // form, not just the decoded list.
    EXPECT_EQ(stored("destinataires"), R"(["Dr Kaci, cardiologue", "Dr Kaci, cardiologue", "Pr \"Hadj\""])");
    EXPECT_EQ(dest->status()->text(), "Correspondant enregistre!");

    RoundedButton* remove = button(m_view->section_frame("correspondants"), "Supprimer");
    // With no row selected the removal must do nothing; the three rows stay.
    dest->dest_listbox()->clearSelection();
    click(remove);
    EXPECT_EQ(dest->rows().size(), 3);
    // Row 1 is the second of two equal names. Removal goes by row: two entries remain, whereas
    // removal by text would take both copies and leave one.
    dest->dest_listbox()->item(1)->setSelected(true);
    click(remove);
    EXPECT_EQ(stored("destinataires"), R"(["Dr Kaci, cardiologue", "Pr \"Hadj\""])");
    EXPECT_TRUE(prompts().empty());

    click(button(m_view, "Enregistrer correspondants"));
    EXPECT_EQ(dest->status()->text(), "Correspondants enregistres!");
    // qWaitFor runs the event loop, which a delayed clearing of the status needs. Ten seconds is
    // only the upper bound; the wait ends as soon as the label is empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dest->status()->text().isEmpty(); }, 10000));
}

TEST_F(PracticeSections, UnreadableRecipientsShowAnEmptyList) {
    // The closing bracket is missing, so this is not valid JSON. The list comes up empty and no
    // prompt is raised.
    db::set_setting("destinataires", "[\"Dr A\"");
    open_settings();
    EXPECT_EQ(m_view->part<CorrespondentsSection>()->rows(), QStringList());
    EXPECT_TRUE(prompts().empty());
    db::set_setting("destinataires", QString::fromUtf8(R"(["Dr H\u00e9l\u00e8ne", "Dr B"])"));
    open_settings();
    EXPECT_EQ(m_view->part<CorrespondentsSection>()->rows(),
              QStringList({QString::fromUtf8("Dr Hélène"), "Dr B"}));
}

// ---- acts ------------------------------------------------------------------

class ActsTest : public PracticeSections {
protected:
    // The base SetUp runs first because opening the view needs what it prepares. A fatal failure
    // here makes GoogleTest skip the test body, so the tests can use m_acts without checking it.
    void SetUp() override {
        PracticeSections::SetUp();
        open_settings();
        m_acts = m_view->part<ActsSection>();
        ASSERT_TRUE(m_acts);
    }
    // Column 1 holds the act's name. The result is the row of the first match, or -1 when the act
    // is not listed, which the deletion tests rely on.
    int row_of(const QString& name) const {
        for (int i = 0; i < m_acts->acts_tree()->topLevelItemCount(); ++i)
            if (m_acts->acts_tree()->topLevelItem(i)->text(1) == name)
                return i;
        return -1;
    }
    // Gives the five cells of an act, or an empty list when it is not shown, so a comparison fails
    // cleanly instead of reading a missing item.
    QStringList row(const QString& name) const {
        const int i = row_of(name);
        QStringList out;
        if (i >= 0)
            for (int c = 0; c < 5; ++c)
                out << m_acts->acts_tree()->topLevelItem(i)->text(c);
        return out;
    }
    // Fills the whole form each time, so nothing left over from an earlier call mixes in, then
    // clicks the real button. The category goes through setEditText because free text is allowed
    // there.
    void add(const QString& name, const QString& code, const QString& price, const QString& category) {
        m_acts->name_box()->setText(name);
        m_acts->code_box()->setText(code);
        m_acts->price_box()->setText(price);
        m_acts->category_box()->setEditText(category);
        click(button(m_view->section_frame("actes"), "+ Ajouter"));
    }
    void select(const QString& name) {
        m_acts->acts_tree()->setCurrentItem(m_acts->acts_tree()->topLevelItem(row_of(name)));
    }
    // Passing false also returns inactive acts, so a deleted act can still be found here after it
    // has left the list on screen.
    static std::optional<db::Record> act_named(const QString& name) {
        for (const db::Record& a : db::get_medical_acts(false))
            if (a.text(u"name") == name)
                return a;
        return std::nullopt;
    }
    ActsSection* m_acts = nullptr;
};

TEST_F(ActsTest, ListsActiveActsWithTheirPricesToTheCentime) {
    EXPECT_EQ(m_acts->acts_tree()->topLevelItemCount(), 10);
    const QStringList consultation = row("Consultation");
    ASSERT_EQ(consultation.size(), 5);
    // mid(1) skips the ID column, whose value is given by the database.
    EXPECT_EQ(consultation.mid(1), QStringList({"Consultation", "C", "1 500", "Consultation"}));
    QStringList headings;
    for (int c = 0; c < 5; ++c)
        headings << m_acts->acts_tree()->headerItem()->text(c);
    EXPECT_EQ(headings, QStringList({"ID", "Nom", "Code", "Tarif (DA)", "Categorie"}));
}

TEST_F(ActsTest, AddsActsWithTypedPricesAndDefaults) {
    // Spaces between thousands and a decimal comma are accepted: "12 500,50" is stored as 12500.5
    // and listed as "12 500.50".
    add(" Holter ", " HOL ", "12 500,50", "Exploration");
    EXPECT_EQ(row("Holter").mid(1), QStringList({"Holter", "HOL", "12 500.50", "Exploration"}));
    EXPECT_DOUBLE_EQ(act_named("Holter")->real(u"default_price"), 12500.5);
    EXPECT_EQ(m_acts->name_box()->text(), "");
    EXPECT_EQ(m_acts->price_box()->text(), "");
    // Name and price are cleared after an addition, but the category stays, ready for another act
    // of the same kind.
    EXPECT_EQ(m_acts->category_box()->currentText(), "Exploration");

    // Only the name is required. An empty price becomes 0 and an empty category becomes "Autre".
    add("Conseil", "", "", "");
    EXPECT_EQ(row("Conseil").mid(1), QStringList({"Conseil", "", "0", "Autre"}));
    add("Mesure", "", "800", "Depistage");
    EXPECT_EQ(act_named("Mesure")->text(u"category"), "Depistage");
    EXPECT_TRUE(prompts().empty());
}

TEST_F(ActsTest, RefusesAnEmptyNameAndAPriceThatIsNotOne) {
    add("  ", "X", "100", "Acte");
    expect_last_prompt(Kind::Error, "Erreur", "Nom de l'acte obligatoire.");
    // A refusal leaves the form as typed, so the user can correct it without entering everything
    // again.
    EXPECT_EQ(m_acts->code_box()->text(), "X");
    // In order: letters O in place of zeros, a space that does not separate thousands, a negative
    // amount, a unit after the number, a value above the 100 000 000 limit, and a third decimal.
    for (const char* price : {"15OO", "1 5", "-200", "100 DA", "99999999999999999999999", "1500.755"}) {
        add("Radio pulmonaire", "RP", price, "Imagerie");
        expect_last_prompt(
            Kind::Error, "Erreur",
            "Tarif (DA) : un montant en dinars de 0 a 100 000 000 DA est attendu, au centime pres "
            "(par exemple 1500 ou 1 500,50).");
        EXPECT_EQ(m_acts->price_box()->text(), price);
    }
    // None of the six attempts, nor the one without a name, reached the store: the ten seeded acts
    // are still alone.
    EXPECT_FALSE(act_named("Radio pulmonaire"));
    EXPECT_EQ(db::get_medical_acts(false).size(), 10u);

    // A price another program stored beyond any bound is listed as it is,
    // never as an overflowed integer.
    db::save_medical_act(
        {{"name", "Hors borne"}, {"code", "HB"}, {"default_price", 1e23}, {"category", "Acte"}});
    // The act was saved directly, past the form and its price check, so the list has to be told to
    // read the store again.
    m_acts->load_acts();
    // 1e23 has no exact double; the nearest one is 99999999999999991611392, shown here in groups
    // of three. It is far above the largest 64-bit integer, about 9.2e18.
    EXPECT_EQ(row("Hors borne").at(3), "99 999 999 999 999 991 611 392");
}

TEST_F(ActsTest, DeletionProtectsTheConsultationAndAsksFirst) {
    // Nothing is selected yet, so the click neither asks nor warns.
    click(button(m_view, "Supprimer l'acte selectionne"));
    EXPECT_TRUE(prompts().empty());

    select("Consultation");
    click(button(m_view, "Supprimer l'acte selectionne"));
    expect_last_prompt(Kind::Warning, "Protection",
                       "L'acte Consultation (code C) ne peut pas etre supprime.");
    EXPECT_EQ(act_named("Consultation")->integer(u"is_active"), 1);

    select("Suture");
    // No answer was prepared, so the prompt takes its default, No, and the act stays in the list.
    click(button(m_view, "Supprimer l'acte selectionne"));
    EXPECT_EQ(prompts().back().kind, Kind::YesNoDefaultNo);
    EXPECT_EQ(prompts().back().title, "Confirmer");
    EXPECT_EQ(prompts().back().text, "Supprimer cet acte ?");
    EXPECT_NE(row_of("Suture"), -1);

    // The answer is queued before the click, because the prompt is raised and answered while the
    // click is being handled.
    answer({Answer::Yes});
    select("Suture");
    click(button(m_view, "Supprimer l'acte selectionne"));
    EXPECT_EQ(row_of("Suture"), -1);
    // Deletion only clears the active flag. The row leaves the list but remains in the store.
    EXPECT_EQ(act_named("Suture")->integer(u"is_active"), 0);
}

TEST_F(ActsTest, ADeleteWhoseListCannotBeReloadedSaysItIsStored) {
    select("Suture");
    {
        // Lets the deletion's write through and refuses what follows, so the reload of the list
        // fails. The block ends the fault before the store is read again below.
        BusyAfterFirstWrite busy;
        answer({Answer::Yes});
        click(button(m_view, "Supprimer l'acte selectionne"));
        // Makes sure that a refusal really happened; otherwise the test would pass without having
        // exercised the failure.
        ASSERT_GT(busy.refused(), 0);
    }
    expect_reload_failure();
    EXPECT_EQ(act_named("Suture")->integer(u"is_active"), 0);
}

TEST_F(PracticeSections, AFailedSettingsSaveShowsErrorAndNoNotice) {
    open_settings();
    // The table is dropped only once the view is open, since filling the fields reads it.
    write_sql("DROP TABLE cabinet_settings");
    click(button(m_view, "Enregistrer agenda"));
    // Exactly one prompt: the error is not followed by the usual notice that the settings were
    // saved.
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_TRUE(prompts()[0].text.contains("cabinet_settings")) << prompts()[0].text.toStdString();
}

TEST_F(ActsTest, AStoreFailureShowsErrorWithItsText) {
    // SetUp has already listed the acts, so the first access to fail is the one made by the
    // addition.
    write_sql("DROP TABLE medical_acts");
    add("Holter", "HOL", "100", "");
    ASSERT_FALSE(prompts().empty());
    EXPECT_EQ(prompts().back().title, "Erreur");
    EXPECT_TRUE(prompts().back().text.contains("medical_acts")) << prompts().back().text.toStdString();
}

// ---- agenda ----------------------------------------------------------------

TEST_F(PracticeSections, AgendaShowsStoredHoursAndDays) {
    // Days are stored as indexes from 0 for Sunday to 6 for Saturday, so "0,6" ticks Dim and Sam
    // only.
    db::set_setting("work_days", "0,6");
    db::set_setting("lunch_start", "");
    open_settings();
    auto* agenda = m_view->part<AgendaSection>();
    ASSERT_TRUE(agenda);
    EXPECT_EQ(entry("slot_duration")->text(), "15");
    EXPECT_EQ(entry("work_start")->text(), "08:00");
    EXPECT_EQ(entry("lunch_start")->text(), "");
    QStringList shown;
    for (int i = 0; i < 7; ++i) {
        shown << agenda->day_var(i)->text();
        EXPECT_EQ(agenda->day_var(i)->isChecked(), i == 0 || i == 6) << i;
    }
    EXPECT_EQ(shown, QStringList({"Dim", "Lun", "Mar", "Mer", "Jeu", "Ven", "Sam"}));
}

TEST_F(PracticeSections, AgendaSavesTrimmedHoursAndTickedDays) {
    {
        // Removes the row itself, which differs from storing an empty text: with no row the boxes
        // fall back to Monday to Friday, indexes 1 to 5. The commit must come before the view is
        // opened.
        db::Connection conn(db::Access::Write);
        conn.execute("DELETE FROM cabinet_settings WHERE key = 'work_days'");
        conn.commit();
    }
    open_settings();
    auto* agenda = m_view->part<AgendaSection>();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(agenda->day_var(i)->isChecked(), i >= 1 && i <= 5) << i;
    entry("slot_duration")->setText(" 20 ");
    entry("work_end")->setText("18:30 ");
    // Starting from 1 to 5, taking out 3 and adding 6 gives "1,2,4,5,6".
    agenda->day_var(3)->setChecked(false);
    agenda->day_var(6)->setChecked(true);
    click(button(m_view, "Enregistrer agenda"));
    expect_last_prompt(Kind::Info, "Agenda", "Parametres de l'agenda enregistres.");
    EXPECT_EQ(stored("slot_duration"), "20");
    EXPECT_EQ(stored("work_end"), "18:30");
    EXPECT_EQ(stored("work_days"), "1,2,4,5,6");

    // No day at all is a valid choice. It is stored as "", and on reopening it must not be
    // mistaken for a missing row, which would tick the weekdays again.
    for (int i = 0; i < 7; ++i)
        agenda->day_var(i)->setChecked(false);
    click(button(m_view, "Enregistrer agenda"));
    EXPECT_EQ(stored("work_days"), "");
    open_settings();
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(m_view->part<AgendaSection>()->day_var(i)->isChecked()) << i;
}

TEST_F(PracticeSections, AgendaRefusesNumbersAndHoursItCannotLayOut) {
    open_settings();
    // A zero length, a length that is not a number, an hour in the wrong form, and an end of 07:00
    // that comes before the 08:00 start.
    const std::pair<const char*, const char*> cases[] = {
        {"slot_duration", "0"}, {"slot_duration", "quinze"}, {"work_start", "8h"}, {"work_end", "07:00"}};
    for (const auto& [key, text] : cases) {
        const QString before = entry(key)->text();
        entry(key)->setText(text);
        // A valid change made next to the faulty one. It must not be stored either: one bad field
        // stops the whole save, and lunch_end keeps its seeded 13:00.
        entry("lunch_end")->setText("14:00");
        click(button(m_view, "Enregistrer agenda"));
        EXPECT_EQ(prompts().back().title, "Erreur") << key;
        EXPECT_EQ(stored("lunch_end"), "13:00") << "nothing stored for " << key;
        // Puts the valid text back so that the next case has a single faulty field and its error
        // cannot come from this one.
        entry(key)->setText(before);
    }
    EXPECT_EQ(prompts().back().text, "Heure fin : l'heure de fin doit suivre l'heure de debut.");
    EXPECT_EQ(stored("slot_duration"), "15");
}

} // namespace
