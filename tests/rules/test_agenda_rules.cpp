/*
 * Exercises the calendar's rules on plain text, dates and records: slots of a working day, the row
 * an appointment falls in, headings, navigation, block texts, and the form in both directions
 * between typed text and stored record. A working day is built once by work_day and then passed to
 * the slot and row functions, so its fallbacks reach them too. The form tests start from one valid
 * input and change fields on a copy, with a shared list of appointment types supplying default and
 * colour. The last test covers the "Name (id)" text in which the form carries its patient.
 */
#include "rules/agenda_rules.h"
#include "rules/patient_reference.h"

#include <gtest/gtest.h>

namespace ar = agenda_rules;

namespace {

// The number of slots follows from stepping while the slot's start is before the end: 08:00 to
// 17:00 is 540 minutes, so a step of 15 gives 36 slots, the last at 16:45. Only the start counts,
// so 23:00 to 23:59 by 45 still yields 23:45, although that slot runs past the end.
TEST(AgendaRules, SlotsStepFromStartWhileBeforeTheEnd) {
    struct Case {
        const char *start, *end, *slot;
        qsizetype count;
        const char *first, *last;
    };
    // An unusable slot length falls back alone, while an unusable start or end replaces both
    // hours. With "8h" to "12:00" the readable 12:00 is dropped as well, and nine hourly slots
    // from 08:00 to 16:00 result, as for 08:00 to 17:00.
    const Case cases[] = {
        {"08:00", "17:00", "15", 36, "08:00", "16:45"},
        {"08:00", "12:00", "20", 12, "08:00", "11:40"},
        {"8:00", "9:00", "30", 2, "08:00", "08:30"},     // no leading zero
        {"08:00", "17:00", "", 36, "08:00", "16:45"},    // empty slot: 15
        {"08:00", "17:00", "0", 36, "08:00", "16:45"},   // zero: 15
        {"08:00", "17:00", "-10", 36, "08:00", "16:45"}, // negative: 15
        {"08:00", "17:00", "7.5", 36, "08:00", "16:45"}, // not whole: 15
        {"08:00", "17:00", "abc", 36, "08:00", "16:45"},
        {"8h", "12:00", "60", 9, "08:00", "16:00"},    // unreadable start: both fall back
        {"09:00", "25:00", "60", 9, "08:00", "16:00"}, // hour out of range: both fall back
        {"09:00", "09:00", "15", 0, "", ""},           // empty day
        {"23:00", "23:59", "45", 2, "23:00", "23:45"},
    };
    for (const Case& c : cases) {
        const QStringList times = ar::day_slots(ar::work_day(c.start, c.end, c.slot));
        SCOPED_TRACE(std::string(c.start) + " " + c.end + " " + c.slot);
        // A wrong size ends the test here, before first() or last() can be called on a list that
        // may be empty.
        ASSERT_EQ(times.size(), c.count);
        // The empty day has no first or last slot to ask for; QList requires a non-empty list for
        // both calls.
        if (c.count) {
            EXPECT_EQ(times.first(), c.first);
            EXPECT_EQ(times.last(), c.last);
        }
    }
    EXPECT_EQ(ar::day_slots(ar::work_day("08:00", "12:00", "20")).mid(0, 3),
              (QStringList{"08:00", "08:20", "08:40"}));
}

// The row is the grid start plus the whole slots elapsed since then. For 11:59 in a 20-minute grid
// from 08:00, 239 minutes hold 11 whole slots, or 220 minutes, which gives 11:40. Counting from
// midnight instead of from the day's start would break the 08:10 case, where 08:29 is only 19
// minutes in and stays in the first row.
TEST(AgendaRules, AnAppointmentStandsInTheSlotHoldingItsStart) {
    struct Case {
        const char *start, *end, *slot, *start_time, *row;
    };
    // Times outside the day, the end itself included, keep their own time as row, and unreadable
    // text comes back unchanged, so no appointment loses its place. Seconds are accepted here
    // although read_time refuses them.
    const Case cases[] = {
        {"08:00", "17:00", "15", "08:05", "08:00"},    // off the grid
        {"08:00", "17:00", "15", "08:00", "08:00"},    // on it
        {"08:00", "17:00", "15", "08:14:59", "08:00"}, // seconds
        {"08:00", "17:00", "15", "08:15:00", "08:15"},
        {"08:00", "17:00", "15", "9:07", "09:00"},  // no leading zero
        {"08:00", "17:00", "15", "16:59", "16:45"}, // the last slot
        {"08:00", "12:00", "20", "11:59", "11:40"},
        {"08:10", "12:00", "20", "08:29", "08:10"}, // the grid starts at 08:10
        {"08:00", "17:00", "15", "07:30", "07:30"}, // before the day: a row of its own
        {"08:00", "17:00", "15", "17:00", "17:00"}, // after it
        {"08:00", "17:00", "15", "23:05", "23:05"},
        {"09:00", "09:00", "15", "09:00", "09:00"}, // a day without slots
        {"08:00", "17:00", "15", "9h30", "9h30"},   // no time: its text
        {"08:00", "17:00", "15", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ar::day_row_time(c.start_time, ar::work_day(c.start, c.end, c.slot)), c.row)
            << c.start << "-" << c.end << "/" << c.slot << " " << c.start_time;
}

// Rows are the union of the grid and the times passed in, so an appointment outside working hours
// still gets a line.
TEST(AgendaRules, DayRowsAreTheSlotsAndTheRowsOutsideThemInTimeOrder) {
    const ar::WorkDay day = ar::work_day("08:00", "09:00", "30");
    EXPECT_EQ(ar::day_rows(day, {}), (QStringList{"08:00", "08:30"}));
    EXPECT_EQ(ar::day_rows(day, {"08:30", "08:00"}), (QStringList{"08:00", "08:30"}));
    // The repeated 18:00 yields one row and 08:30 merges with its slot. Padded HH:MM texts sort
    // the same way as the times they stand for, and the unreadable "9h30" comes last.
    EXPECT_EQ(ar::day_rows(day, {"9h30", "18:00", "07:45", "18:00", "08:30"}),
              (QStringList{"07:45", "08:00", "08:30", "18:00", "9h30"}));
}

TEST(AgendaRules, TimesReadAndEndTimesWrapPastMidnight) {
    // The result is minutes since midnight, so 8:05 is 485. A single-digit hour and surrounding
    // spaces are accepted.
    EXPECT_EQ(ar::read_time("8:05"), 8 * 60 + 5);
    EXPECT_EQ(ar::read_time(" 23:59 "), 23 * 60 + 59);
    // Minutes need two digits and nothing may follow them; a refusal is an empty optional, which
    // stays distinct from midnight's 0.
    for (const char* bad : {"", "24:00", "12:60", "12:5", "1200", "12:00:00", "ab:cd", "-1:00"})
        EXPECT_FALSE(ar::read_time(bad)) << bad;
    struct Case {
        int start, duration;
        const char* end;
    };
    // End times are taken modulo 1440 minutes: 23:50 is 1430, plus 20 is 1450, which leaves 10, or
    // 00:10. The last case needs care because the C++ remainder of -15 stays negative; a day has
    // to be added to reach 1425, or 23:45.
    const Case cases[] = {{23 * 60 + 50, 20, "00:10"},
                          {8 * 60, 30, "08:30"},
                          {8 * 60, 0, "08:00"},
                          {23 * 60, 24 * 60 + 15, "23:15"},
                          {0, -15, "23:45"}};
    for (const Case& c : cases)
        EXPECT_EQ(ar::end_time(c.start, c.duration), c.end) << c.start << "+" << c.duration;
}

TEST(AgendaRules, HeadingsFollowTheRealWeekday) {
    // A Tuesday, so the week heading has to reach back to Monday the 14th and forward to Sunday
    // the 20th.
    const QDate tue(2026, 12, 15);
    EXPECT_EQ(ar::heading(tue, ar::Mode::Day), "Mardi 15 Decembre 2026");
    // Only the closing date carries a year, and days and months are not padded, as the 3/1 below
    // shows.
    EXPECT_EQ(ar::heading(tue, ar::Mode::Week), "14/12 - 20/12/2026");
    EXPECT_EQ(ar::heading(tue, ar::Mode::Month), "Decembre 2026");
    EXPECT_EQ(ar::heading(QDate(2026, 3, 1), ar::Mode::Day), "Dimanche 1 Mars 2026");
    // A week across the year's end carries the Sunday's year.
    EXPECT_EQ(ar::heading(QDate(2026, 12, 31), ar::Mode::Week), "28/12 - 3/1/2027");
    // Qt numbers weekdays from Monday as 1 to Sunday as 7, so Sunday is the last name in the list,
    // not the first.
    EXPECT_EQ(ar::weekday_short(QDate(2026, 12, 20)), "Dim");
    EXPECT_EQ(ar::month_heads(), (QStringList{"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"}));
}

TEST(AgendaRules, PrevAndNextMoveByDayWeekOrToTheNeighbouringMonthsFirst) {
    struct Case {
        QDate from;
        ar::Mode mode;
        int direction;
        QDate to;
    };
    // Day and week steps are plain date arithmetic across month and year ends. A month step lands
    // on the first of the neighbouring month, so 31 January goes to 1 February and the length of
    // the shorter month never matters.
    const Case cases[] = {
        {{2026, 3, 15}, ar::Mode::Day, 1, {2026, 3, 16}},
        {{2026, 3, 1}, ar::Mode::Day, -1, {2026, 2, 28}},
        {{2026, 3, 15}, ar::Mode::Week, 1, {2026, 3, 22}},
        {{2026, 1, 3}, ar::Mode::Week, -1, {2025, 12, 27}},
        {{2026, 1, 31}, ar::Mode::Month, 1, {2026, 2, 1}},
        {{2026, 1, 31}, ar::Mode::Month, -1, {2025, 12, 1}},
        {{2026, 12, 15}, ar::Mode::Month, 1, {2027, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ar::step(c.from, c.mode, c.direction), c.to) << c.from.toString().toStdString();
    // A Sunday belongs to the week that began six days earlier; treating it as a week's first day
    // would return the 20th here.
    EXPECT_EQ(ar::week_days(QDate(2026, 12, 20)).front(), QDate(2026, 12, 14));
    EXPECT_EQ(ar::week_days(QDate(2026, 12, 14)).back(), QDate(2026, 12, 20));
}

TEST(AgendaRules, MonthCellsStartInTheirWeekdayColumnAndWrapAfterSunday) {
    // March 2026 starts on a Sunday: one cell in row 1, Monday the 2nd opens row 2.
    const auto march = ar::month_cells(QDate(2026, 3, 20));
    // The size must hold before the cells are indexed. The 20th is passed in, so any day of a
    // month has to stand for the whole of it.
    ASSERT_EQ(march.size(), 31u);
    EXPECT_EQ(march[0].date, QDate(2026, 3, 1));
    EXPECT_EQ(march[0].row, 1);
    EXPECT_EQ(march[0].column, 6);
    EXPECT_EQ(march[1].row, 2);
    EXPECT_EQ(march[1].column, 0);
    // Counting from the Monday of row 1, the 31st has offset 6 + 30 = 36, which is five full weeks
    // and one day: row 6, column 1.
    EXPECT_EQ(march.back().row, 6); // Tuesday the 31st
    EXPECT_EQ(march.back().column, 1);
    // February 2027 starts on a Monday and fills exactly four rows.
    const auto feb = ar::month_cells(QDate(2027, 2, 1));
    ASSERT_EQ(feb.size(), 28u);
    EXPECT_EQ(feb.front().column, 0);
    EXPECT_EQ(feb.back().row, 4);
    EXPECT_EQ(feb.back().column, 6);
}

TEST(AgendaRules, BlockTextsShowTypeAndReasonOnlyWhenGiven) {
    // The start time carries seconds as a stored one may; the block shows hours and minutes only.
    const db::Record full{{"patient_name", "Marie Dupont"},
                          {"start_time", "09:00:00"},
                          {"end_time", "09:15"},
                          {"appointment_type", "Controle"},
                          {"reason", "Tension"}};
    EXPECT_EQ(ar::day_block_text(full), "  Marie Dupont | 09:00-09:15 | Controle - Tension");
    const db::Record bare{{"patient_name", "Marie Dupont"}, {"start_time", "09:00"}, {"end_time", "09:15"}};
    EXPECT_EQ(ar::day_block_text(bare), "  Marie Dupont | 09:00-09:15");
    // Each separator comes with its own part, so a reason without a type follows the times
    // directly and leaves no empty "|" section.
    const db::Record reason_only{
        {"patient_name", "A B"}, {"start_time", "09:00"}, {"end_time", "09:15"}, {"reason", "Vaccin"}};
    EXPECT_EQ(ar::day_block_text(reason_only), "  A B | 09:00-09:15 - Vaccin");
    const db::Record long_name{{"patient_name", "Abdelkader Benmoussa"}, {"start_time", "14:30"}};
    // The name is cut to 15 characters, the space included, with no mark for the cut.
    EXPECT_EQ(ar::week_block_text(long_name), "14:30 Abdelkader Benm");
    EXPECT_EQ(ar::week_more_text(70), "+70");
    EXPECT_EQ(ar::day_count_text(3), "3 rendez-vous");
    EXPECT_EQ(ar::month_count_text(2), "2 RDV");
}

// Order matters: the first entry is the type proposed when an appointment has none. The colours
// differ so that a test can tell which entry was matched.
const db::Records kTypes = {{{"name", "Consultation"}, {"color", "#006233"}},
                            {{"name", "Controle"}, {"color", "#3B82F6"}}};

// A complete input that read_form accepts. Tests overwrite fields on their own copy, so a refusal
// comes from what they changed. The padded reason is there to show trimming.
ar::FormInput good_input() {
    return {.patient = "Dupont Marie (12)",
            .date = "2026-12-15",
            .time = "09:00",
            .duration = "30",
            .type = "Controle",
            .status_label = "Confirme",
            .reason = "  Suivi  "};
}

TEST(AgendaRules, FormReadsIntoTheRecordToStore) {
    const ar::FormOutcome out = ar::read_form(good_input(), kTypes);
    ASSERT_TRUE(out.error.isEmpty()) << out.error.toStdString();
    // Three values are derived, not typed: the end is 09:00 plus 30 minutes, the status is the
    // stored code for the French label, and the colour is that of the type found by name in
    // kTypes.
    const db::Record expected{{"patient_id", 12},      {"appointment_date", "2026-12-15"},
                              {"start_time", "09:00"}, {"end_time", "09:30"},
                              {"duration", 30},        {"appointment_type", "Controle"},
                              {"reason", "Suivi"},     {"status", "confirmed"},
                              {"color", "#3B82F6"}};
    EXPECT_EQ(out.record, expected);
}

TEST(AgendaRules, FormNormalisesDatesAndTimesAndDefaults) {
    struct Case {
        const char *date, *time, *duration, *status, *type;
        const char *stored_date, *stored_time, *end, *stored_status;
        qint64 stored_duration;
        bool coloured;
    };
    // Dates with slashes or dashes are read day first, so 5/1/2026 is 5 January. An empty duration
    // becomes 15 and an empty status "scheduled". The end time carries no date: 23:50 plus 20 is
    // stored as 00:10, and a duration of 1440 ends at its own start time.
    const Case cases[] = {
        {"2026-1-5", "8:00", "", "Planifie", "Controle", "2026-01-05", "08:00", "08:15", "scheduled", 15,
         true},
        {"5/1/2026", "08:00", " 20 ", "", "Controle", "2026-01-05", "08:00", "08:20", "scheduled", 20, true},
        {"05-01-2026", "23:50", "20", "En cours", "Ancien type", "2026-01-05", "23:50", "00:10",
         "in_progress", 20, false},
        {" 2026-01-05 ", "9:05", "1", "Absent", "", "2026-01-05", "09:05", "09:06", "no_show", 1, false},
        {"2026-01-05", "08:00", "1440", "", "", "2026-01-05", "08:00", "08:00", "scheduled", 1440, false},
    };
    for (const Case& c : cases) {
        ar::FormInput in = good_input();
        in.date = c.date;
        in.time = c.time;
        in.duration = c.duration;
        in.status_label = c.status;
        in.type = c.type;
        const ar::FormOutcome out = ar::read_form(in, kTypes);
        SCOPED_TRACE(c.date);
        ASSERT_TRUE(out.error.isEmpty()) << out.error.toStdString();
        EXPECT_EQ(out.record.text(u"appointment_date"), c.stored_date);
        EXPECT_EQ(out.record.text(u"start_time"), c.stored_time);
        EXPECT_EQ(out.record.text(u"end_time"), c.end);
        EXPECT_EQ(out.record.text(u"status"), c.stored_status);
        EXPECT_EQ(out.record.integer(u"duration"), c.stored_duration);
        EXPECT_EQ(out.record.text(u"appointment_type"), c.type);
        // A type absent from the list is kept by name, but the colour field is then left out of
        // the record altogether.
        EXPECT_EQ(out.record.contains(u"color"), c.coloured);
    }
}

TEST(AgendaRules, FormRefusesInOrderPatientDurationDateTime) {
    struct Case {
        const char *patient, *date, *time, *duration;
        QString error;
    };
    // Date and time share one message; the added line tells the user which field to correct.
    const QString bad_date = ar::MSG_BAD_DATE_TIME + "\nChamp: Date (AAAA-MM-JJ)";
    const QString bad_time = ar::MSG_BAD_DATE_TIME + "\nChamp: Heure";
    // Rows with several bad fields fix the order: the patient is reported before anything else,
    // and the duration before date and time. Durations run from 1 to 1440, both accepted in the
    // test above. The eleven-digit one exceeds a 32-bit int and must be refused, not wrapped into
    // range.
    const Case cases[] = {
        {"Dupont Marie", "2026-12-15", "09:00", "15", ar::MSG_PATIENT_REQUIRED},
        {"Dupont (Marie)", "2026-12-15", "09:00", "15", ar::MSG_PATIENT_REQUIRED},
        {"", "bad", "bad", "x", ar::MSG_PATIENT_REQUIRED},
        {"Dupont Marie (12)", "bad", "bad", "1.5", ar::MSG_BAD_DURATION},
        {"Dupont Marie (12)", "2026-12-15", "08:00", "-15", ar::MSG_BAD_DURATION},
        {"Dupont Marie (12)", "2026-12-15", "08:00", "0", ar::MSG_BAD_DURATION},
        {"Dupont Marie (12)", "2026-12-15", "08:00", "1441", ar::MSG_BAD_DURATION},
        {"Dupont Marie (12)", "2026-12-15", "08:00", "99999999999", ar::MSG_BAD_DURATION},
        {"Dupont Marie (12)", "2026-02-30", "09:00", "15", bad_date},
        {"Dupont Marie (12)", "15 decembre", "09:00", "15", bad_date},
        {"Dupont Marie (12)", "2026-12-15", "9h", "15", bad_time},
        {"Dupont Marie (12)", "2026-12-15", "24:00", "15", bad_time},
    };
    for (const Case& c : cases) {
        ar::FormInput in = good_input();
        in.patient = c.patient;
        in.date = c.date;
        in.time = c.time;
        in.duration = c.duration;
        const ar::FormOutcome out = ar::read_form(in, kTypes);
        EXPECT_EQ(out.error, c.error) << c.patient << " " << c.date << " " << c.time;
        // A refused form hands back no partly filled record, so nothing half read can be stored.
        EXPECT_TRUE(out.record.empty());
    }
}

TEST(AgendaRules, FormValuesForNewAndStoredAppointments) {
    // An empty record means a new appointment: the date and time passed in are used, with 15
    // minutes, the first type and the planned status.
    const ar::FormValues fresh = ar::form_values({}, "2026-12-15", "08:00", kTypes);
    EXPECT_EQ(fresh.date, "2026-12-15");
    EXPECT_EQ(fresh.time, "08:00");
    EXPECT_EQ(fresh.duration, "15");
    EXPECT_EQ(fresh.type, "Consultation");
    EXPECT_EQ(fresh.status_label, "Planifie");
    // With no types to choose from, the default is an empty text; taking the first entry unchecked
    // would fail here.
    EXPECT_EQ(ar::form_values({}, "2026-12-15", "08:00", {}).type, "");

    const db::Record stored{{"id", 4},
                            {"appointment_date", "2026-11-02"},
                            {"start_time", "10:30:00"},
                            {"duration", 45},
                            {"appointment_type", "Ancien type"},
                            {"reason", "Douleur"},
                            {"status", "bizarre"}};
    // Stored values win over the defaults passed in. A type no longer listed is still shown, so
    // opening the form does not change it, while an unknown status has no label and shows as
    // empty.
    const ar::FormValues v = ar::form_values(stored, "2026-12-15", "08:00", kTypes);
    EXPECT_EQ(v.date, "2026-11-02");
    EXPECT_EQ(v.time, "10:30");
    EXPECT_EQ(v.duration, "45");
    EXPECT_EQ(v.type, "Ancien type");
    EXPECT_EQ(v.status_label, "");
    EXPECT_EQ(v.reason, "Douleur");
    db::Record no_type = stored;
    no_type.set("appointment_type", "");
    no_type.set("status", "waiting");
    // A null duration counts as missing and gives 15, not 0, which read_form would refuse.
    no_type.set("duration", nullptr);
    const ar::FormValues w = ar::form_values(no_type, "x", "x", kTypes);
    EXPECT_EQ(w.type, "Consultation");
    EXPECT_EQ(w.status_label, "En attente");
    EXPECT_EQ(w.duration, "15");
}

TEST(PatientReference, WrittenAndReadBackByTheLastParentheses) {
    EXPECT_EQ(patient_reference::reference_of({{"id", 12}, {"first_name", "Marie"}, {"last_name", "Dupont"}}),
              "Dupont Marie (12)");
    struct Case {
        const char* text;
        std::optional<qint64> id;
    };
    // The number is taken after the last opening parenthesis, so "(dite)" inside a name does no
    // harm. Spaces around it and a missing closing parenthesis are tolerated; anything but one
    // whole number gives no id.
    const Case cases[] = {
        {"Dupont Marie (12)", 12},      {"Dupont (dite) Marie ( 7 )", 7}, {"X (3", 3},
        {"Dupont Marie", std::nullopt}, {"Dupont (x)", std::nullopt},     {"()", std::nullopt},
        {"(1 2)", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(patient_reference::patient_id_of(c.text), c.id) << c.text;
}

} // namespace
