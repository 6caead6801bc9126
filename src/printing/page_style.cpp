/*
 * Turns stored settings, which are free text, into pieces of CSS and HTML, and joins those pieces
 * into a page. Plain lookups such as the colour, the paper and the orientation answer with their
 * own fixed words and fall back quietly, while the number readers throw PrintError on text they
 * cannot read. The paper rule and the pixel size both go through paper_size and orientation_word,
 * so the printed sheet and the computed positions agree. page_document comes last and takes the
 * finished style and body as they are.
 */
#include "printing/page_style.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace printing {

// Replacing the ampersand last would turn the "&lt;" just written into "&amp;lt;". Quotes stay as
// they are, so the result is meant for element text and not for an attribute value.
QString escape_html(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

// The comparison is exact, so "bleu" gives black. The stored word itself is never returned, only
// one of three literals.
QString css_color(const QString& colour_name) {
    if (colour_name == QLatin1String("Bleu"))
        return QStringLiteral("#00008B");
    if (colour_name == QLatin1String("Gris"))
        return QStringLiteral("#333333");
    return QStringLiteral("#000000");
}

QString orientation_word(const QString& stored) {
    return stored.toLower() == QLatin1String("paysage") ? QStringLiteral("landscape")
                                                        : QStringLiteral("portrait");
}

// Returns the list's own spelling, not the stored one: " LETTER " gives "letter". page_size_px
// depends on that, because it compares names exactly.
QString paper_size(const QString& stored) {
    static const QStringList sizes = {
        QStringLiteral("A3"),     QStringLiteral("A4"),    QStringLiteral("A5"),
        QStringLiteral("A6"),     QStringLiteral("B4"),    QStringLiteral("B5"),
        QStringLiteral("letter"), QStringLiteral("legal"), QStringLiteral("ledger")};
    const QString wanted = stored.trimmed();
    for (const QString& size : sizes) {
        if (wanted.compare(size, Qt::CaseInsensitive) == 0)
            return size;
    }
    return QStringLiteral("A4");
}

QSizeF page_size_px(const QString& stored_paper, const QString& stored_orientation) {
    // Width and height in millimetres, portrait.
    static const std::pair<QString, QSizeF> sizes[] = {
        {QStringLiteral("A3"), {297, 420}},         {QStringLiteral("A4"), {210, 297}},
        {QStringLiteral("A5"), {148, 210}},         {QStringLiteral("A6"), {105, 148}},
        {QStringLiteral("B4"), {250, 353}},         {QStringLiteral("B5"), {176, 250}},
        {QStringLiteral("letter"), {215.9, 279.4}}, {QStringLiteral("legal"), {215.9, 355.6}},
        {QStringLiteral("ledger"), {279.4, 431.8}},
    };
    const QString paper = paper_size(stored_paper);
    // A4 is the starting value, so a size added to paper_size but not to this table would be
    // measured as A4 while the "@page" rule names the new size.
    QSizeF mm(210, 297);
    for (const auto& [name, size] : sizes) {
        if (name == paper)
            mm = size;
    }
    // There are 25.4 mm to the inch, so A4 portrait becomes about 793.7 by 1122.5 pixels.
    // Landscape swaps the two after the conversion.
    const QSizeF px = mm * (96.0 / 25.4);
    return orientation_word(stored_orientation) == QLatin1String("landscape") ? px.transposed() : px;
}

QString paper_rule(const QString& stored_paper, const QString& stored_orientation) {
    return QStringLiteral("@page { size: %1 %2; margin: 0; }\n@media print { body { margin: 0; } }\n")
        .arg(paper_size(stored_paper), orientation_word(stored_orientation));
}

QString font_family(const QString& stored, const QString& fallback) {
    if (stored.trimmed().isEmpty())
        return fallback;
    // A quote, semicolon, brace or backslash would end the quoted family name in the style, so one
    // such character rejects the whole text. Accented letters pass, since the test is
    // Unicode-wide.
    for (const QChar c : stored) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('-'))
            return fallback;
    }
    return stored;
}

// The fallback covers only an absent key. A key stored with an empty text returns that empty text,
// which is why the number readers test for emptiness themselves.
QString setting(const Settings& settings, const QString& key, const QString& fallback) {
    const auto it = settings.constFind(key);
    return it == settings.constEnd() ? fallback : *it;
}

namespace {

const QRegularExpression& whole_number_pattern() {
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    return re;
}

const QRegularExpression& decimal_pattern() {
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return re;
}

PrintError not_a_number(const QString& label) {
    return PrintError(
        QStringLiteral("Parametre d'impression invalide : \"%1\" n'est pas un nombre.").arg(label));
}

} // namespace

int whole_number_setting(const Settings& settings, const QString& key, int fallback, const QString& label) {
    const QString text = setting(settings, key).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    // The two tests catch different things: the pattern settles the form, and ok catches overflow.
    // "3000000000" fits the pattern but not an int, so it raises the error too.
    if (!whole_number_pattern().match(text).hasMatch() || !ok)
        throw PrintError(
            QStringLiteral("Parametre d'impression invalide : \"%1\" n'est pas un nombre entier.")
                .arg(label));
    return value;
}

// The bound of 1e12 keeps the cast to qint64 well within range. Other values are rounded to four
// decimals and stripped: 12.5 becomes "12.5000", then "12.5", and 0.00001 becomes "0.0000", then
// "0.", then "0".
QString css_number_text(double value) {
    if (std::abs(value) < 1e12 && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    QString text = QString::number(value, 'f', 4);
    // Four decimals guarantee a point in the text, and the point stops this loop before it can eat
    // the zeros of the whole part.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString css_number_setting(const Settings& settings, const QString& key, const QString& fallback,
                           const QString& label) {
    // The number is written anew from its value instead of passing the stored text on, so "07.50"
    // comes out as "7.5". The fallback is returned unchecked and must already be a CSS number.
    const QString text = setting(settings, key).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!decimal_pattern().match(text).hasMatch() || !ok || !std::isfinite(value))
        throw not_a_number(label);
    return css_number_text(value);
}

// An empty text raises the error here, unlike an empty setting in css_number_setting. Only a
// missing or null value counts as 0.
double json_number(const QJsonValue& value, const QString& label) {
    if (value.isUndefined() || value.isNull())
        return 0.0;
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (decimal_pattern().match(text).hasMatch() && ok && std::isfinite(number))
            return number;
    }
    throw not_a_number(label);
}

bool json_flag(const QJsonValue& value, bool fallback) {
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    // A text that reads as a number follows that number, so "0" and "0.0" are off. Any other
    // non-empty text is on, the word "false" included.
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? number != 0.0 : !text.isEmpty();
    }
    // Only arrays and objects get this far, and they count as on.
    return true;
}

// Unreadable JSON raises nothing. Lookups in the empty object are undefined, which json_flag
// answers with its fallback and json_number with 0.
QJsonObject json_object_setting(const Settings& settings, const QString& key) {
    const QJsonDocument doc = QJsonDocument::fromJson(setting(settings, key).toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

QString image_subtype(const QString& path) {
    // The folder part is cut off first so that a dot in a folder name is not taken for an
    // extension: "a.b/scan" gives an empty subtype, "a.b/scan.JPG" gives "jpeg".
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString subtype = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (subtype == QLatin1String("jpg"))
        subtype = QStringLiteral("jpeg");
    return subtype;
}

QString background_from_image(const QString& image_path, const QByteArray& bytes) {
    // The subtype goes inside the url(...): a file name whose extension is
    // not a plain word gives no background rather than a broken style.
    static const QRegularExpression plain_subtype(QStringLiteral("^[a-z0-9.+-]+$"));
    // A path without an extension gives an empty subtype, which the pattern refuses as well
    // because it wants at least one character.
    const QString subtype = image_subtype(image_path);
    if (!plain_subtype.match(subtype).hasMatch())
        return QString();
    // Appended piece by piece into one reserved text: the image is several
    // megabytes, and every intermediate copy of it costs.
    const QByteArray base64 = bytes.toBase64();
    QString out;
    // The fixed pieces below take about 100 characters, and the rest of the 160 is room for the
    // subtype.
    out.reserve(base64.size() + 160);
    out += QLatin1String(" background-image: url('data:image/");
    out += subtype;
    out += QLatin1String(";base64,");
    out += QLatin1StringView(base64);
    out += QLatin1String("'); background-size: 100% 100%; background-repeat: no-repeat;");
    return out;
}

QString background_declarations(const QString& image_path, const QString& preprinted,
                                const Stationery& image) {
    // Only the exact text "1" means preprinted. The test on image must come before the dereference
    // below.
    if (preprinted == QLatin1String("1") || !image)
        return QString();
    return background_from_image(image_path, *image);
}

// Only the title is escaped. The style and the body go in raw, so callers must escape the texts
// they put there.
QString page_document(const QString& title, const QString& style, const QString& body) {
    QString page;
    // A title character grows to five at most, when "&" becomes "&amp;".
    page.reserve(style.size() + body.size() + title.size() * 5 + 200);
    page += QLatin1String("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
    page += escape_html(title);
    page += QLatin1String("</title>\n<style>\n");
    page += style;
    page += QLatin1String("</style>\n</head>\n<body onload=\"window.print()\">\n");
    page += body;
    page += QLatin1String("</body>\n</html>\n");
    return page;
}

} // namespace printing
