/*
 * Checks how typed settings are read, refused and shown again: whole numbers, prices, agenda hours
 * and work days. The readers return an empty optional for a text they refuse, while the checks
 * return a message, with an empty text meaning that all is well. Messages are compared in full, so
 * a change of wording has to be made here too.
 */
#include "rules/settings_rules.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace sr = settings_rules;

namespace {

// A sign is accepted when it touches the digits, so "- 4" is refused. So are blanks inside the
// number and a value too large for an int.
TEST(SettingsRules, WholeNumbers) {
    EXPECT_EQ(sr::read_whole(" 42 "), 42);
    EXPECT_EQ(sr::read_whole("-7"), -7);
    EXPECT_EQ(sr::read_whole("+3"), 3);
    for (const char* bad : {"", " ", "12a", "1.5", "1 000", "abc", "- 4", "99999999999999999999"})
        EXPECT_FALSE(sr::read_whole(bad)) << bad;
}

// Boxes are checked in the order given and the first refused one is named: in the second call "-1"
// is reported and the "abc" after it is not. The label's own colon is removed before the message
// adds its " :", so labels with and without one read alike.
TEST(SettingsRules, NumberChecksNameTheFirstRefusedBox) {
    using K = sr::NumberKind;
    // The empty third box passes although its kind is Positive: by default a box may be left
    // blank.
    EXPECT_EQ(sr::first_number_error({{"X", "12", K::NonNegative},
                                      {"Marge haute:", "0", K::NonNegative},
                                      {"Taille", "", K::Positive}}),
              "");
    EXPECT_EQ(sr::first_number_error({{"X", "12", K::NonNegative},
                                      {"Marge haute:", "-1", K::NonNegative},
                                      {"Taille", "abc", K::Positive}}),
              "Marge haute : un nombre entier positif ou nul est attendu.");
    EXPECT_EQ(sr::first_number_error({{"Taille police:", "0", K::Positive}}),
              "Taille police : un nombre entier superieur a zero est attendu.");
    EXPECT_EQ(sr::first_number_error({{"Age X", "12a", K::NonNegative}}),
              "Age X : un nombre entier positif ou nul est attendu.");
    // A position is a distance from the page's edge, as the margins are.
    EXPECT_EQ(sr::first_number_error({{"Age Y", "-5", K::NonNegative}}),
              "Age Y : un nombre entier positif ou nul est attendu.");
    // The fourth value, false, takes that default away, so a blank box is refused like a wrong
    // number.
    EXPECT_EQ(sr::first_number_error({{"Duree", " ", K::Positive, false}}),
              "Duree : un nombre entier superieur a zero est attendu.");
}

// Blanks may only split thousands: "1 500" reads as 1500, while "1 50" and "12 3456" are refused.
// Comma and point both mark decimals, two at most, so "1500.755" fails. An empty text counts as 0.
// The upper bound itself is allowed: "100 000 000" passes and one centime more does not.
TEST(SettingsRules, Prices) {
    const std::pair<const char*, double> good[] = {{"1500", 1500},           {"", 0},
                                                   {" 2000 ", 2000},         {"1 500", 1500},
                                                   {"1500,50", 1500.5},      {"1 500,5", 1500.5},
                                                   {"12 345 678", 12345678}, {"0.25", 0.25},
                                                   {"100 000 000", 1e8},     {"1500.7", 1500.7}};
    for (const auto& [text, value] : good) {
        const auto price = sr::read_price(QString::fromUtf8(text));
        ASSERT_TRUE(price) << text;
        EXPECT_DOUBLE_EQ(*price, value) << text;
    }
    EXPECT_DOUBLE_EQ(*sr::read_price(QString::fromUtf8("1\u00a0500")), 1500);
    for (const char* bad : {"abc", "15OO", "-100", "1 50", "1,500.50", "1.5.0", "1e3", "DA 100", "12 3456",
                            "100000000.01", "99999999999999999999999", "1500.755"})
        EXPECT_FALSE(sr::read_price(bad)) << bad;
    EXPECT_EQ(sr::price_error("Tarif (DA):"), "Tarif (DA) : un montant en dinars de 0 a 100 000 000 DA est "
                                              "attendu, au centime pres (par exemple 1500 ou 1 500,50).");
}

// Thousands are split from the right. Decimals appear only when the price has centimes, and then
// always as two digits: 1234567.8 shows as "1 234 567.80", 1500 without any.
TEST(SettingsRules, ActPricesShowTheirCentimesWithThousandsSplit) {
    // 1e23 is far beyond the largest 64-bit integer, about 9.2e18. The digits expected for it are
    // the exact value of the nearest double, which is why they are not a one followed by zeros.
    const std::pair<double, const char*> cases[] = {
        {1500, "1 500"},
        {0, "0"},
        {999.99, "999.99"},
        {1500.75, "1 500.75"},
        {1234567.8, "1 234 567.80"},
        {100, "100"},
        {-1500, "-1 500"},
        // Stored by another program: never an overflowed integer.
        {1e23, "99 999 999 999 999 991 611 392"},
        {-1e23, "-99 999 999 999 999 991 611 392"},
    };
    for (const auto& [price, text] : cases)
        EXPECT_EQ(sr::act_price_text(price), text) << price;
}

TEST(SettingsRules, AgendaValues) {
    // The values are, in order, slot length, start, end, lunch start and lunch end.
    const sr::AgendaValues fine{"15", "08:00", "17:00", "12:00", "13:00"};
    EXPECT_EQ(sr::check_agenda(fine), "");
    sr::AgendaValues v = fine;
    v.lunch_start = v.lunch_end = "";
    EXPECT_EQ(sr::check_agenda(v), "");

    // "24:00" fails as an hour, while "07:59" is well formed and fails only for coming before
    // 08:00, hence its different message. In the last row the empty lunch start is passed over and
    // the malformed end is named.
    const std::pair<sr::AgendaValues, const char*> refused[] = {
        {{"0", "08:00", "17:00", "", ""},
         "Duree creneau (min) : un nombre entier superieur a zero est attendu."},
        {{"", "08:00", "17:00", "", ""},
         "Duree creneau (min) : un nombre entier superieur a zero est attendu."},
        {{"15 min", "08:00", "17:00", "", ""},
         "Duree creneau (min) : un nombre entier superieur a zero est attendu."},
        {{"15", "8h", "17:00", "", ""},
         "Heure debut : une heure au format HH:MM est attendue (par exemple 08:30)."},
        {{"15", "08:00", "24:00", "", ""},
         "Heure fin : une heure au format HH:MM est attendue (par exemple 08:30)."},
        {{"15", "08:00", "07:59", "", ""}, "Heure fin : l'heure de fin doit suivre l'heure de debut."},
        {{"15", "08:00", "17:00", "12:60", ""},
         "Pause dejeuner debut : une heure au format HH:MM est attendue (par exemple 08:30)."},
        {{"15", "08:00", "17:00", "", "1300"},
         "Pause dejeuner fin : une heure au format HH:MM est attendue (par exemple 08:30)."},
    };
    for (const auto& [values, message] : refused)
        EXPECT_EQ(sr::check_agenda(values), message);
}

TEST(SettingsRules, WorkDays) {
    EXPECT_EQ(sr::read_work_days("1,2,3,4,5"),
              (std::array<bool, 7>{false, true, true, true, true, true, false}));
    EXPECT_EQ(sr::read_work_days(""), (std::array<bool, 7>{}));
    // Entries are judged one by one: 9 is outside 0 to 6, "x" is no number and " 3" has a leading
    // blank. Each is skipped without spoiling the 0 and the 6.
    EXPECT_EQ(sr::read_work_days("0,6,9,x, 3"),
              (std::array<bool, 7>{true, false, false, false, false, false, true}));
    // Days are written in rising order without blanks, the form that read_work_days takes back.
    EXPECT_EQ(sr::work_days_text({false, true, true, true, true, true, false}), "1,2,3,4,5");
    EXPECT_EQ(sr::work_days_text({}), "");
    EXPECT_EQ(sr::work_days_text({true, false, false, false, false, false, true}), "0,6");
}

} // namespace
