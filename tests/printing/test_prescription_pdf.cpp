/*
 * Takes the page from build_prescription_page through a real rendering to PDF and checks where the
 * words land on paper. Each test makes its settings, builds the HTML, renders it into doc, then
 * looks up words or phrases on the first page and compares their boxes with the positions asked
 * for. Settings are in CSS pixels and the boxes in points, so expected values go through px_to_pt
 * and tolerances through mm_to_pt. Comparing boxes leaves the exact markup free to change as long
 * as the print stays the same.
 */
#include "printing/prescription_page.h"
#include "support/pdf_render.h"

#include <QByteArray>

namespace {

using printing::Settings;

// The day the pages are printed.
const QDate kToday(2026, 6, 10);

class PrescriptionPdf : public ::testing::Test {
protected:
    // The empty city leaves two blanks inside the address in the HTML. HTML draws a run of blanks
    // as one, so the phrase looked up in the PDF is "Rue Khemisti Oran".
    static db::Record patient() {
        return {{"last_name", "Duvizu"}, {"first_name", "Amel"},      {"birth_date", "1984-03-02"},
                {"gender", "Feminin"},   {"address", "Rue Khemisti"}, {"city", ""},
                {"wilaya", "31 - Oran"}};
    }
    // The instructions hold typed tags, which must be readable on paper as they stand. The empty
    // form and duration print nothing.
    static db::Records lines() {
        return {{{"medication_name", "Doliprane"},
                 {"dosage", "1 g"},
                 {"form", ""},
                 {"quantity", "2 boites"},
                 {"frequency", "3 fois par jour"},
                 {"duration", ""},
                 {"instructions", "<b>x</b>"}}};
    }
    // Font family, colour and template path are not set, so the builder's defaults apply. The x
    // positions all lie within A5 portrait, the narrowest sheet used, which is about 559 pixels
    // wide.
    static Settings settings(const QString& paper, const QString& orientation) {
        return {{"prescription_fields", R"({"date": {"x": 400, "y": 80}, "nom": {"x": 150, "y": 120},)"
                                        R"( "prenom": {"x": 330, "y": 120}, "age": {"x": 150, "y": 155},)"
                                        R"( "sexe": {"x": 300, "y": 155}, "adresse": {"x": 40, "y": 190}})"},
                {"prescription_field_options", R"({"nom": {"active": 1, "bold": 1, "size": 14}})"},
                {"prescription_font_size", "11"},
                {"prescription_start_y", "260"},
                {"prescription_margin_x", "70"},
                {"prescription_line_spacing", "5"},
                {"prescription_paper_size", paper},
                {"prescription_orientation", orientation}};
    }
};

TEST_F(PrescriptionPdf, PaperSizeAndOrientation) {
    struct Case {
        QString paper, orientation;
        // Given as for portrait, with the width the shorter side; the checks swap the two sides
        // for landscape.
        pdf::PaperSize size;
        bool landscape;
    };
    const std::vector<Case> cases = {
        {"A4", "portrait", pdf::A4, false},
        {"A4", "Paysage", pdf::A4, true},
        {"A5", "Portrait", pdf::A5, false},
        {"A5", "Paysage", pdf::A5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.paper + " " + c.orientation).toStdString());
        const QString html =
            printing::build_prescription_page(patient(), {{"prescription_date", "2026-06-10"}}, lines(),
                                              settings(c.paper, c.orientation), std::nullopt, kToday);
        RENDER_PDF_OR_SKIP(doc, html);
        // The whole prescription must fit on one sheet in each format, and pages[0] can be read
        // only once this holds.
        ASSERT_EQ(doc.pages.size(), 1u);
        const pdf::Page& page = doc.pages[0];
        EXPECT_EQ(page.landscape(), c.landscape);
        EXPECT_NEAR(page.width, c.landscape ? c.size.height : c.size.width, 1.0);
        EXPECT_NEAR(page.height, c.landscape ? c.size.width : c.size.height, 1.0);
        EXPECT_TRUE(doc.page_size_line.contains(c.paper)) << doc.page_size_line.toStdString();

        // Every placed field starts within 2 mm of its position.
        const std::vector<std::tuple<QString, double, double>> fields = {
            {"10/06/2026", 400, 80}, {"DUVIZU", 150, 120},  {"Amel", 330, 120},
            {"42 ans", 150, 155},    {"Feminin", 300, 155}, {"Rue Khemisti Oran", 40, 190},
        };
        // At 96 pixels and 72 points to the inch, the date's x of 400 pixels is 300 points, and
        // the 2 mm allowed are a little under 6 points.
        for (const auto& [text, x, y] : fields) {
            const auto word = page.phrase(text);
            // Stops the test when the text is not found, as word is dereferenced right after.
            ASSERT_TRUE(word.has_value()) << text.toStdString() << " in " << page.text().toStdString();
            EXPECT_NEAR(word->x_min, pdf::px_to_pt(x), pdf::mm_to_pt(2)) << text.toStdString();
            EXPECT_NEAR(word->y_min, pdf::px_to_pt(y), pdf::mm_to_pt(2)) << text.toStdString();
        }
        // The medication block starts at its top and its offset.
        const auto first = page.phrase("1. Doliprane 1 g");
        ASSERT_TRUE(first.has_value()) << page.text().toStdString();
        EXPECT_NEAR(first->x_min, pdf::px_to_pt(70), pdf::mm_to_pt(2));
        EXPECT_NEAR(first->y_min, pdf::px_to_pt(260), pdf::mm_to_pt(2));
        const auto posologie = page.phrase("Posologie: 3 fois par jour");
        ASSERT_TRUE(posologie.has_value());
        // Details are indented by the 20-pixel left margin of the .med-detail rule, on top of the
        // block's own 70.
        EXPECT_NEAR(posologie->x_min, pdf::px_to_pt(70 + 20), pdf::mm_to_pt(2));
        // Only the order down the page is checked, since the exact distance depends on the line
        // heights.
        EXPECT_GT(posologie->y_min, first->y_min);
        // Markup typed by the doctor prints as typed.
        EXPECT_TRUE(page.word("<b>x</b>").has_value()) << page.text().toStdString();
        // The 14-pixel last name is taller than the 11-pixel first name.
        EXPECT_GT(page.word("DUVIZU")->y_max - page.word("DUVIZU")->y_min,
                  page.word("Amel")->y_max - page.word("Amel")->y_min);
    }
}

// The same scan is passed both times and only the preprinted flag differs, so the image count
// shows the effect of the flag alone: one image on plain paper, none on preprinted.
TEST_F(PrescriptionPdf, StationeryPrintsAsBackgroundUnlessPreprinted) {
    const QByteArray scan = pdf::blank_png(794, 1123); // A4 scanned at 96 dpi
    for (const QString preprinted : {"0", "1"}) {
        SCOPED_TRACE(preprinted.toStdString());
        Settings s = settings("A4", "portrait");
        s["prescription_template_path"] = "/modeles/modele.png";
        s["prescription_preprinted"] = preprinted;
        // The header is empty because the printed date plays no part here; only the image and the
        // name are looked at.
        RENDER_PDF_OR_SKIP(doc, printing::build_prescription_page(patient(), {}, lines(), s, scan, kToday));
        EXPECT_EQ(pdf::image_count(doc), preprinted == "0" ? 1 : 0);
        EXPECT_TRUE(doc.pages[0].word("DUVIZU").has_value());
    }
}

// The expected places are fractions of the rendered page, so the check does not repeat the
// builder's own scaling. Without scaling, x = 827 would lie beyond the right edge of an A4 page
// about 794 pixels wide.
TEST_F(PrescriptionPdf, AFieldClickedOnA300DpiScanPrintsWhereItWasClicked) {
    Settings s = settings("A4", "portrait");
    s["prescription_template_path"] = "/modeles/scan_300dpi.png";
    // A third of the way across the scan, a tenth of the way down.
    s["prescription_fields"] = R"({"nom": {"x": 827, "y": 351}})";
    // 1754 is half of the scan's 3508 rows, just as 827 / 2480 is about a third and 351 / 3508
    // about a tenth.
    s["prescription_start_y"] = "1754"; // half way down
    RENDER_PDF_OR_SKIP(doc, printing::build_prescription_page(patient(), {}, lines(), s,
                                                              pdf::blank_png(2480, 3508), kToday));
    const pdf::Page& page = doc.pages[0];
    const auto name = page.word("DUVIZU");
    ASSERT_TRUE(name.has_value()) << page.text().toStdString();
    EXPECT_NEAR(name->x_min, page.width / 3, pdf::mm_to_pt(2));
    EXPECT_NEAR(name->y_min, page.height / 10, pdf::mm_to_pt(2));
    const auto first = page.phrase("1. Doliprane 1 g");
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(first->y_min, page.height / 2, pdf::mm_to_pt(2));
}

} // namespace
