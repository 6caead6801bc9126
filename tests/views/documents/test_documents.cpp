/*
 * Works the documents screen through its list, buttons and forms, then checks what the user and
 * the database are left with. A test stores rows, refreshes or opens a form, clicks, and compares
 * the panel shown, the stored documents, the prompts and the audit rows. Printed pages are
 * collected rather than sent to a printer, and one test renders such a page to PDF to measure it.
 * The fixture fixes the clock, the doctor's name and the city, because the template texts contain
 * them.
 */
#include "app/main_window.h"
#include "database/database.h"
#include "support/pdf_render.h"
#include "support/printed_pages.h"
#include "support/screen_fixture.h"
#include "utils/clock.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/print_page.h"
#include "views/base/rounded_button.h"
#include "views/billing/billing_view.h"
#include "views/billing/invoice_form.h"
#include "views/documents/documents_view.h"
#include "views/documents/new_document_form.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

using prompt::Answer;
using prompt::Kind;

class DocumentsScreen : public ScreenTest<DocumentsView> {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // In place before a test prints anything, so that the pages can be counted and read back.
        m_pages = std::make_unique<PrintedPages>();
        // The texts below carry the date of 5 March 2025.
        utils::set_clock([] { return QDateTime(QDate(2025, 3, 5), QTime(9, 30)); });
        // The templates quote these two settings, as in "Dr Rudize Darer" and "Fait a Blida".
        db::set_setting("doctor_display_name", "Rudize Darer");
        db::set_setting("cabinet_city", "Blida");
        m_view = view();
        m_window = &window();
        // Saved when the screen is already open. The birth date makes the patient 42 on the test's
        // date, a figure that one template prints.
        m_patient =
            db::save_patient({{"last_name", "Duvizu"}, {"first_name", "Amel"}, {"birth_date", "1983-01-02"}});
    }
    void TearDown() override {
        ScreenTest::TearDown();
        // Let go after the base has closed down, so the collected pages last as long as the screen
        // that prints them.
        m_pages.reset();
    }

    // Stores the row without touching the screen; the list shows it after a refresh().
    qint64 add_document(const QString& type, const QString& title, const QString& content = "texte") {
        return db::save_document(
            {{"patient_id", m_patient}, {"document_type", type}, {"title", title}, {"content", content}});
    }
    QTreeWidget* list() const { return m_view->document_list(); }
    QStringList column(int c) const { return ScreenTestBase::column(list(), c); }
    // Clicks the row as a user would instead of setting the selection in code, so the row must be
    // in the visible part of the list. An id that is not listed fails the test.
    void select_id(qint64 id) {
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list()->topLevelItem(i);
            if (item->text(0) == QString::number(id)) {
                QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                                  list()->visualItemRect(item).center());
                return;
            }
        }
        FAIL() << "no row " << id;
    }
    void choose_filter(const QString& label) {
        const int i = m_view->type_filter()->findText(label);
        ASSERT_GE(i, 0);
        m_view->type_filter()->setCurrentIndex(i);
        // Qt sends activated() for a choice made by the user, not for setCurrentIndex(), so the
        // signal is sent by hand to make the view react.
        emit m_view->type_filter()->activated(i);
    }
    NewDocumentForm* form() const { return m_view->new_form(); }
    // Needs an open new-document form. As with the filter, the signal has to be sent by hand after
    // the index is set.
    void choose_type(const QString& name) {
        QComboBox* box = form()->type_box();
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    // The form names a patient by last name, first name and id in brackets.
    QString reference() const { return QString("Duvizu Amel (%1)").arg(m_patient); }
    QStringList pages() const { return m_pages->names(DOCUMENT_PAGE_PREFIX); }
    QString page_text(const QString& name) const { return m_pages->text(name); }
    // Read from the database in the order of the ids, so the oldest document comes first.
    static db::Records documents() {
        db::Connection conn(db::Access::Read);
        return conn.query("SELECT * FROM documents ORDER BY id");
    }

    std::unique_ptr<PrintedPages> m_pages;
    // The window and the view belong to the base fixture; these two are plain pointers for shorter
    // calls.
    MainApplication* m_window = nullptr;
    DocumentsView* m_view = nullptr;
    qint64 m_patient = 0;
};

// ---- list, detail, edit, delete ----------------------------------------

TEST_F(DocumentsScreen, TypeFilterAndLabels) {
    add_document("bilan", "Bilan");
    add_document("other", "Vaccination");
    add_document("certificate", "Certificat");
    add_document("unknown_code", "Ancien");
    m_view->refresh();
    // The four documents carry the same date and are listed with the last one added first. A type
    // code without a label is shown as it is stored.
    EXPECT_EQ(column(3), QStringList({"unknown_code", "Certificat medical", "Autre", "Demande de bilan"}));
    EXPECT_EQ(column(1).first(), "05/03/2025");
    EXPECT_EQ(column(2).first(), "Amel Duvizu");
    QStringList headings;
    for (int c = 0; c < list()->columnCount(); ++c)
        headings << list()->headerItem()->text(c);
    EXPECT_EQ(headings, QStringList({"ID", "Date", "Patient", "Type", "Titre"}));
    EXPECT_EQ(m_view->type_filter()->itemText(0), "Tous");
    // "Tous" and the eight document types.
    EXPECT_EQ(m_view->type_filter()->count(), 9);

    choose_filter("Demande de bilan");
    EXPECT_EQ(column(4), QStringList({"Bilan"}));
    choose_filter("Tous");
    EXPECT_EQ(list()->topLevelItemCount(), 4);
}

TEST_F(DocumentsScreen, DetailIsReadOnlyAndSurvivesAFilterChange) {
    const qint64 bilan = add_document("bilan", "Bilan sanguin", "FNS\nVS");
    const qint64 other = add_document("other", "Autre doc");
    m_view->refresh();
    select_id(bilan);
    ASSERT_EQ(m_view->panel(), DocumentsView::Panel::Detail);
    EXPECT_EQ(m_view->detail_title()->text(), "Bilan sanguin");
    EXPECT_EQ(m_view->detail_text()->toPlainText(), "FNS\nVS");
    EXPECT_TRUE(m_view->detail_text()->isReadOnly());

    // The filter takes the shown document out of the list; the panel must keep it all the same.
    choose_filter("Autre");
    EXPECT_EQ(column(0), QStringList({QString::number(other)}));
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Detail);
    // The detail's document is still the one deleted.
    answer({Answer::Yes});
    click(m_view->panel_button("Supprimer"));
    EXPECT_EQ(prompts().back().title, "Confirmer");
    EXPECT_EQ(prompts().back().text, "Supprimer ce document ?");
    EXPECT_FALSE(db::get_document(bilan));
    EXPECT_TRUE(db::get_document(other));
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Placeholder);
    EXPECT_FALSE(m_view->current_document());
}

// A long patient name wraps in the detail instead of running past the
// panel's edge, at the smallest window.
TEST_F(DocumentsScreen, ALongPatientNameWrapsInsideTheDetail) {
    const QString name =
        "BENABDERRAHMANE-OULD-SIDI-MOHAMMED-EL-HADJ-KHELIFATI-BOUMEDIENE-ZERROUKI-AIT-OUARABI";
    const qint64 patient = db::save_patient({{"last_name", name}, {"first_name", "Amel"}});
    const qint64 id = db::save_document(
        {{"patient_id", patient}, {"document_type", "other"}, {"title", "Titre"}, {"content", "texte"}});
    // Resized before the document is shown, so the panel is laid out at the narrow width.
    m_window->resize(1000, 600);
    m_view->refresh();
    select_id(id);
    QLabel* patient_label = nullptr;
    // The label is found by its text, and it must be visible, so that a hidden one is not
    // measured.
    for (QLabel* label : m_view->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith("Patient: ") && label->text().contains(name))
            patient_label = label;
    ASSERT_TRUE(patient_label);
    // Laid out once the loop has handled the panel's layout requests.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return patient_label->height() >= patient_label->heightForWidth(patient_label->width()); },
        2000));
    // Taller than one line of text: the name was wrapped, not cut off.
    EXPECT_GT(patient_label->height(), patient_label->fontMetrics().height());
    const QWidget* panel = m_view->detail_title()->parentWidget();
    // The label's position is carried over to the panel's coordinates, since the two need not
    // share a parent.
    const QRect in_panel(patient_label->mapTo(panel, QPoint(0, 0)), patient_label->size());
    EXPECT_LE(in_panel.right(), panel->width());
}

TEST_F(DocumentsScreen, DeleteAsksAndNeedsACurrentDocument) {
    const qint64 id = add_document("report", "CR");
    m_view->refresh();
    // With nothing selected there is no question to answer, just the notice.
    click(m_view->header_button("Supprimer"));
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Info");
    EXPECT_EQ(prompts()[0].text, "Selectionnez un document.");

    select_id(id);
    // No answer was queued, and an unanswered question counts as a refusal.
    click(m_view->header_button("Supprimer")); // answered "Non"
    EXPECT_TRUE(db::get_document(id));
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Detail);

    // A row deleted meanwhile elsewhere leaves the panel as it was.
    const qint64 gone = add_document("report", "Parti");
    // The list is refreshed while the row exists and the document deleted afterwards, so the list
    // still offers a row with nothing behind it.
    m_view->refresh();
    db::delete_document(gone);
    select_id(gone);
    EXPECT_EQ(m_view->detail_title()->text(), "CR");

    // A deletion the file refuses is reported; the document stays shown.
    {
        db::Connection conn;
        // The trigger makes the database itself refuse the deletion, after the user has said yes.
        conn.exec(
            "CREATE TRIGGER keep_documents BEFORE DELETE ON documents BEGIN SELECT RAISE(ABORT, 'refuse'); "
            "END");
        conn.commit();
    }
    clear_prompts();
    answer({Answer::Yes});
    click(m_view->header_button("Supprimer"));
    EXPECT_EQ(prompt_titles(), QStringList({"Confirmer", "Erreur"}));
    EXPECT_TRUE(db::get_document(id));
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Detail);

    // Opening the new-document form drops the current document, so the button finds nothing to
    // delete even though one was shown just before.
    m_view->new_document();
    clear_prompts();
    click(m_view->header_button("Supprimer"));
    EXPECT_EQ(prompts().back().text, "Selectionnez un document.");
}

TEST_F(DocumentsScreen, EditInPlaceSavesTrimmedValuesAndCancelRestores) {
    const qint64 id = add_document("report", "Compte rendu", "avant");
    m_view->refresh();
    select_id(id);
    click(m_view->panel_button("Modifier"));
    ASSERT_EQ(m_view->panel(), DocumentsView::Panel::Edit);
    EXPECT_EQ(m_view->edit_title()->text(), "Compte rendu");
    m_view->edit_content()->setPlainText("tape par dessus");
    // Cancelling goes back to the stored text; what was typed is dropped.
    click(m_view->panel_button("Annuler"));
    ASSERT_EQ(m_view->panel(), DocumentsView::Panel::Detail);
    EXPECT_EQ(m_view->detail_text()->toPlainText(), "avant");

    click(m_view->panel_button("Modifier"));
    // An edited title of blanks is trimmed to an empty one and stored so; unlike the new-document
    // form, editing puts no type name in its place.
    m_view->edit_title()->setText("   ");
    m_view->edit_content()->setPlainText("  apres \n");
    click(m_view->panel_button("Enregistrer"));
    const auto stored = db::get_document(id);
    EXPECT_EQ(stored->text(u"title"), "");
    EXPECT_EQ(stored->text(u"content"), "apres");
    EXPECT_EQ(column(4), QStringList({""}));
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Detail);
    // One audit row for the one save; the cancelled edit before it left none.
    const db::Records audits = audit_rows("UPDATE");
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].text(u"entity_type"), "document");
    EXPECT_EQ(audits[0].integer(u"entity_id"), id);

    // Deleted at another workstation while being edited: nothing stored.
    click(m_view->panel_button("Modifier"));
    // Deleted behind the open editor. The save must fail without creating the document anew, and
    // the editor stays open.
    db::delete_document(id);
    click(m_view->panel_button("Enregistrer"));
    EXPECT_EQ(prompt_titles().back(), "Erreur");
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Edit);
    EXPECT_TRUE(documents().empty());
}

TEST_F(DocumentsScreen, DetailPrintWritesThePageAndReportsFailures) {
    const qint64 id = add_document("certificate", "Certificat <b>medical</b>", "Ligne & <i>une</i>");
    m_view->refresh();
    select_id(id);
    click(m_view->panel_button("Imprimer"));
    ASSERT_EQ(pages().size(), 1u);
    ASSERT_EQ(opened_urls().size(), 1u);
    const QString html = page_text(pages()[0]);
    // Title and text are escaped, so tags typed by the user are printed as text. The page's own
    // markup around them stays.
    EXPECT_TRUE(html.contains("<div class=\"doc-title\">Certificat &lt;b&gt;medical&lt;/b&gt;</div>"));
    EXPECT_TRUE(html.contains("<p>Ligne &amp; &lt;i&gt;une&lt;/i&gt;</p>"));

    // The unit makes the value no whole number. Printing stops before a page is written, so the
    // count stays at one.
    db::set_setting("document_font_size", "11px");
    click(m_view->panel_button("Imprimer"));
    EXPECT_EQ(prompt_titles().back(), "Erreur impression");
    EXPECT_TRUE(prompts().back().text.contains("entier"));
    EXPECT_EQ(pages().size(), 1u);
}

// ---- new-document form -------------------------------------------------

TEST_F(DocumentsScreen, PrescriptionHandOffOpensAnEmptyFormForThePatient) {
    // Goes through the window, as another screen would when it passes a patient on.
    ASSERT_TRUE(m_window->hand_off(screen::documents, m_patient));
    ASSERT_EQ(m_view->panel(), DocumentsView::Panel::NewDocument);
    EXPECT_EQ(form()->patient_text(), reference());
    EXPECT_EQ(form()->type_name(), "Certificat medical");
    EXPECT_EQ(form()->title_text(), "");
    EXPECT_EQ(form()->content_text(), "");
    EXPECT_FALSE(form()->recipient_visible());

    // After a hand-off the form opens with an empty text; this button fills the title and the
    // content for the type already chosen.
    click(form()->button("Charger modele"));
    EXPECT_EQ(form()->title_text(), "Certificat medical");
    EXPECT_TRUE(
        form()->content_text().startsWith("Je soussigne(e), Docteur Rudize Darer,\n"
                                          "certifie avoir examine ce jour 05/03/2025:\n\nDUVIZU Amel\n"));
    EXPECT_TRUE(form()->content_text().endsWith("Fait a Blida, le 05/03/2025\nDr Rudize Darer"));
}

TEST_F(DocumentsScreen, EveryTemplateKindIsFilled) {
    db::save_consultation(
        {{"patient_id", m_patient}, {"consultation_date", "2025-02-01"}, {"reason", "toux"}});
    // Holds placeholders to be filled and one that does not exist, which must come out unchanged.
    db::save_custom_template({{"name", "Certificat de vaccination"},
                              {"content", "[CABINET] [PATIENT_PRENOM] [PATIENT_AGE] [MOTIF] [INCONNU]"}});
    // A value that itself looks like a placeholder: it is inserted as it is and not filled in a
    // second time.
    db::set_setting("cabinet_name", "Cabinet [DATE]");
    db::set_setting("destinataires", R"(["Dr Kaci", "Labo Central"])");
    m_view->new_document(m_patient);

    // A custom template is offered after the eight types, by name.
    EXPECT_EQ(form()->type_box()->itemText(8), "Certificat de vaccination");
    choose_type("Certificat de vaccination");
    // Each placeholder in turn: the cabinet's name with its "[DATE]" untouched, the first name,
    // the age on 5 March 2025, the reason of the consultation stored above, then the unknown one.
    EXPECT_EQ(form()->content_text(), "Cabinet [DATE] Amel 42 ans toux [INCONNU]");

    choose_type("Lettre d'orientation");
    EXPECT_TRUE(form()->recipient_visible());
    // The two stored recipients and one entry before them, which is why index 1 below is Dr Kaci.
    EXPECT_EQ(form()->recipient_box()->count(), 3);
    EXPECT_TRUE(form()->content_text().contains("A l'attention du Docteur _______________\n"));
    form()->recipient_box()->setCurrentIndex(1);
    EXPECT_TRUE(form()->content_text().contains("_______________")) << "a recipient alone changes nothing";
    // Loading the template again is what puts the chosen recipient in the text, in place of the
    // blank line.
    click(form()->button("Charger modele"));
    EXPECT_TRUE(form()->content_text().contains("A l'attention du Docteur Dr Kaci\n"));
    EXPECT_TRUE(form()->content_text().contains("Je vous adresse DUVIZU Amel pour toux."));

    choose_type("Arret de travail");
    EXPECT_FALSE(form()->recipient_visible());
    EXPECT_TRUE(form()->content_text().startsWith("CERTIFICAT D'ARRET DE TRAVAIL\n\n"));

    choose_type("Demande de bilan");
    // The recipient chosen for the letter still holds here, although his box was hidden in
    // between.
    const QString bilan = form()->content_text();
    EXPECT_TRUE(
        bilan.startsWith("DEMANDE DE BILAN\n\nDr Rudize Darer\nDate: 05/03/2025\n\nPatient: DUVIZU Amel\n\n"
                         "A l'attention de: Dr Kaci\n\n"));
    const auto catalogue = db::get_bilan_categories();
    ASSERT_FALSE(catalogue.empty());
    ASSERT_FALSE(catalogue[0].items.empty());
    // Compared with the catalogue read from the database, so the test does not depend on the names
    // stored there.
    EXPECT_TRUE(bilan.contains(">> " + catalogue[0].category.text(u"category_name") + ":\n   [ ] " +
                               catalogue[0].items[0].text(u"item_name")));
    EXPECT_TRUE(bilan.endsWith("\n\nMerci.\nDr Rudize Darer"));

    choose_type("Compte rendu");
    EXPECT_EQ(form()->title_text(), "Compte rendu");
    // This type brings a title but no text of its own, so the content of the type before it stays.
    EXPECT_EQ(form()->content_text(), bilan);
}

TEST_F(DocumentsScreen, SaveStoresTheDocumentAndShowsIt) {
    m_view->new_document();
    // A name typed without the id in brackets does not designate a patient, so the save is
    // refused.
    QTest::keyClicks(form()->patient_entry(), "Duvizu");
    click(form()->button("Enregistrer"));
    EXPECT_EQ(prompts().back().title, "Erreur");
    EXPECT_EQ(prompts().back().text, "Patient obligatoire.");
    EXPECT_TRUE(documents().empty());

    form()->set_patient_text(reference());
    // Saved before the form is opened again, so that the new form can offer it among its types.
    db::save_custom_template({{"name", "Certificat de vaccination"}, {"content", "Vaccin"}});
    m_view->new_document(m_patient);
    choose_type("Certificat de vaccination");
    // A title of blanks is replaced by the name of the chosen type. A custom template has no code
    // of its own, so the document is stored as "other".
    form()->set_title_text("  ");
    click(form()->button("Enregistrer"));
    const db::Records rows = documents();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"document_type"), "other");
    EXPECT_EQ(rows[0].text(u"title"), "Certificat de vaccination");
    EXPECT_EQ(rows[0].text(u"content"), "Vaccin");
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Detail);
    EXPECT_EQ(m_view->current_document()->integer(u"id"), rows[0].integer(u"id"));
    // This row comes from the form's save; the patient and the template stored by the test itself
    // left none.
    EXPECT_EQ(audit_rows("CREATE").size(), 1u);
    EXPECT_EQ(column(3), QStringList({"Autre"}));

    // A patient that no longer exists: the store refuses, the form stays.
    m_view->new_document();
    // Written like a real reference, so the form accepts it; the refusal comes from the store, and
    // what was entered stays on screen.
    form()->set_patient_text("Fantome Jean (999)");
    click(form()->button("Enregistrer"));
    EXPECT_EQ(prompts().back().title, "Erreur");
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::NewDocument);
    EXPECT_EQ(documents().size(), 1u);
}

TEST_F(DocumentsScreen, SaveAndPrintShowsTheStoredDocumentThenPrints) {
    m_view->new_document(m_patient);
    choose_type("Certificat medical");
    click(form()->button("Enreg. + Imprimer"));
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Detail);
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_TRUE(page_text(pages()[0]).contains("<title>Certificat medical</title>"));
    // This way of saving leaves no audit row, unlike the plain save button.
    EXPECT_TRUE(audit_rows("CREATE").empty());

    // A layout setting that is not a number: stored all the same, the
    // failure shown as a print failure.
    db::set_setting("document_title_y", "80px");
    m_view->new_document(m_patient);
    choose_type("Arret de travail");
    click(form()->button("Enreg. + Imprimer"));
    // The document is stored before the page is made, so a failed print loses nothing; the count
    // of pages stays at one.
    EXPECT_EQ(documents().size(), 2u);
    EXPECT_EQ(prompt_titles().back(), "Erreur impression");
    EXPECT_EQ(pages().size(), 1u);
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Detail);
}

TEST_F(DocumentsScreen, ALabTestRequestPrintsOnSeveralPagesEachWithStationeryAndMargins) {
    QTemporaryDir dir;
    const QString stationery = dir.filePath("papier.png");
    // A4 is 210 by 297 mm, which at 96 dots per inch gives about 794 by 1123 pixels.
    pdf::write_blank_png(stationery, 794, 1123); // A4 scanned at 96 dpi
    db::set_setting("document_template_path", stationery);
    m_view->new_document(m_patient);
    choose_type("Demande de bilan");
    click(form()->button("Enreg. + Imprimer"));
    ASSERT_EQ(pages().size(), 1u);
    // Skips the test when the page cannot be rendered; otherwise it gives the document measured
    // below.
    RENDER_PDF_OR_SKIP(doc, page_text(pages()[0]));

    // The seeded catalogue takes more than one page.
    ASSERT_GE(doc.pages.size(), 2u);
    const std::vector<pdf::PlacedImage> images = pdf::placed_images(doc);
    const double text_top = pdf::px_to_pt(140);     // the seeded text top
    // 11 times 0.278 is about 3.06 pixels, so three blanks are about 9.2 pixels, or 6.9 points.
    const double blank = pdf::px_to_pt(11 * 0.278); // a blank of Arial at 11 px
    int items = 0;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const pdf::Page& page = doc.pages[i];
        EXPECT_NEAR(page.width, pdf::A4.width, 1.0);
        EXPECT_NEAR(page.height, pdf::A4.height, 1.0);
        // The stationery stretched over the whole page.
        const auto drawn = std::count_if(images.begin(), images.end(), [&](const pdf::PlacedImage& image) {
            // An image of this size that fills the sheet comes out at 96 pixels per inch both
            // ways; shrunk or cropped to another size it would not. The pages of the images count
            // from 1, those of the loop from 0.
            return image.page == static_cast<int>(i + 1) && std::abs(image.x_ppi - 96) < 2 &&
                   std::abs(image.y_ppi - 96) < 2;
        });
        EXPECT_EQ(drawn, 1);
        // The text starts at the text top on every page (the title alone
        // stands above it, on the first) and stops above the bottom margin.
        ASSERT_FALSE(page.words.empty());
        double top = page.height;
        double bottom = 0;
        for (const pdf::Word& w : page.words) {
            // On the first page, words above 120 pixels belong to the title and are left out; on
            // later pages each word counts.
            if (i > 0 || w.y_min > pdf::px_to_pt(120))
                top = std::min(top, w.y_min);
            bottom = std::max(bottom, w.y_max);
        }
        EXPECT_NEAR(top, text_top, pdf::mm_to_pt(2));
        EXPECT_LT(bottom, page.height - pdf::px_to_pt(50)); // the seeded bottom margin
        // Each item keeps its three blanks before "[ ]": it stands right of
        // its category's ">>".
        std::optional<double> category_left;
        // Forgotten at each new page. Items that carry on a category from the page before have no
        // ">>" above them here, so they are counted but not measured.
        for (const pdf::Word& w : page.words) {
            if (w.text == ">>")
                category_left = w.x_min;
            // The box is printed with a blank inside, so its opening bracket is a word of its own
            // and stands for one item.
            if (w.text == "[") {
                ++items;
                if (category_left) {
                    EXPECT_NEAR(w.x_min - *category_left, 3 * blank, 2.0);
                }
            }
        }
        ASSERT_TRUE(category_left.has_value() || i == 0);
    }
    // No item is lost between the pages.
    int active = 0;
    // The items of the whole catalogue, against the boxes counted over the pages: a line lost or
    // doubled at a page break would show.
    for (const db::BilanCategory& category : db::get_bilan_categories())
        active += static_cast<int>(category.items.size());
    EXPECT_EQ(items, active);
}

TEST_F(DocumentsScreen, InvoiceButtonHandsThePatientToANewInvoice) {
    m_view->new_document(m_patient);
    choose_type("Certificat medical");
    // Saves the document first, then passes the patient on to the billing screen.
    click(form()->button("Facture"));
    ASSERT_EQ(documents().size(), 1u);
    auto* billing = dynamic_cast<BillingView*>(m_window->view(screen::billing));
    ASSERT_TRUE(billing);
    ASSERT_TRUE(billing->form());
    // No id yet: the invoice form is filled for the patient, but no invoice has been stored.
    EXPECT_FALSE(billing->form()->invoice_id());
    EXPECT_EQ(billing->form()->patient_entry()->text(), reference());
    EXPECT_EQ(m_window->page_title()->text(), "Facturation");

    // Coming back shows the saved document, not the form that was left.
    m_window->show_view(screen::documents);
    EXPECT_EQ(m_view->panel(), DocumentsView::Panel::Detail);
    EXPECT_TRUE(audit_rows("CREATE").empty());
}

} // namespace
