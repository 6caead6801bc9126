/*
 * Checks the figures of the dashboard and a patient's timeline against rows placed just inside and
 * just outside each limit. Tests that depend on the day first pin the program's clock, then insert
 * patients, consultations, appointments or acts, commit, and read the results back through the
 * database layer. One test follows the version that tells whether the charts are out of date.
 * Another covers reads that are given their file and a stop flag. The last one checks the
 * formatting of amounts and needs no database.
 */
#include "database/database.h"
#include "support/other_user.h"
#include "support/summary_rows.h"
#include "support/test_home.h"
#include "utils/clock.h"

#include <QDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

// Each test starts from a freshly prepared database. The clock is pinned only by the tests whose
// results depend on the day.
class StatisticsTest : public TestHome {
protected:
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
    }
    static void pin_clock(const QDateTime& at) {
        // The moment is captured by value, so the clock keeps returning it after pin_clock has
        // ended.
        utils::set_clock([at] { return at; });
    }
    // Noon by default, well away from a change of day.
    static QDateTime utc(int y, int m, int d, int h = 12) {
        return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
    }
};

QStringList column_texts(const db::Records& rows, QStringView key) {
    QStringList out;
    for (const auto& r : rows)
        out << r.text(key);
    return out;
}

TEST_F(StatisticsTest, CountersFollowTodayAndTheMonthsFirstDay) {
    // Given without a time zone, so this is local time; the month then starts on 2025-03-01.
    pin_clock(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
    {
        db::Connection conn;
        // Midnight on the first day is the earliest stamp that counts as new this month, and
        // 23:59:59 the evening before the latest that does not. The stamps come in two forms, with
        // a blank and with a T, and both must be understood.
        const qint64 march = add_patient(conn, {.created_at = "2025-03-01 00:00:00"});
        add_patient(conn, {.created_at = "2025-03-10T09:15:00.000000"});
        add_patient(conn, {.created_at = "2025-02-28 23:59:59"});
        // Created this month but archived, so it is left out of both patient counters: three
        // patients in all, two of them new.
        add_patient(conn, {.is_archived = 1, .created_at = "2025-03-05 10:00:00"});
        // Today's appointments count whatever their status, so these three give 3; the one on the
        // 16th is left out.
        for (const char* status : {"scheduled", "cancelled", "no_show"})
            conn.execute(
                "INSERT INTO appointments (patient_id, appointment_date, start_time, end_time, status) "
                "VALUES (?1, '2025-03-15', '09:00', '09:15', ?2)",
                {march, status});
        conn.execute("INSERT INTO appointments (patient_id, appointment_date, start_time, end_time) "
                     "VALUES (?1, '2025-03-16', '09:00', '09:15')",
                     {march});
        add_consultation(conn, march, "2025-02-28");
        add_consultation(conn, march, "2025-03-01");
        add_consultation(conn, march, "2025-04-02"); // next month already counts
        conn.commit();
    }
    const db::DashboardStats stats = db::get_dashboard_stats();
    EXPECT_EQ(stats.total_patients, 3);
    EXPECT_EQ(stats.appointments_today, 3);
    // 1 March and 2 April. The count has a first day but no last one.
    EXPECT_EQ(stats.consultations_month, 2);
    EXPECT_EQ(stats.new_patients_month, 2);
}

TEST_F(StatisticsTest, ActsOfOneNameCountTogetherMostUsedFirstAtMostTen) {
    {
        db::Connection conn;
        const qint64 p = add_patient(conn, {});
        const qint64 c = add_consultation(conn, p, "2025-01-06");
        // Removes the acts already in the file, so the ranking holds only the names added here.
        conn.exec("DELETE FROM medical_acts");
        const auto add_act = [&](const QString& name, int active, int uses) {
            conn.execute("INSERT INTO medical_acts (name, is_active) VALUES (?1, ?2)", {name, active});
            // The identifier must be read before the inserts below, which would replace it with
            // their own.
            const qint64 act = conn.last_insert_id();
            for (int i = 0; i < uses; ++i)
                conn.execute("INSERT INTO consultation_acts (consultation_id, act_id) VALUES (?1, ?2)",
                             {c, act});
        };
        // ECG leads any single act with 5 uses. Consultation passes it only when its two acts are
        // added together, 4 + 3 = 7, so the order proves the grouping by name.
        add_act("ECG", 1, 5);
        add_act("Consultation", 1, 4);
        add_act("Consultation", 0, 3); // deactivated, same name: counted with the other
        // Ten more names make twelve, and two of these single uses must fall off the list.
        for (int i = 0; i < 10; ++i)
            add_act(QStringLiteral("Acte %1").arg(i), 1, 1);
        conn.commit();
    }
    const db::Records acts = db::get_chart_stats().acts_distribution;
    ASSERT_EQ(acts.size(), 10u);
    EXPECT_EQ(acts[0].text(u"name"), "Consultation");
    EXPECT_EQ(acts[0].integer(u"count"), 7);
    EXPECT_EQ(acts[1].text(u"name"), "ECG");
    EXPECT_EQ(acts[1].integer(u"count"), 5);
    EXPECT_EQ(acts[9].integer(u"count"), 1);
}

TEST_F(StatisticsTest, WeekdaysAlwaysSevenSundayFirstUnreadableDatesNowhere) {
    // With no consultation at all the result is still seven zeros, so a chart can index it without
    // a check.
    EXPECT_EQ(db::get_chart_stats().by_weekday, (std::array<qint64, 7>{0, 0, 0, 0, 0, 0, 0}));
    {
        db::Connection conn;
        const qint64 p = add_patient(conn, {});
        add_consultation(conn, p, "2025-03-16");       // Sunday
        add_consultation(conn, p, "2025-03-16 10:30"); // Sunday, with a time
        add_consultation(conn, p, "2025-03-19");       // Wednesday
        add_consultation(conn, p, "2025-03-22");       // Saturday
        add_consultation(conn, p, "16/03/2025");       // not a date for the engine
        conn.commit();
    }
    // Position 0 is Sunday with two, 3 is Wednesday and 6 is Saturday. The total is 4 for five
    // rows, since the unreadable date counts nowhere.
    EXPECT_EQ(db::get_chart_stats().by_weekday, (std::array<qint64, 7>{2, 0, 0, 1, 0, 0, 1}));
}

TEST_F(StatisticsTest, PathologiesGroupCaseFoldedSkipEmptyAtMostTen) {
    {
        db::Connection conn;
        const qint64 p = add_patient(conn, {});
        // Three spellings of one word, two of another, a single one and an empty text. With the
        // ten rare ones below there are thirteen distinct diagnoses, cut to ten.
        for (const char* d : {"Grippe", "grippe", "GRIPPE", "Angine", "angine", "Otite", ""})
            add_consultation(conn, p, "2025-01-06", d);
        // A NULL diagnosis is inserted directly, apart from the empty text above; neither may form
        // a group.
        conn.execute("INSERT INTO consultations (patient_id, consultation_date, diagnosis) "
                     "VALUES (?1, '2025-01-06', NULL)",
                     {p});
        for (int i = 0; i < 10; ++i)
            add_consultation(conn, p, "2025-01-06", QStringLiteral("Rare %1").arg(i));
        conn.commit();
    }
    const db::Records top = db::get_chart_stats().top_pathologies;
    ASSERT_EQ(top.size(), 10u);
    // The row may show any spelling of its group, so the comparison folds the case first.
    EXPECT_EQ(db::fold_case(top[0].text(u"diagnosis")), "grippe");
    EXPECT_EQ(top[0].integer(u"count"), 3);
    EXPECT_EQ(db::fold_case(top[1].text(u"diagnosis")), "angine");
    EXPECT_EQ(top[1].integer(u"count"), 2);
    for (const auto& r : top)
        EXPECT_FALSE(r.text(u"diagnosis").isEmpty());
}

// The dashboard keeps its charts while their version stays the same.
TEST_F(StatisticsTest, TheChartsVersionMovesWithWritesHereAndRowsAddedElsewhere) {
    // Declared outside the block because later steps add consultations to the same patient.
    qint64 patient = 0;
    {
        db::Connection conn;
        patient = add_patient(conn, {});
        add_consultation(conn, patient, "2025-06-02", "Grippe");
        conn.commit();
    }
    const db::ChartsVersion first = db::get_charts_version();
    EXPECT_GT(first.newest_consultation, 0);
    db::get_chart_stats();
    db::get_dashboard_stats();
    {
        // A write connection that changes nothing, then commits. The version must not move, or the
        // charts would be computed again for nothing.
        db::Connection unchanged(db::Access::Write);
        unchanged.commit();
    }
    EXPECT_EQ(db::get_charts_version(), first) << "reads and empty writes leave it";
    try {
        db::Connection conn;
        add_consultation(conn, patient, "2025-06-03");
        // The exception leaves the block before any commit, so the connection rolls back as it is
        // destroyed and the new consultation disappears.
        throw std::runtime_error("stopped");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(db::get_charts_version(), first) << "a rolled back write leaves it";

    // A phone number has no effect on the charts, yet the counter moves by exactly one: it counts
    // committed writes without looking at what they touch.
    db::set_setting(QStringLiteral("cabinet_phone"), QStringLiteral("041 00 00 00"));
    const db::ChartsVersion written = db::get_charts_version();
    EXPECT_EQ(written.writes_here, first.writes_here + 1) << "any write of this program moves it";
    EXPECT_EQ(written.newest_consultation, first.newest_consultation);

    // Writes from outside this program's own connections. They do not move writes_here, so the
    // newest identifiers are what reveals them.
    OtherUser secretary(db::get_db_path());
    secretary.exec("INSERT INTO consultations (patient_id, consultation_date) "
                   "SELECT MIN(id), '2025-06-04' FROM patients");
    const db::ChartsVersion consulted = db::get_charts_version();
    EXPECT_EQ(consulted.writes_here, written.writes_here);
    EXPECT_GT(consulted.newest_consultation, written.newest_consultation);
    // An act added to an existing consultation leaves the newest consultation as it was, so the
    // version also carries the newest act row.
    secretary.exec("INSERT INTO consultation_acts (consultation_id, act_id) "
                   "SELECT MAX(id), (SELECT MIN(id) FROM medical_acts) FROM consultations");
    EXPECT_GT(db::get_charts_version().newest_act_row, consulted.newest_act_row);
}

TEST_F(StatisticsTest, LostPatientsAfterMoreThan180DaysLongestAbsentFirst) {
    pin_clock(utc(2025, 6, 30)); // 180 days before: 2025-01-01
    {
        db::Connection conn;
        // 181 days before the pinned day, one more than the limit, so listed. The next patient is
        // at exactly 180 days and is not.
        add_consultation(conn, add_patient(conn, {.last_name = "Jour181"}), "2024-12-31");
        add_consultation(conn, add_patient(conn, {.last_name = "Jour180"}), "2025-01-01");
        // Without any consultation there is no last visit to count from, and the patient is not
        // listed.
        add_patient(conn, {.last_name = "Jamais"});
        add_consultation(conn, add_patient(conn, {.last_name = "Archive", .is_archived = 1}), "2023-01-01");
        // Only the latest consultation decides: the visit of June 2025 keeps this patient off the
        // list despite the one of 2023.
        const qint64 back = add_patient(conn, {.last_name = "Revenu"});
        add_consultation(conn, back, "2023-05-01");
        add_consultation(conn, back, "2025-06-01");
        // Two old visits: last_visit must be the later one, 2024-02-10, which also puts this
        // patient ahead of Jour181.
        const qint64 old = add_patient(conn, {.last_name = "Ancien"});
        add_consultation(conn, old, "2024-01-01");
        add_consultation(conn, old, "2024-02-10");
        conn.commit();
    }
    const db::Records lost = db::get_dashboard_alerts().lost_patients;
    EXPECT_EQ(column_texts(lost, u"last_name"), (QStringList{"Ancien", "Jour181"}));
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0].text(u"last_visit"), "2024-02-10");
    EXPECT_EQ(lost[0].keys(), (QStringList{"id", "last_name", "first_name", "last_visit"}));
}

TEST_F(StatisticsTest, TheAlertsDayIsTodayInUtc) {
    // 00:30 on the 2nd of July in Algiers (UTC+1) is still the 1st in UTC.
    pin_clock(QDateTime(QDate(2025, 7, 2), QTime(0, 30), QTimeZone("Africa/Algiers")));
    {
        db::Connection conn;
        // Counted from the local date, 2 July, this visit would be 181 days old and listed. From
        // the UTC date it is 180 days old, so the list must be empty.
        add_consultation(conn, add_patient(conn, {}), "2025-01-02"); // 180 days before 2025-07-01
        conn.commit();
    }
    EXPECT_TRUE(db::get_dashboard_alerts().lost_patients.empty());
}

TEST_F(StatisticsTest, AlertListsStopAtTen) {
    pin_clock(utc(2025, 6, 30));
    {
        db::Connection conn;
        for (int i = 0; i < 12; ++i) {
            const qint64 p = add_patient(conn, {});
            // i + 10 runs from 10 to 21, so the day has two digits without padding. The ten
            // longest absent are those of 10 to 19 January.
            add_consultation(conn, p, QStringLiteral("2020-01-%1").arg(i + 10));
            conn.execute(
                "INSERT INTO appointments (patient_id, appointment_date, start_time, end_time, status) "
                "VALUES (?1, '2025-06-29', '09:00', '09:15', 'no_show')",
                {p});
        }
        conn.commit();
    }
    // Each list has its own cut: the twelve patients qualify for both, and both stop at ten.
    const db::DashboardAlerts alerts = db::get_dashboard_alerts();
    ASSERT_EQ(alerts.lost_patients.size(), 10u);
    EXPECT_EQ(alerts.lost_patients[0].text(u"last_visit"), "2020-01-10");
    EXPECT_EQ(alerts.no_shows.size(), 10u);
}

TEST_F(StatisticsTest, NoShowsFromSevenDaysAgoOnLatestFirst) {
    pin_clock(utc(2025, 6, 30)); // 7 days before: 2025-06-23
    {
        db::Connection conn;
        const qint64 p = add_patient(conn, {.last_name = "Duvizu", .first_name = "Zorid"});
        // Only the date and the status vary, so they alone decide what is listed.
        const auto add = [&](const char* date, const char* status) {
            conn.execute(
                "INSERT INTO appointments (patient_id, appointment_date, start_time, end_time, status) "
                "VALUES (?1, ?2, '09:00', '09:15', ?3)",
                {p, date, status});
        };
        // Eight days back, one too many. The next one, exactly seven days back, is still listed.
        add("2025-06-22", "no_show");
        add("2025-06-23", "no_show");
        add("2025-07-03", "no_show"); // ahead of today: listed too
        add("2025-06-28", "cancelled");
        conn.commit();
    }
    const db::Records shows = db::get_dashboard_alerts().no_shows;
    EXPECT_EQ(column_texts(shows, u"appointment_date"), (QStringList{"2025-07-03", "2025-06-23"}));
    ASSERT_FALSE(shows.empty());
    EXPECT_EQ(shows[0].text(u"patient_name"), "Duvizu Zorid");
    db::Connection conn(db::Access::Read);
    // The expected fields are read from the table itself, so a new appointments column is expected
    // here too without editing the test. patient_name must come last.
    QStringList expected_keys = conn.table_columns(QStringLiteral("appointments"));
    expected_keys << QStringLiteral("patient_name");
    EXPECT_EQ(shows[0].keys(), expected_keys);
}

// A read off the window's thread is handed its file: it reads that one
// whatever file is chosen meanwhile, and its flag ends it at once.
TEST_F(StatisticsTest, AReadHandedAFileReadsThatFileAndEndsOnceItsFlagIsSet) {
    pin_clock(utc(2025, 6, 30));
    {
        db::Connection conn;
        const qint64 p = add_patient(conn, {.last_name = "Perdu"});
        // Enough rows for every read to run thousands of the engine's steps.
        for (int i = 0; i < 2000; ++i) {
            // One row in three is Angine, from i = 0 on: 667 against 1333 Grippe, so the ranking
            // has no tie.
            const qint64 c = add_consultation(conn, p, "2024-12-01", i % 3 ? "Grippe" : "Angine"); // a Sunday
            conn.execute("INSERT INTO consultation_acts (consultation_id, act_id) "
                         "VALUES (?1, (SELECT MIN(id) FROM medical_acts))",
                         {c});
        }
        conn.commit();
    }
    // The path is taken before the program switches to another file; the struct keeps naming the
    // first one.
    const db::ReadSource handed{db::get_db_path()};
    const db::ChartStats charts = db::get_chart_stats();
    const db::DashboardAlerts alerts = db::get_dashboard_alerts();
    // Makes sure the reference results hold something, so a read of a file without these rows
    // could not pass for equal. The last visit is 211 days old, hence one lost patient.
    ASSERT_EQ(charts.by_weekday[0], 2000);
    ASSERT_EQ(alerts.lost_patients.size(), 1u);

    const QString shared = QDir(home()).filePath(QStringLiteral("partage/calvenor.db"));
    create_shared_file(shared);
    // From here on, reads without a source go to the shared file, as the check below confirms.
    db::set_network_db_path(shared);
    ASSERT_EQ(db::get_db_path(), shared);
    EXPECT_EQ(db::get_acts_distribution(handed), charts.acts_distribution);
    EXPECT_EQ(db::get_consultations_by_weekday(handed), charts.by_weekday);
    EXPECT_EQ(db::get_top_pathologies(handed), charts.top_pathologies);
    // This form is given its day instead of asking the clock. It is the pinned day, so the lists
    // must match those read earlier.
    const db::DashboardAlerts handed_alerts = db::get_dashboard_alerts(handed, QDate(2025, 6, 30));
    EXPECT_EQ(handed_alerts.lost_patients, alerts.lost_patients);
    EXPECT_EQ(handed_alerts.no_shows, alerts.no_shows);

    // Set before the reads start, so each must end early. The source holds only the flag's
    // address, so the flag must outlive the reads.
    const std::atomic<bool> stop = true;
    const db::ReadSource stopped{handed.path, &stop};
    // The calls are wrapped so that the loop below can run each under its own name and its own try
    // block.
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"acts", [&] { db::get_acts_distribution(stopped); }},
        {"weekdays", [&] { db::get_consultations_by_weekday(stopped); }},
        {"pathologies", [&] { db::get_top_pathologies(stopped); }},
        {"reminders", [&] { db::get_dashboard_alerts(stopped, QDate(2025, 6, 30)); }},
    };
    for (const auto& [what, read] : reads) {
        SCOPED_TRACE(what);
        try {
            read();
            // Adds a failure without throwing, so the remaining reads are still tried.
            ADD_FAILURE() << "the read ran to its end";
        } catch (const db::Error& e) {
            // The caller recognises a stopped read by this code; another database error would be a
            // real failure.
            EXPECT_EQ(e.primary_code(), SQLITE_INTERRUPT) << e.what();
        }
    }
}

TEST_F(StatisticsTest, TimelineMergesEverySourceNewestFirst) {
    qint64 p = 0;
    {
        db::Connection conn;
        p = add_patient(conn, {});
        // A second patient, whose consultation must not appear in the first one's timeline.
        const qint64 other = add_patient(conn, {});
        add_consultation(conn, p, "2025-03-01", "Grippe", "Fievre");
        // The empty diagnosis must leave the detail empty, while the reason still makes the title.
        add_consultation(conn, p, "2025-01-10", "", "Controle");
        add_consultation(conn, other, "2025-04-01", "Autre", "Autre");
        conn.execute("INSERT INTO prescriptions (patient_id, prescription_date, prescription_type) "
                     "VALUES (?1, '2025-03-01', 'standard')",
                     {p});
        const qint64 rx = conn.last_insert_id();
        // The sort order runs down from 4, against the order of insertion. The detail shows the
        // first three by sort_order, Smecta, Spasfon and Amoxicilline; Doliprane, inserted first,
        // has 4 and drops out.
        int order = 4;
        for (const char* med : {"Doliprane", "Amoxicilline", "Spasfon", "Smecta"})
            conn.execute("INSERT INTO prescription_items (prescription_id, medication_name, sort_order) "
                         "VALUES (?1, ?2, ?3)",
                         {rx, med, order--});
        conn.execute("INSERT INTO documents (patient_id, document_type, title, created_at) "
                     "VALUES (?1, 'certificat', 'Certificat', '2025-02-15T08:00:00.000000')",
                     {p});
        conn.execute("INSERT INTO vaccinations (patient_id, vaccine_name, injection_date) "
                     "VALUES (?1, 'DTP', '2024-12-01')",
                     {p});
        // Two amounts with different outcomes: 12345.9 is shown as "12 345 DA", while 0 leaves the
        // detail empty.
        conn.execute("INSERT INTO invoices (invoice_number, patient_id, invoice_date, total_amount) "
                     "VALUES ('F202500001', ?1, '2025-02-20', 12345.9), ('F202500002', ?1, '2025-02-21', 0)",
                     {p});
        // Stamped with a blank and a time, where the document above uses a T; the timeline cuts
        // both to the day.
        conn.execute("INSERT INTO attachments (patient_id, file_name, file_path, description, created_at) "
                     "VALUES (?1, 'radio.png', '/x/radio.png', 'Thorax', '2025-02-16 09:00:00')",
                     {p});
        conn.commit();
    }
    const db::Records events = db::get_patient_timeline(p);
    QStringList lines;
    // Each event becomes one line of text, so a single comparison checks order, type, title and
    // detail together.
    for (const auto& e : events)
        lines << e.text(u"date") + u'|' + e.text(u"type") + u'|' + e.text(u"title") + u'|' +
                     e.text(u"detail");
    EXPECT_EQ(lines, (QStringList{
                         // equal dates keep the order of the sources
                         "2025-03-01|consultation|Consultation: Fievre|Grippe",
                         "2025-03-01|ordonnance|Ordonnance (standard)|Smecta, Spasfon, Amoxicilline",
                         "2025-02-21|facture|Facture F202500002|",
                         "2025-02-20|facture|Facture F202500001|12 345 DA",
                         "2025-02-16|document_joint|Piece jointe: radio.png|Thorax",
                         "2025-02-15|document|Certificat|certificat",
                         "2025-01-10|consultation|Consultation: Controle|",
                         "2024-12-01|vaccination|Vaccination: DTP|",
                     }));
    // Six kinds of rows with at most one each give 6, where one limit over the merged list would
    // give 1. The second consultation and the second invoice are the two of eight events left out.
    EXPECT_EQ(db::get_patient_timeline(p, 1).size(), 6u); // the limit applies to each source
}

TEST(TimelineAmount, CutsToWholeDinarsWithBlanksBetweenThousands) {
    // The fraction is cut towards zero, not rounded: 999.99 gives 999 and -2500.7 gives -2 500.
    // NaN has to be caught before any conversion, because turning it into an integer is undefined
    // in C++; it reads as 0.
    const std::vector<std::pair<double, const char*>> cases = {
        {1500.0, "1 500 DA"},   {999.99, "999 DA"},     {1000000.4, "1 000 000 DA"},
        {0.5, "0 DA"},          {-2500.7, "-2 500 DA"}, {123456789.0, "123 456 789 DA"},
        {std::nan(""), "0 DA"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(db::timeline_amount(amount), text) << amount;
}

} // namespace
