#include "database/settings.h"
#include "support/window_bench.h"
#include "views/settings/settings_view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

// The settings screen on the large practice: it is built once per main
// window, reading every setting at once and the acts list.

namespace {

using bench::Clock;
using bench::open_main_window;
using bench::seconds_since;

// The constructor alone: every section built, every setting loaded.
void BM_settings_construction(benchmark::State& state) {
    auto window = open_main_window();
    QWidget container;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto view = std::make_unique<SettingsView>(&container, window.get());
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["settings"] = static_cast<double>(db::get_all_settings().size());
}
BENCHMARK(BM_settings_construction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The first display from the sidebar: built, shown and painted once.
void BM_settings_first_display(benchmark::State& state) {
    for (auto _ : state) {
        auto window = open_main_window();
        const auto start = Clock::now();
        window->show_view(QStringLiteral("settings"));
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
    }
}
BENCHMARK(BM_settings_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
