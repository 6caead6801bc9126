/*
 * Checks the path from the invoice form to the record that is stored, and the texts shown around
 * it. The form holds amounts and dates as typed; invoice_record reads them and returns either a
 * complete record or an error that names the field. Smaller functions cover the running total,
 * convention prices, the payment date, the periods of the cards and the list rows. The current day
 * is an argument, so the tests use a fixed date. Tests of the save start from one valid form and
 * change only what they are about.
 */
#include "rules/invoice_rules.h"

#include <gtest/gtest.h>

namespace ir = invoice_rules;

namespace {

const QDate kToday(2025, 3, 5);

// A form that can be saved. The spaces around the act code and description must be trimmed, and
// the empty insurance share must count as 0. No payment method is chosen, so an empty one is
// stored.
ir::FormInput filled() {
    ir::FormInput in;
    in.patient_id = 3;
    in.invoice_date = QStringLiteral("2025-03-05");
    in.act_code = QStringLiteral(" C ");
    in.act_description = QStringLiteral("Consultation ");
    in.base_amount = QStringLiteral("1500");
    in.surcharge = QStringLiteral("500");
    in.patient_share = QStringLiteral("0");
    in.insurance_share = QStringLiteral("");
    in.mutual_share = QStringLiteral("0");
    in.status_label = QStringLiteral("En attente");
    return in;
}

TEST(InvoiceRules, AmountsAndTotalLine) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty amount is 0, but text that is not a number gives no value. "inf" and "nan" are
    // refused although common number parsers accept them. A minus sign is still read here; only
    // saving refuses it.
    const Case cases[] = {{"1500", 1500.0},      {" 12.5 ", 12.5},      {"", 0.0},
                          {"  ", 0.0},           {"abc", std::nullopt}, {"1 500", std::nullopt},
                          {"inf", std::nullopt}, {"nan", std::nullopt}, {"-3", -3.0}};
    for (const Case& c : cases)
        EXPECT_EQ(ir::read_amount(c.text), c.value) << c.text;

    EXPECT_EQ(ir::total_line("1500", ""), "Total: 1 500 DA");
    EXPECT_EQ(ir::total_line("1500", "500"), "Total: 2 000 DA");
    // One unreadable amount is enough for no total line at all, rather than a total that ignores
    // it.
    EXPECT_EQ(ir::total_line("15x", "500"), std::nullopt);
    EXPECT_EQ(ir::total_line("1500", "x"), std::nullopt);

    EXPECT_EQ(ir::amount_text(1500), "1500.0");
    EXPECT_EQ(ir::amount_text(1500.75), "1500.75");
    // Sums of doubles can miss the centime by a hair, so the text is rounded to two decimals; a
    // whole amount keeps one decimal, as in "1500.0".
    EXPECT_EQ(ir::amount_text(2000.4499999999998), "2000.45");
    EXPECT_EQ(ir::audit_details(2000), "Montant: 2000.0");
    EXPECT_EQ(ir::audit_details(2000.4499999999998), "Montant: 2000.45");
    // Without an act the field opens on 1500. Whole prices are written without decimals, others
    // with two.
    EXPECT_EQ(ir::opening_base_text(std::nullopt), "1500");
    EXPECT_EQ(ir::opening_base_text(db::Record{{"default_price", 1799.9}}), "1799.90");
    EXPECT_EQ(ir::opening_base_text(db::Record{{"default_price", 1500.0}}), "1500");
    // 1e23 does not fit a 64-bit integer, so whole prices cannot be written by way of one. The
    // digits are those of the nearest double.
    EXPECT_EQ(ir::opening_base_text(db::Record{{"default_price", 1e23}}), "99999999999999991611392");
}

TEST(InvoiceRules, ConventionLineAndPrice) {
    const db::Record percent{
        {"entity_name", "CNAS"}, {"discount_type", "percentage"}, {"discount_percent", 10}};
    const db::Record fixed{{"entity_name", "Sonatrach"}, {"discount_type", "fixed_prices"}};
    EXPECT_EQ(ir::convention_line(percent, false).text, "Convention: CNAS - Reduction 10.0%");
    EXPECT_EQ(ir::convention_line(percent, false).color, "success");
    EXPECT_EQ(ir::convention_line(fixed, true).text, "Convention: Sonatrach - Tarifs dedies");
    // Without a convention the flag decides: false leaves the line empty, true says that there is
    // none. The colour is a name such as "text_light", not a hex code.
    EXPECT_EQ(ir::convention_line(std::nullopt, false).text, "");
    EXPECT_EQ(ir::convention_line(std::nullopt, true).text, "Pas de convention");
    EXPECT_EQ(ir::convention_line(std::nullopt, true).color, "text_light");
    EXPECT_EQ(ir::convention_base_text(1349.5), "1349.50");
    EXPECT_EQ(ir::convention_base_text(1350.0), "1350");
    EXPECT_EQ(ir::convention_base_text(666.67), "666.67");

    EXPECT_EQ(ir::undiscounted_base("1500", std::nullopt, std::nullopt), 1500.0);
    EXPECT_EQ(ir::undiscounted_base("abc", std::nullopt, std::nullopt), 0.0);
    EXPECT_EQ(ir::undiscounted_base("", std::nullopt, std::nullopt), 0.0);
    // As long as the field still holds the discounted text, spaces aside, the price before the
    // discount is returned: 1500, not 1350. Taking 10% off 1350 again would give 1215. Once the
    // user types another amount, such as 2000, that amount counts.
    EXPECT_EQ(ir::undiscounted_base("1350", QString("1350"), 1500.0), 1500.0);
    EXPECT_EQ(ir::undiscounted_base(" 1350 ", QString("1350"), 1500.0), 1500.0);
    EXPECT_EQ(ir::undiscounted_base("2000", QString("1350"), 1500.0), 2000.0);
}

TEST(InvoiceRules, SaveRecordFromTheForm) {
    const ir::SaveOutcome out = ir::invoice_record(filled(), kToday);
    ASSERT_EQ(out.error, "");
    // The comparison covers the whole record: a pending invoice must carry no payment_date key,
    // and the total is 1500 + 500.
    EXPECT_EQ(out.record, (db::Record{{"patient_id", 3},
                                      {"invoice_date", "2025-03-05"},
                                      {"act_code", "C"},
                                      {"act_description", "Consultation"},
                                      {"base_amount", 1500.0},
                                      {"surcharge", 500.0},
                                      {"total_amount", 2000.0},
                                      {"patient_share", 0.0},
                                      {"insurance_share", 0.0},
                                      {"mutual_share", 0.0},
                                      {"payment_method", ""},
                                      {"payment_status", "pending"}}));

    ir::FormInput typed = filled();
    typed.invoice_date = QStringLiteral("5/3/2025");
    // The shares take no part in the total and are not held against it: 99999 is accepted on an
    // invoice of 2000.
    typed.patient_share = QStringLiteral("99999");
    EXPECT_EQ(ir::invoice_record(typed, kToday).record.text(u"invoice_date"), "2025-03-05");
    EXPECT_EQ(ir::invoice_record(typed, kToday).record.real(u"total_amount"), 2000.0);
}

TEST(InvoiceRules, TheTotalIsStoredToTheCentime) {
    ir::FormInput in = filled();
    in.base_amount = QStringLiteral("1500.10");
    in.surcharge = QStringLiteral("500.35");
    // Makes sure that the chosen amounts really show the rounding error; with a pair that adds up
    // exactly, the test would pass even without rounding.
    ASSERT_NE(1500.10 + 500.35, 2000.45) << "the fault this guards against";
    const db::Record r = ir::invoice_record(in, kToday).record;
    // Exact equality is intended: EXPECT_DOUBLE_EQ tolerates a few units in the last place and
    // would let the unrounded sum through.
    EXPECT_EQ(r.real(u"total_amount"), 2000.45);
    EXPECT_EQ(r[u"total_amount"].to_text(), "2000.45");

    // The ceiling itself is billed; the total of two amounts within it too,
    // as long as it stays within it.
    in.base_amount = QStringLiteral("100000000");
    in.surcharge = QStringLiteral("0");
    EXPECT_EQ(ir::invoice_record(in, kToday).error, "");
    // Each amount is under the ceiling but the sum is 110 000 000, so the message names the total
    // and neither of the fields.
    in.base_amount = QStringLiteral("60000000");
    in.surcharge = QStringLiteral("50000000");
    EXPECT_EQ(ir::invoice_record(in, kToday).error,
              "Total : le montant doit etre compris entre 0 et 100 000 000 DA.");
}

TEST(InvoiceRules, SaveRefusesNamingTheField) {
    struct Case {
        // Lambdas without captures convert to plain function pointers, which lets each row carry
        // its own change to the form.
        void (*change)(ir::FormInput&);
        const char* error_start;
    };
    // Amounts are refused for three reasons, each with its own message: not a number, outside 0 to
    // 100 000 000, or finer than a centime. 100000000.01 is just one centime too high, and
    // 2025-02-30 has the right shape but is no real day.
    const Case cases[] = {
        {[](ir::FormInput& in) { in.patient_id.reset(); }, "Patient obligatoire."},
        {[](ir::FormInput& in) { in.invoice_date = "demain"; }, "Date : \"demain\""},
        {[](ir::FormInput& in) { in.invoice_date = ""; }, "Date : "},
        {[](ir::FormInput& in) { in.invoice_date = "2025-02-30"; }, "Date : "},
        {[](ir::FormInput& in) { in.base_amount = "15OO"; }, "Montant (DA) : \"15OO\""},
        {[](ir::FormInput& in) { in.surcharge = "x"; }, "Depassement : "},
        {[](ir::FormInput& in) { in.patient_share = "x"; }, "Part patient : "},
        {[](ir::FormInput& in) { in.insurance_share = "x"; }, "Part CNAS : "},
        {[](ir::FormInput& in) { in.mutual_share = "x"; }, "Part mutuelle : "},
        {[](ir::FormInput& in) { in.base_amount = "99999999999999999999999"; },
         "Montant (DA) : le montant doit etre compris entre 0 et 100 000 000 DA."},
        {[](ir::FormInput& in) { in.surcharge = "100000000.01"; }, "Depassement : le montant doit"},
        {[](ir::FormInput& in) { in.base_amount = "-1500"; }, "Montant (DA) : le montant doit"},
        {[](ir::FormInput& in) { in.patient_share = "1e300"; }, "Part patient : le montant doit"},
        {[](ir::FormInput& in) { in.insurance_share = "12.345"; },
         "Part CNAS : le montant s'ecrit au centime pres (deux decimales au plus)."},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh form, so one wrong field cannot hide the next.
        ir::FormInput in = filled();
        c.change(in);
        const ir::SaveOutcome out = ir::invoice_record(in, kToday);
        EXPECT_TRUE(out.error.startsWith(QString::fromUtf8(c.error_start))) << out.error.toStdString();
        // A refusal returns an empty record, so no half-filled invoice can be taken from it.
        EXPECT_TRUE(out.record.empty());
    }
}

TEST(InvoiceRules, PaymentDateIsSetOnceWhenPaid) {
    EXPECT_EQ(ir::payment_date("paid", "", kToday), "2025-03-05");
    // No value means that the stored date is to be left alone, so saving a paid invoice again does
    // not move its payment date.
    EXPECT_EQ(ir::payment_date("paid", "2025-01-02", kToday), std::nullopt);
    EXPECT_EQ(ir::payment_date("pending", "", kToday), std::nullopt);

    ir::FormInput in = filled();
    in.status_label = QStringLiteral("Paye");
    EXPECT_EQ(ir::invoice_record(in, kToday).record.text(u"payment_date"), "2025-03-05");
    in.stored = db::Record{{"payment_status", "paid"}, {"payment_date", "2025-01-02"}};
    // The key must be absent, not empty, because the record names only the fields to write. Going
    // back to "En attente" does not write the date either.
    EXPECT_FALSE(ir::invoice_record(in, kToday).record.contains(u"payment_date"));
    in.status_label = QStringLiteral("En attente");
    EXPECT_FALSE(ir::invoice_record(in, kToday).record.contains(u"payment_date"));
}

TEST(InvoiceRules, UnknownStoredCodesSurviveAnUntouchedList) {
    ir::FormInput in = filled();
    // An empty label means that the list shows no choice, as with a stored code it does not know.
    // Such a code is kept, otherwise saving would erase it.
    in.method_label.clear();
    in.status_label.clear();
    in.stored = db::Record{{"payment_method", "bitcoin"}, {"payment_status", "disputed"}};
    db::Record r = ir::invoice_record(in, kToday).record;
    EXPECT_EQ(r.text(u"payment_method"), "bitcoin");
    EXPECT_EQ(r.text(u"payment_status"), "disputed");

    in.method_label = QStringLiteral("Cheque");
    in.status_label = QStringLiteral("Partiel");
    r = ir::invoice_record(in, kToday).record;
    EXPECT_EQ(r.text(u"payment_method"), "check");
    EXPECT_EQ(r.text(u"payment_status"), "partial");

    // The same empty labels over known codes mean that the choice was cleared: the method becomes
    // empty and the status returns to "pending".
    in.method_label.clear();
    in.status_label.clear();
    in.stored = db::Record{{"payment_method", "cash"}, {"payment_status", "paid"}};
    r = ir::invoice_record(in, kToday).record;
    EXPECT_EQ(r.text(u"payment_method"), "");
    EXPECT_EQ(r.text(u"payment_status"), "pending");
}

TEST(InvoiceRules, CardPeriodsAndListRows) {
    // Weeks start on Monday: Wednesday the 5th and Sunday the 9th both belong to the week of the
    // 3rd, and a Monday starts its own.
    const ir::CardPeriods wednesday = ir::card_periods(QDate(2025, 3, 5));
    EXPECT_EQ(wednesday.week, QDate(2025, 3, 3));
    EXPECT_EQ(wednesday.month, QDate(2025, 3, 1));
    const ir::CardPeriods monday = ir::card_periods(QDate(2025, 3, 3));
    EXPECT_EQ(monday.week, monday.day);
    const ir::CardPeriods sunday = ir::card_periods(QDate(2025, 3, 9));
    EXPECT_EQ(sunday.week, QDate(2025, 3, 3));

    const db::Record invoice{{"id", 9},
                             {"invoice_number", "F202500001"},
                             {"invoice_date", "2025-03-05"},
                             {"patient_name", "Amel Duvizu"},
                             {"total_amount", 2000.0},
                             {"payment_status", "paid"}};
    EXPECT_EQ(ir::list_row(invoice),
              QStringList({"9", "F202500001", "05/03/2025", "Amel Duvizu", "2 000 DA", "Paye"}));
    // A status without a label is shown by its code, so the row never hides it.
    db::Record odd = invoice;
    odd.set("payment_status", "disputed");
    EXPECT_EQ(ir::list_row(odd).last(), "disputed");
    // A null total adds 0 and an integer adds like a real: 2000 + 0 + 500.
    EXPECT_EQ(ir::list_total({invoice, {{"total_amount", nullptr}}, {{"total_amount", 500}}}), 2500.0);
}

} // namespace
