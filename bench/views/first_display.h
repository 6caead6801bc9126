#pragma once

#include "app/main_window.h"
#include "support/window_bench.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace bench {

// Times a screen's first display, from the sidebar's click (the screen is
// built, loads, then the shell refreshes it) to its first paint, in a new
// main window each time; check looks at the screen afterwards.
inline void time_first_display(benchmark::State& state, const QString& screen_name,
                               const std::function<void(BaseView*)>& check) {
    for (auto _ : state) {
        auto window = open_main_window();
        const auto start = std::chrono::steady_clock::now();
        window->show_view(screen_name);
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        check(window->view(screen_name));
    }
}

} // namespace bench
