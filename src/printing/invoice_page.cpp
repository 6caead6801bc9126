/*
 * Builds the HTML of a printed A4 invoice from data already loaded: the settings, the patient and
 * invoice records, the invoice number and the doctor's name. The body is assembled from top to
 * bottom as header, patient box, table of amounts, optional split of the charges, stamp box and
 * legal line, then handed to page_document with the paper rule and the fixed style sheet. Amounts
 * are printed as the invoice record holds them; nothing is added up here. Text values are escaped
 * as they enter the body, while the small helpers differ in whether they return plain text or
 * markup.
 */
#include "printing/invoice_page.h"

#include "utils/constants.h"

namespace printing {

namespace {

// The class names are matched by the markup in invoice_page and by the css_class given to row, so
// a rename has to be made on both sides.
const QString kStyle = QStringLiteral(
    "body { font-family: 'Segoe UI', Arial, sans-serif; margin: 0; padding: 20px; color: #1E293B; }\n"
    ".header { display: flex; justify-content: space-between; border-bottom: 3px solid #006233;"
    " padding-bottom: 15px; margin-bottom: 20px; }\n"
    ".cabinet { font-size: 12px; }\n"
    ".cabinet h2 { color: #006233; margin: 0 0 5px 0; font-size: 18px; }\n"
    ".invoice-info { text-align: right; }\n"
    ".invoice-info h3 { color: #006233; margin: 0; font-size: 16px; }\n"
    ".patient { background: #F8FAFC; padding: 12px; border-radius: 5px; margin-bottom: 20px; }\n"
    ".patient h4 { margin: 0 0 5px 0; color: #006233; }\n"
    "table { width: 100%; border-collapse: collapse; margin-bottom: 20px; }\n"
    "th { background: #006233; color: white; padding: 10px; text-align: left; font-size: 12px; }\n"
    "td { padding: 10px; border-bottom: 1px solid #E2E8F0; font-size: 12px; }\n"
    ".total-row td { font-weight: bold; font-size: 14px; border-top: 2px solid #006233; }\n"
    ".breakdown { background: #F8FAFC; padding: 12px; border-radius: 5px; margin-bottom: 20px; }\n"
    ".footer { margin-top: 40px; display: flex; justify-content: space-between; }\n"
    ".stamp { text-align: center; border: 1px dashed #94A3B8; padding: 20px 40px; border-radius: 5px; }\n"
    ".legal { font-size: 9px; color: #94A3B8; text-align: center; margin-top: 30px;"
    " border-top: 1px solid #E2E8F0; padding-top: 10px; }\n"
    ".fiscal { font-size: 10px; color: #64748B; }\n");

// "16 - Alger" gives "Alger"; a text without " - " is the name itself.
QString wilaya_name(const QString& stored) {
    // The cut is at the first " - ": in "16 - Alger" it is found at 2, and the text from 5 on is
    // kept.
    const qsizetype dash = stored.indexOf(QLatin1String(" - "));
    return (dash < 0 ? stored : stored.mid(dash + 3)).trimmed();
}

// Returns escaped text, ready to be placed in the markup without another escape_html.
QString money(const db::Record& invoice, QStringView key) {
    return escape_html(constants::format_currency(invoice[key].to_double()));
}

// Code, label and amount are inserted as they come, so the caller escapes them first. An empty
// code still gives its cell, which keeps the amount under the third heading.
QString row(const QString& code, const QString& label, const QString& amount, const QString& css_class = {}) {
    const QString open =
        css_class.isEmpty() ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"%1\">").arg(css_class);
    return open + QStringLiteral("<td>") + code + QStringLiteral("</td><td>") + label +
           QStringLiteral("</td><td style=\"text-align:right\">") + amount + QStringLiteral("</td></tr>\n");
}

} // namespace

// Returns plain text that the caller must escape. "Bir El Djir" with "31 - Oran" gives "Bir El
// Djir, wilaya de Oran"; when both are blank the result is empty and invoice_page leaves the line
// out.
QString practice_town_line(const QString& city, const QString& wilaya) {
    const QString town = city.trimmed();
    const QString region = wilaya_name(wilaya);
    if (!town.isEmpty() && !region.isEmpty())
        return town + QStringLiteral(", wilaya de ") + region;
    if (!town.isEmpty())
        return town;
    if (!region.isEmpty())
        return QStringLiteral("Wilaya de ") + region;
    return QString();
}

QString invoice_page(const InvoicePageInput& in) {
    const Settings& s = in.settings;
    const QString cabinet = setting(s, QStringLiteral("cabinet_name"), QStringLiteral("Cabinet Medical"));
    const QString town = practice_town_line(setting(s, QStringLiteral("cabinet_city")),
                                            setting(s, QStringLiteral("cabinet_wilaya")));
    // Holds markup whose values are escaped one by one here, so it goes into the header without a
    // second escape.
    QString fiscal;
    if (const QString nif = setting(s, QStringLiteral("cabinet_nif")); !nif.isEmpty())
        fiscal += QStringLiteral("NIF: ") + escape_html(nif);
    if (const QString nis = setting(s, QStringLiteral("cabinet_nis")); !nis.isEmpty())
        fiscal += QStringLiteral(" | NIS: ") + escape_html(nis);
    if (const QString ai = setting(s, QStringLiteral("cabinet_ai")); !ai.isEmpty())
        fiscal += QStringLiteral(" | AI: ") + escape_html(ai);

    const db::Record& p = in.patient;
    const QString patient_name = p.text(u"last_name").toUpper() + QLatin1Char(' ') + p.text(u"first_name");
    // Trimming makes the address empty when all three parts are blank, which is what drops its
    // line from the patient box below.
    const QString address = (p.text(u"address") + QLatin1Char(' ') + p.text(u"city") + QLatin1Char(' ') +
                             wilaya_name(p.text(u"wilaya")))
                                .trimmed();

    const db::Record& inv = in.invoice;
    QString body;
    body += QStringLiteral("<div class=\"header\">\n<div class=\"cabinet\">\n<h2>") + escape_html(cabinet) +
            QStringLiteral("</h2>\n<div>") + escape_html(setting(s, QStringLiteral("cabinet_address"))) +
            QStringLiteral("</div>\n");
    if (!town.isEmpty())
        body += QStringLiteral("<div>") + escape_html(town) + QStringLiteral("</div>\n");
    // The last closing tag ends the "cabinet" block; "header" stays open for the invoice number
    // and date, which its flex layout pushes to the right edge.
    body += QStringLiteral("<div>Tel: ") + escape_html(setting(s, QStringLiteral("cabinet_phone"))) +
            QStringLiteral("</div>\n<div class=\"fiscal\">") + fiscal + QStringLiteral("</div>\n</div>\n");
    body += QStringLiteral("<div class=\"invoice-info\">\n<h3>FACTURE</h3>\n<div>N&deg; ") +
            escape_html(in.invoice_number) + QStringLiteral("</div>\n<div>Date: ") +
            escape_html(constants::format_date(inv.text(u"invoice_date"))) +
            QStringLiteral("</div>\n</div>\n</div>\n");

    body += QStringLiteral("<div class=\"patient\">\n<h4>Patient</h4>\n<div><b>") +
            escape_html(patient_name) + QStringLiteral("</b></div>\n");
    if (!address.isEmpty())
        body += QStringLiteral("<div>") + escape_html(address) + QStringLiteral("</div>\n");
    body += QStringLiteral("</div>\n");

    body += QStringLiteral("<table>\n<tr><th>Code</th><th>Description</th><th>Montant (DA)</th></tr>\n");
    body += row(escape_html(inv.text(u"act_code")), escape_html(inv.text(u"act_description")),
                money(inv, u"base_amount"));
    // A surcharge of zero or less gets no row. The total below is read from total_amount, not
    // derived from the rows shown.
    if (inv[u"surcharge"].to_double() > 0)
        body += row(QString(), QStringLiteral("Depassement"), money(inv, u"surcharge"));
    body += row(QString(), QStringLiteral("TOTAL"), money(inv, u"total_amount"), QStringLiteral("total-row"));
    body += QStringLiteral("</table>\n");

    // One share above 0 is enough to print all three: with 300 for the patient and 0 elsewhere,
    // the zeros appear too. With none above 0 the whole block is left out.
    if (inv[u"patient_share"].to_double() > 0 || inv[u"insurance_share"].to_double() > 0 ||
        inv[u"mutual_share"].to_double() > 0)
        body +=
            QStringLiteral("<div class=\"breakdown\">\n<b>Repartition des charges:</b><br>\nPart patient: ") +
            money(inv, u"patient_share") + QStringLiteral(" | Part CNAS/assurance: ") +
            money(inv, u"insurance_share") + QStringLiteral(" | Part mutuelle: ") +
            money(inv, u"mutual_share") + QStringLiteral("\n</div>\n");

    // The empty first div takes the left end of the flex row, so that space-between places the
    // stamp box on the right.
    body += QStringLiteral("<div class=\"footer\">\n<div></div>\n<div class=\"stamp\">Cachet et signature"
                           "<br><br><br>Dr ") +
            escape_html(in.doctor_name) + QStringLiteral("</div>\n</div>\n");
    body += QStringLiteral("<div class=\"legal\">Facture emise par ") + escape_html(cabinet) +
            QStringLiteral(" - Document a conserver</div>\n");
    // A4 whatever the paper the browser would choose (Letter in some).
    return page_document(QStringLiteral("Facture ") + in.invoice_number,
                         paper_rule(QStringLiteral("A4"), QStringLiteral("Portrait")) + kStyle, body);
}

} // namespace printing
