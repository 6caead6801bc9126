/*
 * Pins the application's fixed lists and its date, money, age and BMI helpers to exact results.
 * The table tests loop over inputs paired with expected values, and since they use EXPECT with the
 * input in the message, a failing row is named and the rows after it still run. Unreadable input
 * is part of the contract: depending on the helper it comes back as text, as zero or as no value.
 * The tests share no state, so their order does not matter.
 */
#include "support/qt_print.h"
#include "utils/constants.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

namespace {

using constants::calculate_age;
using constants::calculate_bmi;
using constants::format_currency;
using constants::format_date;
using constants::format_date_entry;
using constants::parse_date_input;

// ---- lists ---------------------------------------------------------------

TEST(Palette, HoldsTheThirtyEightColoursAsHex) {
    EXPECT_EQ(constants::COLORS.size(), 38u);
    // The anchors and the upper-case class make the form strict: #e8ecf1 or a three-digit colour
    // would fail.
    const QRegularExpression hex(QStringLiteral("^#[0-9A-F]{6}$"));
    for (const auto& [name, value] : constants::COLORS)
        EXPECT_TRUE(hex.match(value).hasMatch()) << name.toStdString() << " " << value.toStdString();
    EXPECT_EQ(constants::color("primary"), "#006233");
    EXPECT_EQ(constants::color("secondary_hover"), "#576880");
    EXPECT_EQ(constants::color("header_bg"), "#E8ECF1");
    // An unknown name gives black instead of an error.
    EXPECT_EQ(constants::color("no_such_colour"), "#000000");
}

TEST(CodeLists, KeepTheirOrderAndTranslateBothWays) {
    // The size checks are ASSERTs because front(), back() and the indexes below are undefined on a
    // list that is too short.
    ASSERT_EQ(constants::APPOINTMENT_STATUSES.size(), 7u);
    EXPECT_EQ(constants::APPOINTMENT_STATUSES.front().first, "scheduled");
    EXPECT_EQ(constants::APPOINTMENT_STATUSES.back(), std::pair(QString("no_show"), QString("Absent")));
    ASSERT_EQ(constants::DOCUMENT_TYPES.size(), 8u);
    // Access by position makes the order part of the contract, so inserting an entry in the middle
    // breaks this test.
    EXPECT_EQ(constants::DOCUMENT_TYPES[6], std::pair(QString("bilan"), QString("Demande de bilan")));
    ASSERT_EQ(constants::PAYMENT_METHODS.size(), 6u);
    EXPECT_EQ(constants::PAYMENT_METHODS[1].second, "Carte CIB/Edahabia");
    ASSERT_EQ(constants::PAYMENT_STATUSES.size(), 5u);
    EXPECT_EQ(constants::PAYMENT_STATUSES.back().second, "Rembourse");

    // label_for goes from stored code to shown label, code_for the other way; the same pair is
    // tried in both directions.
    EXPECT_EQ(constants::label_for(constants::APPOINTMENT_STATUSES, "in_progress"), "En cours");
    EXPECT_EQ(constants::code_for(constants::APPOINTMENT_STATUSES, "En cours"), "in_progress");
    // "En attente" is a label in two lists; each list answers for itself.
    EXPECT_EQ(constants::code_for(constants::PAYMENT_STATUSES, "En attente"), "pending");
    EXPECT_EQ(constants::code_for(constants::APPOINTMENT_STATUSES, "En attente"), "waiting");
    // Unlisted values pass through, so an odd stored code is still shown.
    EXPECT_EQ(constants::label_for(constants::DOCUMENT_TYPES, "legacy"), "legacy");
    EXPECT_EQ(constants::code_for(constants::DOCUMENT_TYPES, "Inconnu"), "Inconnu");
}

TEST(ChoiceLists, HaveTheirEntriesInOrder) {
    // The leading empty string is a real entry, the choice of leaving the field blank.
    EXPECT_EQ(constants::BLOOD_GROUPS, (QStringList{"", "A+", "A-", "B+", "B-", "AB+", "AB-", "O+", "O-"}));
    EXPECT_EQ(constants::GENDERS, (QStringList{"", "Masculin", "Feminin"}));
    EXPECT_EQ(constants::WEEKDAYS.size(), 7);
    // The week starts on Sunday, so index 0 is Dimanche and index 6 Samedi.
    EXPECT_EQ(constants::WEEKDAYS.first(), "Dimanche");
    EXPECT_EQ(constants::WEEKDAYS.last(), "Samedi");
    EXPECT_EQ(constants::MONTHS_FR.size(), 12);
    // Months count from zero: index 7 is the eighth month, August.
    EXPECT_EQ(constants::MONTHS_FR[7], "Aout");

    // The 70 entries are a blank at index 0 and 69 numbered ones, which makes each index equal to
    // the number in its text. Code that maps one to the other relies on that blank staying first.
    ASSERT_EQ(constants::WILAYAS.size(), 70);
    EXPECT_EQ(constants::WILAYAS[0], "");
    EXPECT_EQ(constants::WILAYAS[1], "01 - Adrar");
    EXPECT_EQ(constants::WILAYAS[16], "16 - Alger");
    EXPECT_EQ(constants::WILAYAS[28], "28 - M'Sila");
    EXPECT_EQ(constants::WILAYAS[50], "50 - El Meniaa");
    EXPECT_EQ(constants::WILAYAS[69], "69 - El Abiodh Sidi Cheikh");
    const QRegularExpression entry(QStringLiteral("^(\\d{2}) - \\S.*$"));
    // Starts at 1 to step over the blank entry, which cannot match the pattern.
    for (int i = 1; i < constants::WILAYAS.size(); ++i) {
        const auto match = entry.match(constants::WILAYAS[i]);
        // Stops the test at a malformed entry, because captured(1) has nothing to offer without a
        // match.
        ASSERT_TRUE(match.hasMatch()) << constants::WILAYAS[i].toStdString();
        // Leading zeros do no harm, as toInt reads base 10 by default: "08" gives 8.
        EXPECT_EQ(match.captured(1).toInt(), i);
    }
}

TEST(VendorAddresses, AreHttps) {
    EXPECT_TRUE(constants::CALVENOR_URL.startsWith("https://"));
    // The prefix check also carries the https requirement over to this second address.
    EXPECT_TRUE(constants::CALVENOR_IMPRESSION_URL.startsWith(constants::CALVENOR_URL));
    EXPECT_TRUE(constants::CALVENOR_IMPRESSION_URL.endsWith("/product-category/impression/"));
}

// ---- format_date -----------------------------------------------------------

struct DateCase {
    const char* input;
    const char* mode;
    const char* expected;
};

// Only datetime and long change the layout; an unknown or empty mode falls back to short. Seconds
// and fractions are cut, not rounded, and a bare date shown as datetime gets 00:00. Reading is
// strict: an impossible day, a one-digit month, or a trailing space or newline makes the whole
// text unreadable.
TEST(FormatDate, Table) {
    const DateCase cases[] = {
        {"2026-03-01", "short", "01/03/2026"},
        {"2026-03-01T14:05:09.123456", "short", "01/03/2026"},
        {"2026-03-01T14:05:09.123456", "datetime", "01/03/2026 14:05"},
        {"2026-03-01 14:05:09", "short", "01/03/2026"},
        {"2026-03-01 14:05:09", "datetime", "01/03/2026 14:05"},
        {"2026-03-01", "datetime", "01/03/2026 00:00"},
        {"2026-03-01T23:59", "datetime", "01/03/2026 23:59"},
        // An offset is read but the time is shown as written.
        {"2026-03-01T23:30:00Z", "datetime", "01/03/2026 23:30"},
        {"2026-03-01T23:30:00+05:00", "datetime", "01/03/2026 23:30"},
        {"2026-08-15", "long", "15 Aout 2026"},
        {"2026-01-05T10:00:00", "long", "05 Janvier 2026"},
        {"2026-12-31", "anything", "31/12/2026"},
        {"2026-12-31", "", "31/12/2026"},
        // Not readable: returned unchanged.
        {"01/03/2026", "short", "01/03/2026"},
        {"2026-02-30", "short", "2026-02-30"},
        {"2026-3-1", "short", "2026-3-1"},
        {"2026-03-01T25:00", "datetime", "2026-03-01T25:00"},
        {"2026-03-01 ", "short", "2026-03-01 "},
        {"2026-03-01\n", "short", "2026-03-01\n"},
        {"2026-03-01T10:00\n", "datetime", "2026-03-01T10:00\n"},
        {"demain", "long", "demain"},
        {"", "short", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_date(c.input, c.mode), c.expected) << c.input << " / " << c.mode;
    EXPECT_EQ(format_date("2026-03-01"), "01/03/2026") << "short is the default mode";
    // A null string behaves like an empty one.
    EXPECT_EQ(format_date(QString()), "");
}

// ---- format_currency -------------------------------------------------------

TEST(FormatCurrency, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Amounts arrive as QVariant, so integers, reals, text and null go through the same path.
    // Halves go to the even unit: 2.5 gives 2 and 3.5 gives 4. Rounding comes before grouping, so
    // 999.5 becomes 1000 and then "1 000". A negative amount that rounds to zero loses its sign.
    // Text may have blanks around it but must be a number throughout: "12abc" gives zero, not 12.
    const std::pair<QVariant, const char*> cases[] = {
        {0, "0 DA"},
        {1500, "1 500 DA"},
        {1500.75, "1 501 DA"},
        {-1500.4, "-1 500 DA"},
        {999.5, "1 000 DA"},
        {2.5, "2 DA"},
        {3.5, "4 DA"},
        {1500.5, "1 500 DA"},
        {-2.5, "-2 DA"},
        {-0.4, "0 DA"},
        {-0.5, "0 DA"},
        {999, "999 DA"},
        {1000, "1 000 DA"},
        {1234567, "1 234 567 DA"},
        {-1234567.0, "-1 234 567 DA"},
        {qlonglong(123456789012LL), "123 456 789 012 DA"},
        {QString("1500"), "1 500 DA"},
        {QString("1500.75"), "1 501 DA"},
        {QString(" 2500 "), "2 500 DA"},
        {QString(""), "0 DA"},
        {QString("mille"), "0 DA"},
        {QString("12abc"), "0 DA"},
        {QString("nan"), "0 DA"},
        {QString("inf"), "0 DA"},
        {nan, "0 DA"},
        {inf, "0 DA"},
        {-inf, "0 DA"},
        {QVariant(), "0 DA"},
    };
    for (const auto& [amount, expected] : cases)
        EXPECT_EQ(format_currency(amount), expected) << amount.toString().toStdString();
}

TEST(FormatCurrency, NeverOverflowsOnHugeAmounts) {
    // Past the 64-bit integers: printed from the double, sign kept.
    EXPECT_EQ(format_currency(1e23), "99 999 999 999 999 991 611 392 DA");
    // The digits look odd because the double nearest to 1e23 is exactly 99999999999999991611392.
    EXPECT_EQ(format_currency(-1e23), "-99 999 999 999 999 991 611 392 DA");
    // This is 2 to the power 63, one more than the largest signed 64-bit integer, so the first
    // value a conversion to that type could not hold.
    EXPECT_EQ(format_currency(9223372036854775808.0), "9 223 372 036 854 775 808 DA");
    // For amounts this large only the ending and the sign are checked, not some three hundred
    // digits.
    EXPECT_TRUE(format_currency(1e300).endsWith(" DA"));
    EXPECT_FALSE(format_currency(-1e300).startsWith("--"));
}

// ---- amounts to the centime --------------------------------------------------

TEST(RoundToCents, HalvesOfTheExactValueGoToTheEvenCent) {
    struct Case {
        double in, out;
    };
    // Ties are judged on the stored binary value. 0.125 is exact, so 12.5 cents is a true tie and
    // goes to 12, while 37.5 goes to 38. Near 1e15 a double still holds a quarter exactly, but the
    // same amount multiplied by 100 no longer fits without loss, so the last row must come back
    // untouched.
    const Case cases[] = {
        {0.125, 0.12}, // exactly half: even
        {0.375, 0.38}, // exactly half: even
        {2.675, 2.67}, // stored as 2.67499...
        {1.005, 1.0},  // stored as 1.00499...
        {666.67, 666.67}, {1350.0, 1350.0}, {-0.125, -0.12}, {1e15 + 0.25, 1e15 + 0.25},
    };
    // The comparison is exact, with no tolerance: the result must be the very double that the
    // expected literal denotes.
    for (const auto& c : cases)
        EXPECT_EQ(constants::round_to_cents(c.in), c.out) << c.in;
}

// A whole amount has no decimals and any other has exactly two, so 1500.5 gives "1500.50".
// Negative zero loses its sign, and infinity or NaN gives "0". Thousands are not grouped here.
TEST(Amounts, PriceTextShowsTheCentimesItHas) {
    const std::pair<double, const char*> cases[] = {
        {1500, "1500"},
        {1500.75, "1500.75"},
        {1500.5, "1500.50"},
        {0, "0"},
        {-0.0, "0"},
        {0.1, "0.10"},
        {2000.4499999999998, "2000.45"},
        {1799.9, "1799.90"},
        {-1500.25, "-1500.25"},
        {100000000, "100000000"},
        {1e23, "99999999999999991611392"},
        {std::numeric_limits<double>::infinity(), "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& [price, text] : cases)
        EXPECT_EQ(constants::price_text(price), text) << price;
}

// Works on text, counting digits in threes leftwards from the decimal point. The sign is not a
// digit, so "-100" stays whole, and decimals such as .789 are left alone.
TEST(Amounts, ThousandsAreGroupedInTheWholePartOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"999", "999"},
        {"1000", "1 000"},
        {"1500.75", "1 500.75"},
        {"-1500", "-1 500"},
        {"-100", "-100"},
        {"123456.789", "123 456.789"},
        {"1234567", "1 234 567"},
    };
    for (const auto& [number, grouped] : cases)
        EXPECT_EQ(constants::group_thousands(number), grouped) << number;
}

// Names must match in full: "price" is an amount but "prices" is not. A percentage does not count
// as an amount either.
TEST(Amounts, AmountColumnsAreThePricesTotalsAndShares) {
    for (const char* column : {"base_amount", "surcharge", "total_amount", "patient_share", "insurance_share",
                               "mutual_share", "default_price", "price", "custom_price"})
        EXPECT_TRUE(constants::is_amount_column(QString::fromLatin1(column))) << column;
    for (const char* column : {"weight", "temperature", "bmi", "discount_percent", "id", "prices", ""})
        EXPECT_FALSE(constants::is_amount_column(QString::fromLatin1(column))) << column;
}

// ---- calculate_age ---------------------------------------------------------

TEST(CalculateAge, CountsWholeYearsUpToTheBirthday) {
    struct Case {
        QDate today;
        const char* birth;
        // The age is text so that an empty string can mean that there is none.
        const char* expected;
    };
    // The age is the difference in years, less one while today's month and day come before those
    // of birth. On 2026-05-19, 2026 - 1990 = 36 drops to 35. A future birth follows the same rule:
    // 2026 - 2027 = -1, and 20 May precedes 1 June, giving -2. The same comparison settles 29
    // February, since 28 February comes before it and 1 March after.
    const Case cases[] = {
        {{2026, 5, 19}, "1990-05-20", "35"}, // the day before the birthday
        {{2026, 5, 20}, "1990-05-20", "36"}, // the birthday
        {{2026, 5, 21}, "1990-05-20", "36"},
        {{2026, 1, 1}, "1990-12-31", "35"},
        {{2026, 3, 5}, "1990-3-5", "36"}, // one-digit month and day
        // Born on 29 February: a year older only from 1 March in common years.
        {{2027, 2, 28}, "2000-02-29", "26"},
        {{2027, 3, 1}, "2000-02-29", "27"},
        {{2028, 2, 29}, "2000-02-29", "28"},
        {{2026, 5, 20}, "2026-05-20", "0"},
        {{2026, 5, 20}, "2027-06-01", "-2"}, // a future date is shown as computed
        // Not a bare date: no age.
        {{2026, 5, 20}, "1990-05-20 00:00", ""},
        {{2026, 5, 20}, "1990-05-20T00:00:00", ""},
        {{2026, 5, 20}, "20/05/1990", ""},
        {{2026, 5, 20}, "1990-02-30", ""},
        {{2026, 5, 20}, "90-05-20", ""},
        {{2026, 5, 20}, " 1990-05-20", ""},
        {{2026, 5, 20}, "1990-05-20\n", ""},
        {{2026, 5, 20}, "", ""},
    };
    // Today is passed in, so the results do not depend on the day of the run.
    for (const auto& c : cases)
        EXPECT_EQ(calculate_age(c.birth, c.today), c.expected)
            << c.birth << " on " << c.today.toString().toStdString();
}

// ---- calculate_bmi ---------------------------------------------------------

TEST(CalculateBmi, Table) {
    struct Case {
        QVariant weight;
        QVariant height;
        // An empty optional stands for no BMI, which differs from 0.0, the valid result for a
        // weight of zero.
        std::optional<double> expected;
    };
    // Weight is in kilograms and height in centimetres: 70 / 1.75² = 22.857, rounded to 22.9.
    // Height must be above zero because its square is the divisor. Numbers may come as text with
    // blanks around them, but infinite and NaN weights are refused even though they parse as
    // reals.
    const Case cases[] = {
        {70, 175, 22.9},
        {QString("70"), QString("175"), 22.9},
        {70.5, QString(" 180 "), 21.8},
        {0, 175, 0.0}, // the weight is not checked
        // 97.0 / 2.0^2 = 24.25 exactly: the tie goes to the even digit.
        {97.0, 200, 24.2},
        {70, 0, std::nullopt},
        {70, -170, std::nullopt},
        {70, QString(""), std::nullopt},
        {QString("lourd"), 175, std::nullopt},
        {QVariant(), 175, std::nullopt},
        {70, QVariant(), std::nullopt},
        {QString("inf"), 175, std::nullopt},
        {QString("nan"), 175, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto bmi = calculate_bmi(c.weight, c.height);
        EXPECT_EQ(bmi, c.expected) << c.weight.toString().toStdString() << " kg, "
                                   << c.height.toString().toStdString() << " cm";
    }
}

// ---- parse_date_input / format_date_entry ----------------------------------

TEST(ParseDateInput, Table) {
    // Day-first input may use dashes or slashes, year-first input dashes only, and the year needs
    // four digits. A real date comes out as yyyy-MM-dd with zeros added. Anything else comes back
    // trimmed but otherwise unchanged, so 29/02/2026 survives as typed because 2026 is not a leap
    // year.
    const std::pair<QString, const char*> cases[] = {
        {"1-3-2026", "2026-03-01"},
        {"01/03/2026", "2026-03-01"},
        {"2026-3-1", "2026-03-01"},
        {"  15-08-2026 ", "2026-08-15"},
        {"29-02-2028", "2028-02-29"},
        {"32/01/2026", "32/01/2026"},
        {"29/02/2026", "29/02/2026"},
        {"1/1/26", "1/1/26"},
        {"2026/03/01", "2026/03/01"},
        {" demain ", "demain"},
        {"   ", ""},
        {"", ""},
        {QString(), ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(parse_date_input(input), expected) << input.toStdString();
}

TEST(FormatDateEntry, Table) {
    // The reverse direction, from the stored form to dd-MM-yyyy, dropping any time. It is more
    // lenient than format_date, accepting leading blanks and one-digit parts: "2026-3-1" is read
    // here and left alone there.
    const std::pair<QString, const char*> cases[] = {
        {"2026-03-01", "01-03-2026"},
        {"2026-03-01T14:05:09", "01-03-2026"},
        {"2026-03-01 14:05:09", "01-03-2026"},
        {"  2026-03-01", "01-03-2026"},
        {"2026-3-1", "01-03-2026"},
        {"2026-02-30", "2026-02-30"},
        {" 01/03/2026 ", " 01/03/2026 "}, // returned as given, not trimmed
        {"", ""},
        {QString(), ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(format_date_entry(input), expected) << input.toStdString();
}

} // namespace
