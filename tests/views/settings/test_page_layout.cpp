/*
 * Drives the settings form's prescription and document layout sections through their boxes and
 * buttons, then checks the stored setting texts, the recorded prompts and the files copied for
 * stationery. The fixture replaces the file chooser with one that answers from a member, so a test
 * sets the chosen path, clicks a load button and reads back what was stored. A test usually stores
 * its settings first, calls open() to get the two sections, edits boxes and clicks a save button.
 * The placement editor sits on top of this: its clicks change the form's boxes, and the settings
 * change when the form is saved.
 */
#include "views/settings/settings_fixture.h"

#include "database/paths.h"
#include "database/settings.h"
#include "printing/prescription_page.h"
#include "views/base/file_choice.h"
#include "views/settings/page_layout_sections.h"
#include "views/settings/stationery.h"
#include "views/settings/template_editor.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using prompt::Kind;

// The positions as a new installation stores them, in compact JSON. A save writes a space after
// each colon and comma, so equality with this text also shows that no save has rewritten the
// setting, even with the same numbers.
const char* const kSeededFields =
    R"({"date":{"x":400,"y":80},"nom":{"x":150,"y":120},"prenom":{"x":400,"y":120},"age":{"x":150,"y":155},)"
    R"("sexe":{"x":300,"y":155},"adresse":{"x":150,"y":190}})";

// The section pointers are null until open() has run, so the helpers that go through m_rx need it
// first. Settings can be stored before open(), to be shown by the form, or after it, to be met by
// a later click.
class PageLayout : public SettingsTest {
protected:
    // The base fixture is set up first. The chooser reads m_chosen when it is called, not when it
    // is installed, so a test can change the answer between two clicks.
    void SetUp() override {
        SettingsTest::SetUp();
        file_choice::set_open_chooser([this](QWidget*, const file_choice::OpenRequest& request) {
            m_requests.push_back(request);
            return m_chosen;
        });
    }
    // The chooser holds a pointer to this fixture, so it is removed before the fixture goes; left
    // in place, a later call would reach a destroyed object.
    void TearDown() override {
        file_choice::set_open_chooser({});
        SettingsTest::TearDown();
    }
    // Returns nothing because ASSERT_TRUE needs a void function. Both sections are looked up in
    // the view just opened; a test that calls open_settings() again must look its section up again
    // too.
    void open() {
        open_settings();
        m_rx = m_view->part<PrescriptionLayoutSection>();
        m_doc = m_view->part<DocumentLayoutSection>();
        ASSERT_TRUE(m_rx && m_doc);
    }
    // The extension in the name decides the file format. A failed save is reported with EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    QString make_image(const QString& name, int width, int height) const {
        const QString path = QDir(home()).filePath(name);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Opening for writing empties a file of the same name, so a repeated name replaces the earlier
    // content. The file is closed when f goes out of scope, so the bytes are written out before
    // the caller uses the path.
    QString write_file(const QString& name, const QByteArray& bytes) const {
        const QString path = QDir(home()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A JPEG whose frame header says 24000 by 34000 pixels (a scan at
    // 2000 dpi): what reads its header takes it for that size.
    QString huge_jpeg(const QString& name) const {
        // A real 24 by 34 JPEG is encoded in memory and just its stated size is changed, which
        // keeps the file small while its header announces 816 million pixels.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage small(24, 34, QImage::Format_RGB32);
        small.fill(Qt::white);
        EXPECT_TRUE(small.save(&buffer, "JPEG"));
        // FF C0 marks the baseline frame header. After the two marker bytes come two of length and
        // one of precision, so the height starts at offset 5 and the width at offset 7. The search
        // gives -1 when the marker is not found, hence the check before the bytes are changed.
        const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        EXPECT_GT(frame, 0);
        // JPEG stores these numbers high byte first, and the height before the width: 34000 is
        // 0x84D0, written as 84 then D0, and 24000 is 0x5DC0, written as 5D then C0.
        bytes[frame + 5] = static_cast<char>(34000 >> 8);
        bytes[frame + 6] = static_cast<char>(34000 & 0xFF);
        bytes[frame + 7] = static_cast<char>(24000 >> 8);
        bytes[frame + 8] = static_cast<char>(24000 & 0xFF);
        return write_file(name, bytes);
    }
    // An entry is a pair of boxes, X first and Y second.
    QLineEdit* x_box(const char* key) const { return m_rx->field_entries().at(key).first; }
    QLineEdit* y_box(const char* key) const { return m_rx->field_entries().at(key).second; }
    // The fallback text tells a key that is missing from one stored as an empty string, so an
    // expected "" means that the key is there.
    static QString stored(const char* key) { return db::get_setting(key, "<absent>"); }
    // Builds the path a copy should have, without looking whether the file is there.
    static QString templates(const QString& name) {
        return QDir(db::data_dir()).filePath("templates/" + name);
    }
    void save_rx() { click(button(m_view, "Enregistrer ordonnance")); }
    // Gives null when the section refuses to open the editor; the reason is then the last prompt.
    TemplateEditorDialog* open_editor() {
        click(button(m_view, "Editeur visuel"));
        return m_rx->editor();
    }

    // The path the chooser answers with; left empty, it stands for a choice that was cancelled.
    QString m_chosen;
    // The requests in the order they were made, so a test can check the title and filter a button
    // asked for.
    std::vector<file_choice::OpenRequest> m_requests;
    PrescriptionLayoutSection* m_rx = nullptr;
    DocumentLayoutSection* m_doc = nullptr;
};

// ---- prescription form -----------------------------------------------------

TEST_F(PageLayout, FreshInstallationShowsTheSeededLayout) {
    open();
    EXPECT_EQ(x_box("date")->text(), "400");
    EXPECT_EQ(y_box("adresse")->text(), "190");
    EXPECT_TRUE(m_rx->field_bold("nom")->isChecked());
    EXPECT_TRUE(m_rx->field_bold("prenom")->isChecked());
    EXPECT_FALSE(m_rx->field_bold("date")->isChecked());
    EXPECT_TRUE(m_rx->field_active("sexe")->isChecked());
    // An empty size box means that the field has no size of its own; on saving, its options then
    // carry no "size" at all.
    EXPECT_EQ(m_rx->field_size("age")->text(), "");
    // The seeded "portrait" is the list's own "Portrait", not a third entry.
    for (const PageLayoutSection* section :
         {static_cast<PageLayoutSection*>(m_rx), static_cast<PageLayoutSection*>(m_doc)}) {
        EXPECT_EQ(section->orientation_box()->currentText(), "Portrait");
        EXPECT_EQ(section->orientation_box()->count(), 2);
    }
    EXPECT_EQ(m_rx->paper_box()->currentText(), "A4");
    EXPECT_EQ(m_rx->font_size_entry()->text(), "11");
    EXPECT_EQ(m_rx->med_start_y_entry()->text(), "250");
    EXPECT_EQ(m_rx->margin_top_box()->text(), "40");
    EXPECT_EQ(m_rx->image_label()->text(), "Aucun modele");
    EXPECT_FALSE(m_rx->preprinted_switch()->isChecked());
    EXPECT_EQ(m_doc->title_y_box()->text(), "80");
    EXPECT_EQ(m_doc->content_y_box()->text(), "140");
}

TEST_F(PageLayout, SavingWritesTheExactLayoutTexts) {
    open();
    // The edits cover three kinds of input: numbers with spaces around them, boxes left empty, and
    // switches and lists moved off their first value. One save then has to deal with them all.
    x_box("age")->setText(" 160 ");
    y_box("age")->setText(" 0 ");
    x_box("sexe")->setText("");
    y_box("sexe")->setText("");
    m_rx->field_size("nom")->setText(" 14 ");
    m_rx->field_active("sexe")->setChecked(false);
    m_rx->field_bold("date")->setChecked(true);
    m_rx->font_size_entry()->setText("");
    m_rx->med_start_y_entry()->setText(" 300 ");
    m_rx->margin_x_box()->setText("");
    m_rx->preprinted_switch()->setChecked(true);
    m_rx->paper_box()->setCurrentText("A5");
    m_rx->font_box()->setCurrentText("Courier New");
    m_rx->colour_box()->setCurrentText("Bleu");
    save_rx();

    // The whole text is compared, so key order and spacing count as well as values: " 160 " is
    // stored as 160, and the emptied boxes of "sexe" as 0 and 0.
    EXPECT_EQ(stored("prescription_fields"),
              R"({"date": {"x": 400, "y": 80}, "nom": {"x": 150, "y": 120}, "prenom": {"x": 400, "y": 120}, )"
              R"("age": {"x": 160, "y": 0}, "sexe": {"x": 0, "y": 0}, "adresse": {"x": 150, "y": 190}})");
    // Switches are written as 1 or 0, and "size" appears for "nom" alone, the one field whose size
    // box was filled. An inactive field keeps its entry.
    EXPECT_EQ(stored("prescription_field_options"),
              R"({"date": {"active": 1, "bold": 1}, "nom": {"active": 1, "bold": 1, "size": 14}, )"
              R"("prenom": {"active": 1, "bold": 1}, "age": {"active": 1, "bold": 0}, )"
              R"("sexe": {"active": 0, "bold": 0}, "adresse": {"active": 1, "bold": 0}})");
    // An emptied box falls back to its own default, here 11 for the font size and 60 for the left
    // margin further down, and is not stored as 0 like an empty position.
    EXPECT_EQ(stored("prescription_font_size"), "11");
    EXPECT_EQ(stored("prescription_start_y"), "300");
    EXPECT_EQ(stored("prescription_margin_x"), "60");
    EXPECT_EQ(stored("prescription_preprinted"), "1");
    EXPECT_EQ(stored("prescription_paper_size"), "A5");
    EXPECT_EQ(stored("prescription_orientation"), "Portrait");
    EXPECT_EQ(stored("prescription_font_family"), "Courier New");
    EXPECT_EQ(stored("prescription_font_color"), "Bleu");
    ASSERT_FALSE(prompts().empty());
    EXPECT_EQ(prompts().back().title, "Ordonnance");
    EXPECT_EQ(prompts().back().text, "Parametres d'ordonnance enregistres.");

    // The form is opened again to show that the stored texts read back: a Y of 0 returns as "0"
    // and not as an empty box, and the switched-off field stays off.
    open_settings();
    auto* again = m_view->part<PrescriptionLayoutSection>();
    EXPECT_EQ(again->field_entries().at("age").second->text(), "0");
    EXPECT_EQ(again->field_size("nom")->text(), "14");
    EXPECT_FALSE(again->field_active("sexe")->isChecked());
    EXPECT_EQ(again->paper_box()->currentText(), "A5");
}

// Every number of the section, a position as a margin, is a whole number
// that a page can take: no letters, no distance before the page's edge.
TEST_F(PageLayout, NumbersAPageCannotTakeAreRefusedAndNothingIsStored) {
    open();
    // A row holds the box, the bad text and the full message, which names the field and the bound.
    // Positions, margins and line spacing may be 0; font sizes must be above 0, so "0" is refused
    // for a size.
    const std::tuple<QLineEdit*, const char*, const char*> cases[] = {
        {x_box("age"), "15a", "Age X : un nombre entier positif ou nul est attendu."},
        {x_box("date"), "-5", "Date X : un nombre entier positif ou nul est attendu."},
        {y_box("adresse"), "-1", "Adresse Y : un nombre entier positif ou nul est attendu."},
        {y_box("nom"), "1.5", "Nom Y : un nombre entier positif ou nul est attendu."},
        {m_rx->field_size("prenom"), "15a", "Prenom Taille : un nombre entier superieur a zero est attendu."},
        {m_rx->field_size("sexe"), "0", "Sexe Taille : un nombre entier superieur a zero est attendu."},
        {m_rx->font_size_entry(), "15a",
         "Taille police par defaut : un nombre entier superieur a zero est attendu."},
        {m_rx->med_start_y_entry(), "-250",
         "Debut medicaments Y : un nombre entier positif ou nul est attendu."},
        {m_rx->margin_x_box(), "-5", "Marge gauche Rx : un nombre entier positif ou nul est attendu."},
        {m_rx->margin_top_box(), "-5", "Marge haute : un nombre entier positif ou nul est attendu."},
        {m_rx->line_spacing_box(), "15a", "Interligne : un nombre entier positif ou nul est attendu."},
    };
    // A valid change made once and left waiting through the refusals. If a refused save stored the
    // good values before it met the bad one, A5 would show up in the settings at the end.
    m_rx->paper_box()->setCurrentText("A5");
    for (const auto& [box, text, message] : cases) {
        const QString before = box->text();
        box->setText(text);
        save_rx();
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(prompts().back().kind, Kind::Error);
        EXPECT_EQ(prompts().back().title, "Erreur");
        EXPECT_EQ(prompts().back().text, message);
        // The good text is put back so that the next round has just one wrong box; otherwise its
        // message could be about the box of an earlier round.
        box->setText(before);
    }
    EXPECT_EQ(stored("prescription_fields"), kSeededFields);
    EXPECT_EQ(stored("prescription_paper_size"), "A4");
    EXPECT_EQ(stored("prescription_field_options"), "{}");
}

// On a fresh installation (options "{}"), the page prints in bold exactly
// the fields whose "Gras" the form shows ticked, before any save.
TEST_F(PageLayout, TheFormShowsTheWeightThePagePrints) {
    open();
    const db::Record patient{{"last_name", "Duvizu"},      {"first_name", "Amel"},
                             {"birth_date", "1984-03-02"}, {"gender", "Feminin"},
                             {"address", "Rue Khemisti"},  {"wilaya", "31 - Oran"}};
    const db::Record header{{"prescription_date", "2026-06-10"}};
    // The date is fixed and given to both the page and the expected texts, so the age is the same
    // in both: a birth on 1984-03-02 makes 42 years on this day, whenever the test runs.
    const QDate today(2026, 6, 10);
    const QString page = printing::build_prescription_page(
        patient, header, {{{"medication_name", "Doliprane"}}}, db::get_all_settings(), std::nullopt, today);
    for (const QString& key : printing::PRESCRIPTION_FIELD_KEYS) {
        const QString text = printing::prescription_field_text(key, patient, header, today);
        // A field is found by the text it prints, which must fill its div from end to end. The
        // text is escaped because a character such as a dot would otherwise act as a pattern, and
        // the captured style stops at its closing quote, so it belongs to that div alone.
        const QRegularExpression div("<div style=\"([^\"]*)\">" + QRegularExpression::escape(text) +
                                     "</div>");
        const QRegularExpressionMatch placed = div.match(page);
        ASSERT_TRUE(placed.hasMatch()) << key.toStdString();
        EXPECT_EQ(placed.captured(1).contains("font-weight:bold"), m_rx->field_bold(key)->isChecked())
            << key.toStdString();
        EXPECT_TRUE(m_rx->field_active(key)->isChecked()) << key.toStdString();
    }
    // Comparing the two sides would also succeed if nothing were bold in either, so one field is
    // checked to be really ticked.
    EXPECT_TRUE(m_rx->field_bold("nom")->isChecked());
}

// A stored paper or orientation shows as the list's entry of that name,
// whatever its letter case; a value the list does not hold shows as stored.
TEST_F(PageLayout, StoredChoicesShowTheirEntryWhateverTheirCase) {
    // A row holds the key, the stored text, the text shown and the length of the list. "Lettre" is
    // on neither standard line, so it is added as a third entry, while a mere difference of case
    // leaves the list at two.
    const std::tuple<const char*, const char*, const char*, int> cases[] = {
        {"prescription_orientation", "PAYSAGE", "Paysage", 2},
        {"document_orientation", "portrait", "Portrait", 2},
        {"prescription_paper_size", "a5", "A5", 2},
        {"document_paper_size", "Lettre", "Lettre", 3},
    };
    for (const auto& [key, value, shown, entries] : cases)
        db::set_setting(key, value);
    open();
    const std::map<QString, QComboBox*> boxes = {{"prescription_orientation", m_rx->orientation_box()},
                                                 {"document_orientation", m_doc->orientation_box()},
                                                 {"prescription_paper_size", m_rx->paper_box()},
                                                 {"document_paper_size", m_doc->paper_box()}};
    for (const auto& [key, value, shown, entries] : cases) {
        EXPECT_EQ(boxes.at(key)->currentText(), shown) << key;
        EXPECT_EQ(boxes.at(key)->count(), entries) << key;
    }
    // Saving writes the text of the entry shown: "portrait" becomes "Portrait", while the added
    // "Lettre" is kept and not replaced by a paper from the list.
    click(button(m_view, "Enregistrer documents"));
    EXPECT_EQ(stored("document_orientation"), "Portrait");
    EXPECT_EQ(stored("document_paper_size"), "Lettre");
}

TEST_F(PageLayout, UnreadableLayoutJsonLeavesEmptyBoxesAndDefaultSwitches) {
    // Three ways to be unusable: text that is not JSON, valid JSON that is an array where an
    // object is needed, and an empty number. None of them may stop the form from opening or raise
    // a prompt.
    db::set_setting("prescription_fields", "{pas du json");
    db::set_setting("prescription_field_options", "[1]");
    db::set_setting("prescription_font_size", "");
    open();
    for (const char* key : {"date", "nom", "adresse"}) {
        EXPECT_EQ(x_box(key)->text(), "") << key;
        EXPECT_EQ(y_box(key)->text(), "") << key;
    }
    // With no options to read, the switches take the same state as on a new installation: "nom" is
    // bold and the fields are active.
    EXPECT_TRUE(m_rx->field_bold("nom")->isChecked());
    EXPECT_TRUE(m_rx->field_active("date")->isChecked());
    // An empty stored size is shown as it is; the default of 11 comes in when the form is saved,
    // not when it is opened.
    EXPECT_EQ(m_rx->font_size_entry()->text(), "");
    EXPECT_TRUE(prompts().empty());
}

TEST_F(PageLayout, DocumentSectionSavesItsKeysWithDefaultsForEmptyBoxes) {
    db::set_setting("document_orientation", "Paysage");
    open();
    EXPECT_EQ(m_doc->orientation_box()->currentText(), "Paysage");
    // The two emptied boxes test the defaults of this section, 11 for the size and 50 for the
    // bottom margin; the title position tests the removal of spaces.
    m_doc->font_size_box()->setText("");
    m_doc->title_y_box()->setText(" 95 ");
    m_doc->margin_bottom_box()->setText("");
    m_doc->font_box()->setCurrentText("Times New Roman");
    m_doc->colour_box()->setCurrentText("Gris");
    m_doc->preprinted_switch()->setChecked(true);
    click(button(m_view, "Enregistrer documents"));
    EXPECT_EQ(prompts().back().title, "Documents");
    EXPECT_EQ(prompts().back().text, "Parametres de documents enregistres.");
    EXPECT_EQ(stored("document_font_size"), "11");
    EXPECT_EQ(stored("document_title_y"), "95");
    EXPECT_EQ(stored("document_margin_bottom"), "50");
    EXPECT_EQ(stored("document_font_name"), "Times New Roman");
    EXPECT_EQ(stored("document_text_color"), "Gris");
    EXPECT_EQ(stored("document_preprinted"), "1");
    EXPECT_EQ(stored("document_orientation"), "Paysage");

    // A second save with a word in place of a number is refused, and the key keeps 140, the value
    // written by the save before it.
    m_doc->content_y_box()->setText("cent");
    click(button(m_view, "Enregistrer documents"));
    EXPECT_EQ(prompts().back().text, "Contenu Y : un nombre entier positif ou nul est attendu.");
    EXPECT_EQ(stored("document_content_y"), "140");
}

// ---- stationery images -------------------------------------------------------

TEST_F(PageLayout, ChosenImagesAreCopiedUnderFreeNamesAndStoredAtOnce) {
    open();
    m_chosen = make_image("scan.png", 40, 60);
    click(button(m_view, "Charger image"));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].title, "Image modele ordonnance");
    EXPECT_EQ(m_requests[0].filter, "Images (*.png *.jpg *.jpeg *.bmp)");
    // The setting is read straight after the click, with no save of the form: choosing an image
    // stores the path of the copy, not that of the chosen file.
    EXPECT_EQ(stored("prescription_template_path"), templates("scan.png"));
    EXPECT_TRUE(QFileInfo::exists(templates("scan.png")));
    EXPECT_EQ(m_rx->image_label()->text(), "scan.png");
    // The copy keeps the modification time of its source.
    EXPECT_EQ(QFileInfo(templates("scan.png")).lastModified(), QFileInfo(m_chosen).lastModified());

    // The same chosen file is loaded for the other section. Its copy gets the prefix "doc_", so
    // the two sections do not share one file.
    click(button(m_view, "Charger image document"));
    EXPECT_EQ(m_requests.back().title, "Image modele documents medicaux");
    EXPECT_EQ(stored("document_template_path"), templates("doc_scan.png"));
    EXPECT_EQ(m_doc->image_label()->text(), "doc_scan.png");

    // A new scan of the same name never replaces the copy in use.
    const QByteArray first = [] {
        QFile f(templates("scan.png"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The source itself is overwritten with an image of another size under the same name. As
    // templates/scan.png already exists, the new copy becomes scan_2.png, and the older copy must
    // still hold the bytes read just before.
    m_chosen = make_image("scan.png", 80, 30);
    click(button(m_view, "Charger image"));
    EXPECT_EQ(stored("prescription_template_path"), templates("scan_2.png"));
    QFile kept(templates("scan.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), first);
    EXPECT_TRUE(prompts().empty());
}

// A chosen file that the editor could not show is refused with the reason,
// for either section, and nothing is stored or copied.
TEST_F(PageLayout, ImagesTheEditorCannotShowAreRefusedAndNothingChanges) {
    open();
    // The bytes are read in full before the file is emptied, then the first half is written back.
    // Such a file passes a check of its header alone, so the refusal shows that the pixels are
    // decoded too.
    const QString half_png = [this] {
        QFile full(make_image("coupee.png", 400, 600));
        EXPECT_TRUE(full.open(QIODevice::ReadWrite));
        const QByteArray bytes = full.readAll();
        full.resize(0);
        full.write(bytes.left(bytes.size() / 2)); // the header reads, the pixels do not
        return full.fileName();
    }();
    // The expected text is just the start of the message, which is enough to tell an unreadable
    // file from one that is too large. At 24000 by 34000 the image has 816 million pixels, against
    // a limit of 50 million.
    const struct {
        const char* what;
        QString path;
        const char* button;
        QString starts;
    } cases[] = {
        {"not an image", write_file("notes.png", "pas une image"), "Charger image",
         "Le fichier choisi n'est pas une image lisible"},
        {"cut in half", half_png, "Charger image", "Le fichier choisi n'est pas une image lisible"},
        {"too large", huge_jpeg("scan_geant.jpg"), "Charger image",
         "Cette image fait 24000 x 34000 pixels : l'editeur de positionnement affiche des images d'au plus "
         "50 "
         "millions de pixels."},
        {"too large for the documents", huge_jpeg("scan_geant.jpg"), "Charger image document",
         "Cette image fait 24000 x 34000 pixels"},
    };
    for (const auto& c : cases) {
        // Emptying the list in each round lets the size check prove that one refusal raises one
        // prompt, not none and not two.
        clear_prompts();
        m_chosen = c.path;
        click(button(m_view, c.button));
        ASSERT_EQ(prompts().size(), 1u) << c.what;
        EXPECT_EQ(prompts()[0].title, "Erreur") << c.what;
        EXPECT_TRUE(prompts()[0].text.startsWith(c.starts))
            << c.what << ": " << prompts()[0].text.toStdString();
    }
    EXPECT_TRUE(prompts().back().text.endsWith("Rien n'a ete enregistre."));
    EXPECT_EQ(stored("prescription_template_path"), "");
    EXPECT_EQ(stored("document_template_path"), "");
    EXPECT_EQ(m_rx->image_label()->text(), "Aucun modele");
    EXPECT_EQ(m_doc->image_label()->text(), "Aucun modele");
    // The folder is looked at directly, because a copy made before the refusal would leave a file
    // there that no setting points to.
    EXPECT_TRUE(QDir(stationery::templates_dir()).entryList(QDir::Files).isEmpty());

    clear_prompts();
    // An empty path is a cancelled choice, which is passed over in silence and not reported as an
    // unreadable image.
    m_chosen.clear();
    click(button(m_view, "Charger image"));
    EXPECT_TRUE(prompts().empty());
}

// ---- field placement editor ------------------------------------------------------

TEST_F(PageLayout, EditorNeedsAStoredImageThatLoads) {
    // The form is opened once and the setting is changed under it, so the editor has to read the
    // stored path at the click. No path and a path to a missing file give the same message; a file
    // that is there but cannot be shown gives its own reason.
    open();
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(prompts().back().title, "Modele");
    EXPECT_EQ(prompts().back().text, "Chargez d'abord une image.");

    db::set_setting("prescription_template_path", QDir(home()).filePath("gone.png"));
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(prompts().back().text, "Chargez d'abord une image.");

    const QString broken = QDir(home()).filePath("broken.png");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("xx");
    // Closed here so that the two bytes are on disk before the editor tries to read them.
    f.close();
    db::set_setting("prescription_template_path", broken);
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(prompts().back().title, "Modele");
    EXPECT_TRUE(prompts().back().text.startsWith("Le fichier modele ne se lit pas comme une image"));

    // One stored before such images were refused: said, not a blank canvas.
    db::set_setting("prescription_template_path", huge_jpeg("geant.jpg"));
    EXPECT_EQ(open_editor(), nullptr);
    EXPECT_EQ(prompts().back().title, "Modele");
    EXPECT_TRUE(prompts().back().text.startsWith("Cette image fait 24000 x 34000 pixels"));
}

TEST_F(PageLayout, EditorShowsAWideImageAtHalfSizeAndWritesFullSizePixels) {
    // At 1560 pixels the image is shown 780 wide, a ratio of 0.5, so a canvas position is half the
    // position on the image and each click below is written doubled.
    db::set_setting("prescription_template_path", make_image("large.png", 1560, 2200));
    open();
    TemplateEditorDialog* editor = open_editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Editeur modele ordonnance");
    EXPECT_TRUE(editor->isModal());
    EXPECT_DOUBLE_EQ(editor->ratio(), 0.5);
    EXPECT_EQ(editor->shown_size(), QSize(780, 1100));
    EXPECT_EQ(editor->canvas()->size(), QSize(780, 1100));
    EXPECT_EQ(editor->active_item(), "date");
    // The stored positions show scaled; the start line is at 250 / 2.
    EXPECT_EQ(editor->marker("date"), QPoint(200, 40));
    EXPECT_EQ(editor->med_line_y(), 125);

    // The click at (200, 100) is divided by the ratio and fills the boxes with 400 and 200. The
    // marker stays at the canvas point, and the choice moves on to the next field.
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(x_box("date")->text(), "400");
    EXPECT_EQ(y_box("date")->text(), "200");
    EXPECT_EQ(editor->marker("date"), QPoint(200, 100));
    EXPECT_EQ(editor->active_item(), "nom");
    EXPECT_EQ(editor->coordinate_text(), "X=400, Y=200");

    // Moving the mouse only changes the text shown, with the name of the field that the next click
    // would place: (51, 77) reads as 102 and 154.
    QTest::mouseMove(editor->canvas(), QPoint(51, 77));
    EXPECT_EQ(editor->coordinate_text(), "Nom: X=102, Y=154");

    // After scrolling, a click still gives the position on the image.
    editor->scroll_area()->verticalScrollBar()->setValue(300);
    // A point of the visible area, not of the canvas. mapFrom adds the scrolled distance: with the
    // bar at 300, y = 40 becomes 340 on the canvas and 680 in the box.
    const QPoint on_screen(120, 40);
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {},
                      editor->canvas()->mapFrom(editor->scroll_area()->viewport(), on_screen));
    EXPECT_EQ(x_box("nom")->text(), "240");
    // The bar is asked for its value because it may stop short of 300 if its range is smaller.
    EXPECT_EQ(y_box("nom")->text(),
              QString::number((40 + editor->scroll_area()->verticalScrollBar()->value()) * 2));

    // The remaining fields take their turn in order, one click each. They may share one point:
    // (11, 21) gives 22 and 42 to each of them.
    for (const char* key : {"prenom", "age", "sexe", "adresse"}) {
        EXPECT_EQ(editor->active_item(), key);
        QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(11, 21));
    }
    EXPECT_EQ(editor->active_item(), TemplateEditorDialog::MED);
    EXPECT_EQ(x_box("adresse")->text(), "22");
    // For the medication start only the height counts, so y = 301 is written as 602. This item is
    // the last and stays chosen, which is why a second click moves the line again, to 666.
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(5, 301));
    EXPECT_EQ(m_rx->med_start_y_entry()->text(), "602");
    EXPECT_EQ(editor->med_line_y(), 301);
    EXPECT_EQ(editor->active_item(), TemplateEditorDialog::MED);
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(5, 333));
    EXPECT_EQ(m_rx->med_start_y_entry()->text(), "666");

    // A field's button picks it again; the click moves only that field.
    editor->item_button("age")->click();
    EXPECT_EQ(editor->active_item(), "age");
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_EQ(x_box("age")->text(), "600");
    EXPECT_EQ(y_box("age")->text(), "300");
    // "date" still holds its first value, so choosing "age" again did not restart the round from
    // the first field.
    EXPECT_EQ(x_box("date")->text(), "400");
    EXPECT_EQ(editor->marker("age"), QPoint(300, 150));

    // Closing stores nothing: the form's save does.
    click(button(editor, "Appliquer"));
    // The dialog may go away only once the event loop has run, so its end is waited for, up to
    // five seconds, before the settings are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_rx->editor() == nullptr; }, 5000));
    EXPECT_EQ(stored("prescription_fields"), kSeededFields);
    EXPECT_EQ(stored("prescription_start_y"), "250");
    // The editor has written only to the form's boxes so far; this save is what takes the new
    // positions and the start line to the settings.
    save_rx();
    EXPECT_TRUE(stored("prescription_fields").contains(R"("age": {"x": 600, "y": 300})"));
    EXPECT_EQ(stored("prescription_start_y"), "666");
}

TEST_F(PageLayout, EditorShowsANarrowImageAtItsOwnSize) {
    db::set_setting("prescription_template_path", make_image("a5.png", 600, 850));
    open();
    // The boxes are edited but not saved, and the editor takes its markers from them. They cover
    // an empty pair, a pair at 0 and 0, and texts that are not whole numbers.
    x_box("nom")->setText("");
    y_box("nom")->setText("");
    x_box("age")->setText("0");
    y_box("age")->setText("0");
    x_box("sexe")->setText("12.7");
    y_box("sexe")->setText("abc");
    m_rx->med_start_y_entry()->setText("");
    TemplateEditorDialog* editor = open_editor();
    ASSERT_TRUE(editor);
    EXPECT_DOUBLE_EQ(editor->ratio(), 1.0);
    EXPECT_EQ(editor->shown_size(), QSize(600, 850));
    // None of the three has a marker: 0 and 0 counts as not placed, just like an empty or
    // unreadable pair, whereas "prenom" still shows at its stored place.
    EXPECT_FALSE(editor->marker("nom"));
    EXPECT_FALSE(editor->marker("age"));
    EXPECT_FALSE(editor->marker("sexe"));
    EXPECT_EQ(editor->marker("prenom"), QPoint(400, 120));
    // With its box empty, the start line falls back to 250, which is also 250 on the canvas as the
    // ratio is 1.
    EXPECT_EQ(editor->med_line_y(), 250);

    // A field without a marker can still be chosen by its button; the click then gives it both its
    // numbers and its marker, unscaled at this ratio.
    editor->item_button("nom")->click();
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(123, 456));
    EXPECT_EQ(x_box("nom")->text(), "123");
    EXPECT_EQ(y_box("nom")->text(), "456");
    EXPECT_EQ(editor->marker("nom"), QPoint(123, 456));
    editor->close();
}

} // namespace
