/*
 * Checks how the layout of a printed page is written to JSON and read back for the editor.
 * Positions and options belong to six fields in a fixed order: date, nom, prenom, age, sexe,
 * adresse. Writing takes arrays indexed in that order; reading returns texts and fills gaps with
 * defaults, so damaged JSON never stops the editor.
 */
#include "rules/page_layout_rules.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace pl = page_layout;

namespace {

// The text is compared character by character, so spacing and field order both count. A
// QJsonObject would sort its keys and lose that order.
TEST(PageLayoutRules, PositionsAreWrittenInFieldOrderWithBlanks) {
    EXPECT_EQ(
        pl::fields_json({{{400, 80}, {150, 120}, {400, 120}, {150, 155}, {300, 155}, {150, 190}}}),
        R"({"date": {"x": 400, "y": 80}, "nom": {"x": 150, "y": 120}, "prenom": {"x": 400, "y": 120}, )"
        R"("age": {"x": 150, "y": 155}, "sexe": {"x": 300, "y": 155}, "adresse": {"x": 150, "y": 190}})");
}

TEST(PageLayoutRules, OptionsCarryASizeOnlyWhenGiven) {
    // An untouched entry is active, not bold and without a size. The size key is then left out
    // rather than written as 0 or null.
    std::array<pl::FieldOptions, pl::FIELD_COUNT> options;
    options[1] = {true, true, 14};
    options[2].bold = true;
    options[4].active = false;
    EXPECT_EQ(pl::field_options_json(options),
              R"({"date": {"active": 1, "bold": 0}, "nom": {"active": 1, "bold": 1, "size": 14}, )"
              R"("prenom": {"active": 1, "bold": 1}, "age": {"active": 1, "bold": 0}, )"
              R"("sexe": {"active": 0, "bold": 0}, "adresse": {"active": 1, "bold": 0}})");
}

TEST(PageLayoutRules, ReadingPositionsTakesTheFieldsPresent) {
    // Numbers and strings are both read as text, a missing y becomes "0", absent fields get no
    // entry and the unknown "autre" is dropped.
    const auto seeded = pl::read_field_positions(
        R"({"date":{"x":400,"y":80},"nom":{"x":150},"age":{"x":"12","y":15.5},"autre":{"x":1,"y":1}})");
    ASSERT_EQ(seeded.size(), 3u);
    EXPECT_EQ(seeded.at("date").x, "400");
    EXPECT_EQ(seeded.at("date").y, "80");
    EXPECT_EQ(seeded.at("nom").y, "0");
    EXPECT_EQ(seeded.at("age").x, "12");
    EXPECT_EQ(seeded.at("age").y, "15.5");
    for (const char* unreadable : {"", "{", "[1,2]", "null", "pas du json"})
        EXPECT_TRUE(pl::read_field_positions(unreadable).empty()) << unreadable;
}

TEST(PageLayoutRules, ReadingOptionsFallsBackPerFieldAndMember) {
    // When nothing is stored, nom and prenom (indexes 1 and 2) are bold, unlike in a fresh
    // FieldOptions.
    const auto fallback = pl::read_field_options("{}");
    for (int i = 0; i < pl::FIELD_COUNT; ++i) {
        EXPECT_TRUE(fallback[i].active);
        EXPECT_EQ(fallback[i].bold, i == 1 || i == 2) << i;
        EXPECT_EQ(fallback[i].size, "");
    }
    EXPECT_EQ(pl::read_field_options("not json")[2].bold, true);

    // Defaults apply member by member: "sexe" stores only bold and stays active, while "prenom" is
    // absent and keeps its bold.
    const auto stored =
        pl::read_field_options(R"({"nom": {"active": 0, "bold": 0, "size": 14}, "sexe": {"bold": 1}})");
    EXPECT_FALSE(stored[1].active);
    EXPECT_FALSE(stored[1].bold);
    EXPECT_EQ(stored[1].size, "14");
    EXPECT_TRUE(stored[4].active);
    EXPECT_TRUE(stored[4].bold);
    EXPECT_TRUE(stored[2].bold);
}

TEST(PageLayoutRules, LabelsOfTheEditorItems) {
    EXPECT_EQ(pl::field_label("adresse"), "Adresse");
    // "_med" is not one of the six fields, yet it has a label of its own.
    EXPECT_EQ(pl::field_label("_med"), "Zone Rx");
}

} // namespace
