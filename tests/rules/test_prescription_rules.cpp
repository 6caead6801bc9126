/*
 * Checks how prescription texts and records are shaped, from the catalogue to the saved header.
 * The rules can be chained: a suggestion is shown, medication_name_of takes the name back out of
 * its text, medication_named finds the record, and line_from_medication turns it into a line.
 * Dates typed by hand and the list row are checked on their own.
 */
#include "rules/prescription_rules.h"

#include <gtest/gtest.h>

#include "support/qt_print.h"

namespace rx = prescription_rules;

namespace {

// The uneven blanks in the dosages matter: the suggestion shows them as stored, while first_dosage
// cuts at the comma and trims, which gives "500mg".
db::Record amoxicilline() {
    return {{"name", "Amoxicilline"},
            {"generic_name", "Amoxicilline"},
            {"form", "Gelule"},
            {"dosages", " 500mg , 1g"},
            {"conditionnement", "Boite de 12"}};
}

TEST(PrescriptionRules, ListRow) {
    const db::Record p = {{"id", 12}, {"prescription_date", "2026-06-10"}, {"patient_name", "Amel Duvizu"}};
    EXPECT_EQ(rx::list_row(p, 3), (QStringList{"12", "10/06/2026", "Amel Duvizu", "3"}));
}

TEST(PrescriptionRules, SuggestionAndFirstDosage) {
    EXPECT_EQ(rx::medication_suggestion(amoxicilline()), "Amoxicilline (Amoxicilline) - Gelule  500mg , 1g");
    // Missing fields leave their punctuation and blanks standing, so the text keeps its shape.
    EXPECT_EQ(rx::medication_suggestion({{"name", "Spasfon"}}), "Spasfon () -  ");
    EXPECT_EQ(rx::first_dosage(" 500mg , 1g"), "500mg");
    EXPECT_EQ(rx::first_dosage("80mg"), "80mg");
    EXPECT_EQ(rx::first_dosage(""), "");
}

// The name ends at a bracket or dash only where a blank stands before it. "Vitamine C(1000)" and
// "Anti-inflammatoire" therefore stay whole.
TEST(PrescriptionRules, NameOfASearchText) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"Amoxicilline (Amoxicilline) - Gelule 500mg,1g", "Amoxicilline"},
        {"Amoxicilline/Ac. clavulanique (Amoxicilline + Acide clavulanique) - Comprime x",
         "Amoxicilline/Ac. clavulanique"},
        {"  Sirop maison  ", "Sirop maison"},
        {"Doliprane - Comprime", "Doliprane"},
        {"Vitamine C(1000)", "Vitamine C(1000)"},
        {"Anti-inflammatoire", "Anti-inflammatoire"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(rx::medication_name_of(text), name) << text.toStdString();
}

TEST(PrescriptionRules, LinesFromTheCatalogue) {
    const db::Records results = {{{"name", "Amoxicilline/Ac. clavulanique"}}, amoxicilline(), amoxicilline()};
    // The longer name stands first in the list, so a match on the beginning of the name would pick
    // the wrong record.
    const auto found = rx::medication_named(results, "Amoxicilline");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->text(u"form"), "Gelule");
    EXPECT_FALSE(rx::medication_named(results, "amoxicilline").has_value());

    const db::Record line = rx::line_from_medication(amoxicilline());
    EXPECT_EQ(line.keys(), (QStringList{"medication_name", "dosage", "form", "quantity", "frequency",
                                        "duration", "instructions"}));
    EXPECT_EQ(line.text(u"medication_name"), "Amoxicilline");
    EXPECT_EQ(line.text(u"dosage"), "500mg");
    EXPECT_EQ(line.text(u"form"), "Gelule");
    EXPECT_EQ(line.text(u"quantity"), "Boite de 12");
    EXPECT_EQ(line.text(u"frequency"), "");
    EXPECT_EQ(rx::empty_line("X").text(u"dosage"), "");
}

// One-digit parts are padded and the day comes before the month: "1-2-2026" is 1 February. A
// two-digit year is refused, as is a date missing from the calendar.
TEST(PrescriptionRules, ReadDate) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"2026-06-10", "2026-06-10"}, {" 10/06/2026 ", "2026-06-10"}, {"1-2-2026", "2026-02-01"},
        {"2026-6-1", "2026-06-01"},   {"31/02/2026", std::nullopt},   {"", std::nullopt},
        {"demain", std::nullopt},     {"2026-13-01", std::nullopt},   {"10/06/26", std::nullopt},
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(rx::read_date(text), date) << text.toStdString();
}

TEST(PrescriptionRules, HeaderRecord) {
    const db::Record h = rx::header_record(7, "2026-06-10");
    EXPECT_EQ(h.keys(), (QStringList{"patient_id", "prescription_date", "prescription_type", "is_ald",
                                     "notes", "status"}));
    EXPECT_EQ(h.integer(u"patient_id"), 7);
    EXPECT_EQ(h.text(u"prescription_type"), "standard");
    // The fallback of -1 differs from the expected 0, so the check cannot pass on the fallback
    // alone.
    EXPECT_EQ(h.integer(u"is_ald", -1), 0);
    EXPECT_EQ(h.text(u"notes"), "");
    EXPECT_EQ(h.text(u"status"), "active");
}

} // namespace
