/*
 * Checks how catalogue and settings data is shown and how typed values are read back: convention
 * columns, message previews, act prices, percentages, medication search texts and a few messages.
 * The two number readers treat an empty field differently: for a price it means none, for a
 * percentage it means zero.
 */
#include "rules/catalogue_rules.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace cr = catalogue_rules;

namespace {

TEST(CatalogueRules, ConventionColumns) {
    struct Case {
        db::Record convention;
        QString mode;
        QString reduction;
    };
    // Only "percentage" selects the reduction; another or empty type shows as dedicated prices,
    // even with a percent stored. A whole 10 prints as 10.0 whether it was held as an integer or a
    // real.
    const Case cases[] = {
        {{{"discount_type", "percentage"}, {"discount_percent", 10.0}}, "Reduction %", "10.0%"},
        {{{"discount_type", "percentage"}, {"discount_percent", 12.5}}, "Reduction %", "12.5%"},
        {{{"discount_type", "percentage"}, {"discount_percent", 10}}, "Reduction %", "10.0%"},
        {{{"discount_type", "fixed_prices"}, {"discount_percent", 10.0}}, "Tarifs dedies", "Par acte"},
        {{{"discount_type", ""}}, "Tarifs dedies", "Par acte"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cr::convention_mode_text(c.convention), c.mode);
        EXPECT_EQ(cr::convention_reduction_text(c.convention), c.reduction);
    }
}

TEST(CatalogueRules, WhatsAppPreviewCutsAfterSixtyCharacters) {
    const QString sixty(60, u'a');
    EXPECT_EQ(cr::whatsapp_preview(sixty), sixty);
    // The limit applies to the text before the dots, so a cut preview is 63 characters long.
    EXPECT_EQ(cr::whatsapp_preview(sixty + u'b'), sixty + "...");
    EXPECT_EQ(cr::whatsapp_preview(""), "");
}

TEST(CatalogueRules, ActPriceIsReadToTheCentime) {
    // An empty price can mean an emptied field or a refused entry, so callers must look at valid
    // first.
    struct Case {
        QString typed;
        bool valid;
        std::optional<double> price;
    };
    // A decimal comma works like a point. A third decimal is refused, not rounded, so the user
    // never stores a price other than the one typed.
    const Case cases[] = {
        {"1500.75", true, 1500.75}, // as the dialog shows a stored 1500.75
        {" 1500 ", true, 1500.0},          {"1500,5", true, 1500.5},
        {"", true, std::nullopt}, // emptied: no price
        {"  ", true, std::nullopt},        {"abc", false, std::nullopt},
        {"-5", false, std::nullopt},       {"12x", false, std::nullopt},
        {"1500.755", false, std::nullopt}, {"99999999999999999999999", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const cr::PriceEntry entry = cr::read_act_price(c.typed);
        EXPECT_EQ(entry.valid, c.valid) << c.typed.toStdString();
        EXPECT_EQ(entry.price, c.price) << c.typed.toStdString();
    }
}

TEST(CatalogueRules, Percentage) {
    EXPECT_EQ(cr::read_percentage(""), 0.0);
    EXPECT_EQ(cr::read_percentage(" 15 "), 15.0);
    EXPECT_EQ(cr::read_percentage("12,5"), 12.5);
    EXPECT_EQ(cr::read_percentage("100"), 100.0);
    // Both ends, 0 and 100, are allowed. NaN needs its own refusal, since it compares false with
    // either bound and passes a check for values below 0 or above 100.
    for (const char* bad : {"abc", "10%", "-1", "101", "nan", "inf"})
        EXPECT_FALSE(cr::read_percentage(bad)) << bad;
}

TEST(CatalogueRules, MedicationNameOfSearchText) {
    EXPECT_EQ(cr::medication_name_of("DOLIPRANE (Paracetamol) - Comprime 500mg, 1g"), "DOLIPRANE");
    EXPECT_EQ(cr::medication_name_of("Augmentin - Sachet"), "Augmentin");
    EXPECT_EQ(cr::medication_name_of("  Sirop maison  "), "Sirop maison");
    // This builds the very text the first case takes apart; a changed separator must change in
    // medication_name_of too, or a picked suggestion no longer gives its name.
    EXPECT_EQ(cr::medication_suggestion({{"name", "DOLIPRANE"},
                                         {"generic_name", "Paracetamol"},
                                         {"form", "Comprime"},
                                         {"dosages", "500mg, 1g"}}),
              "DOLIPRANE (Paracetamol) - Comprime 500mg, 1g");
    EXPECT_EQ(cr::first_dosage(" 500mg , 1g"), "500mg");
    EXPECT_EQ(cr::first_dosage(""), "");
}

TEST(CatalogueRules, MessagesAndNames) {
    EXPECT_EQ(cr::proposed_backup_name(QDate(2026, 1, 5)), "calvenor_backup_20260105.db");
    EXPECT_EQ(cr::patient_import_message(3, 1, 0), "3 patients importes, 1 ignores.");
    // The error line appears only when there are errors.
    EXPECT_EQ(cr::patient_import_message(0, 0, 2), "0 patients importes, 0 ignores.\n2 erreur(s).");
    EXPECT_EQ(cr::size_in_kilobytes(0), "Taille: 0.0 Ko");
    // A kilobyte is 1024 bytes here: 1536 / 1024 = 1.5.
    EXPECT_EQ(cr::size_in_kilobytes(1536), "Taille: 1.5 Ko");
}

} // namespace
