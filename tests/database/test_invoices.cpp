// Invoice numbers and convention prices.
#include "support/records_fixture.h"

namespace {

using db::Record;

// Gives each test one patient, Amine Benali, and a clock standing at 2 January 2025. The clock
// matters because the year in a new invoice number comes from it.
class InvoicesTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        m_patient = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
        set_time(2025, 1, 2);
    }
    // Always bills the fixture's patient, overwriting any patient_id in extra, but fills in the
    // invoice date only when the caller gave none.
    qint64 add_invoice(Record extra = {}) {
        extra.set(QStringLiteral("patient_id"), m_patient);
        if (!extra.contains(u"invoice_date"))
            extra.set(QStringLiteral("invoice_date"), QStringLiteral("2025-01-02"));
        return db::save_invoice(extra);
    }
    static QString number_of(qint64 id) {
        // Reads the column straight from the table, so the tests see what was stored and not what
        // a list function makes of it.
        db::Connection conn(db::Access::Read);
        return conn.scalar("SELECT invoice_number FROM invoices WHERE id = ?1", {id}).to_text();
    }
    // A number as another program would have stored it.
    void store_number(const QString& number) {
        // save_invoice replaces a number given on insert, so a foreign one can only get in through
        // a direct INSERT.
        db::Connection conn(db::Access::Write);
        conn.execute(
            "INSERT INTO invoices (invoice_number, patient_id, invoice_date) VALUES (?1, ?2, '2025-01-01')",
            {number, m_patient});
        conn.commit();
    }
    qint64 m_patient = 0;
};

TEST_F(InvoicesTest, NumbersFollowTheYearsHighestStoredNumber) {
    EXPECT_EQ(number_of(add_invoice()), u"F202500001");
    EXPECT_EQ(number_of(add_invoice()), u"F202500002");
    // The invoice's own date plays no part: the clock's year does.
    EXPECT_EQ(number_of(add_invoice({{QStringLiteral("invoice_date"), QStringLiteral("2024-12-31")}})),
              u"F202500003");
    // The sequence is counted within a year: with no F2026 number stored yet it starts again at 1,
    // although 2025 reached 3.
    set_time(2026, 1, 1);
    EXPECT_EQ(number_of(add_invoice()), u"F202600001");
}

TEST_F(InvoicesTest, DeletedMiddleNumberLeavesAGapAndTheHighestComesBack) {
    std::vector<qint64> ids;
    for (int i = 0; i < 7; ++i)
        ids.push_back(add_invoice());
    // ids[4] holds F202500005. The next number is the highest stored plus one, 7 + 1 = 8, so the
    // gap at 5 is not filled.
    db::delete_record(QStringLiteral("invoices"), ids[4]);
    const qint64 eighth = add_invoice();
    EXPECT_EQ(number_of(eighth), u"F202500008");
    // Only the year's highest number is ever given again.
    db::delete_record(QStringLiteral("invoices"), eighth);
    EXPECT_EQ(number_of(add_invoice()), u"F202500008");
}

TEST_F(InvoicesTest, SequenceGrowsPastFiveDigitsAndIgnoresForeignNumbers) {
    store_number(QStringLiteral("F202599998"));
    store_number(QStringLiteral("F202499999X"));
    store_number(QStringLiteral("F2025-0042"));
    // Taken as 999999, this would make the next number F20251000000; the space after the year
    // rules it out.
    store_number(QStringLiteral("F2025 999999"));
    store_number(QStringLiteral("F202500017bis")); // its digits read 17
    // Belongs to 2024, so its larger sequence has no effect on 2025.
    store_number(QStringLiteral("F2024123456"));
    EXPECT_EQ(number_of(add_invoice()), u"F202599999");
    // Five digits are a minimum width, so 99999 + 1 takes a sixth digit instead of wrapping or
    // failing.
    EXPECT_EQ(number_of(add_invoice()), u"F2025100000");
    // F2025100000 sorts before F202599999 as text; the value decides.
    EXPECT_EQ(number_of(add_invoice()), u"F2025100001");
}

TEST_F(InvoicesTest, GivenNumberIsReplacedOnInsertAndKeptOnUpdate) {
    const qint64 id = add_invoice({{QStringLiteral("invoice_number"), QStringLiteral("F199900001")},
                                   {QStringLiteral("total_amount"), 1500.0}});
    EXPECT_EQ(number_of(id), u"F202500001");
    // Passing an id makes this an update. It returns the same id, ignores the number X and leaves
    // fields that are not in the record alone, which is why total_amount is still 1500.0 below.
    EXPECT_EQ(db::save_invoice({{QStringLiteral("invoice_number"), QStringLiteral("X")},
                                {QStringLiteral("payment_status"), QStringLiteral("paid")}},
                               id),
              id);
    EXPECT_EQ(number_of(id), u"F202500001");
    const Record stored = db::get_invoices().front();
    EXPECT_EQ(stored.text(u"payment_status"), u"paid");
    EXPECT_EQ(stored.text(u"total_amount"), u"1500.0");
    EXPECT_EQ(stored.text(u"patient_name"), u"Amine Benali");
}

TEST_F(InvoicesTest, ListFiltersApplyTogether) {
    const qint64 a = add_invoice({{QStringLiteral("invoice_date"), QStringLiteral("2025-01-05")}});
    const qint64 b = add_invoice({{QStringLiteral("invoice_date"), QStringLiteral("2025-02-05")},
                                  {QStringLiteral("payment_status"), QStringLiteral("paid")}});
    const qint64 c = add_invoice({{QStringLiteral("invoice_date"), QStringLiteral("2025-03-05")}});
    const auto ids = [](const db::Records& rows) {
        std::vector<qint64> out;
        for (const auto& r : rows)
            out.push_back(r.integer(u"id"));
        return out;
    };
    EXPECT_EQ(ids(db::get_invoices()), (std::vector<qint64>{c, b, a}));
    // Both date bounds are inclusive: a lies on the first day and b on the last, and c falls
    // outside.
    EXPECT_EQ(ids(db::get_invoices({}, QStringLiteral("2025-01-05"), QStringLiteral("2025-02-05"))),
              (std::vector<qint64>{b, a}));
    // a and c were saved without a payment status and count as pending.
    EXPECT_EQ(ids(db::get_invoices({}, {}, {}, QStringLiteral("pending"))), (std::vector<qint64>{c, a}));
    // The limit cuts after sorting, so the one row left is the newest.
    EXPECT_EQ(ids(db::get_invoices(m_patient, {}, {}, {}, 1)), std::vector<qint64>{c});
    EXPECT_TRUE(db::get_invoices(m_patient + 1).empty());
}

TEST(InvoiceNumberFormat, PadsToFiveDigitsAtLeast) {
    EXPECT_EQ(db::format_invoice_number(2025, 1), u"F202500001");
    EXPECT_EQ(db::format_invoice_number(2025, 99999), u"F202599999");
    EXPECT_EQ(db::format_invoice_number(2025, 100000), u"F2025100000");
}

class ConventionPriceTest : public InvoicesTest {
protected:
    // The type decides how the convention prices an act: percentage takes discount_percent off the
    // base price, fixed_prices looks the act's code up in the convention's own price list.
    qint64 add_convention(const char* type, Record extra = {}) {
        extra.set(QStringLiteral("entity_name"), QStringLiteral("Mutuelle X"));
        extra.set(QStringLiteral("discount_type"), QString::fromUtf8(type));
        return db::save_convention(extra);
    }
};

TEST_F(ConventionPriceTest, PercentageAndFixedPrices) {
    const auto pct = [this](const db::Value& percent) {
        return add_convention("percentage", {{QStringLiteral("discount_percent"), percent}});
    };
    const qint64 fixed = add_convention("fixed_prices");
    const qint64 inactive_act = db::save_medical_act({{QStringLiteral("name"), QStringLiteral("Ancien")},
                                                      {QStringLiteral("code"), QStringLiteral("OLD")},
                                                      {QStringLiteral("is_active"), 0}});
    // Only the acts C and OLD get a price here, so ECG can show the fallback to the base price.
    db::save_convention_act_prices(fixed, {{act_id(QStringLiteral("C")), 1200.0}, {inactive_act, 300.0}});

    struct Case {
        const char* name;
        qint64 convention;
        const char* code;
        double base, expected;
    };
    // The expected prices are rounded to two decimals, with ties going to the even digit: 1000
    // less 33.333 percent is 666.67, and half of 0.25 is 0.125, which becomes 0.12 and not 0.13.
    // Whatever gives no discount or price of its own returns the base unchanged: an empty or null
    // percent, an act without a price, an empty code, a code in the wrong case or an unknown
    // convention.
    const Case cases[] = {
        {"10 percent", pct(10.0), "", 1500.0, 1350.0},
        {"33.333 percent", pct(33.333), "", 1000.0, 666.67},
        {"half cent to even", pct(50.0), "", 0.25, 0.12},
        {"empty percent", pct(QString()), "", 1500.0, 1500.0},
        {"null percent", pct(nullptr), "", 1500.0, 1500.0},
        {"fixed price of the code", fixed, "C", 1500.0, 1200.0},
        {"inactive act still priced", fixed, "OLD", 1500.0, 300.0},
        {"fixed, code without price", fixed, "ECG", 2000.0, 2000.0},
        {"fixed, empty code", fixed, "", 1500.0, 1500.0},
        {"code is exact", fixed, "c", 1500.0, 1500.0},
        {"no such convention", 9999, "C", 1500.0, 1500.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::get_convention_price_for_act(c.convention, QString::fromUtf8(c.code), c.base),
                  c.expected)
            << c.name;
    // With code and base left out there is no price to look up and the base counts as 0.
    EXPECT_EQ(db::get_convention_price_for_act(fixed), 0.0);
}

TEST_F(ConventionPriceTest, InactiveConventionIsNoLongerThePatientsButStillPrices) {
    const qint64 conv = add_convention("percentage", {{QStringLiteral("discount_percent"), 20.0}});
    db::save_patient({{QStringLiteral("convention_id"), conv}}, m_patient);
    ASSERT_TRUE(db::get_patient_convention(m_patient));
    EXPECT_EQ(db::get_patient_convention(m_patient)->text(u"entity_name"), u"Mutuelle X");
    // Only the flag changes; the 20 percent stays stored, so the price below is still 1500 - 300 =
    // 1200. Deactivating hides the convention from the patient's lookup without changing what it
    // charges.
    db::save_convention({{QStringLiteral("is_active"), 0}}, conv);
    EXPECT_FALSE(db::get_patient_convention(m_patient));
    EXPECT_EQ(db::get_convention_price_for_act(conv, {}, 1500.0), 1200.0);
    // A patient without convention, or no patient at all.
    EXPECT_FALSE(db::get_patient_convention(add_patient(QStringLiteral("Kaci"), QStringLiteral("Nadia"))));
    EXPECT_FALSE(db::get_patient_convention(9999));
}

} // namespace
