#include "support/pdf_render.h"

#include <cmath>

namespace {

// The harness itself: a page sized by its @page rule, a text placed in CSS
// pixels, and a text that would be markup if it were not escaped.
TEST(PdfHarness, ReadsBackPageSizeAndWordBoxes) {
    const QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                                        "@page { size: A5 landscape; margin: 0; } body { margin: 0; }"
                                        "</style></head><body onload=\"window.print()\">"
                                        "<div style=\"position:absolute; left:200px; top:100px; "
                                        "font-size:12px;\">Bonjour &lt;b&gt;x&lt;/b&gt;</div>"
                                        "</body></html>");
    RENDER_PDF_OR_SKIP(doc, html);
    ASSERT_EQ(doc.pages.size(), 1u);
    const pdf::Page& page = doc.pages[0];
    EXPECT_TRUE(page.landscape());
    EXPECT_NEAR(page.width, pdf::A5.height, 1.0);
    EXPECT_NEAR(page.height, pdf::A5.width, 1.0);
    EXPECT_TRUE(doc.page_size_line.contains(QStringLiteral("A5"))) << doc.page_size_line.toStdString();

    const auto hello = page.word(QStringLiteral("Bonjour"));
    ASSERT_TRUE(hello.has_value()) << page.text().toStdString();
    EXPECT_NEAR(hello->x_min, pdf::px_to_pt(200), pdf::mm_to_pt(1));
    EXPECT_NEAR(hello->y_min, pdf::px_to_pt(100), pdf::mm_to_pt(2));
    EXPECT_TRUE(page.phrase(QStringLiteral("Bonjour <b>x</b>")).has_value()) << page.text().toStdString();
}

} // namespace
