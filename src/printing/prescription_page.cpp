/*
 * Builds the prescription as one HTML text from records and settings passed in, without reading
 * files or the clock. Settings are read first, then the patient fields are written as absolutely
 * positioned blocks, then the numbered medications, and finally the style that places them.
 * Positions stored in image pixels pass through one Placement, so fields and medications move
 * together when the stationery is stretched to the paper. A number that cannot be read throws
 * PrintError out of the builder, and no partial page is returned.
 */
#include "printing/prescription_page.h"

#include "printing/image_size.h"
#include "rules/page_layout_rules.h"
#include "utils/constants.h"

#include <QJsonObject>

#include <cmath>

namespace printing {
namespace {

// Runs parallel to PRESCRIPTION_FIELD_KEYS and is read with the same index, so both lists must
// keep the same order and length. The labels appear only in error messages, not on the page.
const QStringList kFieldLabels = {QStringLiteral("Date"), QStringLiteral("Nom"),  QStringLiteral("Prenom"),
                                  QStringLiteral("Age"),  QStringLiteral("Sexe"), QStringLiteral("Adresse")};

// Drops what stands before the first " - ": "09 - Blida" gives "Blida". The 3 is the length of
// that separator, and a text without it is returned whole.
QString wilaya_name(const QString& stored) {
    const qsizetype cut = stored.indexOf(QLatin1String(" - "));
    return cut < 0 ? stored : stored.mid(cut + 3);
}

QString px(const QString& number) {
    return number + QStringLiteral("px");
}

// Field positions and the medication top are pixels of the stationery
// image at its full size, where the doctor clicked them; the image is
// stretched over the page, so they scale with it. Without a readable image
// they are page pixels as stored.
struct Placement {
    double scale_x = 1.0;
    double scale_y = 1.0;
    bool scaled = false;

    // Rounds to whole pixels only when scaling; otherwise a stored fraction is kept.
    double x(double stored) const { return scaled ? std::round(stored * scale_x) : stored; }
    double y(double stored) const { return scaled ? std::round(stored * scale_y) : stored; }
};

// The two factors are separate because the background is stretched to 100% both ways without
// keeping its proportions. An image of 1654 by 2339 pixels on A4 portrait gives about 0.48 for
// each, so a stored x of 400 lands at 192.
Placement placement_for(const QByteArray& image, const QSizeF& page) {
    const std::optional<QSize> size = image_pixel_size(image);
    if (!size)
        return {};
    return {page.width() / size->width(), page.height() / size->height(), true};
}

QString px(int number) {
    return QString::number(number) + QStringLiteral("px");
}

} // namespace

// An empty result means there is nothing to print, and the page builder then leaves the field out.
// An unknown key ends there too.
QString prescription_field_text(const QString& field_key, const db::Record& patient, const db::Record& header,
                                const QDate& today) {
    if (field_key == QLatin1String("date"))
        return constants::format_date(header.text(u"prescription_date"));
    if (field_key == QLatin1String("nom"))
        return patient.text(u"last_name").toUpper();
    if (field_key == QLatin1String("prenom"))
        return patient.text(u"first_name");
    if (field_key == QLatin1String("age")) {
        // Without an age the unit is dropped as well, so " ans" never stands alone.
        const QString age = constants::calculate_age(patient.text(u"birth_date"), today);
        return age.isEmpty() ? QString() : age + QStringLiteral(" ans");
    }
    if (field_key == QLatin1String("sexe"))
        return patient.text(u"gender");
    // Trimming removes only the outer blanks, but it makes the text empty when all three parts are
    // missing, so no blank field is placed. A missing city leaves two blanks in the middle, which
    // HTML shows as one.
    if (field_key == QLatin1String("adresse"))
        return (patient.text(u"address") + QLatin1Char(' ') + patient.text(u"city") + QLatin1Char(' ') +
                wilaya_name(patient.text(u"wilaya")))
            .trimmed();
    return QString();
}

MedicationEntry medication_entry(const db::Record& line) {
    MedicationEntry entry;
    // Every column is trimmed on reading, so one holding only blanks counts as missing in the
    // tests below.
    const auto value = [&line](QStringView key) { return line.text(key).trimmed(); };
    // Name "Amoxicilline", dosage "500 mg" and form "gelule" give "Amoxicilline 500 mg (gelule)".
    // A missing part takes its blank or parentheses with it.
    entry.title = value(u"medication_name");
    if (const QString dosage = value(u"dosage"); !dosage.isEmpty())
        entry.title += QLatin1Char(' ') + dosage;
    if (const QString form = value(u"form"); !form.isEmpty())
        entry.title += QStringLiteral(" (") + form + QLatin1Char(')');
    // The order here is the printed order. The instructions have an empty label and so stand by
    // themselves.
    const std::pair<QString, QString> details[] = {
        {QStringLiteral("Posologie: "), value(u"frequency")},
        {QStringLiteral("Duree: "), value(u"duration")},
        {QStringLiteral("Cond: "), value(u"quantity")},
        {QString(), value(u"instructions")},
    };
    for (const auto& [label, text] : details) {
        if (!text.isEmpty())
            entry.details << label + text;
    }
    return entry;
}

// Whoever loads the image must use this same path: the builder receives the bytes separately and
// takes the image type from the path's extension.
QString prescription_stationery_path(const Settings& settings) {
    return setting(settings, QStringLiteral("prescription_template_path"));
}

QString build_prescription_page(const db::Record& patient, const db::Record& header, const db::Records& lines,
                                const Settings& settings, const Stationery& stationery, const QDate& today) {
    // These three are whole numbers because they are added up for the line heights or scaled
    // below. The margin goes into the style unchanged and so stays text.
    const int base_size = whole_number_setting(settings, QStringLiteral("prescription_font_size"), 11,
                                               QStringLiteral("Taille police par defaut"));
    const int start_y = whole_number_setting(settings, QStringLiteral("prescription_start_y"), 250,
                                             QStringLiteral("Debut medicaments Y"));
    const int spacing = whole_number_setting(settings, QStringLiteral("prescription_line_spacing"), 5,
                                             QStringLiteral("Interligne"));
    const QString margin_x = css_number_setting(settings, QStringLiteral("prescription_margin_x"),
                                                QStringLiteral("60"), QStringLiteral("Marge gauche Rx"));
    const QString colour =
        css_color(setting(settings, QStringLiteral("prescription_font_color"), QStringLiteral("Noir")));
    const QString font =
        font_family(setting(settings, QStringLiteral("prescription_font_family"), QStringLiteral("Arial")));
    const QString paper = setting(settings, QStringLiteral("prescription_paper_size"), QStringLiteral("A4"));
    const QString orientation =
        setting(settings, QStringLiteral("prescription_orientation"), QStringLiteral("Portrait"));
    const QString background = background_declarations(
        prescription_stationery_path(settings),
        setting(settings, QStringLiteral("prescription_preprinted"), QStringLiteral("0")), stationery);
    // Depends on the image alone and not on the preprinted setting. On preprinted paper the
    // background is empty, yet the positions were still set on the image's pixels and need the
    // same scaling.
    const Placement placement =
        stationery ? placement_for(*stationery, page_size_px(paper, orientation)) : Placement();
    const QJsonObject positions = json_object_setting(settings, QStringLiteral("prescription_fields"));
    const QJsonObject options = json_object_setting(settings, QStringLiteral("prescription_field_options"));

    QString body;
    for (qsizetype i = 0; i < PRESCRIPTION_FIELD_KEYS.size(); ++i) {
        const QString& key = PRESCRIPTION_FIELD_KEYS[i];
        const QJsonObject field_options = options.value(key).toObject();
        const page_layout::FieldOptions defaults = page_layout::default_options(key);
        // The skips come before the numbers are read, so a bad position or size raises an error
        // only for a field that is active, placed and has text.
        if (!json_flag(field_options.value(QLatin1String("active")), defaults.active))
            continue;
        const QJsonValue position = positions.value(key);
        if (!position.isObject())
            continue;
        const QString text = prescription_field_text(key, patient, header, today);
        if (text.isEmpty())
            continue;
        const QString label = QStringLiteral("position du champ ") + kFieldLabels[i];
        const double x = json_number(position.toObject().value(QLatin1String("x")), label);
        const double y = json_number(position.toObject().value(QLatin1String("y")), label);
        // A field is skipped only when neither coordinate is positive. A missing coordinate reads
        // as 0, so {x: 0, y: 120} is printed at the left edge, while an empty position is not
        // printed.
        if (!(x > 0) && !(y > 0))
            continue;
        // A missing size reads as 0 and then takes the base size below. Unlike the position, the
        // size is already in page pixels and is not scaled.
        const double size = json_number(field_options.value(QLatin1String("size")),
                                        QStringLiteral("taille du champ ") + kFieldLabels[i]);
        QString style = QStringLiteral("position:absolute; left:%1; top:%2; font-size:%3;")
                            .arg(px(css_number_text(placement.x(x))), px(css_number_text(placement.y(y))),
                                 size != 0 ? px(css_number_text(size)) : px(base_size));
        if (json_flag(field_options.value(QLatin1String("bold")), defaults.bold))
            style += QStringLiteral(" font-weight:bold;");
        style += QStringLiteral(" color:") + colour + QLatin1Char(';');
        // The style holds only fixed words, formatted numbers and a css_color value, so it can
        // stand in the attribute unescaped. The patient's text cannot.
        body += QStringLiteral("<div style=\"") + style + QStringLiteral("\">") + escape_html(text) +
                QStringLiteral("</div>\n");
    }

    body += QStringLiteral("<div class=\"medications\">\n");
    int number = 0;
    for (const db::Record& line : lines) {
        const MedicationEntry entry = medication_entry(line);
        // Both texts go in through a single arg call, so a "%2" typed in a medication name is
        // printed and not taken for a placeholder.
        body += QStringLiteral("<div class=\"med-name\"><strong>%1. %2</strong></div>\n")
                    .arg(QString::number(++number), escape_html(entry.title));
        for (const QString& detail : entry.details)
            body += QStringLiteral("<div class=\"med-detail\">") + escape_html(detail) +
                    QStringLiteral("</div>\n");
        body += QStringLiteral("<div style=\"height:4px\"></div>\n");
    }
    body += QStringLiteral("</div>\n");

    QString style;
    style.reserve(background.size() + 1024);
    style += paper_rule(paper, orientation);
    // "position: relative" makes the body the origin of every absolute block, and the minimum
    // height gives the background a full page to stretch over. The font name stands in single
    // quotes, which font_family keeps out of it.
    style +=
        QStringLiteral("body { margin: 0; padding: 0; font-family: '%1', Arial, sans-serif; font-size: %2;"
                       " color: %3; position: relative; width: 100%; min-height: 100vh;")
            .arg(font, px(base_size), colour);
    // The background brings its own leading blank and semicolons, so it fits before the closing
    // brace and may also be empty. Appending it keeps the large image text out of the arg calls.
    style += background;
    style += QStringLiteral(" }\n");
    // The margin serves both sides and stays in page pixels; only the top is scaled. With the
    // default of 250 and an image 2339 pixels high on A4 portrait, the top becomes 120px.
    style += QStringLiteral(".medications { position: absolute; left: %1; top: %2; right: %1; }\n")
                 .arg(px(margin_x), px(css_number_text(placement.y(start_y))));
    style +=
        QStringLiteral(".med-name { margin-bottom: 2px; line-height: %1; }\n").arg(px(base_size + spacing));
    // Details are one pixel smaller than names, with the same spacing added. The defaults 11 and 5
    // give names a line height of 16px, and details a 10px font on 15px lines.
    style += QStringLiteral(".med-detail { margin-left: 20px; font-size: %1; color: %2; line-height: %3; }\n")
                 .arg(px(base_size - 1), colour, px(base_size - 1 + spacing));
    return page_document(QStringLiteral("Ordonnance"), style, body);
}

} // namespace printing
