#include "app/main_window.h"
#include "database/settings.h"
#include "database/users.h"
#include "support/practice_fixture.h"
#include "views/settings/settings_view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The settings screen on the large practice: it is built once per main
// window, reading every setting at once and the acts list.

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<MainApplication> open_main_window() {
    bench::use_practice_home();
    auto window =
        std::make_unique<MainApplication>(db::public_user(*db::get_user(0, QStringLiteral("admin"))));
    window->show();
    QApplication::processEvents();
    return window;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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
