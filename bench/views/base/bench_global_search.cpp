#include "app/main_window.h"
#include "database/global_search.h"
#include "database/search_floors.h"
#include "database/users.h"
#include "support/practice_fixture.h"
#include "views/base/autocomplete_entry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The top bar's global search on the large practice: what a typed
// character costs (target: under 50 ms), and the one search that runs once
// typing pauses for 200 ms, until its list is filled, beside its floor.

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

// A character typed into "be", then taken back: two changed texts and no
// query, which waits for the pause in typing. The cost of a keystroke.
void BM_global_search_keystroke(benchmark::State& state) {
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
BENCHMARK(BM_global_search_keystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

// The pause has come: the search runs and the list is filled, for a rare
// text, a common one and no match.
void BM_global_search_after_the_pause(benchmark::State& state, bench::SearchText search) {
    auto window = open_main_window();
    AutocompleteEntry* field = window->global_search();
    int rows = 0;
    for (auto _ : state) {
        field->clear();
        type_text(field, QString::fromUtf8(search.text));
        QTimer* pause = field->fetch_timer();
        pause->stop();
        const auto start = Clock::now();
        QMetaObject::invokeMethod(pause, "timeout", Qt::DirectConnection);
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        rows = field->listbox() && field->popup() ? field->listbox()->count() : 0;
    }
    if (static_cast<std::size_t>(rows) != db::global_search(QString::fromUtf8(search.text)).size())
        state.SkipWithError("the list shows another number of results");
    state.counters["rows"] = rows;
}

// Its floor: the search's four statements in their best plans
// (bench/database/search_floors.h), prepared once on one open connection.
void BM_global_search_after_the_pause_floor(benchmark::State& state, bench::SearchText search) {
    bench::use_practice_home();
    const QString text = QString::fromUtf8(search.text);
    db::Connection conn(db::Access::Read);
    std::vector<db::Statement> statements;
    for (const std::string_view sql : bench::kGlobalSearchFloors)
        statements.push_back(conn.prepare(sql));
    const db::Params params{bench::like_pattern(text), 30};
    const auto run = [&] {
        db::Records rows;
        for (db::Statement& st : statements)
            for (db::Record& r : bench::read_rows(st, params))
                rows.push_back(std::move(r));
        return rows;
    };
    if (run() != db::global_search(text)) {
        state.SkipWithError("the floor finds other rows");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
}

const bool kAfterThePauseRegistered = [] {
    for (const bench::SearchText& search : bench::kSearchTexts) {
        benchmark::RegisterBenchmark((std::string("BM_global_search_after_the_pause/") + search.name).c_str(),
                                     BM_global_search_after_the_pause, search)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("BM_global_search_after_the_pause_floor/") + search.name).c_str(),
            BM_global_search_after_the_pause_floor, search)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
