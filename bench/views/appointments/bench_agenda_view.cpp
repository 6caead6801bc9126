/*
 * Times load_view() plus a grab() for each agenda mode, on one widget built, shown and set to its
 * mode before the loop, so none of that enters the figures. Each iteration reports its own
 * duration, hence the manual time asked for at registration.
 */
#include "support/practice_fixture.h"
#include "views/appointments/agenda_view.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The agenda's three views on the large practice (20,000 appointments around
// today), from the store's rows to the view painted once.

namespace {

using Clock = std::chrono::steady_clock;
namespace ar = agenda_rules;

void BM_agenda_view(benchmark::State& state, ar::Mode mode) {
    bench::use_practice_home();
    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1200, 750);
    auto* view = new AppointmentsView(&host, nullptr);
    host.layout()->addWidget(view);
    host.show();
    view->set_mode(mode);
    QApplication::processEvents();
    for (auto _ : state) {
        const auto start = Clock::now();
        view->load_view();
        // grab() renders the widget to a pixmap at once, without waiting for a paint event.
        benchmark::DoNotOptimize(view->grab());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Runs events still queued, outside the recorded time.
        QApplication::processEvents();
    }
}
BENCHMARK_CAPTURE(BM_agenda_view, day, ar::Mode::Day)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_agenda_view, week, ar::Mode::Week)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_agenda_view, month, ar::Mode::Month)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
