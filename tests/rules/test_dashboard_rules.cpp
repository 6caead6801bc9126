/*
 * Checks the functions that turn appointment, patient and consultation data into what the
 * dashboard shows: texts, colours and chart coordinates. Records and the current time are passed
 * in as arguments, so no result depends on a clock or a database. Two pairs of calls feed each
 * other: the minutes from waiting_minutes go to waiting_text, and the items from weekday_items go
 * to vertical_chart. Expected values are mostly written out as literals, so a change of wording,
 * colour or geometry shows up here.
 */
#include "rules/dashboard_rules.h"
#include "utils/constants.h"

#include <gtest/gtest.h>

namespace dr = dashboard_rules;

namespace {

// An unknown code such as "rappel" serves as its own label, borrows the grey of "scheduled" and
// has no next step. Both "scheduled" and "confirmed" lead straight to "waiting".
TEST(DashboardRules, StatusCycleColoursAndLabels) {
    struct Case {
        const char* code;
        const char* label;
        const char* color;
        std::optional<QString> next;
    };
    const Case cases[] = {
        {"scheduled", "Planifie", "#94A3B8", "waiting"},
        {"confirmed", "Confirme", "#64748B", "waiting"},
        {"waiting", "En attente", "#F59E0B", "in_progress"},
        {"in_progress", "En cours", "#3B82F6", "completed"},
        {"completed", "Termine", "#10B981", std::nullopt},
        {"cancelled", "Annule", "#6B7280", std::nullopt},
        {"no_show", "Absent", "#EF4444", std::nullopt},
        {"rappel", "rappel", "#94A3B8", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dr::status_label(c.code), c.label);
        EXPECT_EQ(dr::status_color(c.code), c.color);
        EXPECT_EQ(dr::next_status(c.code), c.next) << c.code;
    }
}

// The four counters come in a fixed order: waiting, in progress, completed, absent. Scheduled and
// cancelled records enter none of them, and a status with no record still gets a text with 0.
TEST(DashboardRules, CountersCountTheirStatusZeroIncluded) {
    const db::Records today = {{{"status", "waiting"}},
                               {{"status", "waiting"}},
                               {{"status", "completed"}},
                               {{"status", "scheduled"}},
                               {{"status", "cancelled"}}};
    const auto c = dr::counters(today);
    EXPECT_EQ(c[0].text, "2 en attente");
    EXPECT_EQ(c[0].color, "#F59E0B");
    EXPECT_EQ(c[1].text, "0 en cours");
    EXPECT_EQ(c[1].color, "#3B82F6");
    EXPECT_EQ(c[2].text, "1 termines");
    EXPECT_EQ(c[3].text, "0 absents");
    EXPECT_EQ(c[3].color, "#EF4444");
}

TEST(DashboardRules, WaitingTimesDropFractionsAndTurnRedAfterThirty) {
    // The 59 seconds prove that fractions are dropped: 09:30 lies 30 min 59 s back and must count
    // as 30, still orange, where rounding would give 31 and red. Likewise 10:30 is 29 min 1 s
    // ahead and gives -29, not -30.
    const QDateTime now(QDate(2026, 6, 10), QTime(10, 0, 59));
    struct Case {
        const char* start;
        std::optional<qint64> minutes;
        std::optional<QString> text;
        const char* color;
    };
    const Case cases[] = {
        {"10:00", 0, std::nullopt, ""},
        {"09:30", 30, "depuis 30 min", "#F59E0B"},
        {"09:29", 31, "depuis 31 min", "#EF4444"},
        {"09:15:00", 45, "depuis 45 min", "#EF4444"},
        {"10:30", -29, std::nullopt, ""}, // still to come
        {"9h30", std::nullopt, std::nullopt, ""},
        {"", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto minutes = dr::waiting_minutes(c.start, now);
        EXPECT_EQ(minutes, c.minutes) << c.start;
        // An unreadable start time gives no minutes, and an empty optional must not be
        // dereferenced, so waiting_text is called only when there is a number.
        const auto text = minutes ? dr::waiting_text(*minutes) : std::nullopt;
        EXPECT_EQ(text.has_value(), c.text.has_value()) << c.start;
        // The EXPECT above does not stop the test, so both optionals are tested again before they
        // are read.
        if (text && c.text) {
            EXPECT_EQ(text->text, *c.text);
            EXPECT_EQ(text->color, c.color);
        }
    }
}

TEST(DashboardRules, AlertLines) {
    EXPECT_EQ(dr::lost_patient_line(
                  {{"last_name", "Dupont"}, {"first_name", "Marie"}, {"last_visit", "2025-11-03"}}),
              "  DUPONT Marie - derniere visite: 03/11/2025");
    // A missing visit date becomes "?" and the line is still produced.
    EXPECT_EQ(dr::lost_patient_line({{"last_name", "Dupont"}, {"first_name", "Marie"}}),
              "  DUPONT Marie - derniere visite: ?");
    // Here the name is printed as stored, while the lost patient line puts the last name in
    // capitals. Seconds are cut from the time.
    EXPECT_EQ(dr::no_show_line({{"patient_name", "Dupont Marie"},
                                {"appointment_date", "2026-06-08"},
                                {"start_time", "09:15:00"}}),
              "  Dupont Marie - 08/06/2026 09:15");
    EXPECT_EQ(dr::no_show_line({{"patient_name", "Dupont Marie"}, {"start_time", "09:15"}}),
              "  Dupont Marie - ? 09:15");
}

TEST(DashboardRules, WeekdayChartWithoutConsultationsHasSevenEmptyBarsAndScaleOne) {
    // Two values still give seven items, starting on Sunday; the days without a value count 0.
    const auto items = dr::weekday_items({3, 1});
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].label, "Dim");
    EXPECT_EQ(items[0].value, 3);
    EXPECT_EQ(items[6].label, "Sam");
    EXPECT_EQ(items[6].value, 0);

    // With only zeros the scale falls back to 1, which avoids dividing by zero. The grid then
    // stands for 0, 0.25, 0.5, 0.75 and 1, and the labels drop the fraction, hence four zeros.
    const dr::VerticalChart empty = dr::vertical_chart(dr::weekday_items({}));
    ASSERT_EQ(empty.bars.size(), 7u);
    QStringList labels;
    for (const auto& g : empty.grid)
        labels << g.label;
    EXPECT_EQ(labels, (QStringList{"0", "0", "0", "0", "1"}));
    // y grows downwards: the zero line is at 145 and the top line at 10, which leaves 135 pixels
    // for the largest value.
    EXPECT_DOUBLE_EQ(empty.grid[0].y, 145);
    EXPECT_DOUBLE_EQ(empty.grid[4].y, 10);
    for (const auto& bar : empty.bars)
        EXPECT_DOUBLE_EQ(bar.top, dr::BASELINE);
    // 390 / 7 is cut to a step of 55; minus the gap of 4 the bar is 51 wide, and the next one
    // starts 55 further on, at 107.
    EXPECT_DOUBLE_EQ(empty.bars[0].width, 51);
    EXPECT_DOUBLE_EQ(empty.bars[0].x, 52);
    EXPECT_DOUBLE_EQ(empty.bars[1].x, 107);
}

TEST(DashboardRules, VerticalBarsScaleOnTheLargestValue) {
    const dr::VerticalChart chart = dr::vertical_chart({{"a", 4000}, {"b", 1000}, {"c", 0}});
    EXPECT_EQ(chart.grid[1].label, "1 000");
    EXPECT_EQ(chart.grid[4].label, "4 000");
    EXPECT_DOUBLE_EQ(chart.bars[0].top, 10);
    // 1000 is a quarter of the largest value, so the bar rises 33.75 of the 135 pixels.
    EXPECT_DOUBLE_EQ(chart.bars[1].top, 145 - 135.0 / 4);
    EXPECT_DOUBLE_EQ(chart.bars[0].width, 126); // 390 / 3 - 4
    EXPECT_TRUE(dr::vertical_chart({}).bars.empty());
    // Many items: never narrower than 8 pixels.
    EXPECT_DOUBLE_EQ(dr::vertical_chart(std::vector<dr::ChartItem>(60, {"x", 1})).bars[0].width, 8);
    EXPECT_EQ(dr::grouped(1234567), "1 234 567");
    EXPECT_EQ(dr::grouped(999), "999");
}

TEST(DashboardRules, HorizontalBarsDrawEightScaledOnAllWithAFloorOfTwoPercent) {
    std::vector<dr::ChartItem> items;
    for (int i = 0; i < 10; ++i)
        items.push_back({QStringLiteral("Acte numero %1 au nom vraiment long").arg(i), 100 - i * 11});
    // The tenth item is beyond the eight rows drawn, yet the first row's share becomes 100 / 200 =
    // 0.5.
    items[9].value = 200; // not drawn, but the scale
    const auto rows = dr::horizontal_bars(items);
    ASSERT_EQ(rows.size(), 8u);
    // Labels are cut to 25 characters.
    EXPECT_EQ(rows[0].label, "Acte numero 0 au nom vrai");
    EXPECT_DOUBLE_EQ(rows[0].share, 0.5);
    EXPECT_EQ(rows[0].value, "100");
    EXPECT_EQ(rows[0].color, constants::color("primary"));
    EXPECT_EQ(rows[4].color, "#9B59B6");
    EXPECT_EQ(rows[7].color, "#1ABC9C");
    // 1 / 1000 would be a share of 0.001; it is raised to 0.02, and so is a zero value.
    const auto tiny = dr::horizontal_bars({{"a", 1000}, {"b", 1}, {"c", 0}});
    EXPECT_DOUBLE_EQ(tiny[1].share, 0.02);
    EXPECT_DOUBLE_EQ(tiny[2].share, 0.02);
    // When the largest value is itself 0, the share must still be the floor and not the result of
    // 0 / 0.
    EXPECT_DOUBLE_EQ(dr::horizontal_bars({{"a", 0}})[0].share, 0.02);
}

} // namespace
