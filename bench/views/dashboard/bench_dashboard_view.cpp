#include "database/appointments.h"
#include "database/statistics.h"
#include "support/practice_fixture.h"
#include "utils/clock.h"
#include "views/dashboard/dashboard_view.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The dashboard on the large practice, from its data read out of the store
// to the page painted once: it is the first screen, so this is the share of
// the program's start-up that the screen itself costs.

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<QWidget> open_host() {
    bench::use_practice_home();
    auto host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    host->resize(1200, 750);
    host->show();
    QApplication::processEvents();
    return host;
}

// Construction (every query and widget) and the first paint.
void BM_dashboard_first_display(benchmark::State& state) {
    auto host = open_host();
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* view = new DashboardView(host.get(), nullptr);
        host->layout()->addWidget(view);
        view->show();
        benchmark::DoNotOptimize(view->grab());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        delete view;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_dashboard_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// F5 on the dashboard: the page read and built again, then painted.
void BM_dashboard_rebuild(benchmark::State& state) {
    auto host = open_host();
    auto* view = new DashboardView(host.get(), nullptr);
    host->layout()->addWidget(view);
    view->show();
    QApplication::processEvents();
    for (auto _ : state) {
        const auto start = Clock::now();
        view->build_content();
        benchmark::DoNotOptimize(view->grab());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_dashboard_rebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The store's share of a build: the four reads the page makes.
void BM_dashboard_data(benchmark::State& state) {
    bench::use_practice_home();
    for (auto _ : state) {
        benchmark::DoNotOptimize(db::get_dashboard_stats());
        benchmark::DoNotOptimize(db::get_chart_stats());
        benchmark::DoNotOptimize(db::get_dashboard_alerts());
        benchmark::DoNotOptimize(db::get_appointments(utils::today().toString(Qt::ISODate)));
    }
}
BENCHMARK(BM_dashboard_data)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
