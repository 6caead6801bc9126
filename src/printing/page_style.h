#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSizeF>
#include <QString>

#include <optional>
#include <stdexcept>

// What the three printed pages (prescription, document, invoice) share:
// the page skeleton, the paper rule, colours, the stationery background,
// escaping, and the reading of the settings that go into the page's style.
// A stored setting reaches the style only through these readers, so that
// no text typed in the settings can break out of a CSS value.
namespace printing {

using Settings = QMap<QString, QString>;

// A setting that cannot give a sound page: the printing stops before any
// file is written and the caller shows the text ("Erreur").
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// "&", "<" and ">" as entities, the ampersand first.
QString escape_html(const QString& text);

// "Noir" "#000000", "Bleu" "#00008B", "Gris" "#333333"; any other name black.
QString css_color(const QString& colour_name);

// "landscape" when the stored orientation, lower-cased, is "paysage";
// "portrait" for every other value.
QString orientation_word(const QString& stored);
// The stored paper when it is a CSS page size name (A3 to A6, B4, B5,
// letter, legal, ledger; compared without regard to case and written in
// its usual case), else "A4".
QString paper_size(const QString& stored);
// The page's size in CSS pixels (96 to the inch) for the paper and the
// orientation as paper_size and orientation_word read them.
QSizeF page_size_px(const QString& stored_paper, const QString& stored_orientation);
// The "@page" rule (size and a margin of 0) followed by the print rule that
// sets the body's margin to 0.
QString paper_rule(const QString& stored_paper, const QString& stored_orientation);

// The stored family when it holds only letters, digits, blanks and hyphens
// (and is not blank), else fallback.
QString font_family(const QString& stored, const QString& fallback = QStringLiteral("Arial"));

// The value of key, or fallback when the key is absent.
QString setting(const Settings& settings, const QString& key, const QString& fallback = QString());

// A whole number (blanks around it and a sign allowed) read from the
// setting key; absent or empty gives fallback. label names the setting in
// the PrintError raised for any other text.
int whole_number_setting(const Settings& settings, const QString& key, int fallback, const QString& label);
// A decimal number for a CSS length, as its shortest text ("60", "12.5");
// absent or empty gives fallback; any other text raises PrintError.
QString css_number_setting(const Settings& settings, const QString& key, const QString& fallback,
                           const QString& label);

// A number of the print-layout JSON: a JSON number, or a text that holds
// one; missing or null gives 0; anything else raises PrintError.
double json_number(const QJsonValue& value, const QString& label);
// A switch of the print-layout JSON: missing or null gives fallback; true,
// a non-zero number or a text that is neither empty nor a zero is on.
bool json_flag(const QJsonValue& value, bool fallback);
// The JSON object stored under key; a missing key, a text that is not JSON
// or JSON that is not an object gives an empty object.
QJsonObject json_object_setting(const Settings& settings, const QString& key);
// A number as a CSS value: integral values without a fractional part.
QString css_number_text(double value);

// The stationery image as the writing path read it from the path its
// page's settings name: its bytes, or nothing when there is no path or the
// file is missing or unreadable. The pages never read files themselves.
using Stationery = std::optional<QByteArray>;

// The image subtype of the data URL: the extension of the path's file name
// lower-cased, "jpg" becoming "jpeg".
QString image_subtype(const QString& path);
// The body declarations that stretch the image, read from image_path, over
// the page; empty when the path's extension is not a plain word.
QString background_from_image(const QString& image_path, const QByteArray& bytes);
// The same for a page's stationery: empty when preprinted is "1" or there
// is no image.
QString background_declarations(const QString& image_path, const QString& preprinted,
                                const Stationery& image);

// The whole page: doctype, head with utf-8 charset, title and the style,
// and a body that starts the print dialogue once loaded.
QString page_document(const QString& title, const QString& style, const QString& body);

} // namespace printing
