#include "database/appointments.h"
#include "database/statistics.h"
#include "support/window_bench.h"
#include "utils/clock.h"
#include "views/dashboard/dashboard_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

// The dashboard on the practice, each path timed from the user's action
// (or the screen's creation) to the page painted, beside its floor: the
// data store's calls that the path makes before that paint, alone. The
// reminders and the charts are read after the paint, one after the other
// on the screen's worker, and filled in by the loop as each read ends:
// their benchmark reports the whole reading and the loop's longest turn
// meanwhile, the longest time the window answers nothing.

namespace {

using bench::Clock;
using bench::seconds_since;

std::unique_ptr<QWidget> open_host() {
    auto host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    host->resize(1200, 750);
    host->show();
    QApplication::processEvents();
    return host;
}

DashboardView* add_dashboard(QWidget* host) {
    auto* view = new DashboardView(host, nullptr);
    host->layout()->addWidget(view);
    view->show();
    return view;
}

// Runs the loop until what comes after the paint is read; the longest
// single turn, in seconds, goes to longest.
void read_after_paint(DashboardView* view, double& longest) {
    while (view->still_reading()) {
        const auto start = Clock::now();
        QApplication::processEvents();
        longest = std::max(longest, seconds_since(start));
    }
}

void page_painted(benchmark::State& state, DashboardView* view) {
    if (!view->page())
        state.SkipWithError("no page");
    benchmark::DoNotOptimize(view->grab());
}

// What a build reads before its first paint.
void read_build_data() {
    benchmark::DoNotOptimize(db::get_dashboard_stats());
    benchmark::DoNotOptimize(db::get_charts_version());
    benchmark::DoNotOptimize(db::get_appointments(utils::today().toString(Qt::ISODate)));
}

// The start-up's share: construction (the figures and the waiting room
// read and built) to the first paint. Target < 300 ms at 200,000 patients,
// whatever the history.
void BM_dashboard_first_display(benchmark::State& state) {
    bench::use_practice_home();
    auto host = open_host();
    for (auto _ : state) {
        const auto start = Clock::now();
        DashboardView* view = add_dashboard(host.get());
        page_painted(state, view);
        state.SetIterationTime(seconds_since(start));
        double longest = 0;
        read_after_paint(view, longest);
        delete view;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_dashboard_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_dashboard_first_display_floor(benchmark::State& state) {
    bench::use_practice_home();
    for (auto _ : state)
        read_build_data();
}
BENCHMARK(BM_dashboard_first_display_floor)->Unit(benchmark::kMillisecond)->Iterations(20);

// After the first paint: the reminders and the three charts read on the
// worker and drawn, one after the other.
void BM_dashboard_after_first_paint(benchmark::State& state) {
    bench::use_practice_home();
    auto host = open_host();
    double longest = 0;
    for (auto _ : state) {
        DashboardView* view = add_dashboard(host.get());
        page_painted(state, view);
        const auto start = Clock::now();
        read_after_paint(view, longest);
        state.SetIterationTime(seconds_since(start));
        if (!view->charts())
            state.SkipWithError("the charts were not read");
        delete view;
        QApplication::processEvents();
    }
    state.counters["longest_turn_ms"] = longest * 1000;
}
BENCHMARK(BM_dashboard_after_first_paint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_dashboard_after_first_paint_floor(benchmark::State& state) {
    bench::use_practice_home();
    for (auto _ : state) {
        benchmark::DoNotOptimize(db::get_dashboard_alerts());
        benchmark::DoNotOptimize(db::get_acts_distribution());
        benchmark::DoNotOptimize(db::get_consultations_by_weekday());
        benchmark::DoNotOptimize(db::get_top_pathologies());
    }
}
BENCHMARK(BM_dashboard_after_first_paint_floor)->Unit(benchmark::kMillisecond)->Iterations(10);

// A badge of the waiting room clicked: the status stored and the page
// rebuilt on the charts already read, painted. Target < 50 ms. On a copy of
// its own: every click writes.
WaitingRow* row_to_click(DashboardView* view) {
    for (WaitingRow* row : view->page()->findChildren<WaitingRow*>())
        if (dashboard_rules::next_status(row->content().status))
            return row;
    return nullptr;
}

void BM_dashboard_badge_click(benchmark::State& state) {
    bench::FreshPractice practice;
    auto host = open_host();
    DashboardView* view = add_dashboard(host.get());
    double longest = 0, after = 0;
    read_after_paint(view, longest);
    longest = 0;
    int rows = 0;
    for (auto _ : state) {
        WaitingRow* row = row_to_click(view);
        if (!row) {
            state.SkipWithError("no appointment left to move along today");
            break;
        }
        rows = static_cast<int>(view->page()->findChildren<WaitingRow*>().size());
        const QPointF at = row->badge_rect().center();
        const auto start = Clock::now();
        QMouseEvent release(QEvent::MouseButtonRelease, at, row->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(row, &release);
        page_painted(state, view);
        state.SetIterationTime(seconds_since(start));
        if (view->reading_charts())
            state.SkipWithError("the click read the charts again");
        const auto painted = Clock::now();
        read_after_paint(view, longest);
        after += seconds_since(painted);
    }
    state.counters["waiting_rows"] = rows;
    state.counters["reminders_after_ms"] = after * 1000 / static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = longest * 1000;
}
BENCHMARK(BM_dashboard_badge_click)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_dashboard_badge_click_floor(benchmark::State& state) {
    bench::FreshPractice practice;
    const db::Records today = db::get_appointments(utils::today().toString(Qt::ISODate));
    if (today.empty()) {
        state.SkipWithError("no appointment today");
        return;
    }
    const qint64 id = today.front().integer(u"id");
    for (auto _ : state) {
        db::save_appointment(db::Record{{QStringLiteral("status"), QStringLiteral("waiting")}}, id);
        benchmark::DoNotOptimize(db::get_dashboard_stats());
        benchmark::DoNotOptimize(db::get_appointments(utils::today().toString(Qt::ISODate)));
    }
}
BENCHMARK(BM_dashboard_badge_click_floor)->Unit(benchmark::kMillisecond)->Iterations(30);

// Back to the dashboard from another screen, nothing written meanwhile:
// the page rebuilt on the charts kept, painted. Target < 100 ms.
void BM_dashboard_return(benchmark::State& state) {
    auto window = bench::open_main_window();
    auto* view = static_cast<DashboardView*>(window->view(screen::dashboard));
    double longest = 0, after = 0;
    read_after_paint(view, longest);
    longest = 0;
    for (auto _ : state) {
        window->show_view(screen::patients);
        QApplication::processEvents();
        const auto start = Clock::now();
        window->show_view(screen::dashboard);
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
        if (view->reading_charts())
            state.SkipWithError("the charts were read again");
        if (!view->still_reading())
            state.SkipWithError("the reminders were read inside the timing");
        const auto painted = Clock::now();
        read_after_paint(view, longest);
        after += seconds_since(painted);
    }
    state.counters["reminders_after_ms"] = after * 1000 / static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = longest * 1000;
}
BENCHMARK(BM_dashboard_return)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_dashboard_return_floor(benchmark::State& state) {
    BM_dashboard_first_display_floor(state);
}
BENCHMARK(BM_dashboard_return_floor)->Unit(benchmark::kMillisecond)->Iterations(20);

// F5: the page rebuilt and painted, then the reminders and every chart
// read again after the paint (reported beside it, with the longest turn).
void BM_dashboard_reload(benchmark::State& state) {
    bench::use_practice_home();
    auto host = open_host();
    DashboardView* view = add_dashboard(host.get());
    double longest = 0, after = 0;
    read_after_paint(view, longest);
    longest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        view->reload();
        page_painted(state, view);
        state.SetIterationTime(seconds_since(start));
        const auto painted = Clock::now();
        read_after_paint(view, longest);
        after += seconds_since(painted);
    }
    state.counters["after_paint_ms"] = after * 1000 / static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = longest * 1000;
}
BENCHMARK(BM_dashboard_reload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_dashboard_reload_floor(benchmark::State& state) {
    BM_dashboard_first_display_floor(state);
}
BENCHMARK(BM_dashboard_reload_floor)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
