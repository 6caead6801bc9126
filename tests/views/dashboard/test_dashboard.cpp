/*
 * Runs the dashboard in a test window and compares its widgets with rows that the tests write to
 * the database. The page comes in two stages: the figures and the waiting room are there as soon
 * as it is built, while the reminders and the charts arrive later from a worker, so tests of the
 * second stage wait for the reads to end. Some fixtures give a test a dashboard already open;
 * others let it open the screen itself, once a table has been taken away or a hook holds a read.
 * Object names and the identity of pages and chart results tell what was rebuilt, read again or
 * kept.
 */
#include "database/database.h"
#include "support/other_user.h"
#include "support/screen_fixture.h"
#include "support/summary_rows.h"
#include "utils/clock.h"
#include "views/dashboard/dashboard_view.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

namespace {

namespace dr = dashboard_rules;

// The view is already open when a test body starts, so rows written there reach the page only
// after reload(), come_back() or a click that rebuilds it.
class DashboardScreen : public ScreenTest<DashboardView> {
protected:
    // 10 June 2026, 09:30: a Wednesday.
    static qint64 appointment(db::Connection& conn, qint64 patient, const char* date, const char* start,
                              const char* status) {
        // The start time also fills end_time, so these appointments have no length. Nothing is
        // committed here: the caller commits its connection once its rows are in.
        conn.execute("INSERT INTO appointments (patient_id, appointment_date, start_time, end_time, status) "
                     "VALUES (?1, ?2, ?3, ?3, ?4)",
                     {patient, date, start, status});
        // Read at once, because a later insert on the same connection would replace this id.
        return conn.last_insert_id();
    }

    // Returns with the page complete. Without the wait, a test could look for alerts or bars that
    // the worker has not delivered yet.
    void reload() {
        view()->refresh();
        process_events();
        wait_until_read();
    }
    // The reminders and the charts are read after the page's first paint,
    // on the screen's worker, and filled in as each read ends.
    void wait_until_read() const {
        // The wait keeps the event loop turning, which the worker's results need to reach the
        // page. On a timeout the assertion leaves this helper alone: the failure is recorded and
        // the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !view()->still_reading(); }));
    }
    // A visit elsewhere, then the dashboard again, as from the sidebar.
    void come_back() {
        window().show_view(screen::patients);
        window().show_view(screen::dashboard);
        // Handles what is pending without waiting for the reads, so that a caller can still see
        // whether this display started one.
        process_events();
    }

    // Asks the view for its page at each call, since a refresh puts a new page in place of the old
    // one. The pointers returned are good until the next rebuild, so look widgets up again after a
    // click or a reload.
    template <class W = QLabel> QList<W*> named(const char* name) const {
        QList<W*> out;
        for (W* w : view()->page()->findChildren<W*>(QString::fromLatin1(name)))
            out << w;
        return out;
    }
    // Keeps the order in which the labels are found on the page; the tests compare whole lists and
    // so check that order too.
    QStringList texts(const char* name) const {
        QStringList out;
        for (QLabel* l : named(name))
            out << l->text();
        return out;
    }
    QStringList card_values() const { return texts("stat_value"); }
    // Gives null when no row on the page carries the id.
    WaitingRow* row_of(qint64 id) const {
        for (WaitingRow* row : named<WaitingRow>("waiting_row"))
            if (row->content().id == id)
                return row;
        return nullptr;
    }
    // The id must belong to a row now on the page, as the result of row_of() is used unchecked.
    QString badge_text(qint64 id) const { return row_of(id)->badge_text(); }
    void click_badge(qint64 id) const {
        WaitingRow* row = row_of(id);
        ASSERT_TRUE(row);
        // The click goes to the row itself, at the centre of the area the row gives for its badge.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->badge_rect().center());
    }
    // Reads the stored status through a connection of its own, so a badge that changed on screen
    // without being saved would not pass.
    static QString status_of(qint64 id) {
        db::Connection conn(db::Access::Read);
        return conn.scalar("SELECT status FROM appointments WHERE id = ?1", {id}).to_text();
    }
};

TEST_F(DashboardScreen, EmptyPracticeShowsZerosNoAppointmentNoAlertAndSevenEmptyBars) {
    // No reload here: this is the page as the screen opened it on a database without patients.
    wait_until_read();
    EXPECT_EQ(card_values(), (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(texts("stat_title"), (QStringList{"Patients actifs", "RDV aujourd'hui", "Consultations (mois)",
                                                "Nouveaux patients"}));
    EXPECT_EQ(texts("stat_subtitle"), QStringList{"Ce mois"});
    // With no appointment today, the waiting room and its counters are not built at all, which
    // differs from being built with zeros.
    EXPECT_TRUE(named<QWidget>("waiting_room").isEmpty());
    EXPECT_TRUE(named("waiting_counter").isEmpty());
    // These two messages are looked for by their text among the labels of the page, not by an
    // object name.
    bool said_none = false, no_alert = false;
    for (QLabel* l : view()->page()->findChildren<QLabel*>()) {
        said_none |= l->text() == "Aucun rendez-vous aujourd'hui";
        no_alert |= l->text() == "Aucune alerte";
    }
    EXPECT_TRUE(said_none);
    EXPECT_TRUE(no_alert);
    const auto charts = named<BarChartWidget>("bar_chart");
    ASSERT_EQ(charts.size(), 1);
    ASSERT_EQ(charts[0]->chart().bars.size(), 7u);
    EXPECT_EQ(charts[0]->chart().bars[0].label, "Dim");
    // The last grid label is 1 although each count is zero, so an empty week still has a scale.
    EXPECT_EQ(charts[0]->chart().grid.back().label, "1");
    EXPECT_EQ(named("chart_empty").size(), 2); // acts and pathologies
}

TEST_F(DashboardScreen, CardsWaitingRoomAndTheStatusCycle) {
    qint64 scheduled = 0, waiting_30 = 0, waiting_31 = 0, waiting_now = 0, done = 0, absent = 0;
    {
        db::Connection conn;
        const qint64 p = add_patient(
            conn, {.last_name = "Dupont", .first_name = "Marie", .created_at = "2026-06-02 10:00:00"});
        // Two patients who must stay out of the month's new ones: this one was created in May, the
        // next one in June but archived.
        add_patient(conn, {.created_at = "2026-05-30 10:00:00"});
        add_patient(conn, {.is_archived = 1, .created_at = "2026-06-03 10:00:00"});
        // With the clock at 09:30, the start times give the waits: 09:00 makes 30 minutes, 08:59
        // makes 31 and 09:30 makes 0. The rows are inserted out of time order so that the sorting
        // shows.
        scheduled = appointment(conn, p, "2026-06-10", "11:00", "scheduled");
        waiting_30 = appointment(conn, p, "2026-06-10", "09:00", "waiting");
        waiting_31 = appointment(conn, p, "2026-06-10", "08:59", "waiting");
        waiting_now = appointment(conn, p, "2026-06-10", "09:30", "waiting");
        done = appointment(conn, p, "2026-06-10", "08:00", "completed");
        absent = appointment(conn, p, "2026-06-10", "08:30", "no_show");
        // Tomorrow's appointment, which must count neither in today's card nor in the waiting
        // room.
        appointment(conn, p, "2026-06-11", "09:00", "scheduled");
        add_consultation(conn, p, "2026-06-01");
        add_consultation(conn, p, "2026-05-31");
        conn.commit();
    }
    reload();
    // Two patients, since the archived one is left out; six appointments, without the one of 11
    // June; one consultation in June, as 31 May falls in the month before; one new patient, Marie
    // Dupont, created on 2 June.
    EXPECT_EQ(card_values(), (QStringList{"2", "6", "1", "1"}));
    // The counters add up to five for six rows: the scheduled appointment belongs to none of them.
    EXPECT_EQ(texts("waiting_counter"),
              (QStringList{"3 en attente", "0 en cours", "1 termines", "1 absents"}));
    // Waiting times at 0, 30 and 31 minutes, in start order.
    const auto rows = named<WaitingRow>("waiting_row");
    ASSERT_EQ(rows.size(), 6);
    QStringList times;
    for (WaitingRow* row : rows)
        times << row->content().time;
    EXPECT_EQ(times, (QStringList{"08:00", "08:30", "08:59", "09:00", "09:30", "11:00"}));
    // 30 minutes is the last value with the ordinary colour; at 31 the text takes the other one.
    // The two rows stand one minute apart to pin that limit.
    const auto& late = row_of(waiting_31)->content().waiting;
    ASSERT_TRUE(late);
    EXPECT_EQ(late->text, "depuis 31 min");
    EXPECT_EQ(late->color, "#EF4444");
    const auto& on_time = row_of(waiting_30)->content().waiting;
    ASSERT_TRUE(on_time);
    EXPECT_EQ(on_time->text, "depuis 30 min");
    EXPECT_EQ(on_time->color, "#F59E0B");
    // A patient whose appointment starts this very minute has no waiting text, rather than one
    // that says 0 minutes.
    EXPECT_FALSE(row_of(waiting_now)->content().waiting); // 0 minutes
    EXPECT_EQ(row_of(waiting_now)->content().patient, "Marie Dupont");
    for (qint64 id : {waiting_30, waiting_31, waiting_now})
        EXPECT_EQ(badge_text(id), " En attente ");
    EXPECT_EQ(badge_text(scheduled), " Planifie ");

    // Planifie -> En attente, stored, the counter follows.
    click_badge(scheduled);
    process_events();
    EXPECT_EQ(status_of(scheduled), "waiting");
    EXPECT_EQ(badge_text(scheduled), " En attente ");
    // value(0) gives an empty string if the counters are missing, so the comparison fails instead
    // of the program stopping on a bad index.
    EXPECT_EQ(texts("waiting_counter").value(0), "4 en attente");
    // Each click looks its row up again, because the click before it replaced the page and its
    // rows.
    click_badge(scheduled);
    process_events();
    EXPECT_EQ(status_of(scheduled), "in_progress");
    click_badge(scheduled);
    process_events();
    EXPECT_EQ(status_of(scheduled), "completed");
    // The end of the cycle, and the other ends, change nothing.
    WaitingRow* before = row_of(done);
    click_badge(scheduled);
    click_badge(done);
    click_badge(absent);
    process_events();
    EXPECT_EQ(status_of(scheduled), "completed");
    EXPECT_EQ(status_of(done), "completed");
    EXPECT_EQ(status_of(absent), "no_show");
    EXPECT_EQ(row_of(done), before); // not rebuilt
    EXPECT_TRUE(prompts().empty());
    // Space on a row that Tab reached clicks its badge.
    QTest::keyClick(row_of(waiting_now), Qt::Key_Space);
    process_events();
    EXPECT_EQ(status_of(waiting_now), "in_progress");
}

TEST_F(DashboardScreen, AStatusChangeOnADeletedAppointmentIsIgnored) {
    qint64 id = 0;
    {
        db::Connection conn;
        id = appointment(conn, add_patient(conn, {}), "2026-06-10", "09:00", "scheduled");
        conn.commit();
    }
    reload();
    // The row must be on the page before the appointment is deleted, for the click needs something
    // to land on.
    WaitingRow* badge = row_of(id);
    ASSERT_TRUE(badge);
    // Deleted straight in the database, with no refresh, so the page goes on showing an
    // appointment that is gone.
    db::delete_appointment(id);
    click_badge(id);
    process_events();
    EXPECT_EQ(row_of(id), badge); // the page stays as it was
    EXPECT_TRUE(prompts().empty());
}

TEST_F(DashboardScreen, TheRemindersAndChartsAreFilledAfterTheFiguresFromTheWorker) {
    {
        db::Connection conn;
        add_consultation(conn, add_patient(conn, {}), "2026-06-07", "Angine"); // a Sunday
        conn.commit();
    }
    // The view's own reload(), not the fixture's, which would wait. No event is handled between
    // this call and the checks below, so they see the page before the worker's results come in.
    view()->reload();
    // Built: the figures and the waiting room; the reminders and the
    // charts still to come.
    EXPECT_EQ(card_values(), (QStringList{"1", "0", "1", "0"}));
    EXPECT_TRUE(view()->still_reading());
    EXPECT_TRUE(view()->reading_charts());
    EXPECT_TRUE(named<QWidget>("alerts").isEmpty());
    EXPECT_TRUE(named<BarChartWidget>("bar_chart").isEmpty());
    EXPECT_TRUE(named<QWidget>("horizontal_bars").isEmpty());
    wait_until_read();
    EXPECT_EQ(named<QWidget>("alerts").size(), 1);
    const auto charts = named<BarChartWidget>("bar_chart");
    ASSERT_EQ(charts.size(), 1);
    // Sunday is the first bar and holds the highest count of the week, so it reaches the top of
    // the drawing area.
    EXPECT_DOUBLE_EQ(charts[0]->chart().bars[0].top, dr::CHART_TOP); // Sunday: the one consultation
    EXPECT_EQ(named<QWidget>("horizontal_bars").size(), 1);          // the pathology; no act recorded
    ASSERT_TRUE(view()->charts());
    EXPECT_EQ(view()->charts()->by_weekday[0], 1);
}

// A display keeps the charts read while nothing could have changed them;
// F5 and any write read them again, after the page's first paint.
TEST_F(DashboardScreen, TheChartsAreReadAgainWhenSomethingMayHaveChangedThem) {
    qint64 patient = 0;
    {
        db::Connection conn;
        patient = add_patient(conn, {});
        conn.commit();
    }
    reload();
    // Each act runs while the dashboard is shown, then the dashboard is left and displayed again.
    // read_again tells whether that display must start a chart read, and consultations_added feeds
    // the running total checked at the end of the round.
    const struct {
        const char* what;
        std::function<void()> act;
        bool read_again;
        int consultations_added;
    } cases[] = {
        {"a visit elsewhere", [] {}, false, 0},
        {"a consultation saved here",
         [&] {
             db::save_consultation({{"patient_id", patient}, {"consultation_date", "2026-06-08"}});
         },
         true, 1},
        {"a consultation added by the secretary's program",
         [] {
             // This write goes to the database file by its path, past db::save_consultation(), so
             // the view has to notice a change that the program's own functions did not make.
             OtherUser secretary(db::get_db_path());
             secretary.exec("INSERT INTO consultations (patient_id, consultation_date) "
                            "SELECT MIN(id), '2026-06-09' FROM patients");
         },
         true, 1},
        {"a setting stored here", [] { db::set_setting("cabinet_phone", "041 00 00 00"); }, true, 0},
    };
    qint64 consultations = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = view()->charts();
        ASSERT_TRUE(before);
        // A QPointer turns null when its widget is destroyed, which is how the test sees that the
        // old page went.
        QPointer<QWidget> page = view()->page();
        c.act();
        come_back();
        EXPECT_FALSE(page) << "the page is built again";
        // Checked before the wait, since afterwards no read is under way in either case.
        EXPECT_EQ(view()->reading_charts(), c.read_again);
        wait_until_read();
        // Compares the results themselves, not their figures: the stored setting changes no count,
        // yet a new result must have taken the place of the old one.
        EXPECT_EQ(view()->charts() != before, c.read_again);
        const auto& days = view()->charts()->by_weekday;
        const qint64 counted = std::accumulate(days.begin(), days.end(), qint64(0));
        // The total grows inside the comparison: over the four cases it is 0, 1, 2 and 2.
        EXPECT_EQ(counted, consultations += c.consultations_added);
    }
    // F5 reads them again, whatever happened.
    const auto before = view()->charts();
    // Nothing was written since the last read, so the new read comes from the refresh alone.
    window().refresh_view();
    EXPECT_TRUE(view()->reading_charts());
    wait_until_read();
    EXPECT_NE(view()->charts(), before);
}

TEST_F(DashboardScreen, ABadgeClickRebuildsThePageOnTheChartsAlreadyRead) {
    qint64 id = 0;
    {
        db::Connection conn;
        id = appointment(conn, add_patient(conn, {}), "2026-06-10", "09:00", "scheduled");
        conn.commit();
    }
    reload();
    const auto charts = view()->charts();
    ASSERT_TRUE(charts);
    QPointer<QWidget> page = view()->page();
    // No event is handled between the click and the next checks, so they describe the new page as
    // the click built it.
    click_badge(id);
    EXPECT_FALSE(view()->reading_charts());
    EXPECT_EQ(view()->charts(), charts);
    EXPECT_EQ(named<BarChartWidget>("bar_chart").size(), 1) << "the new page shows them at once";
    EXPECT_EQ(named<QWidget>("alerts").size(), 1) << "and the last reminders until they are read again";
    EXPECT_TRUE(view()->still_reading());
    wait_until_read();
    EXPECT_EQ(view()->charts(), charts);
    process_events();
    // Looked at once events have been handled, because the old page holds the very row whose click
    // replaced it and may outlive that click.
    EXPECT_FALSE(page);
    EXPECT_EQ(badge_text(id), " En attente ");
    // The status changed no chart: the next display keeps them too.
    come_back();
    // The click did write to the database, yet a status change made from this screen does not
    // count as a reason to read the charts again, unlike the writes of the test before.
    EXPECT_FALSE(view()->reading_charts());
    EXPECT_EQ(view()->charts(), charts);
}

TEST_F(DashboardScreen, AlertsAndBarsFromKnownFigures) {
    {
        db::Connection conn;
        const qint64 lost = add_patient(conn, {.last_name = "Perdu", .first_name = "Ali"});
        // From 1 November 2025 to 10 June 2026 there are 221 days, well past the limit, so this
        // patient is due for a reminder.
        add_consultation(conn, lost, "2025-11-01", "Grippe"); // more than 180 days before 10 June
        const qint64 seen = add_patient(conn, {.last_name = "Vu", .first_name = "Lina"});
        // The first round stores "Angine" and the other two "grippe". With the "Grippe" above that
        // makes three against one, provided that the count ignores upper and lower case.
        for (int i = 0; i < 3; ++i)
            add_consultation(conn, seen, "2026-06-07", i ? "grippe" : "Angine"); // a Sunday
        conn.execute("INSERT INTO appointments (patient_id, appointment_date, start_time, end_time, status) "
                     "VALUES (?1, '2026-06-08', '09:15', '09:30', 'no_show')",
                     {seen});
        // Empties the catalogue of acts so that the ten below are the only ones that can be drawn.
        conn.exec("DELETE FROM medical_acts");
        for (int i = 0; i < 10; ++i) {
            conn.execute("INSERT INTO medical_acts (name) VALUES (?1)", {QStringLiteral("Acte %1").arg(i)});
            const qint64 act = conn.last_insert_id();
            // The bound is included, so act 0 is linked 11 times and act 9 twice. The counts all
            // differ, and each act has at least two uses.
            for (int n = 0; n <= 10 - i; ++n)
                conn.execute("INSERT INTO consultation_acts (consultation_id, act_id) VALUES (1, ?1)", {act});
        }
        conn.commit();
    }
    reload();
    // One line for the long absence and one for the missed appointment of 8 June. The second
    // patient was seen on 7 June and so appears for the missed appointment alone.
    EXPECT_EQ(texts("alert_line"),
              (QStringList{"  PERDU Ali - derniere visite: 01/11/2025", "  Vu Lina - 08/06/2026 09:15"}));
    const auto charts = named<BarChartWidget>("bar_chart");
    ASSERT_EQ(charts.size(), 1);
    EXPECT_DOUBLE_EQ(charts[0]->chart().bars[0].top, dr::CHART_TOP);            // Sunday: three
    // One consultation against a highest count of three: the bar takes a third of the 135 units of
    // height and stops 45 above the baseline.
    EXPECT_DOUBLE_EQ(charts[0]->chart().bars[6].top, dr::BASELINE - 135.0 / 3); // Saturday 1 Nov 2025
    // Nothing was recorded on a Monday, so that bar has no height and its top lies on the
    // baseline.
    EXPECT_DOUBLE_EQ(charts[0]->chart().bars[1].top, dr::BASELINE);
    EXPECT_EQ(charts[0]->chart().grid.back().label, "3");
    // The acts come first and the pathologies second; the indexes below rely on it.
    const auto bars = named<QWidget>("horizontal_bars");
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0]->findChildren<BarTrackWidget*>().size(), 8); // ten acts, eight drawn
    const auto pathologies = bars[1]->findChildren<BarTrackWidget*>();
    ASSERT_EQ(pathologies.size(), 2);
    // Shares are taken against the longest bar: 3 of 3, then 1 of 3.
    EXPECT_DOUBLE_EQ(pathologies[0]->share(), 1.0);     // grippe, 3
    EXPECT_DOUBLE_EQ(pathologies[1]->share(), 1.0 / 3); // angine, 1
}

} // namespace

namespace {

// Leaves the window closed, so that a test can spoil a table before the dashboard reads for the
// first time.
class DashboardCharts : public ScreenTestBase {};

TEST_F(DashboardCharts, AChartThatCannotBeReadSaysSoInItsCardAndIsTriedAgainAtTheNextDisplay) {
    {
        db::Connection conn;
        add_consultation(conn, add_patient(conn, {}), "2026-06-07");
        // With the table under another name, the reading of the acts fails. The rename is
        // committed before the window opens, so that the first read meets it.
        conn.exec("ALTER TABLE medical_acts RENAME TO medical_acts_away");
        conn.commit();
    }
    open_window();
    auto* view = dynamic_cast<DashboardView*>(window().view(screen::dashboard));
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->reading_charts(); }));
    const auto errors = view->page()->findChildren<QLabel*>(QStringLiteral("chart_error"));
    // One missing table is enough for the three cards to show the error: the charts come as one
    // result, and charts() stays empty.
    ASSERT_EQ(errors.size(), 3);
    for (QLabel* error : errors)
        EXPECT_TRUE(error->text().startsWith("Erreur: ")) << error->text().toStdString();
    EXPECT_FALSE(view->charts());
    // The failure is told in the cards and opens no dialog.
    EXPECT_TRUE(prompts().empty());
    {
        db::Connection conn;
        conn.exec("ALTER TABLE medical_acts_away RENAME TO medical_acts");
        conn.commit();
    }
    // Displaying the screen once more is enough to start a new read after a failure, without F5.
    window().show_view(screen::dashboard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->reading_charts(); }));
    EXPECT_TRUE(view->charts());
    EXPECT_TRUE(view->page()->findChildren<QLabel*>(QStringLiteral("chart_error")).isEmpty());
    EXPECT_EQ(view->page()->findChildren<BarChartWidget*>().size(), 1);
}

TEST_F(DashboardCharts, ABadgeClickAfterAFailedChartReadReadsThemAgainInsteadOfLeavingBlankCards) {
    qint64 id = 0;
    {
        db::Connection conn;
        const qint64 patient = add_patient(conn, {});
        add_consultation(conn, patient, "2026-06-07");
        conn.execute("INSERT INTO appointments (patient_id, appointment_date, start_time, end_time, status) "
                     "VALUES (?1, '2026-06-10', '09:00', '09:00', 'scheduled')",
                     {patient});
        id = conn.last_insert_id();
        conn.exec("ALTER TABLE medical_acts RENAME TO medical_acts_away");
        conn.commit();
    }
    open_window();
    auto* view = dynamic_cast<DashboardView*>(window().view(screen::dashboard));
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->still_reading(); }));
    ASSERT_FALSE(view->charts());
    // Counts on the page of the moment, as each click below puts a new one in place.
    const auto errors = [&] {
        return view->page()->findChildren<QLabel*>(QStringLiteral("chart_error")).size();
    };
    ASSERT_EQ(errors(), 3);
    // Both ways out give void: mouseClick() returns nothing, and FAIL() can stand only in a
    // function that returns nothing.
    const auto click_badge = [&] {
        for (WaitingRow* row : view->page()->findChildren<WaitingRow*>())
            if (row->content().id == id)
                return QTest::mouseClick(row, Qt::LeftButton, {}, row->badge_rect().center());
        FAIL() << "no row for the appointment";
    };

    // Still unreadable: the new page's cards say so again.
    click_badge();
    // With charts already read, a badge click starts no chart read. Here there are none to carry
    // over to the new page, so it must.
    EXPECT_TRUE(view->reading_charts());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->still_reading(); }));
    EXPECT_EQ(errors(), 3);
    EXPECT_FALSE(view->charts());

    // Readable again: the next click's page shows them.
    {
        db::Connection conn;
        conn.exec("ALTER TABLE medical_acts_away RENAME TO medical_acts");
        conn.commit();
    }
    click_badge();
    EXPECT_TRUE(view->reading_charts());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->still_reading(); }));
    EXPECT_TRUE(view->charts());
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(view->page()->findChildren<BarChartWidget*>().size(), 1);
    // The consultation has neither an act nor a diagnosis, so two cards say that they are empty
    // while the weekday chart is drawn.
    EXPECT_EQ(view->page()->findChildren<QLabel*>(QStringLiteral("chart_empty")).size(),
              2); // no act, no diagnosis
    EXPECT_TRUE(prompts().empty());
}

} // namespace

namespace {

// Holds the nth use of the data store that opens off the test's thread, as
// it opens, until released; released when it goes.
class HeldRead {
public:
    // To be built on the thread of the test, since the hook takes the thread that runs this
    // constructor for the window's.
    explicit HeldRead(int nth)
        : m_state(std::make_shared<State>()) {
        // The hook holds its own share of the state, so a worker still inside it can finish even
        // when the HeldRead has gone.
        db::set_use_hook_for_tests([state = m_state, nth, window = std::this_thread::get_id()](db::Access) {
            // The window's thread is neither counted nor held; holding it would stop the very
            // thread that has to call release().
            if (std::this_thread::get_id() == window)
                return;
            std::unique_lock lock(state->mutex);
            // With nth at 2, the first use passes, the second waits, and the third and later ones
            // pass again.
            if (++state->uses != nth)
                return;
            state->holding = true;
            // Waiting gives the mutex up, so holding() and release() can take it meanwhile. The
            // condition also covers a release that came before the wait began.
            state->changed.wait(lock, [&] { return state->released; });
        });
    }
    ~HeldRead() {
        // Released before the hook is taken away, so that no worker is left waiting in it.
        release();
        db::set_use_hook_for_tests({});
    }
    // A copy would release the read and remove the hook when it went, while the first object still
    // counted on both.
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

    bool holding() const {
        const std::lock_guard lock(m_state->mutex);
        // True while a worker is really stopped in the hook, and false again as soon as release()
        // has run.
        return m_state->holding && !m_state->released;
    }
    void release() {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->released = true;
        }
        m_state->changed.notify_all();
    }

private:
    // The mutex guards the three values, which the worker and the test's thread both use.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int uses = 0;
        bool holding = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};

// The screen alone in a window of its own.
class DashboardWorker : public ScreenTestBase {
protected:
    // The data is committed here but the view is not opened, so a test can set its hook before the
    // first read.
    void SetUp() override {
        ScreenTestBase::SetUp();
        db::Connection conn;
        add_consultation(conn, add_patient(conn, {}), "2026-06-07", "Angine"); // a Sunday
        conn.commit();
    }
    // The host widget owns the view, so the pointer returned is good until close_dashboard().
    DashboardView* open_dashboard() {
        m_host = std::make_unique<QWidget>();
        new QVBoxLayout(m_host.get());
        auto* view = new DashboardView(m_host.get(), nullptr);
        m_host->layout()->addWidget(view);
        m_host->resize(1200, 750);
        m_host->show();
        return view;
    }
    // Destroys the host at once, and with it the view and its page, without waiting for the event
    // loop.
    void close_dashboard() { m_host.reset(); }

private:
    std::unique_ptr<QWidget> m_host;
};

TEST_F(DashboardWorker, TheWindowAnswersWhileAChartIsRead) {
    HeldRead acts(2); // the reminders first, then the first chart
    DashboardView* view = open_dashboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return acts.holding(); }));
    bool answered = false;
    // A timer of zero fires when the event loop comes round. If the window's thread were waiting
    // for the held read, the flag would stay false.
    QTimer::singleShot(0, view, [&] { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->findChildren<QWidget*>("alerts").isEmpty(); }))
        << "the reminders are filled in while the chart is read";
    EXPECT_TRUE(view->reading_charts());
    EXPECT_TRUE(view->page()->findChildren<QWidget*>("horizontal_bars").isEmpty());
    acts.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->still_reading(); }));
    ASSERT_TRUE(view->charts());
    EXPECT_EQ(view->charts()->by_weekday[0], 1);
    EXPECT_EQ(view->charts()->top_pathologies.size(), 1u);
    EXPECT_EQ(view->page()->findChildren<BarChartWidget*>().size(), 1);
}

// Closed while its worker reads, or with the result of that read on its
// way: the window goes at once and nothing reaches it after.
TEST_F(DashboardWorker, ADashboardClosedWhileItsWorkerReadsGoesWithoutItsResult) {
    // Stops the worker at its first read, at its second and at a later one, so that the window
    // closes at different stages of the reading.
    for (const int held : {1, 2, 4}) {
        SCOPED_TRACE(held);
        HeldRead read(held);
        DashboardView* view = open_dashboard();
        ASSERT_TRUE(QTest::qWaitFor([&] { return read.holding(); }));
        QPointer<QWidget> page = view->page();
        // Let go just before the window closes, so the worker may still be reading or its result
        // may be on its way.
        read.release();
        close_dashboard();
        EXPECT_FALSE(page);
        // A result still queued for the closed view would be delivered here.
        process_events();
    }
    EXPECT_TRUE(prompts().empty());
}

} // namespace

namespace {

// The shell refreshes a screen as it shows it; a screen built for that very
// display has just read everything and keeps the page it built.
class FirstDisplay : public ScreenTestBase {};

TEST_F(FirstDisplay, TheDashboardIsReadOnceForItsFirstDisplayThenAgainOnEachLaterOne) {
    QPointer<QWidget> first_page;
    ScreenTable screens = default_screens();
    // Replaces the factory of the dashboard alone, to note the page that the constructor builds
    // before the shell shows the screen.
    for (ScreenEntry& entry : screens)
        if (entry.name == screen::dashboard)
            entry.factory = [&](QWidget* container, AppContext* app) {
                auto* view = new DashboardView(container, app);
                first_page = view->page();
                return view;
            };
    open_window(screens);
    process_events();
    auto* view = dynamic_cast<DashboardView*>(window().view(screen::dashboard));
    ASSERT_TRUE(view);
    ASSERT_TRUE(first_page);
    // The first display kept the page of the constructor; a refresh at that moment would have put
    // another in its place.
    EXPECT_EQ(view->page(), first_page.data());
    window().show_view(screen::patients);
    window().show_view(screen::dashboard);
    process_events();
    EXPECT_FALSE(first_page); // rebuilt for the later display
    EXPECT_TRUE(view->page());
}

} // namespace
