/*
 * Checks the rules behind a patient form and register: the column list, the link between year and
 * age, stored dates split into three boxes and built back, the name and convention lookups, the
 * duplicate question and the list texts. The present is passed in, as 2026 or as kToday, so
 * expected ages do not move with the clock. Table-driven tests print the input on failure and
 * carry on, so one run shows every row that breaks. The edit tests take their opened boxes from
 * boxes_for_stored_date, so reading and saving are checked as a pair.
 */
#include "rules/patient_rules.h"
#include "utils/constants.h"

#include <gtest/gtest.h>

namespace pr = patient_rules;

namespace {

// The day the ages are counted up to.
const QDate kToday(2026, 6, 10);

// QStringList compares position by position, so a moved, missing or additional key fails just as a
// renamed one does.
TEST(PatientRules, FieldListHoldsTheTwentySixColumnsInDisplayOrder) {
    const QStringList expected = {"last_name",
                                  "first_name",
                                  "birth_name",
                                  "birth_place",
                                  "ssn",
                                  "gender",
                                  "blood_group",
                                  "address",
                                  "postal_code",
                                  "city",
                                  "wilaya",
                                  "phone",
                                  "mobile",
                                  "email",
                                  "occupation",
                                  "emergency_contact",
                                  "emergency_phone",
                                  "insurance_name",
                                  "insurance_number",
                                  "mutual_name",
                                  "mutual_number",
                                  "referring_doctor",
                                  "allergies",
                                  "medical_history",
                                  "family_history",
                                  "notes"};
    EXPECT_EQ(pr::form_field_keys(), expected);

    const auto& sections = pr::form_sections();
    // Asserted rather than expected, because the lines below index up to section 4 and would read
    // out of range in a shorter list.
    ASSERT_EQ(sections.size(), 5u);
    // The two blocks are pinned by place: the birth date is the second row of the first section,
    // the convention the last row of the fourth.
    EXPECT_EQ(sections[0].rows[1].block, pr::BIRTH_DATE_BLOCK);
    EXPECT_EQ(sections[3].rows.back().block, pr::CONVENTION_BLOCK);
    EXPECT_EQ(sections[4].columns, 2);
    // A row has a left and a right side, either of which may be empty. Looping over their
    // addresses visits both without copying a field.
    for (const auto& s : sections)
        for (const auto& row : s.rows)
            for (const auto* f : {&row.left, &row.right})
                if (*f) {
                    // Comparing the two conditions checks both directions: a combo must have its
                    // choices, and a field of another kind must have none.
                    EXPECT_EQ((*f)->kind == form::FieldKind::Combo, (*f)->choices != nullptr)
                        << (*f)->key.toStdString();
                }
}

// Blanks around the digits are dropped and leading zeros accepted, so "007" gives 7, but a sign, a
// point or a letter gives no value. Ten digits are refused even though 1234567890 would fit a
// 32-bit int, so the bound is tighter than the range of int. A digit of another script does not
// count as one.
TEST(PatientRules, WholeNumbers) {
    const std::vector<std::pair<QString, std::optional<int>>> cases = {
        {"40", 40},
        {" 1985 ", 1985},
        {"0", 0},
        {"007", 7},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"4.5", std::nullopt},
        {"19a", std::nullopt},
        {"1234567890", std::nullopt},
        {QString::fromUtf8("\u0663"), std::nullopt}, // Arabic-Indic digit
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(pr::whole_number(text), expected) << text.toStdString();
}

TEST(PatientRules, YearListRunsFromThisYearDownTo1920AndNarrowsByPrefix) {
    const QStringList years = pr::year_choices(2026);
    // Both ends are in the list: 2026 - 1920 is 106, and one more makes 107 years.
    ASSERT_EQ(years.size(), 2026 - 1920 + 1);
    EXPECT_EQ(years.first(), "2026");
    EXPECT_EQ(years.last(), "1920");

    const QStringList nineteen = pr::narrow_years(years, "19");
    // 1920 to 1999 begin with 19, which makes 80 years. Narrowing keeps the newest-first order, so
    // 1999 leads.
    EXPECT_EQ(nineteen.size(), 80);
    EXPECT_EQ(nineteen.first(), "1999");
    EXPECT_EQ(nineteen.last(), "1920");
    // The typed text is trimmed before it is compared, so " 198 " finds the ten years of the
    // 1980s.
    EXPECT_EQ(pr::narrow_years(years, " 198 "),
              QStringList({"1989", "1988", "1987", "1986", "1985", "1984", "1983", "1982", "1981", "1980"}));
    // No year begins with the text, or there is no text: every year again.
    EXPECT_EQ(pr::narrow_years(years, "18"), years);
    EXPECT_EQ(pr::narrow_years(years, ""), years);
    EXPECT_EQ(pr::narrow_years(years, "abc"), years);
}

// The same text is read once as a year and once as an age, each time by subtracting from 2026. The
// year side has no bounds in these rows: 40 gives the age 1986 and 2030 gives -4. The age side
// stops after 120, so 120 gives 1906 and 121 gives nothing.
TEST(PatientRules, YearAndAgeFollowEachOther) {
    struct Case {
        QString text;
        std::optional<QString> age_from_year;
        std::optional<QString> year_from_age;
    };
    const std::vector<Case> cases = {
        {"1986", QString("40"), std::nullopt}, // 1986 as an age is beyond 120
        {"40", QString("1986"), QString("1986")},
        {" 0 ", QString("2026"), QString("2026")},
        {"120", QString("1906"), QString("1906")},
        {"121", QString("1905"), std::nullopt},
        {"130", QString("1896"), std::nullopt},
        {"2030", QString("-4"), std::nullopt}, // a future year: shown as computed
        {"", std::nullopt, std::nullopt},
        {"quarante", std::nullopt, std::nullopt},
        {"-3", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pr::age_for_year(c.text, 2026), c.age_from_year) << c.text.toStdString();
        EXPECT_EQ(pr::year_for_age(c.text, 2026), c.year_from_age) << c.text.toStdString();
    }
}

// Dates are read year first, or day first with slashes or dashes, and the boxes drop leading
// zeros: "03" shows as "3". A text that is no real date gives three empty boxes and an empty age,
// not an error.
TEST(PatientRules, StoredBirthDateFillsTheBoxes) {
    struct Case {
        QString stored;
        pr::DateBoxes boxes;
        QString age;
    };
    // Ages are counted in full years up to 10 June 2026. Someone born on 12 March 1980 has had
    // this year's birthday, so 2026 - 1980 = 46. A child born on 1 December 2025 is "0", which
    // must not turn into an empty age.
    const std::vector<Case> cases = {
        {"1980-03-12", {"12", "3", "1980"}, "46"},
        {"1980-01-01", {"1", "1", "1980"}, "46"},           // 1 January shows 1 and 1, not empty boxes
        {"1980-06-11", {"11", "6", "1980"}, "45"},          // birthday tomorrow: one year less
        {"1980-03-12T08:00:00", {"12", "3", "1980"}, "46"}, // first ten characters
        {"12/03/1980", {"12", "3", "1980"}, "46"},          // as an import may store it
        {"12-03-1980", {"12", "3", "1980"}, "46"},
        {"2025-12-01", {"1", "12", "2025"}, "0"},
        {"1980-02-30", {}, ""},
        {"32/01/1980", {}, ""},
        {"inconnu", {}, ""},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        const auto got = pr::boxes_for_stored_date(c.stored, kToday);
        EXPECT_EQ(got.boxes, c.boxes) << c.stored.toStdString();
        EXPECT_EQ(got.age, c.age) << c.stored.toStdString();
    }
}

// An empty month or day counts as 1, but a part holding something other than a whole number
// empties the whole result instead of falling back to 1. Whether the day exists is left to
// resolve_birth_date, which refuses 31 February in the tests below.
TEST(PatientRules, BirthDateIsBuiltFromTheBoxes) {
    struct Case {
        // The year comes first here, the reverse of the order in DateBoxes, so these rows cannot
        // be copied into the other tables unchanged.
        QString year, month, day, expected;
    };
    const std::vector<Case> cases = {
        {"1985", "", "", "1985-01-01"},
        {"1985", "3", "7", "1985-03-07"},
        {" 1985 ", " 12 ", " 31 ", "1985-12-31"},
        {"985", "1", "1", "0985-01-01"},
        {"1985", "2", "31", "1985-02-31"}, // no calendar check
        {"1985", "mars", "1", ""},
        {"19x5", "", "", ""},
        {"1985", "", "-1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pr::build_birth_date(c.year, c.month, c.day), c.expected)
            << c.year.toStdString() << "/" << c.month.toStdString() << "/" << c.day.toStdString();
}

// No stored text and no opened boxes are passed, so the date always comes from the boxes or the
// age. A blank year is worked out as 2026 - 40 = 1986, and a typed day and month are kept with it:
// 5, 4 and age 40 give 1986-04-05. The limit of 120 that year_for_age keeps does not apply, so 130
// gives 1896.
TEST(PatientRules, SaveTakesTheYearFromTheAgeAndRefusesWithoutAny) {
    struct Case {
        pr::DateBoxes boxes;
        QString age;
        // year_box is the year text after the call: the computed year where the age supplied one,
        // otherwise the text as typed, even when it is refused, as "mil" and the two blanks show.
        QString error, year_box, birth_date;
    };
    const std::vector<Case> cases = {
        {{"", "", ""}, "40", "", "1986", "1986-01-01"},
        {{"", "", ""}, "130", "", "1896", "1896-01-01"}, // any whole number at save
        {{"5", "4", ""}, " 40 ", "", "1986", "1986-04-05"},
        {{"", "", "1990"}, "40", "", "1990", "1990-01-01"}, // the year box wins
        {{"", "", "  "}, "", pr::MSG_YEAR_REQUIRED, "  ", ""},
        {{"", "", ""}, "quarante", pr::MSG_YEAR_REQUIRED, "", ""},
        // Read strictly, as an edit is: a date that does not exist is refused.
        {{"", "", "mil"}, "", "Date de naissance : l'annee \"mil\" n'est pas un nombre.", "mil", ""},
        {{"31", "2", "1980"}, "", "Date de naissance : le 31/2/1980 n'existe pas.", "1980", ""},
        {{"29", "2", "1980"}, "", "", "1980", "1980-02-29"},
        {{"5", "mars", "1980"}, "", "Date de naissance : le mois \"mars\" n'est pas un nombre.", "1980", ""},
    };
    for (const auto& c : cases) {
        // The braces fill the argument by position: boxes, age, current year, stored text, boxes
        // as first opened.
        const auto out = pr::resolve_birth_date({c.boxes, c.age, 2026, {}, std::nullopt});
        EXPECT_EQ(out.error, c.error) << c.boxes.year.toStdString() << " / " << c.age.toStdString();
        EXPECT_EQ(out.year_box, c.year_box) << c.boxes.year.toStdString() << " / " << c.age.toStdString();
        EXPECT_EQ(out.birth_date, c.birth_date) << c.boxes.year.toStdString() << " / " << c.age.toStdString();
    }
}

// While the boxes still match the opened ones, the stored text comes back as it was, so saving an
// unchanged record does not rewrite 12/03/1980 year first. One changed box is enough to rebuild
// the date from all three.
TEST(PatientRules, UntouchedBoxesKeepTheStoredText) {
    const QString stored = "12/03/1980";
    const pr::DateBoxes opened = pr::boxes_for_stored_date(stored, kToday).boxes;

    // The age stays "46" in every call. The save with 1981 therefore also shows that a filled year
    // box is not overruled by the age.
    auto save = [&](pr::DateBoxes now) { return pr::resolve_birth_date({now, "46", 2026, stored, opened}); };
    EXPECT_EQ(save(opened).birth_date, stored);
    EXPECT_EQ(save({" 12", "3 ", "1980"}).birth_date, stored); // blanks are not a change
    EXPECT_EQ(save({"13", "3", "1980"}).birth_date, "1980-03-13");
    EXPECT_EQ(save({"12", "3", "1981"}).birth_date, "1981-03-12");

    // A stored text that could not be read leaves empty boxes, which still
    // need a year: an edit cannot slip through without one.
    const auto unreadable = pr::boxes_for_stored_date("vers 1950", kToday);
    // Current and opened boxes are equal here, which would otherwise keep the stored text. The
    // missing year outweighs that, and the empty age offers nothing to compute one from.
    const auto out = pr::resolve_birth_date({unreadable.boxes, "", 2026, "vers 1950", unreadable.boxes});
    EXPECT_EQ(out.error, pr::MSG_YEAR_REQUIRED);
}

// A part that is no number is reported by name; numbers that form no date are reported together,
// as typed. Zero is refused as a day and as a year, and so is the five-digit year 19800.
TEST(PatientRules, AnEditReadsChangedDateBoxesStrictly) {
    const QString stored = "1980-03-12";
    const pr::DateBoxes opened = pr::boxes_for_stored_date(stored, kToday).boxes;
    struct Case {
        pr::DateBoxes boxes; // day, month, year
        QString error;       // empty: saved with birth_date
        QString birth_date;
    };
    const QString prefix = "Date de naissance : ";
    // 29 February tells the leap years apart: it exists in 2024 and is refused in 1981.
    const std::vector<Case> cases = {
        {{"12", "3", "1980"}, "", stored}, // untouched
        {{"13", "3", "1980"}, "", "1980-03-13"},
        {{"", "", "1980"}, "", "1980-01-01"}, // empty day and month count as 1
        {{"29", "2", "2024"}, "", "2024-02-29"},
        {{"1x", "3", "1980"}, prefix + "le jour \"1x\" n'est pas un nombre.", ""},
        {{"12", "mars", "1980"}, prefix + "le mois \"mars\" n'est pas un nombre.", ""},
        {{"12", "3", "mil"}, prefix + "l'annee \"mil\" n'est pas un nombre.", ""},
        {{"31", "2", "1980"}, prefix + "le 31/2/1980 n'existe pas.", ""},
        {{"45", "13", "1980"}, prefix + "le 45/13/1980 n'existe pas.", ""},
        {{"29", "2", "1981"}, prefix + "le 29/2/1981 n'existe pas.", ""},
        {{"0", "3", "1980"}, prefix + "le 0/3/1980 n'existe pas.", ""},
        {{"12", "3", "0"}, prefix + "le 12/3/0 n'existe pas.", ""},
        {{"12", "3", "19800"}, prefix + "le 12/3/19800 n'existe pas.", ""},
    };
    for (const Case& c : cases) {
        const auto out = pr::resolve_birth_date({c.boxes, "46", 2026, stored, opened});
        const std::string shown = (c.boxes.day + "/" + c.boxes.month + "/" + c.boxes.year).toStdString();
        EXPECT_EQ(out.error, c.error) << shown;
        // In these rows a message and a date exclude each other: a refused case expects an empty
        // birth_date.
        EXPECT_EQ(out.birth_date, c.birth_date) << shown;
    }
}

// A name made of blanks counts as missing, and the message is the same whichever of the two is
// absent.
TEST(PatientRules, NamesAreRequired) {
    EXPECT_EQ(pr::check_names("DUVIZU", "Amel"), "");
    EXPECT_EQ(pr::check_names("", "Amel"), pr::MSG_NAMES_REQUIRED);
    EXPECT_EQ(pr::check_names("DUVIZU", "  "), pr::MSG_NAMES_REQUIRED);
}

TEST(PatientRules, ConventionByName) {
    const db::Records conventions = {{{"id", 3}, {"entity_name", "Sonatrach"}},
                                     {{"id", 8}, {"entity_name", "SNTF"}}};
    EXPECT_EQ(pr::convention_name_for(db::Value(8), conventions), "SNTF");
    // The id is compared by value and not by type: the text "3" finds the row whose id is the
    // number 3.
    EXPECT_EQ(pr::convention_name_for(db::Value("3"), conventions), "Sonatrach");
    EXPECT_EQ(pr::convention_name_for(db::Value(5), conventions), ""); // no longer active
    EXPECT_EQ(pr::convention_name_for(db::Value(), conventions), "");

    // The first argument switches the link on. With false, even a known name gives null; with
    // true, an empty or unknown name gives null too, never 0 or an id that is not in the list.
    EXPECT_EQ(pr::convention_id_for(true, "SNTF", conventions), db::Value(8));
    EXPECT_TRUE(pr::convention_id_for(true, "", conventions).is_null());
    EXPECT_TRUE(pr::convention_id_for(false, "SNTF", conventions).is_null());
    EXPECT_TRUE(pr::convention_id_for(true, "Inconnue", conventions).is_null());
}

// The homonyme row comes first in the list and is passed over. Of the two doublon rows the earlier
// one is taken, so the question is about 9 and not 11.
TEST(PatientRules, DuplicateQuestionAboutTheFirstDoublon) {
    const db::Records matches = {
        {{"id", 4}, {"last_name", "RUDIZE"}, {"first_name", "Darer"}, {"_match_type", "homonyme"}},
        {{"id", 9},
         {"last_name", "RUDIZE"},
         {"first_name", "Darer"},
         {"birth_date", "1980-03-12"},
         {"_match_type", "doublon"}},
        {{"id", 11}, {"last_name", "RUDIZE"}, {"first_name", "Darer"}, {"_match_type", "doublon"}},
    };
    const auto first = pr::first_doublon(matches);
    // Asserted because the next checks dereference the result.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->integer(u"id"), 9);
    EXPECT_EQ(pr::duplicate_question(*first),
              "Un patient avec le meme nom existe deja (ID: 9).\nRUDIZE Darer\n"
              "Ne(e) le 12/03/1980\n\nVoulez-vous ouvrir le dossier existant ?");
    // This record has no birth date, so its whole line drops out of the text, not just the date.
    EXPECT_EQ(
        pr::duplicate_question(matches[2]),
        "Un patient avec le meme nom existe deja (ID: 11).\nRUDIZE Darer\n\nVoulez-vous ouvrir le dossier "
        "existant ?");
    EXPECT_FALSE(pr::first_doublon({matches[0]}));
    EXPECT_FALSE(pr::first_doublon({}));
}

TEST(PatientRules, RegisterRowsAndTexts) {
    const db::Record full = {{"id", 12},
                             {"last_name", "DUVIZU"},
                             {"first_name", "Benyoucef"},
                             {"birth_date", "1980-03-12"},
                             {"phone", "021 55 00"},
                             {"mobile", "0555 12 34 56"},
                             {"wilaya", "16 - Alger"}};
    // A row has a single phone column: the phone goes before the mobile, which is used when the
    // phone is empty, as in the sparse record below.
    EXPECT_EQ(pr::register_row(full, kToday),
              QStringList({"12", "DUVIZU", "Benyoucef", "12/03/1980", "46", "021 55 00", "16 - Alger"}));
    const db::Record sparse = {
        {"id", 13},    {"last_name", "A"}, {"first_name", "B"},    {"birth_date", db::Value()},
        {"phone", ""}, {"mobile", "0555"}, {"wilaya", db::Value()}};
    // A null birth date empties both the date and the age, and a null wilaya becomes an empty
    // text, so the row keeps its seven columns.
    EXPECT_EQ(pr::register_row(sparse, kToday), QStringList({"13", "A", "B", "", "", "0555", ""}));

    // The list reads a stored date as the form does: the same age in both.
    for (const char* stored : {"1980-03-12", "12/03/1980", "12-03-1980", "1980-03-12T00:00:00"}) {
        SCOPED_TRACE(stored);
        // Each spelling is set on a copy, so full keeps its own date for the unreadable case
        // further down.
        db::Record row = full;
        row.set("birth_date", QString::fromLatin1(stored));
        // Column 4 is the age. It is compared with a fixed 46 as well as with the form's answer,
        // so an error shared by both readers would still show.
        EXPECT_EQ(pr::register_row(row, kToday)[4], "46");
        EXPECT_EQ(pr::register_row(row, kToday)[4],
                  pr::boxes_for_stored_date(QString::fromLatin1(stored), kToday).age);
    }
    db::Record unreadable = full;
    unreadable.set("birth_date", "inconnue");
    EXPECT_EQ(pr::register_row(unreadable, kToday)[4], "");

    EXPECT_EQ(pr::count_line(12, 340), "12 patient(s) / 340 total");
    EXPECT_EQ(pr::count_line(0, 0), "0 patient(s) / 0 total");
    // The wording depends on the two counts: equal ones give the short message, even at 10000,
    // while a larger total adds that the list was cut.
    EXPECT_EQ(pr::export_message(10000, 10000), "10000 patients exportes.");
    EXPECT_EQ(pr::export_message(10000, 12345),
              "10000 patients exportes sur 12345 : la liste est limitee a 10000 patients.");
    EXPECT_EQ(pr::audit_details("DUVIZU", "Amel"), "Patient DUVIZU Amel");
}

} // namespace
