/*
 * Checks the invoice that invoice_page builds from practice settings, an invoice record, a patient
 * record, a number and a doctor's name. Every test of the page starts from sample() and changes
 * only the fields it is about, so an edit to the sample reaches nearly all the expected strings.
 * The string tests pin exact markup, including line breaks between elements. The last one prints
 * to PDF and compares the positions of labels and amounts.
 */
#include "printing/invoice_page.h"
#include "support/pdf_render.h"

#include <gtest/gtest.h>

using printing::invoice_page;
using printing::InvoicePageInput;

namespace {

// A plain invoice with no surcharge and no shares, so that the optional parts of the page stay out
// until a test fills them. It is returned by value, and each test may change its own copy freely.
InvoicePageInput sample() {
    InvoicePageInput in;
    in.settings = {{"cabinet_name", "Cabinet Dr Darer"},
                   {"cabinet_address", "12 rue Larbi"},
                   {"cabinet_phone", "025 00 00 00"},
                   {"cabinet_city", "Blida"},
                   {"cabinet_wilaya", "09 - Blida"}};
    in.invoice = {
        {"invoice_date", "2025-03-05"}, {"act_code", "C"},        {"act_description", "Consultation"},
        {"base_amount", 1500.0},        {"surcharge", 0.0},       {"total_amount", 1500.0},
        {"patient_share", 0.0},         {"insurance_share", 0.0}, {"mutual_share", 0.0}};
    in.invoice_number = QStringLiteral("F202500001");
    in.patient = {{"last_name", "Duvizu"},
                  {"first_name", "Amel"},
                  {"address", "3 rue B"},
                  {"city", "Boufarik"},
                  {"wilaya", "09 - Blida"}};
    in.doctor_name = QStringLiteral("Rudize Darer");
    return in;
}

bool has(const QString& html, const QString& part) {
    return html.contains(part);
}

TEST(InvoicePage, HeaderPatientAndAmounts) {
    const QString html = invoice_page(sample());
    // These fragments also pin the formatting: 1500.0 is shown as "1 500 DA", 2025-03-05 as
    // 05/03/2025, the last name in capitals, and "09 - Blida" without its number. Fragments that
    // run over several elements fix their order as well.
    const QStringList wanted = {
        "<title>Facture F202500001</title>",
        "<h2>Cabinet Dr Darer</h2>\n<div>12 rue Larbi</div>\n<div>Blida, wilaya de Blida</div>\n"
        "<div>Tel: 025 00 00 00</div>\n<div class=\"fiscal\"></div>",
        "<h3>FACTURE</h3>\n<div>N&deg; F202500001</div>\n<div>Date: 05/03/2025</div>",
        "<div><b>DUVIZU Amel</b></div>\n<div>3 rue B Boufarik Blida</div>",
        "<tr><td>C</td><td>Consultation</td><td style=\"text-align:right\">1 500 DA</td></tr>",
        "<tr class=\"total-row\"><td></td><td>TOTAL</td><td style=\"text-align:right\">1 500 DA</td></tr>",
        "Cachet et signature<br><br><br>Dr Rudize Darer",
        "Facture emise par Cabinet Dr Darer - Document a conserver",
        // A4 as the other printed pages, whatever the browser's own paper.
        "@page { size: A4 portrait; margin: 0; }\n@media print { body { margin: 0; } }\n",
    };
    for (const QString& w : wanted)
        EXPECT_TRUE(has(html, w)) << w.toStdString() << "\n" << html.toStdString();
    // A surcharge of zero gives no row at all, not a row with 0 DA.
    EXPECT_FALSE(has(html, "Depassement"));
    // The closing quote and bracket tie the search to an element carrying the class, so a style
    // rule of the same name would not match.
    EXPECT_FALSE(has(html, "breakdown\">"));
}

TEST(InvoicePage, TownLine) {
    struct Case {
        const char *city, *wilaya, *line;
    };
    // The number before the dash is dropped, and a name without a dash is kept whole. With no city
    // the word "Wilaya" opens the line and takes a capital.
    const Case cases[] = {{"Blida", "09 - Blida", "Blida, wilaya de Blida"},
                          {"", "09 - Blida", "Wilaya de Blida"},
                          {"Blida", "", "Blida"},
                          {"", "", ""},
                          {"Oran", "Oran", "Oran, wilaya de Oran"}};
    for (const Case& c : cases)
        EXPECT_EQ(printing::practice_town_line(c.city, c.wilaya), c.line) << c.city << "|" << c.wilaya;

    // With both settings gone the whole line disappears: the phone must follow the address
    // directly, with no empty div between them.
    InvoicePageInput none = sample();
    none.settings.remove("cabinet_city");
    none.settings.remove("cabinet_wilaya");
    EXPECT_TRUE(has(invoice_page(none), "<div>12 rue Larbi</div>\n<div>Tel: "));
}

TEST(InvoicePage, TaxNumbersShowOnlyWhenFilled) {
    struct Case {
        const char *nif, *nis, *ai, *line;
    };
    // The separator belongs to the NIS and AI parts, so it is written even when nothing stands
    // before it, as in the second row. An empty number leaves out its label too.
    const Case cases[] = {{"111", "", "333", "NIF: 111 | AI: 333"},
                          {"", "222", "", " | NIS: 222"},
                          {"111", "222", "333", "NIF: 111 | NIS: 222 | AI: 333"},
                          {"", "", "", ""}};
    for (const Case& c : cases) {
        InvoicePageInput in = sample();
        in.settings["cabinet_nif"] = c.nif;
        in.settings["cabinet_nis"] = c.nis;
        in.settings["cabinet_ai"] = c.ai;
        // The search includes both tags, so nothing else may stand in the line; with no numbers
        // the element must be there but empty.
        EXPECT_TRUE(has(invoice_page(in), QStringLiteral("<div class=\"fiscal\">%1</div>").arg(c.line)))
            << c.line;
    }
}

TEST(InvoicePage, SurchargeAndShares) {
    InvoicePageInput in = sample();
    in.invoice.set("surcharge", 500.0);
    // The total is set along with the surcharge to keep the record coherent: 1500 plus 500 is
    // 2000.
    in.invoice.set("total_amount", 2000.0);
    // One share above zero is enough to bring in the whole breakdown, where the other two then
    // show as 0 DA.
    in.invoice.set("patient_share", 300.0);
    const QString html = invoice_page(in);
    EXPECT_TRUE(
        has(html, "<tr><td></td><td>Depassement</td><td style=\"text-align:right\">500 DA</td></tr>"));
    EXPECT_TRUE(has(html, "<td>TOTAL</td><td style=\"text-align:right\">2 000 DA</td>"));
    EXPECT_TRUE(has(html,
                    "<b>Repartition des charges:</b><br>\nPart patient: 300 DA | Part CNAS/assurance: 0 DA | "
                    "Part mutuelle: 0 DA"));
}

TEST(InvoicePage, MissingPatientDefaultsAndEscaping) {
    InvoicePageInput in = sample();
    in.patient = {};
    in.invoice_number.clear();
    in.doctor_name.clear();
    in.settings = {};
    const QString bare = invoice_page(in);
    EXPECT_TRUE(has(bare, "<title>Facture </title>"));
    // Without settings the practice gets a default name, used in the heading and again in the
    // footer.
    EXPECT_TRUE(has(bare, "<h2>Cabinet Medical</h2>"));
    EXPECT_TRUE(has(bare, "Facture emise par Cabinet Medical - Document"));
    // The space between first and last name remains when both are missing, and no address line
    // follows.
    EXPECT_TRUE(has(bare, "<div><b> </b></div>\n</div>"));
    EXPECT_TRUE(has(bare, "<br><br><br>Dr </div>"));
    // The phone line stays even without a number, unlike the town line.
    EXPECT_TRUE(has(bare, "<div>Tel: </div>"));

    InvoicePageInput hostile = sample();
    // One hostile value goes into each source of text: settings, invoice, patient and doctor's
    // name. Each must be escaped on its own way into the page.
    hostile.settings["cabinet_name"] = "<b>A&B</b>";
    hostile.invoice.set("act_description", "<script>x</script>");
    hostile.patient.set("first_name", "<i>Amel</i>");
    hostile.doctor_name = "<u>D</u>";
    const QString html = invoice_page(hostile);
    EXPECT_TRUE(has(html, "<h2>&lt;b&gt;A&amp;B&lt;/b&gt;</h2>"));
    EXPECT_TRUE(has(html, "&lt;script&gt;x&lt;/script&gt;"));
    // Only the last name is put in capitals; the first name keeps its case, so its tags come out
    // in lower case too.
    EXPECT_TRUE(has(html, "DUVIZU &lt;i&gt;Amel&lt;/i&gt;"));
    EXPECT_TRUE(has(html, "Dr &lt;u&gt;D&lt;/u&gt;"));
    EXPECT_FALSE(has(html, "<script>"));
}

TEST(InvoicePage, RendersAmountsInTheirPlaces) {
    InvoicePageInput in = sample();
    in.invoice.set("act_description", "Consultation <b>urgente</b>");
    in.invoice.set("surcharge", 500.0);
    in.invoice.set("total_amount", 2000.0);
    RENDER_PDF_OR_SKIP(doc, invoice_page(in));
    // Headless Chromium's own paper is Letter: the page asks for A4.
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.page_size_line.contains("A4")) << doc.page_size_line.toStdString();
    const pdf::Page& page = doc.pages[0];
    EXPECT_NEAR(page.width, pdf::A4.width, 1.0);
    EXPECT_NEAR(page.height, pdf::A4.height, 1.0);
    // The escaped tags must print as visible characters, which also shows that the description is
    // not cut.
    const auto description = page.phrase("Consultation <b>urgente</b>");
    ASSERT_TRUE(description) << page.text().toStdString();
    const auto surcharge = page.phrase("Depassement");
    const auto total = page.word("TOTAL");
    // The base and the total differ, so each amount can be found by its text and tied to one row.
    const auto base = page.phrase("1 500 DA");
    const auto sum = page.phrase("2 000 DA");
    // All four must be found before their positions are read, since a missing one has no value to
    // dereference.
    ASSERT_TRUE(surcharge && total && base && sum) << page.text().toStdString();
    // Rows in order down the page; each amount on its row's line, right of
    // the labels and in the right half.
    EXPECT_LT(description->y_min, surcharge->y_min);
    EXPECT_LT(surcharge->y_min, total->y_min);
    // Words on the same row may differ by a few points in height, so the test allows 3.
    EXPECT_NEAR(base->y_min, description->y_min, 3);
    EXPECT_NEAR(sum->y_min, total->y_min, 3);
    EXPECT_GT(base->x_min, page.width / 2);
    EXPECT_GT(sum->x_min, page.width / 2);
    const auto number = page.word("F202500001");
    ASSERT_TRUE(number);
    // The invoice number belongs to the right half of the header, above the first row of the
    // table.
    EXPECT_GT(number->x_min, page.width / 2);
    EXPECT_LT(number->y_min, description->y_min);
}

} // namespace
