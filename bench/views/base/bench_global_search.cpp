#include "app/main_window.h"
#include "database/users.h"
#include "support/practice_fixture.h"
#include "views/base/autocomplete_entry.h"

#include <QApplication>
#include <QListWidget>
#include <QMetaObject>
#include <QKeyEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The top bar's global search on the large practice: what a typed
// character costs (target: under 50 ms), and the one search that runs once
// typing pauses for 200 ms, until its list is filled.

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<MainApplication> open_main_window() {
    bench::use_practice_home();
    auto window =
        std::make_unique<MainApplication>(db::public_user(*db::get_user(0, QStringLiteral("admin"))));
    window->show();
    QApplication::processEvents();
    window->global_search()->setFocus();
    QApplication::processEvents();
    return window;
}

// One key pressed and released in the field, as the keyboard sends it.
void type_key(QWidget* field, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

void type_text(QWidget* field, const QString& text) {
    for (const QChar c : text)
        type_key(field, c.toUpper().unicode(), QString(c));
}

// A character typed into "be", then taken back: two changed texts, no
// query (the pause never comes).
void BM_global_search_typed_character(benchmark::State& state) {
    auto window = open_main_window();
    AutocompleteEntry* field = window->global_search();
    field->setText(QStringLiteral("be"));
    for (auto _ : state) {
        const auto start = Clock::now();
        type_key(field, Qt::Key_N, QStringLiteral("n"));
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        type_key(field, Qt::Key_Backspace, QString());
    }
    state.SetLabel("target < 50 ms");
}
BENCHMARK(BM_global_search_typed_character)->UseManualTime()->Unit(benchmark::kMillisecond);

// The pause has come: the search runs and the list is filled.
void BM_global_search_after_the_pause(benchmark::State& state, const char* text) {
    auto window = open_main_window();
    AutocompleteEntry* field = window->global_search();
    int rows = 0;
    for (auto _ : state) {
        field->clear();
        type_text(field, QString::fromLatin1(text));
        QTimer* pause = field->fetch_timer();
        pause->stop();
        const auto start = Clock::now();
        QMetaObject::invokeMethod(pause, "timeout", Qt::DirectConnection);
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        rows = field->listbox() ? field->listbox()->count() : 0;
    }
    state.counters["rows"] = rows;
}
BENCHMARK_CAPTURE(BM_global_search_after_the_pause, be, "be")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_global_search_after_the_pause, ben, "ben")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
