#include "app/main_window.h"
#include "database/patients.h"
#include "database/search_floors.h"
#include "database/users.h"
#include "support/practice_fixture.h"
#include "support/window_bench.h"
#include "views/patients/patients_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The patient register on the large practice, timed from the user's action
// to the list filled and painted once, each beside its floor (below).

namespace {

using bench::Clock;
using bench::open_main_window;
using bench::seconds_since;

// The first display: the sidebar's click creates the screen, which loads
// its list, then the shell refreshes it in the same turn.
void BM_patients_first_display(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        auto window = open_main_window();
        const auto start = Clock::now();
        window->show_view(QStringLiteral("patients"));
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
        rows = static_cast<PatientsView*>(window->view(QStringLiteral("patients")))
                   ->patient_list()
                   ->topLevelItemCount();
    }
    state.counters["rows"] = rows;
    state.counters["register"] = static_cast<double>(db::count_patients());
}
BENCHMARK(BM_patients_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A search: Return in the search bar.
void BM_patients_search(benchmark::State& state, const char* text) {
    auto window = open_main_window();
    window->show_view(QStringLiteral("patients"));
    auto* view = static_cast<PatientsView*>(window->view(QStringLiteral("patients")));
    QLineEdit* entry = view->search_entry();
    entry->setText(QString::fromUtf8(text));
    for (auto _ : state) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(entry, &press);
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["rows"] = view->patient_list()->topLevelItemCount();
}
// Common letters (the list fills to its 200), telephone digits, a full
// name, and a text nobody matches (the whole register is scanned).
BENCHMARK_CAPTURE(BM_patients_search, letters_ben, "ben")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_patients_search, digits_0555, "0555")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_patients_search, name_zitouni, "Zitouni")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_patients_search, no_match, "xqzw")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The floors under the screen: the reads it makes, each in its best plan
// (bench/database/search_floors.h), prepared once on one open connection,
// rows read into records. What the screen adds on top is its connections,
// its rows and its paint.
struct FloorReads {
    explicit FloorReads(db::Connection& conn, std::string_view list, db::Params params)
        : list(conn.prepare(list))
        , count(conn.prepare(db::sql::active_patient_count))
        , params(std::move(params)) {}
    db::Records run() {
        benchmark::DoNotOptimize(bench::read_rows(count, {}));
        return bench::read_rows(list, params);
    }
    db::Statement list;
    db::Statement count;
    db::Params params;
};

// The first display reads the list and the count once.
void BM_patients_first_display_floor(benchmark::State& state) {
    bench::use_practice_home();
    db::Connection conn(db::Access::Read);
    FloorReads reads(conn, db::sql::active_patients, {200, 0, 450});
    if (reads.run() != db::get_patients()) {
        state.SkipWithError("the floor finds other rows");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.run());
}
BENCHMARK(BM_patients_first_display_floor)->Unit(benchmark::kMillisecond);

void BM_patients_search_floor(benchmark::State& state, const char* text) {
    bench::use_practice_home();
    db::Connection conn(db::Access::Read);
    const QString search = QString::fromUtf8(text);
    FloorReads reads(conn, bench::kRegisterSearchFloor, {bench::like_pattern(search)});
    if (reads.run() != db::get_patients(search)) {
        state.SkipWithError("the floor finds other rows");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.run());
}
BENCHMARK_CAPTURE(BM_patients_search_floor, letters_ben, "ben")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_patients_search_floor, digits_0555, "0555")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_patients_search_floor, name_zitouni, "Zitouni")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_patients_search_floor, no_match, "xqzw")->Unit(benchmark::kMillisecond);

} // namespace
