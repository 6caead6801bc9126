#pragma once

#include "app/main_window.h"
#include "database/schema.h"
#include "database/users.h"
#include "support/practice_fixture.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace bench {

// The large practice as the program opens it: its start-up first creates
// what the file lacks, indexes included.
inline void open_practice() {
    use_practice_home();
    static bool prepared = false;
    if (!prepared)
        db::init_database();
    prepared = true;
}

inline std::unique_ptr<MainApplication> practice_window() {
    open_practice();
    auto window =
        std::make_unique<MainApplication>(db::public_user(*db::get_user(0, QStringLiteral("admin"))));
    window->show();
    QApplication::processEvents();
    return window;
}

// Times a screen's first display, from the sidebar's click (the screen is
// built, loads, then the shell refreshes it) to its first paint, in a new
// main window each time; check looks at the screen afterwards.
inline void time_first_display(benchmark::State& state, const QString& screen_name,
                               const std::function<void(BaseView*)>& check) {
    for (auto _ : state) {
        auto window = practice_window();
        const auto start = std::chrono::steady_clock::now();
        window->show_view(screen_name);
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        check(window->view(screen_name));
    }
}

} // namespace bench
