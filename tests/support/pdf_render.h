#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

// Printed pages as a real browser prints them: the HTML is rendered to PDF
// by headless Chromium and read back with poppler (pdfinfo, pdftotext
// -bbox). Lengths are in PDF points, from the page's top-left corner; one
// CSS pixel is 0.75 point.
namespace pdf {

constexpr double kPointsPerPx = 0.75;
constexpr double kPointsPerMm = 72.0 / 25.4;

inline double px_to_pt(double px) {
    return px * kPointsPerPx;
}
inline double mm_to_pt(double mm) {
    return mm * kPointsPerMm;
}

// Paper sizes in points, portrait.
struct PaperSize {
    double width;
    double height;
};
inline constexpr PaperSize A4{595.28, 841.89};
inline constexpr PaperSize A5{419.53, 595.28};

struct Word {
    QString text;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

struct Page {
    double width = 0;
    double height = 0;
    std::vector<Word> words;

    // The words, in reading order, joined by blanks.
    QString text() const;
    // The first word equal to text, or nothing.
    std::optional<Word> word(const QString& text) const;
    // The first word of the first run of consecutive words whose texts
    // join (by blanks) into phrase, or nothing.
    std::optional<Word> phrase(const QString& phrase) const;
    bool landscape() const { return width > height; }
};

struct Document {
    std::vector<Page> pages;
    // pdfinfo's "Page size:" line, such as "594.96 x 420 pts (A5)".
    QString page_size_line;
    QByteArray pdf;
};

// A valid white PNG of that size (1-bit grey, a few hundred bytes): a
// stationery scan of the pixel size a test needs.
QByteArray blank_png(int width, int height);

// Writes blank_png(width, height) to path, as a stationery scan would
// lie in the data folder; raises std::runtime_error when it cannot.
void write_blank_png(const QString& path, int width, int height);

// Why no browser can run here, or an empty text when one can. Only then
// may a test skip.
QString browser_unavailable_reason();

// Renders html to PDF and reads it back. Raises std::runtime_error, with
// the browser's or poppler's own output, when the browser started but no
// PDF came out or poppler cannot read it.
Document render_html(const QString& html);

// The number of images the PDF embeds (pdfimages -list).
int image_count(const Document& doc);

// An image as a page draws it: its page (from 1), its size in pixels and
// its resolution on the page (96 for an A4 scan of 794 by 1123 pixels
// stretched over an A4 page).
struct PlacedImage {
    int page = 0;
    int width = 0;
    int height = 0;
    double x_ppi = 0;
    double y_ppi = 0;
};
// Every image each page draws, in page order (pdfimages -list).
std::vector<PlacedImage> placed_images(const Document& doc);

// Saves the first page of the PDF as a PNG (pdftoppm), for a look.
void save_png(const Document& doc, const QString& png_path, int dpi = 60);

} // namespace pdf

// In a test: skips, with the reason, only when no browser can start here;
// otherwise renders html into the Document variable doc, failing the test
// when the rendering fails.
#define RENDER_PDF_OR_SKIP(doc, html)                                                                        \
    if (const QString pdf_skip_reason = pdf::browser_unavailable_reason(); !pdf_skip_reason.isEmpty())       \
        GTEST_SKIP() << "headless Chromium cannot start: " << pdf_skip_reason.toStdString();                 \
    pdf::Document doc;                                                                                       \
    try {                                                                                                    \
        doc = pdf::render_html(html);                                                                        \
    } catch (const std::exception& pdf_render_error) {                                                       \
        FAIL() << pdf_render_error.what();                                                                   \
    }                                                                                                        \
    ASSERT_FALSE(doc.pages.empty()) << "the PDF has no page"
