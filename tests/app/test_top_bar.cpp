/*
 * Checks the top bar's plain text functions without a window: the clock text, the line shown for a
 * search hit, and the screen a hit's type leads to.
 */
#include "app/top_bar.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(ClockText, DayMonthTwoBlanksHoursMinutes) {
    // Seconds are cut off, not rounded: 14:07:59 gives 14:07. Day, month and hour keep their
    // leading zero, and the year is left out.
    const std::vector<std::pair<QDateTime, QString>> cases = {
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59)), "05/03  14:07"},
        {QDateTime(QDate(2024, 12, 31), QTime(0, 0)), "31/12  00:00"},
        {QDateTime(QDate(2025, 1, 9), QTime(23, 59, 1)), "09/01  23:59"},
    };
    for (const auto& [moment, text] : cases)
        EXPECT_EQ(clock_text(moment), text);
}

TEST(GlobalSearchTexts, DisplayTextsAndTargets) {
    EXPECT_EQ(
        search_display_text({{"type", "patient"}, {"id", 3}, {"text", "BENALI Amine"}, {"detail", "0550"}}),
        "[patient] BENALI Amine - 0550");
    // No trailing " - " without a detail.
    EXPECT_EQ(search_display_text({{"type", "document"}, {"text", "Certificat"}, {"detail", nullptr}}),
              "[document] Certificat");
    // An empty detail counts like a null one, so the separator goes too.
    EXPECT_EQ(search_display_text({{"type", "patient"}, {"text", "BENALI Amine"}, {"detail", ""}}),
              "[patient] BENALI Amine");
    // Types match by exact case: "patient" has a screen, "Patient" has none. A type without a
    // screen gives an empty string.
    const std::vector<std::pair<QString, QString>> targets = {
        {"patient", "patients"},
        {"medicament", "prescriptions"},
        {"consultation", "consultations"},
        {"document", "documents"},
        {"ordonnance", ""},
        {"facture", ""},
        {"Patient", ""},
        {"", ""},
    };
    for (const auto& [type, screen] : targets)
        EXPECT_EQ(search_target_screen(type), screen) << type.toStdString();
}

} // namespace
