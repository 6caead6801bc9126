/*
 * Checks the HTML that document_page builds from a settings map, a title, a text and optional
 * image bytes. Most tests look for exact fragments of markup and CSS, so a change of spacing or of
 * declaration order fails them even when the page looks the same. The last test prints the page to
 * PDF and measures where the words land, which string checks cannot show. Each test builds its own
 * settings and shares no state with the others.
 */
#include "printing/document_page.h"
#include "support/pdf_render.h"

#include <gtest/gtest.h>

using printing::document_page;
using printing::Settings;

namespace {

TEST(DocumentPage, SeededLayoutWithoutSettings) {
    const QString html =
        document_page({}, QStringLiteral("Certificat medical"), QStringLiteral("Ligne 1"), std::nullopt);
    // Adjacent literals without a comma between them join into one fragment. A comma added inside
    // the title or content rule would split it into two weaker checks that no longer pin the order
    // of the declarations.
    const QStringList wanted = {
        "<title>Certificat medical</title>",
        "@page { size: A4 portrait; margin: 0; }",
        "font-family: 'Arial', Arial, sans-serif; font-size: 11px; color: #000000;",
        ".doc-title { position: absolute; left: 60px; top: 80px; right: 60px; font-size: 13px; font-weight: "
        "bold; text-transform: uppercase; text-align: center; }",
        ".doc-content { position: absolute; left: 60px; top: 0; right: 60px; padding-top: 140px;"
        " padding-bottom: 50px; box-decoration-break: clone; }",
        ".doc-content p { margin: 0; padding: 0; line-height: 20px; white-space: pre-wrap; }",
        "<body onload=\"window.print()\">",
        "<div class=\"doc-title\">Certificat medical</div>",
        "<p>Ligne 1</p>",
    };
    for (const QString& w : wanted)
        EXPECT_TRUE(html.contains(w)) << w.toStdString() << "\n" << html.toStdString();
    // The image argument is nullopt here, so no background may appear.
    EXPECT_FALSE(html.contains("background-image"));
}

// Each row sets only the keys it needs and leaves the others to their defaults. An unknown colour
// such as "Rouge" falls back to black, and a font name holding a quote falls back to Arial. An
// empty or blank number counts as absent. The font size is not copied straight into the CSS: a
// stored 14 comes out as 16px, while an empty one gives 11px.
TEST(DocumentPage, SettingsShapeTheStyle) {
    struct Case {
        Settings settings;
        QStringList wanted;
    };
    const std::vector<Case> cases = {
        {{{"document_paper_size", "A4"}, {"document_orientation", "Paysage"}}, {"size: A4 landscape;"}},
        {{{"document_paper_size", "A5"}, {"document_orientation", "portrait"}}, {"size: A5 portrait;"}},
        {{{"document_text_color", "Bleu"}}, {"color: #00008B;"}},
        {{{"document_text_color", "Rouge"}}, {"color: #000000;"}},
        {{{"document_font_name", "Times New Roman"}}, {"font-family: 'Times New Roman', Arial"}},
        {{{"document_font_name", "x'; } body { color: red"}}, {"font-family: 'Arial', Arial"}},
        {{{"document_font_size", "14"}, {"document_line_spacing", "2"}},
         {"font-size: 16px;", "line-height: 20px;"}},
        {{{"document_font_size", ""},
          {"document_title_y", " "},
          {"document_content_y", ""},
          {"document_margin_x", ""}},
         {"font-size: 11px;", "top: 80px;", "padding-top: 140px;", "left: 60px;"}},
        {{{"document_title_y", "100"}, {"document_content_y", "200"}, {"document_margin_x", "30"}},
         {"left: 30px; top: 100px; right: 30px;", "left: 30px; top: 0; right: 30px; padding-top: 200px;"}},
        {{{"document_margin_bottom", "80"}}, {"padding-bottom: 80px;"}},
        {{{"document_margin_bottom", ""}}, {"padding-bottom: 50px;"}},
    };
    for (const Case& c : cases) {
        const QString html = document_page(c.settings, "T", "x", std::nullopt);
        for (const QString& w : c.wanted)
            EXPECT_TRUE(html.contains(w)) << w.toStdString();
    }
}

// A filled layout number is refused with a PrintError, where a bad font name or colour quietly
// falls back. All three values begin with digits, so a parser that stops at the first other
// character would wrongly take "12px" as 12 and let the page through.
TEST(DocumentPage, LayoutSettingThatIsNotAWholeNumberStopsThePage) {
    for (const char* key : {"document_font_size", "document_title_y", "document_content_y",
                            "document_margin_x", "document_line_spacing", "document_margin_bottom"}) {
        for (const char* value : {"12px", "1.5", "80; } body { display:none"}) {
            EXPECT_THROW(document_page({{key, value}}, "T", "x", std::nullopt), printing::PrintError)
                << key << " " << value;
        }
    }
}

// The text is cut at each line feed. The second line holds only spaces and a carriage return, so
// it becomes a paragraph with &nbsp;, which keeps its height. The final line feed leaves an empty
// fourth line, which gets a paragraph of its own too.
TEST(DocumentPage, ParagraphsTitleAndEscaping) {
    const QString html =
        document_page({}, QString(), "Premiere <b>ligne</b> & co\n   \r\nTroisieme\n", std::nullopt);
    // An empty title gets a fallback in the title element only; the visible heading stays empty.
    EXPECT_TRUE(html.contains("<title>Document medical</title>"));
    EXPECT_TRUE(html.contains("<div class=\"doc-title\"></div>"));
    EXPECT_TRUE(
        html.contains("<p>Premiere &lt;b&gt;ligne&lt;/b&gt; &amp; co</p>\n<p>&nbsp;</p>\n<p>Troisieme</p>\n"
                      "<p>&nbsp;</p>\n</div>"));
    EXPECT_FALSE(html.contains("<b>ligne"));
    // The title is written both in the head and in the body, so this one check covers the escaping
    // in both places.
    const QString hostile = document_page({}, "</title><script>x</script>", "a", std::nullopt);
    EXPECT_FALSE(hostile.contains("<script>"));
}

// The extension is matched whatever its case: ".JPG" gives image/jpeg. The bytes "abc" are YWJj in
// base64, which is what the data URL must carry.
TEST(DocumentPage, StationeryImageOnlyWhenReadAndNotPreprinted) {
    const Settings jpg = {{"document_template_path", "/modeles/papier.JPG"}};
    EXPECT_EQ(printing::document_stationery_path(jpg), "/modeles/papier.JPG");
    const QString with = document_page(jpg, "T", "x", QByteArray("abc"));
    // A fixed layer under the text, which the browser prints on every page.
    EXPECT_TRUE(with.contains(".stationery { position: fixed; left: 0; top: 0; width: 100%; height: 100%;"
                              " z-index: -1; background-image: url('data:image/jpeg;base64,YWJj');"
                              " background-size: 100% 100%; background-repeat: no-repeat; }"));
    EXPECT_TRUE(with.contains("<body onload=\"window.print()\">\n<div class=\"stationery\"></div>\n"
                              "<div class=\"doc-title\">"));
    // On preprinted paper the image is not even read.
    Settings preprinted = jpg;
    preprinted["document_preprinted"] = "1";
    EXPECT_EQ(printing::document_stationery_path(preprinted), "");
    // The preprinted page is handed image bytes all the same, so document_page must drop them
    // itself and not count on its caller having skipped the read. The second page has a template
    // path but no bytes.
    for (const QString& without : {document_page(preprinted, "T", "x", QByteArray("abc")),
                                   document_page(jpg, "T", "x", std::nullopt)}) {
        EXPECT_FALSE(without.contains("background"));
        EXPECT_FALSE(without.contains("stationery"));
    }
}

TEST(DocumentPage, RendersTitleAndTextAtTheirDistances) {
    const Settings settings = {{"document_paper_size", "A5"},
                               {"document_orientation", "portrait"},
                               {"document_title_y", "100"},
                               {"document_content_y", "200"},
                               {"document_margin_x", "60"}};
    const QString html =
        document_page(settings, "Certificat medical", "Bonjour <b>Madame</b>\n\nFin", std::nullopt);
    // The macro declares doc and can end the test early, so it has to stand in the test body
    // itself.
    RENDER_PDF_OR_SKIP(doc, html);
    ASSERT_EQ(doc.pages.size(), 1u);
    const pdf::Page& page = doc.pages[0];
    EXPECT_NEAR(page.width, pdf::A5.width, 1.0);
    EXPECT_NEAR(page.height, pdf::A5.height, 1.0);

    // The style sheet turns the title into capitals, so the PDF holds CERTIFICAT although the
    // input says Certificat.
    const auto title = page.word("CERTIFICAT");
    ASSERT_TRUE(title) << page.text().toStdString();
    // Settings are in CSS pixels and PDF positions in points. One pixel is 0.75 point, so a title
    // set at 100 should start near 75 points.
    EXPECT_NEAR(title->y_min, pdf::px_to_pt(100), pdf::mm_to_pt(2));
    // Centred between the margins.
    const auto medical = page.word("MEDICAL");
    ASSERT_TRUE(medical);
    // Both side margins are 60 pixels, so the middle of the two title words must fall on the
    // middle of the page.
    EXPECT_NEAR((title->x_min + medical->x_max) / 2, page.width / 2, pdf::mm_to_pt(2));

    // The typed tags must be printed as plain characters: had they reached the browser as markup,
    // this phrase would not be found.
    const auto text = page.phrase("Bonjour <b>Madame</b>");
    ASSERT_TRUE(text) << page.text().toStdString();
    EXPECT_NEAR(text->x_min, pdf::px_to_pt(60), pdf::mm_to_pt(1));
    EXPECT_NEAR(text->y_min, pdf::px_to_pt(200), pdf::mm_to_pt(2));
    // The empty line keeps its height: the last line stands two lines lower.
    const auto last = page.word("Fin");
    ASSERT_TRUE(last);
    // Each line is 20 pixels high, and "Fin" is the third one, so it stands 40 pixels, or 30
    // points, below the first.
    EXPECT_NEAR(last->y_min - text->y_min, pdf::px_to_pt(2 * 20), pdf::mm_to_pt(1));
}

} // namespace
