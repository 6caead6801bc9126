#pragma once

#include "app/main_window.h"
#include "database/users.h"
#include "support/practice_fixture.h"

#include <QApplication>

#include <chrono>
#include <memory>

// What the window benchmarks share: the administrator's main window on a
// private copy of the large practice, and the time from a user's action to
// its result.
namespace bench {

using Clock = std::chrono::steady_clock;

// The main window, shown and painted once, on the file the data store
// points at (prepared as every start prepares it, see use_practice_home).
inline std::unique_ptr<MainApplication> open_window_here() {
    auto window =
        std::make_unique<MainApplication>(db::public_user(*db::get_user(0, QStringLiteral("admin"))));
    window->show();
    QApplication::processEvents();
    return window;
}

// On the practice that the reading benchmarks share.
inline std::unique_ptr<MainApplication> open_main_window() {
    use_practice_home();
    return open_window_here();
}

// On a writing benchmark's own copy.
inline std::unique_ptr<MainApplication> open_main_window(const FreshPractice&) {
    return open_window_here();
}

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace bench
