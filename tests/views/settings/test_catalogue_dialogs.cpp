/*
 * Opens the dialogs that edit prescription presets, document templates, conventions and WhatsApp
 * templates on a prepared database, fills their boxes and presses the save button. A save that
 * succeeds writes the entry, runs the callback given at construction and closes the dialog; one
 * that fails shows an "Erreur" prompt and leaves the dialog open with its contents. The tests tell
 * the two apart by the result of save(), the last prompt, the callback count and the rows read
 * back. An id given to open() edits that entry, and no id starts a new one.
 */
#include "database/catalogues.h"
#include "database/connection.h"
#include "database/database.h"
#include "rules/settings_rules.h"
#include "support/qt_print.h"
#include "support/ui_fixture.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/rounded_button.h"
#include "views/settings/dialogs/convention_dialog.h"
#include "views/settings/dialogs/doc_template_dialog.h"
#include "views/settings/dialogs/flash_prescription_dialog.h"
#include "views/settings/dialogs/whatsapp_template_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using prompt::Kind;

class CatalogueDialogs : public UiTest {
protected:
    // The base set-up comes first, and the database is ready before a dialog can read from it.
    void SetUp() override {
        UiTest::SetUp();
        prepare_database();
        m_parent = std::make_unique<QWidget>();
    }
    void TearDown() override {
        // Deletes the dialogs still open along with their parent, while what the base class set up
        // is still there.
        m_parent.reset();
        UiTest::TearDown();
    }

    // The parent widget owns the dialog, so tests never delete the pointer. Each run of the
    // callback adds one to m_callbacks, which shows whether the list behind would have been
    // refreshed.
    template <class Dialog> Dialog* open(std::optional<qint64> id = std::nullopt) {
        return new Dialog(m_parent.get(), id, [this] { ++m_callbacks; });
    }
    // Presses "Enregistrer"; true when the dialog closed.
    static bool save(CatalogueDialog* dialog) {
        // Closing may delete the dialog, so the raw pointer cannot be asked afterwards. The
        // guarded pointer turns null in that case, and a dialog that is merely hidden counts as
        // closed too. After a true result the caller must not use its own pointer again.
        QPointer<CatalogueDialog> alive(dialog);
        dialog->save_button()->click();
        return !alive || !alive->isVisible();
    }
    void expect_error(const QString& text) const {
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(prompts().back().kind, Kind::Error);
        EXPECT_EQ(prompts().back().title, "Erreur");
        EXPECT_EQ(prompts().back().text, text);
    }
    static qint64 count(const char* table) {
        db::Connection conn(db::Access::Read);
        // A table name cannot be a bound parameter, so it is put into the statement itself;
        // callers pass fixed names only.
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table).toStdString()).to_int();
    }
    static db::Records active_acts() { return db::get_medical_acts(); }

    std::unique_ptr<QWidget> m_parent;
    int m_callbacks = 0;
};

TEST_F(CatalogueDialogs, EmptyNamesAndMissingLinesAreRefusedAndTheDialogStays) {
    // Holds a function instead of a dialog, so that each dialog is opened in its turn and closed
    // before the next one.
    struct Case {
        std::function<CatalogueDialog*()> make;
        QString text;
    };
    const Case cases[] = {
        {[this] { return open<FlashPrescriptionDialog>(); }, "Le nom est obligatoire."},
        {[this] { return open<DocTemplateDialog>(); }, "Le nom est obligatoire."},
        {[this] { return open<ConventionDialog>(); }, "Nom obligatoire."},
        {[this] { return open<WhatsAppTemplateDialog>(); }, "Nom obligatoire."},
    };
    for (const Case& c : cases) {
        CatalogueDialog* dialog = c.make();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(save(dialog));
        expect_error(c.text);
        dialog->close();
    }
    auto* flash = open<FlashPrescriptionDialog>();
    // With the name filled in, the check on the medication lines is reached; it would be hidden
    // behind the name error otherwise.
    flash->name_entry()->setText("  Angine  ");
    EXPECT_FALSE(save(flash));
    expect_error("Ajoutez au moins un medicament.");
    EXPECT_EQ(count("flash_prescriptions"), 0);
    // Refusals do not run the callback, so the list behind is not reloaded for nothing.
    EXPECT_EQ(m_callbacks, 0);
}

TEST_F(CatalogueDialogs, TitlesAndSizes) {
    auto* created = open<WhatsAppTemplateDialog>();
    EXPECT_EQ(created->windowTitle(), "Nouveau modele WhatsApp");
    EXPECT_EQ(created->size(), QSize(600, 400));
    EXPECT_EQ(created->windowModality(), Qt::ApplicationModal);
    const qint64 id = db::save_whatsapp_template({{"name", "Rappel"}, {"message", "Bonjour"}});
    // The id alone makes the difference between the "Nouveau" and "Modifier" titles, and it loads
    // the stored name into the box.
    auto* edited = open<WhatsAppTemplateDialog>(id);
    EXPECT_EQ(edited->windowTitle(), "Modifier modele WhatsApp");
    EXPECT_EQ(edited->name_entry()->text(), "Rappel");
    auto* convention = open<ConventionDialog>();
    EXPECT_EQ(convention->windowTitle(), "Nouvelle convention");
    EXPECT_EQ(convention->size(), QSize(650, 550));
}

TEST_F(CatalogueDialogs, PresetUnchangedRewritesTheSameLines) {
    // The second line has only a name and a dosage, so the test also covers fields that were never
    // given: they must read the same after the save as before.
    const qint64 id =
        db::save_flash_prescription("Angine", {{{"medication_name", "Amoxil"},
                                                {"dosage", "1g"},
                                                {"form", "Comprime"},
                                                {"frequency", "2/j"},
                                                {"duration", "7 j"},
                                                {"quantity", "2"}},
                                               {{"medication_name", "Doliprane"}, {"dosage", "500mg"}}});
    // The reference is what the database returns before the save, not the literals above, so the
    // comparison covers a plain round trip through the dialog.
    const db::Records before = db::get_flash_prescription_items(id);
    auto* dialog = open<FlashPrescriptionDialog>(id);
    ASSERT_EQ(dialog->rows().size(), 2u);
    EXPECT_TRUE(save(dialog));
    EXPECT_EQ(m_callbacks, 1);
    const db::Records after = db::get_flash_prescription_items(id);
    ASSERT_EQ(after.size(), before.size());
    // Lines are compared by position, so a save that kept the values but changed their order would
    // fail as well.
    for (std::size_t i = 0; i < after.size(); ++i)
        for (const char* key : {"medication_name", "dosage", "form", "frequency", "duration", "quantity"})
            EXPECT_EQ(after[i].text(QString::fromLatin1(key)), before[i].text(QString::fromLatin1(key)))
                << key;
    // Still one preset: saving with an id rewrites it and does not add a copy.
    EXPECT_EQ(count("flash_prescriptions"), 1);
}

// The boxes of a line show the catalogue's values whole, the packaging
// ("Qte:") included.
TEST_F(CatalogueDialogs, PresetLinesShowTheirValuesWhole) {
    const qint64 id = db::save_flash_prescription("Angine", {{{"medication_name", "Amoxil"},
                                                              {"dosage", "1g x 2"},
                                                              {"form", "Comprime"},
                                                              {"frequency", "1 matin et soir"},
                                                              {"duration", "7 jours"},
                                                              {"quantity", "Boite de 12 gelules"}}});
    auto* dialog = open<FlashPrescriptionDialog>(id);
    // The layout has to run before the boxes have their final widths.
    process_events();
    ASSERT_EQ(dialog->rows().size(), 1u);
    const auto& row = dialog->rows()[0];
    for (const QLineEdit* box : {row.dosage, row.form, row.frequency, row.duration, row.quantity}) {
        // Frame and text margins of the box, a few pixels each side.
        constexpr int kChrome = 8;
        // The text is measured in the box's own font, so the check does not depend on the font of
        // the platform.
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text()) + kChrome)
            << box->text().toStdString();
    }
}

TEST_F(CatalogueDialogs, PresetTakesATypedNameAndASuggestionAndRefusesNoRows) {
    {
        // The write connection lives in its own scope, so it is closed before the dialog starts to
        // search.
        db::Connection conn(db::Access::Write);
        conn.execute("INSERT INTO medications (name, generic_name, form, dosages, conditionnement) "
                     "VALUES ('ZORGLUB', 'Paracetamol', 'Comprime', '500mg, 1g', 'Boite de 8')");
        conn.commit();
    }
    auto* dialog = open<FlashPrescriptionDialog>();
    dialog->name_entry()->setText("Fievre");
    // The search ignores case and matches the beginning: "zorgl" finds "ZORGLUB". The suggestion
    // combines name, generic name, form and all the dosages into one text.
    const QStringList offered = dialog->search_meds("zorgl");
    ASSERT_EQ(offered, QStringList{"ZORGLUB (Paracetamol) - Comprime 500mg, 1g"});
    // The whole suggestion is put back as if picked from the list, and add_med has to recognise
    // the medication behind it. Of "500mg, 1g" the row takes the first dosage, and its quantity
    // comes from the packaging.
    dialog->search_entry()->setText(offered.front());
    dialog->add_med();
    // A text that matches no medication is accepted as the name of a free line, whose dosage stays
    // empty.
    dialog->search_entry()->setText("Sirop maison");
    dialog->add_med();
    EXPECT_EQ(dialog->search_entry()->text(), "");
    ASSERT_EQ(dialog->rows().size(), 2u);
    EXPECT_EQ(dialog->rows()[0].dosage->text(), "500mg");
    EXPECT_EQ(dialog->rows()[0].form->text(), "Comprime");
    EXPECT_EQ(dialog->rows()[0].quantity->text(), "Boite de 8");
    EXPECT_EQ(dialog->rows()[1].medication_name, "Sirop maison");
    EXPECT_EQ(dialog->rows()[1].dosage->text(), "");

    // Every row removed: refused.
    while (!dialog->rows().empty())
        dialog->remove_med(dialog->rows().front().frame);
    // The preset still has its name, so only the missing lines can cause this refusal.
    EXPECT_FALSE(save(dialog));
    expect_error("Ajoutez au moins un medicament.");
    dialog->search_entry()->setText("Sirop maison");
    dialog->add_med();
    EXPECT_TRUE(save(dialog));
    const db::Records presets = db::get_flash_prescriptions();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(db::get_flash_prescription_items(presets[0].integer(u"id")).front().text(u"medication_name"),
              "Sirop maison");
}

// Escape in the medication suggestions closes the list and keeps the
// preset being written; only a second Escape closes the dialog.
TEST_F(CatalogueDialogs, EscapeInTheSuggestionsClosesTheListOnly) {
    {
        db::Connection conn(db::Access::Write);
        conn.execute("INSERT INTO medications (name, generic_name, form, dosages, conditionnement) "
                     "VALUES ('ZORGLUB', 'Paracetamol', 'Comprime', '500mg', 'Boite de 8')");
        conn.commit();
    }
    // Guarded because the second Escape closes the dialog and may delete it, and the pointer is
    // tested after that.
    QPointer<FlashPrescriptionDialog> dialog = open<FlashPrescriptionDialog>();
    dialog->name_entry()->setText("Fievre");
    dialog->activateWindow();
    // The keys below depend on the focus, and a window gets it only once it is active. Both waits
    // end the test on failure, so that a missing focus is not mistaken for a wrong Escape.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->search_entry()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->search_entry()->hasFocus(); }, 5000));
    // Typed key by key, as a user would do it, because this is what opens the suggestion list.
    QTest::keyClicks(dialog->search_entry(), "zorgl");
    ASSERT_NE(dialog->search_entry()->popup(), nullptr);

    QTest::keyClick(dialog->search_entry(), Qt::Key_Escape);
    EXPECT_EQ(dialog->search_entry()->popup(), nullptr);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->name_entry()->text(), "Fievre");
    // The first Escape leaves the typed text alone, so the search can go on from there.
    EXPECT_EQ(dialog->search_entry()->text(), "zorgl");

    QTest::keyClick(dialog->search_entry(), Qt::Key_Escape);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(count("flash_prescriptions"), 0);
}

// The rows of a stored preset show how their texts begin.
TEST_F(CatalogueDialogs, PresetRowsShowTheStartOfLongTexts) {
    // Far longer than a box is wide. Setting the text of a line edit puts the cursor at its end,
    // which scrolls the beginning out of sight unless the dialog moves it back.
    const QString long_text = "Boite de 12 gelules, puis une boite de 8 comprimes a renouveler";
    const qint64 id = db::save_flash_prescription("Angine", {{{"medication_name", "Amoxil"},
                                                              {"dosage", long_text},
                                                              {"form", long_text},
                                                              {"frequency", long_text},
                                                              {"duration", long_text},
                                                              {"quantity", long_text}}});
    auto* dialog = open<FlashPrescriptionDialog>(id);
    ASSERT_EQ(dialog->rows().size(), 1u);
    const auto& row = dialog->rows()[0];
    for (QLineEdit* box : {row.dosage, row.form, row.frequency, row.duration, row.quantity})
        EXPECT_TRUE(shows_start_of_text(box));
}

TEST_F(CatalogueDialogs, TemplateWithoutCategoryIsStoredUnderAutre) {
    auto* dialog = open<DocTemplateDialog>();
    dialog->name_entry()->setText(" Certificat sport ");
    // A category made only of blanks counts as none and is replaced by "Autre".
    dialog->category_box()->setEditText("  ");
    // Blanks and line breaks around the content are dropped, while the placeholder in brackets is
    // stored as it is, not filled in.
    dialog->content_box()->setPlainText("\n  Je certifie que [PATIENT_NOM]...  \n");
    EXPECT_TRUE(save(dialog));
    const db::Records stored = db::get_custom_templates();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text(u"name"), "Certificat sport");
    EXPECT_EQ(stored[0].text(u"category"), "Autre");
    EXPECT_EQ(stored[0].text(u"content"), "Je certifie que [PATIENT_NOM]...");
}

TEST_F(CatalogueDialogs, ConventionPricesKeptWholeAcrossModeSwitchesAndDeactivations) {
    const db::Records acts = active_acts();
    // Three acts are needed: one priced and left alone, one priced and then deactivated, and one
    // that gets its first price in the dialog.
    ASSERT_GE(acts.size(), 3u);
    const qint64 kept = acts[0].integer(u"id");
    const qint64 retired = acts[1].integer(u"id");
    const qint64 id = db::save_convention({{"entity_name", "CNAS"},
                                           {"entity_type", "CNAS"},
                                           {"discount_type", "fixed_prices"},
                                           {"is_active", 0}});
    // Prices are set before the act is retired, so the convention holds a price for an act that
    // the dialog no longer lists.
    db::save_convention_act_prices(id, {{kept, 1500.75}, {retired, 800.0}});
    db::delete_medical_act(retired);

    auto* dialog = open<ConventionDialog>(id);
    EXPECT_TRUE(dialog->prices_choice()->isChecked());
    EXPECT_TRUE(dialog->percentage_block()->isHidden());
    EXPECT_FALSE(dialog->prices_block()->isHidden());
    // The retired act has no row, so the rows move up: row 0 is acts[0] and row 1 is acts[2],
    // which has no price yet and shows an empty box.
    ASSERT_EQ(dialog->price_rows().size(), acts.size() - 1);
    // Shown to the centime, as invoices use it.
    EXPECT_EQ(dialog->price_rows()[0].entry->text(), "1500.75");
    EXPECT_EQ(dialog->price_rows()[1].entry->text(), "");
    dialog->price_rows()[1].entry->setText("2000");
    EXPECT_TRUE(save(dialog));
    db::Records prices = db::get_convention_act_prices(id);
    std::map<qint64, double> by_act;
    for (const db::Record& p : prices)
        by_act[p.integer(u"act_id")] = p.real(u"custom_price");
    // Two stored prices plus the new one. A save that replaced the prices with the rows on the
    // screen would lose the retired act and leave two.
    EXPECT_EQ(by_act.size(), 3u);
    // Exact comparison of doubles works here because 1500.75, 800 and 2000 have exact binary
    // forms.
    EXPECT_EQ(by_act[kept], 1500.75);  // untouched: reads back whole
    EXPECT_EQ(by_act[retired], 800.0); // deactivated act: kept
    EXPECT_EQ(by_act[acts[2].integer(u"id")], 2000.0);
    // The convention was stored inactive; saving it in the dialog makes it active.
    EXPECT_EQ(db::get_convention(id)->integer(u"is_active"), 1);

    // Switched to a percentage: the per-act prices stay.
    dialog = open<ConventionDialog>(id);
    dialog->percentage_choice()->click();
    EXPECT_FALSE(dialog->percentage_block()->isHidden());
    EXPECT_TRUE(dialog->prices_block()->isHidden());
    // A decimal comma is accepted: "12,5" is stored as 12.5.
    dialog->percent_entry()->setText("12,5");
    EXPECT_TRUE(save(dialog));
    EXPECT_EQ(db::get_convention(id)->text(u"discount_type"), "percentage");
    EXPECT_EQ(db::get_convention(id)->real(u"discount_percent"), 12.5);
    EXPECT_EQ(db::get_convention_act_prices(id).size(), 3u);
}

TEST_F(CatalogueDialogs, ConventionNumbersThatDoNotReadAreRefusedNamingTheField) {
    auto* dialog = open<ConventionDialog>();
    EXPECT_EQ(dialog->percent_entry()->text(), "0");
    EXPECT_EQ(dialog->type_box()->currentText(), "Mutuelle");
    dialog->name_entry()->setText("Mutuelle X");
    dialog->percent_entry()->setText("dix");
    EXPECT_FALSE(save(dialog));
    expect_error("Reduction (%) : un nombre de 0 a 100 est attendu.");
    // "dix" is still in the percentage box, yet the next error names the price row: the message
    // follows the mode that is chosen.
    dialog->prices_choice()->click();
    dialog->price_rows()[0].entry->setText("12a");
    EXPECT_FALSE(save(dialog));
    EXPECT_TRUE(prompts().back().text.startsWith(dialog->price_rows()[0].label + " : un montant"))
        << prompts().back().text.toStdString();
    EXPECT_EQ(count("conventions"), 0);
}

// The doctor sees, and sets, the per-act price invoices use: to the
// centime, within what a practice bills.
TEST_F(CatalogueDialogs, ConventionPricesAreShownAndSetToTheCentime) {
    const db::Record act = active_acts().front();
    // 1799.9 is chosen to show the formatting: the label must read "1799.90", neither rounded to
    // 1800 nor cut after one decimal.
    db::save_medical_act({{"default_price", 1799.9}}, act.integer(u"id"));
    auto* dialog = open<ConventionDialog>();
    dialog->name_entry()->setText("Mutuelle X");
    dialog->prices_choice()->click();
    QStringList defaults;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().startsWith("(defaut: "))
            defaults << label->text();
    EXPECT_TRUE(defaults.contains("(defaut: 1799.90 DA)")) << defaults.join(" | ").toStdString();

    const ConventionDialog::PriceRow& row = dialog->price_rows()[0];
    ASSERT_EQ(row.act_id, act.integer(u"id"));
    // Too large, more than two decimals, and below zero. All three get the same message, taken
    // from the rule itself, so a change of wording there does not break this test.
    for (const char* refused : {"99999999999999999999999", "1500.755", "-10"}) {
        row.entry->setText(refused);
        EXPECT_FALSE(save(dialog)) << refused;
        expect_error(settings_rules::price_error(row.label));
    }
    EXPECT_EQ(count("conventions"), 0);
    // A space between thousands and a decimal comma are both read: "1 500,75" gives 1500.75. The
    // row reference must not be used after this save, which closes the dialog.
    row.entry->setText("1 500,75");
    ASSERT_TRUE(save(dialog));
    const db::Records prices =
        db::get_convention_act_prices(db::get_conventions(false).front().integer(u"id"));
    // Only the filled row produces a price; the rows left empty store nothing, not a price of
    // zero.
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices[0].real(u"custom_price"), 1500.75);
}

TEST_F(CatalogueDialogs, AFailedSaveKeepsTheDialogAndItsIdAndTheNextSaveUpdates) {
    bool fail = true;
    // The callback runs after the data is written, so throwing from it stands for a list that
    // cannot be reloaded, not for a save that failed.
    auto* dialog = new ConventionDialog(m_parent.get(), std::nullopt, [&fail] {
        if (fail)
            throw db::Error("Rechargement impossible");
    });
    dialog->name_entry()->setText("Sonatrach");
    EXPECT_FALSE(save(dialog));
    // The convention is stored: only the list behind could not be reloaded.
    expect_error("Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre recharge.\n\n"
                 "Rechargement impossible");
    ASSERT_EQ(count("conventions"), 1);
    fail = false;
    // The dialog has to remember the id from the first save. Without it this second save would add
    // another convention, and the count below would be 2.
    dialog->name_entry()->setText("Sonatrach SPA");
    EXPECT_TRUE(save(dialog));
    ASSERT_EQ(count("conventions"), 1);
    EXPECT_EQ(db::get_conventions(false).front().text(u"entity_name"), "Sonatrach SPA");
}

TEST_F(CatalogueDialogs, AFaultBetweenTheConventionAndItsPricesStoresNothing) {
    auto* dialog = open<ConventionDialog>();
    dialog->name_entry()->setText("Assurance Y");
    dialog->prices_choice()->click();
    // The id is read from the row now, while the act still exists, to delete that same act behind
    // the dialog's back.
    const qint64 act = dialog->price_rows()[0].act_id;
    dialog->price_rows()[0].entry->setText("900");
    {
        // The act goes away on another workstation: its price cannot be
        // written.
        db::Connection conn(db::Access::Write);
        // This removes the row itself, unlike delete_medical_act, which only deactivates an act
        // and lets its prices stay.
        conn.execute("DELETE FROM medical_acts WHERE id = ?1", {act});
        conn.commit();
    }
    EXPECT_FALSE(save(dialog));
    EXPECT_EQ(prompts().back().title, "Erreur");
    // The convention on its own was valid. Finding no row in either table shows that it is stored
    // together with its prices or not at all.
    EXPECT_EQ(count("conventions"), 0);
    EXPECT_EQ(count("convention_act_prices"), 0);
    EXPECT_EQ(m_callbacks, 0);
}

TEST_F(CatalogueDialogs, WhatsAppTemplateIsSavedActive) {
    const qint64 id = db::save_whatsapp_template({{"name", "Rappel"}, {"message", "x"}, {"is_active", 0}});
    // Compared with the count taken beforehand, since the table may hold other templates already.
    // An unchanged count shows that the save updated the entry.
    const qint64 before = count("whatsapp_alert_templates");
    auto* dialog = open<WhatsAppTemplateDialog>(id);
    dialog->message_box()->setPlainText("  Bonjour [PATIENT_PRENOM]  ");
    EXPECT_TRUE(save(dialog));
    const auto stored = db::get_whatsapp_template(id);
    EXPECT_EQ(stored->text(u"message"), "Bonjour [PATIENT_PRENOM]");
    // The template was stored inactive and the dialog was given only a new message, so the save
    // itself switches it on.
    EXPECT_EQ(stored->integer(u"is_active"), 1);
    EXPECT_EQ(count("whatsapp_alert_templates"), before);
}

} // namespace
