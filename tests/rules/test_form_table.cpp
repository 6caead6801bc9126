/*
 * Checks the functions that walk a form described as data: sections hold rows, and a row holds a
 * left and a right field, either of which may be absent. One small table serves the tests that
 * need one. field_keys lists its fields in display order, and first_invalid reports the first
 * refusal in that same order, named by its label without the star.
 */
#include "rules/form_table.h"

#include <gtest/gtest.h>

namespace {

// A field check returns an empty text to accept the value, otherwise the end of the message:
// "05x5" leads to "Telephone : chiffres seulement."
QString digits_only(const QString& value) {
    for (const QChar c : value)
        if (!c.isDigit())
            return QStringLiteral("chiffres seulement.");
    return {};
}

const form::Table& table() {
    // The field keeps only a pointer to this list, so the list must live as long as the table;
    // hence both are static.
    static const QStringList kinds = {"A", "B"};
    static const form::Table t = {
        {"Identite",
         4,
         {{form::Field{"last_name", "Nom *", form::FieldKind::Entry, nullptr, 30, true},
           form::Field{"kind", "Type", form::FieldKind::Choice, &kinds}},
          {std::nullopt, std::nullopt, "bloc"},
          {form::Field{"phone", "Telephone", form::FieldKind::Entry, nullptr, 15, false, false, digits_only},
           std::nullopt}}},
        {"Notes",
         2,
         {{form::Field{"notes", "Notes", form::FieldKind::Text, nullptr, 30, true}, std::nullopt}}},
    };
    return t;
}

TEST(FormTable, FieldsInDisplayOrderLeftBeforeRight) {
    EXPECT_EQ(form::field_keys(table()), QStringList({"last_name", "kind", "phone", "notes"}));
}

TEST(FormTable, FirstInvalidFieldIsNamedByItsLabel) {
    struct Case {
        const char* name;
        db::Record values;
        QString key; // empty: nothing refused
        QString message;
    };
    // A missing key, an empty value and spaces are treated alike: refused when required, otherwise
    // accepted without running the check. digits_only would refuse the phone " " if it were
    // called.
    const std::vector<Case> cases = {
        {"all good", {{"last_name", "DUVIZU"}, {"phone", "0555"}, {"notes", "x"}}, "", ""},
        {"required blank",
         {{"last_name", "  "}, {"phone", "0555"}, {"notes", "x"}},
         "last_name",
         "Nom : ce champ est obligatoire."},
        {"missing counts as empty", {{"last_name", "DUVIZU"}}, "notes", "Notes : ce champ est obligatoire."},
        {"check refuses",
         {{"last_name", "DUVIZU"}, {"phone", "05x5"}},
         "phone",
         "Telephone : chiffres seulement."},
        {"first in display order wins", {{"phone", "05x5"}}, "last_name", "Nom : ce champ est obligatoire."},
        {"checks skip empty values", {{"last_name", "DUVIZU"}, {"phone", " "}, {"notes", "x"}}, "", ""},
    };
    for (const Case& c : cases) {
        const auto invalid = form::first_invalid(table(), c.values);
        if (c.key.isEmpty()) {
            EXPECT_FALSE(invalid) << c.name;
            continue;
        }
        // ASSERT ends the test here, since the lines below dereference the result.
        ASSERT_TRUE(invalid) << c.name;
        EXPECT_EQ(invalid->key, c.key) << c.name;
        EXPECT_EQ(invalid->message, c.message) << c.name;
    }
}

TEST(FormTable, MessagesNameTheFieldWithoutTheRequiredMark) {
    EXPECT_EQ(form::message_label("Nom *"), "Nom");
    EXPECT_EQ(form::message_label("Prenom*"), "Prenom");
    EXPECT_EQ(form::message_label("Caisse (CNAS/CASNOS)"), "Caisse (CNAS/CASNOS)");
}

} // namespace
