/*
 * Drives the catalogue sections of the settings view through their widgets and compares three
 * things: what the lists and boxes show, what the recorded prompts said, and what the database or
 * the credential store holds afterwards. open_settings() builds the view from the stored state, so
 * a test calls it again to see what a later opening would show, and then fetches its section from
 * m_view once more. A reply to a question is queued with answer() before the call that asks it.
 * Records that must be listed at opening are written before open_settings(), and the others come
 * from the dialogs.
 */
#include "views/settings/settings_fixture.h"

#include "database/bilan.h"
#include "database/catalogues.h"
#include "database/secret_store.h"
#include "database/settings.h"
#include "support/qt_print.h"
#include "support/store_faults.h"
#include "views/settings/catalogue_sections.h"
#include "views/settings/dialogs/convention_dialog.h"
#include "views/settings/dialogs/doc_template_dialog.h"
#include "views/settings/dialogs/flash_prescription_dialog.h"
#include "views/settings/dialogs/whatsapp_template_dialog.h"

#include "views/base/autocomplete_entry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <optional>

namespace {

using prompt::Answer;
using prompt::Kind;

// Adds an in-memory credential store to the settings fixture, with helpers that find the open
// dialog and read the lists by their displayed text.
class CatalogueSections : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The store is in place before a test opens the view, so whatever the WhatsApp section
        // writes as a credential can be read back through m_store.
        db::set_secret_store(m_store);
    }

    // Returns null when no dialog of this type is visible. Visibility is tested because a dialog
    // closed earlier in the same test may still be a child of the view, as when a template is
    // created and then edited. With several visible ones, the last child found wins.
    template <class Dialog> Dialog* open_dialog() const {
        Dialog* found = nullptr;
        for (auto* d : m_view->findChildren<Dialog*>())
            if (d->isVisible())
                found = d;
        return found;
    }
    // Gives the displayed text of one column in list order, top-level rows only. Numbers come back
    // as text, so a count is compared with "0" or "1".
    static QStringList column(QTreeWidget* tree, int c) {
        QStringList values;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            values << tree->topLevelItem(i)->text(c);
        return values;
    }
    // Column 0 carries the record id as text. When no row matches, the current item stays as it
    // was, so a wrong id does not fail here but in the checks that follow.
    static void select(QTreeWidget* tree, const QString& id) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == id)
                tree->setCurrentItem(tree->topLevelItem(i));
    }
    // Returns the raw content of the database for a byte search. In SQLite's WAL mode a recent
    // commit may still be only in the "-wal" file, so that file is appended when it exists. The
    // main file has to open, otherwise a search that finds nothing would prove nothing.
    static QByteArray database_bytes() {
        QFile file(db::get_db_path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        QFile wal(db::get_db_path() + "-wal");
        if (wal.open(QIODevice::ReadOnly))
            bytes += wal.readAll();
        return bytes;
    }

    // Shared with the database layer: the test keeps its own pointer so that it can look at the
    // contents and switch the availability while the view is in use.
    std::shared_ptr<db::MemorySecretStore> m_store = std::make_shared<db::MemorySecretStore>();
};

TEST_F(CatalogueSections, TemplatesNewEditDeleteReloadTheList) {
    open_settings();
    auto* part = m_view->part<DocTemplatesSection>();
    ASSERT_TRUE(part);
    // Later counts are relative to this one, so the test does not depend on how many templates the
    // database starts with.
    const int before = part->tree()->topLevelItemCount();

    // Edit and delete without a selection do nothing and say nothing.
    part->edit_record();
    part->delete_record();
    EXPECT_FALSE(open_dialog<DocTemplateDialog>());
    EXPECT_TRUE(prompts().empty());

    part->create_record();
    auto* dialog = open_dialog<DocTemplateDialog>();
    ASSERT_TRUE(dialog);
    // open_dialog() searches the children of the view, so a dialog with another parent would not
    // be found by it.
    EXPECT_EQ(dialog->parent(), m_view);
    // The checks below take row 0 as the new record. That holds because the name beginning with
    // "AAA" comes first in the list.
    dialog->name_entry()->setText("AAA Lettre");
    dialog->category_box()->setEditText("Rapport");
    dialog->save();
    ASSERT_EQ(part->tree()->topLevelItemCount(), before + 1);
    const QString id = part->tree()->topLevelItem(0)->text(0);
    EXPECT_EQ(part->tree()->topLevelItem(0)->text(2), "Rapport");

    // The row is looked up by id and not through an item pointer kept from before the save, which
    // a reload of the list may have deleted.
    select(part->tree(), id);
    part->edit_record();
    dialog = open_dialog<DocTemplateDialog>();
    ASSERT_TRUE(dialog);
    // The dialog must carry the id of the selected row. Without it the save could add a second
    // template instead of changing this one.
    EXPECT_EQ(dialog->record_id(), id.toLongLong());
    dialog->name_entry()->setText("AAA Lettre 2");
    dialog->save();
    EXPECT_EQ(part->tree()->topLevelItem(0)->text(1), "AAA Lettre 2");

    select(part->tree(), id);
    // A refusal has to leave both the row and the selection alone: the second delete_record()
    // below runs without selecting again.
    answer({Answer::No});
    part->delete_record();
    EXPECT_EQ(prompts().back().kind, Kind::YesNoDefaultNo);
    EXPECT_EQ(prompts().back().title, "Confirmer");
    EXPECT_EQ(prompts().back().text, "Supprimer ce modele ?");
    EXPECT_EQ(part->tree()->topLevelItemCount(), before + 1);
    answer({Answer::Yes});
    part->delete_record();
    EXPECT_EQ(part->tree()->topLevelItemCount(), before);
    EXPECT_FALSE(db::get_custom_template(id.toLongLong()));
}

// The three lists share the delete path of their base class but differ in the question asked and
// in what they list. The records are saved before the view opens, so the first load already
// contains them.
TEST_F(CatalogueSections, EachListDeletesWithItsQuestion) {
    // Saved without any medication, which is why the count in column 2 is expected to be "0".
    const qint64 flash = db::save_flash_prescription("Vide", {});
    const qint64 convention = db::save_convention({{"entity_name", "Inactive"},
                                                   {"discount_type", "percentage"},
                                                   {"discount_percent", 10.0},
                                                   {"is_active", 0}});
    const qint64 hidden = db::save_flash_prescription("Cachee", {});
    {
        // The preset is switched off by SQL, as the save call above is given no active flag. The
        // commit comes before the end of the block, which closes the write connection before the
        // view reads the table.
        db::Connection conn(db::Access::Write);
        conn.execute("UPDATE flash_prescriptions SET is_active = 0 WHERE id = ?1", {hidden});
        conn.commit();
    }
    // Sixty-one characters, the shortest text that a limit of 60 has to cut: the list shows the
    // sixty x and "...", and the final y is dropped.
    const qint64 wa =
        db::save_whatsapp_template({{"name", "AAA"}, {"message", QString(60, u'x') + "y"}, {"is_active", 0}});
    open_settings();
    auto* flashes = m_view->part<FlashSection>();
    auto* conventions = m_view->part<ConventionsSection>();
    auto* whatsapp = m_view->part<WhatsAppSection>();
    ASSERT_TRUE(flashes && conventions && whatsapp);

    EXPECT_EQ(column(flashes->tree(), 1), QStringList{"Vide"}); // inactive one not listed
    EXPECT_EQ(column(flashes->tree(), 2), QStringList{"0"});
    // Unlike the flash list, this one also shows a record whose is_active is 0. The same goes for
    // the WhatsApp message selected further down.
    EXPECT_TRUE(column(conventions->tree(), 0).contains(QString::number(convention)));
    select(conventions->tree(), QString::number(convention));
    // The stored type "percentage" gives the label, and the stored 10.0 is shown with one decimal
    // and a percent sign.
    EXPECT_EQ(conventions->tree()->currentItem()->text(3), "Reduction %");
    EXPECT_EQ(conventions->tree()->currentItem()->text(4), "10.0%");
    select(whatsapp->tree(), QString::number(wa));
    EXPECT_EQ(whatsapp->tree()->currentItem()->text(2), QString(60, u'x') + "...");

    // The section is held through its base class, so one loop can select and delete in the three
    // lists.
    struct Case {
        CatalogueListSection* part;
        qint64 id;
        QString question;
    };
    const Case cases[] = {
        {flashes, flash, "Supprimer cette ordonnance flash ?"},
        {conventions, convention, "Supprimer cette convention ?"},
        {whatsapp, wa, "Supprimer ce modele WhatsApp ?"},
    };
    for (const Case& c : cases) {
        select(c.part->tree(), QString::number(c.id));
        // Queued before the call, since delete_record() asks its question and goes on with the
        // reply before it returns.
        answer({Answer::Yes});
        c.part->delete_record();
        EXPECT_EQ(prompts().back().text, c.question);
        EXPECT_FALSE(column(c.part->tree(), 0).contains(QString::number(c.id))) << c.question.toStdString();
    }
    // A row missing from a list is not proof enough, as the flash list leaves out inactive
    // records. The records are therefore looked up by id too.
    EXPECT_FALSE(db::get_flash_prescription(flash));
    EXPECT_FALSE(db::get_convention(convention));
    EXPECT_FALSE(db::get_whatsapp_template(wa));
}

// Another workstation holds the file right after the delete's commit: the
// record is gone, and the box says so instead of a failed delete.
TEST_F(CatalogueSections, ADeleteWhoseListCannotBeReloadedSaysItIsStored) {
    const qint64 id = db::save_custom_template({{"name", "Lettre"}, {"category", "Rapport"}});
    db::add_bilan_custom_item("Vitamine D");
    qint64 analysis = 0;
    // The new analysis is expected as the last item of "Autres", and its id is picked up there.
    // The argument false includes inactive analyses in the result.
    for (const db::BilanCategory& category : db::get_bilan_categories(false))
        if (category.category.text(u"category_name") == "Autres")
            analysis = category.items.back().integer(u"id");
    // Zero stands for "not found" here. Going on with it would make the final search succeed
    // without testing anything.
    ASSERT_NE(analysis, 0);
    open_settings();
    auto* templates = m_view->part<DocTemplatesSection>();
    auto* bilan = m_view->part<BilanSection>();
    ASSERT_TRUE(templates && bilan);
    select(templates->tree(), QString::number(id));
    // A click on the box chooses the analysis for deletion and also toggles its active state, so
    // it is inactive from here on.
    bilan->item_box(analysis)->click();
    ASSERT_EQ(bilan->selected_id(), analysis);

    {
        // The fault lets the delete be written and refuses the accesses that follow. The refused()
        // count shows that the reload really met it, as otherwise the test could pass without the
        // failure. The block ends the fault before the database is read again.
        BusyAfterFirstWrite busy;
        answer({Answer::Yes});
        templates->delete_record();
        ASSERT_GT(busy.refused(), 0);
    }
    expect_reload_failure();
    EXPECT_FALSE(db::get_custom_template(id));
    {
        BusyAfterFirstWrite busy;
        answer({Answer::Yes});
        bilan->delete_bilan_custom_item();
        ASSERT_GT(busy.refused(), 0);
    }
    expect_reload_failure();
    // Inactive analyses are included on purpose: this one was deactivated by the click above, so
    // the list of active ones would lack it even if the delete had failed.
    for (const db::BilanCategory& category : db::get_bilan_categories(false))
        for (const db::Record& item : category.items)
            EXPECT_NE(item.integer(u"id"), analysis);
}

// Goes through each dialog from creation to save and checks that the list already open shows the
// result, with no second open_settings().
TEST_F(CatalogueSections, NewPresetConventionAndMessageAppearAfterTheirSave) {
    open_settings();
    auto* flashes = m_view->part<FlashSection>();
    flashes->create_record();
    auto* flash = open_dialog<FlashPrescriptionDialog>();
    ASSERT_TRUE(flash);
    flash->name_entry()->setText("Angine");
    // add_med() takes the medication from the search text, so the text is set first. One addition
    // gives the count "1" in the list.
    flash->search_entry()->setText("Amoxil");
    flash->add_med();
    flash->save();
    EXPECT_EQ(column(flashes->tree(), 1), QStringList{"Angine"});
    EXPECT_EQ(column(flashes->tree(), 2), QStringList{"1"});

    auto* conventions = m_view->part<ConventionsSection>();
    conventions->create_record();
    auto* convention = open_dialog<ConventionDialog>();
    ASSERT_TRUE(convention);
    convention->name_entry()->setText("AAA Mutuelle");
    // Choosing prices per act instead of a percentage is what makes column 4 read "Par acte".
    convention->prices_choice()->click();
    convention->save();
    EXPECT_TRUE(column(conventions->tree(), 1).contains("AAA Mutuelle"));
    EXPECT_TRUE(column(conventions->tree(), 4).contains("Par acte"));

    auto* whatsapp = m_view->part<WhatsAppSection>();
    const int before = whatsapp->tree()->topLevelItemCount();
    whatsapp->create_record();
    auto* message = open_dialog<WhatsAppTemplateDialog>();
    ASSERT_TRUE(message);
    message->name_entry()->setText("AAA");
    message->message_box()->setPlainText("Bonjour");
    message->save();
    EXPECT_EQ(whatsapp->tree()->topLevelItemCount(), before + 1);
}

// Follows the token through its states: typed, saved, shown as a mask, saved untouched, replaced
// and removed. The phone number goes to the ordinary settings, while the token must reach the
// credential store alone.
TEST_F(CatalogueSections, TheTokenLivesInTheCredentialStoreBehindAMask) {
    open_settings();
    auto* part = m_view->part<WhatsAppSection>();
    EXPECT_EQ(part->token_entry()->text(), "");
    EXPECT_EQ(part->token_entry()->echoMode(), QLineEdit::Password);
    const QString token = "EAAGsecretTokenValue123";
    // Two spaces before and one after make the text three characters longer than the token. The
    // mask counts them, hence size() + 3 below, while the stored value is expected without them.
    part->token_entry()->setText("  " + token + " ");
    // Masked with "*", as the account password boxes are, under the
    // program's look as without it.
    QLineEdit* account_box = m_view->entries().at("old_pw");
    account_box->setText("abc");
    for (const bool styled : {false, true}) {
        // The optional keeps the style for one pass only: empty in the first, filled in the
        // second, and destroyed at the end of the pass so that the look does not leak into the
        // remaining checks.
        std::optional<ScopedAppStyle> look;
        if (styled)
            look.emplace();
        EXPECT_EQ(part->token_entry()->displayText(), QString(token.size() + 3, u'*')) << styled;
        EXPECT_EQ(account_box->displayText(), "***") << styled;
    }
    account_box->clear();
    part->phone_entry()->setText(" 1234567 ");
    part->save_wa_api_settings();
    EXPECT_EQ(prompts().back().title, "WhatsApp");
    EXPECT_EQ(prompts().back().text, "Parametres API WhatsApp enregistres.");
    EXPECT_EQ(m_store->contents().value("wa_api_token"), token);
    EXPECT_EQ(db::get_setting("wa_phone_number_id"), "1234567");
    EXPECT_EQ(db::get_setting("wa_api_token"), "");
    // Searching the raw bytes also finds a copy that get_setting() would not show, such as one in
    // another table or in a page SQLite has freed.
    EXPECT_FALSE(database_bytes().contains(token.toUtf8()));

    // Shown as the mask, at once and at the next opening; saved untouched it
    // keeps the token.
    EXPECT_EQ(part->token_entry()->text(), WhatsAppSection::kTokenMask);
    open_settings();
    part = m_view->part<WhatsAppSection>();
    EXPECT_EQ(part->token_entry()->text(), WhatsAppSection::kTokenMask);
    EXPECT_EQ(part->phone_entry()->text(), "1234567");
    // The field holds the mask at this point. The save has to recognise it as "unchanged", or the
    // mask itself would replace the token.
    part->save_wa_api_settings();
    EXPECT_EQ(m_store->contents().value("wa_api_token"), token);

    part->token_entry()->setText("NouveauToken");
    part->save_wa_api_settings();
    EXPECT_EQ(m_store->contents().value("wa_api_token"), "NouveauToken");
    // An empty field is a request to remove the token, unlike the mask: the entry must disappear
    // from the store and not remain with an empty value.
    part->token_entry()->clear();
    part->phone_entry()->clear();
    part->save_wa_api_settings();
    EXPECT_FALSE(m_store->contents().contains("wa_api_token"));
    EXPECT_EQ(db::get_setting("wa_phone_number_id"), "");
    EXPECT_EQ(part->token_entry()->text(), "");
}

TEST_F(CatalogueSections, AnUnreachableCredentialStoreIsSaidInFrench) {
    // Set before the view opens, because the section's state is checked as it stands right after
    // opening.
    m_store->set_available(false);
    open_settings();
    auto* part = m_view->part<WhatsAppSection>();
    // isHidden() reads the label's own flag. isVisible() would also depend on whether the page
    // around it is being shown.
    EXPECT_FALSE(part->store_status()->isHidden());
    EXPECT_TRUE(part->store_status()->text().contains("inaccessible"));
    EXPECT_FALSE(part->token_entry()->isEnabled());
    // The phone number can still be stored.
    part->phone_entry()->setText("987");
    part->save_wa_api_settings();
    EXPECT_EQ(db::get_setting("wa_phone_number_id"), "987");
    m_store->set_available(true);
    // The store is back, and the view is opened again for the section to look at it anew.
    open_settings();
    EXPECT_TRUE(m_view->part<WhatsAppSection>()->store_status()->isHidden());
}

// No save call is made anywhere in this test: each click has to reach the database by itself,
// which the second opening and the final query confirm.
TEST_F(CatalogueSections, LabTestBoxesAreStoredAtEachClick) {
    open_settings();
    auto* part = m_view->part<BilanSection>();
    ASSERT_TRUE(part);
    const auto categories = db::get_bilan_categories(false);
    const qint64 first = categories.front().items.front().integer(u"id");
    QCheckBox* box = part->item_box(first);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(box->isChecked());
    // Inactive analyses still have their box, unticked.
    open_settings();
    // Fetched again after the reopening, since the earlier pointer belongs to the previous state
    // of the view.
    part = m_view->part<BilanSection>();
    ASSERT_TRUE(part->item_box(first));
    EXPECT_FALSE(part->item_box(first)->isChecked());
    part->item_box(first)->click();
    bool active = false;
    // Called without false, the function serves as the list of active analyses, so finding the id
    // in it shows that the second click was stored.
    for (const auto& c : db::get_bilan_categories())
        for (const auto& item : c.items)
            active = active || item.integer(u"id") == first;
    EXPECT_TRUE(active);
}

TEST_F(CatalogueSections, CustomAnalysesAreAddedChosenAndDeleted) {
    open_settings();
    auto* part = m_view->part<BilanSection>();
    // The name field is still empty, so nothing is added and a name is asked for. The delete that
    // follows has no chosen analysis and ends in an information box, without a question.
    part->add_bilan_custom_item();
    EXPECT_EQ(prompts().back().text, "Saisissez le nom de l'analyse.");
    part->delete_bilan_custom_item();
    EXPECT_EQ(prompts().back().title, "Info");
    EXPECT_EQ(prompts().back().text, "Selectionnez une analyse a supprimer (cliquez sur son nom).");

    // The spaces around the name are part of the test input. The field is emptied after a
    // successful addition, ready for the next name.
    part->new_item_entry()->setText("  Vitamine D  ");
    part->add_bilan_custom_item();
    EXPECT_EQ(part->new_item_entry()->text(), "");
    qint64 id = 0;
    for (const auto& c : db::get_bilan_categories(false))
        if (c.category.text(u"category_name") == "Autres")
            id = c.items.back().integer(u"id");
    ASSERT_NE(id, 0);
    QCheckBox* box = part->item_box(id);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click(); // chosen, and deactivated as well
    EXPECT_EQ(part->selected_id(), id);
    EXPECT_FALSE(box->isChecked());
    answer({Answer::No});
    part->delete_bilan_custom_item();
    EXPECT_EQ(prompts().back().text, "Supprimer cette analyse ?");
    // The choice survives a refusal, so the second delete below needs no new click.
    EXPECT_EQ(part->selected_id(), id);
    answer({Answer::Yes});
    part->delete_bilan_custom_item();
    // After the delete the box is gone and the choice is empty, so no id of a deleted analysis is
    // left for a later call.
    EXPECT_FALSE(part->item_box(id));
    EXPECT_FALSE(part->selected_id());
    bool heading = false;
    // The heading of the category must outlive the deleted analysis. isVisibleTo() asks whether
    // the label would show inside its frame, whatever the state of the page, and so passes over
    // hidden labels.
    for (auto* label : part->items_frame()->findChildren<QLabel*>())
        heading =
            heading || (label->isVisibleTo(part->items_frame()) && label->text().startsWith("Autres  ("));
    EXPECT_TRUE(heading);
}

} // namespace
