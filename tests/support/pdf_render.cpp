/*
 * Prints HTML to a PDF with a headless browser and reads the result back through the poppler
 * tools, so tests can look at page size, placed words and images. render_html does the browser run
 * and fills a Document with the PDF bytes, the size line and the words of each page. The image and
 * PNG functions need only those bytes: they write them to a temporary folder and run one tool on
 * the file. Failures there are thrown as std::runtime_error, while browser_unavailable_reason
 * returns a text and can be asked first.
 */
#include "support/pdf_render.h"

#include "support/crc32.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <stdexcept>

namespace pdf {
namespace {

constexpr int kBrowserTimeoutMs = 180000;
// Applied to the start and to the run separately, so one tool may take up to two minutes.
constexpr int kToolTimeoutMs = 60000;

// The first name found on PATH wins. An empty result means no browser, which
// browser_unavailable_reason turns into a message.
QString browser_program() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Returns standard output alone; standard error goes into the exception when the tool fails.
// Arguments are passed as a list without a shell, so paths with blanks need no quoting.
QByteArray run_tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(kToolTimeoutMs))
        fail(QStringLiteral("%1 cannot start (poppler-utils missing?): %2")
                 .arg(program, process.errorString()));
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitCode() != 0)
        fail(QStringLiteral("%1 failed: %2")
                 .arg(program, QString::fromLocal8Bit(process.readAllStandardError())));
    return process.readAllStandardOutput();
}

// Walks the XHTML once. Each word joins the page opened last, and a word before the first page is
// ignored.
std::vector<Page> read_words(const QByteArray& bbox_xhtml) {
    std::vector<Page> pages;
    QXmlStreamReader xml(bbox_xhtml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("page")) {
            Page page;
            page.width = xml.attributes().value(QLatin1String("width")).toDouble();
            page.height = xml.attributes().value(QLatin1String("height")).toDouble();
            pages.push_back(page);
        } else if (xml.name() == QLatin1String("word") && !pages.empty()) {
            const auto attrs = xml.attributes();
            Word word;
            word.x_min = attrs.value(QLatin1String("xMin")).toDouble();
            word.y_min = attrs.value(QLatin1String("yMin")).toDouble();
            word.x_max = attrs.value(QLatin1String("xMax")).toDouble();
            word.y_max = attrs.value(QLatin1String("yMax")).toDouble();
            // This moves the reader on to the end tag, so the attributes of the start tag have to
            // be fetched before it.
            word.text = xml.readElementText();
            pages.back().words.push_back(word);
        }
    }
    // The loop also ends on a parse error. Without this check, the pages read up to that point
    // would pass for the whole document.
    if (xml.hasError())
        fail(QStringLiteral("pdftotext -bbox gave unreadable output: ") + xml.errorString());
    return pages;
}

} // namespace

QString Page::text() const {
    QStringList texts;
    for (const Word& w : words)
        texts << w.text;
    return texts.join(QLatin1Char(' '));
}

std::optional<Word> Page::word(const QString& text) const {
    for (const Word& w : words) {
        if (w.text == text)
            return w;
    }
    return std::nullopt;
}

// Looks for the parts as consecutive words and returns the first word's box, not one around the
// whole phrase. Repeated blanks in the phrase do not matter, and a phrase without words finds
// nothing.
std::optional<Word> Page::phrase(const QString& phrase) const {
    const QStringList parts = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    // Adding to i, rather than subtracting from the unsigned size, keeps the bound from wrapping
    // round when the page has fewer words than the phrase.
    for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
        bool match = true;
        for (qsizetype j = 0; j < parts.size() && match; ++j)
            match = words[i + j].text == parts[j];
        if (match)
            return words[i];
    }
    return std::nullopt;
}

namespace {

// PNG stores its integers highest byte first, whatever the machine: 258 becomes 00 00 01 02.
QByteArray big_endian32(quint32 v) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

// The length counts the data alone, while the checksum covers type and data.
QByteArray png_chunk(const QByteArray& type, const QByteArray& data) {
    return big_endian32(static_cast<quint32>(data.size())) + type + data + big_endian32(crc32(type + data));
}

} // namespace

// Builds a white image by hand. Both sizes must be above zero, as PNG allows no empty image.
QByteArray blank_png(int width, int height) {
    QByteArray header =
        big_endian32(static_cast<quint32>(width)) + big_endian32(static_cast<quint32>(height));
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // 1-bit grey, no interlace
    // Each row starts with filter byte 0, then holds one bit per pixel rounded up to whole bytes:
    // 10 pixels take (10 + 7) / 8 = 2 bytes. Set bits are white.
    const QByteArray row = QByteArray(1, '\0') + QByteArray((width + 7) / 8, '\xFF');
    // qCompress gives the zlib stream after a 4-byte length of its own.
    const QByteArray pixels = qCompress(row.repeated(height), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", pixels) +
           png_chunk("IEND", QByteArray());
}

void write_blank_png(const QString& path, int width, int height) {
    const QByteArray png = blank_png(width, height);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        fail(QStringLiteral("cannot write ") + path);
}

QString browser_unavailable_reason() {
    // The static is filled on the first call only, so the browser is tried once per process. An
    // empty text means it can be used.
    static const QString reason = [] {
        const QString program = browser_program();
        if (program.isEmpty())
            return QStringLiteral("no chromium on PATH (scripts/install_deps.sh installs it)");
        QProcess process;
        process.start(program, {QStringLiteral("--version")});
        if (!process.waitForStarted(kToolTimeoutMs))
            return QStringLiteral("%1 does not start: %2").arg(program, process.errorString());
        // After a crash the exit code has no meaning, so the exit status is checked before it.
        if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return QStringLiteral("%1 --version failed: %2")
                .arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
        return QString();
    }();
    return reason;
}

// The page, the PDF and the browser's profile share one temporary folder that goes away on return,
// so everything is read into the Document before then.
Document render_html(const QString& html) {
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder for the rendering"));
    const QString page_path = dir.filePath(QStringLiteral("page.html"));
    const QString pdf_path = dir.filePath(QStringLiteral("out.pdf"));
    QFile page(page_path);
    if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0)
        fail(QStringLiteral("cannot write ") + page_path);
    // Closing flushes the text to disk before the browser opens the file by its path.
    page.close();

    // Without a user-data folder of its own, or with the print preview, the
    // browser waits on the page's window.print() and writes no PDF.
    const QStringList args = {
        QStringLiteral("--headless"),
        QStringLiteral("--no-sandbox"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
        QStringLiteral("--disable-print-preview"),
        QStringLiteral("--no-pdf-header-footer"),
        QStringLiteral("--print-to-pdf=") + pdf_path,
        QUrl::fromLocalFile(page_path).toString(),
    };
    QProcess browser;
    // Both output streams are merged so that the message about a missing PDF can quote them.
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(browser_program(), args);
    if (!browser.waitForStarted(kToolTimeoutMs))
        fail(QStringLiteral("chromium does not start: ") + browser.errorString());
    if (!browser.waitForFinished(kBrowserTimeoutMs)) {
        // The browser is killed and waited for before the exception unwinds, because the folder it
        // writes to is removed on the way out.
        browser.kill();
        browser.waitForFinished(kToolTimeoutMs);
        fail(QStringLiteral("chromium did not finish printing within %1 s").arg(kBrowserTimeoutMs / 1000));
    }
    // Success is judged by the file itself: it must exist and hold something.
    QFile out(pdf_path);
    if (!out.open(QIODevice::ReadOnly) || out.size() == 0)
        fail(QStringLiteral("chromium wrote no PDF; its output:\n") +
             QString::fromLocal8Bit(browser.readAll()).right(2000));

    Document doc;
    doc.pdf = out.readAll();
    const QString info = QString::fromLocal8Bit(run_tool(QStringLiteral("pdfinfo"), {pdf_path}));
    static const QRegularExpression size_line(QStringLiteral("^Page size:\\s*(.*)$"),
                                              QRegularExpression::MultilineOption);
    // If pdfinfo prints no such line, this is an empty text and not an error.
    doc.page_size_line = size_line.match(info).captured(1).trimmed();
    doc.pages = read_words(
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf_path, QStringLiteral("-")}));
    return doc;
}

namespace {

// The caller owns the folder and must keep it alive as long as it uses the returned path.
QString write_pdf(const QTemporaryDir& dir, const Document& doc) {
    const QString pdf_path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(pdf_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(doc.pdf) != doc.pdf.size())
        fail(QStringLiteral("cannot write ") + pdf_path);
    return pdf_path;
}

} // namespace

int image_count(const Document& doc) {
    QTemporaryDir dir;
    const QString pdf_path = write_pdf(dir, doc);
    // Two heading lines, then one line per image.
    const QList<QByteArray> lines =
        run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf_path}).trimmed().split('\n');
    // trimmed() has dropped the final line break, which would count as one more image: three
    // images give five lines, and 5 - 2 = 3. The floor of 0 covers output without headings.
    return std::max<int>(0, static_cast<int>(lines.size()) - 2);
}

std::vector<PlacedImage> placed_images(const Document& doc) {
    QTemporaryDir dir;
    const QString pdf_path = write_pdf(dir, doc);
    const QList<QByteArray> lines =
        run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf_path}).trimmed().split('\n');
    // Two heading lines; then page, num, type, width, height, color, comp,
    // bpc, enc, interp, object, ID, x-ppi, y-ppi, size, ratio.
    std::vector<PlacedImage> out;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The columns are padded with runs of blanks; simplified() reduces each run to one, so
        // that every column gives one field.
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        // Field 13 is the last one read, so a line needs at least 14.
        if (f.size() < 14)
            fail(QStringLiteral("pdfimages -list gave an unreadable line: ") +
                 QString::fromLocal8Bit(lines[i]));
        out.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[12].toDouble(), f[13].toDouble()});
    }
    return out;
}

void save_png(const Document& doc, const QString& png_path, int dpi) {
    QTemporaryDir dir;
    const QString pdf_path = write_pdf(dir, doc);
    // pdftoppm adds ".png" to the name it is given, so the ending is cut first: "a.png" is passed
    // as "a".
    QString stem = png_path;
    if (stem.endsWith(QLatin1String(".png")))
        stem.chop(4);
    // Only the first page is drawn, and -singlefile keeps a page number out of the file name.
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
              QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"), pdf_path, stem});
}

} // namespace pdf
