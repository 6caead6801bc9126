#include "database/database.h"
#include "database/medications.h"
#include "database/prescriptions.h"
#include "support/window_bench.h"
#include "views/base/app_context.h"
#include "views/base/autocomplete_entry.h"
#include "views/prescriptions/prescription_form.h"
#include "views/prescriptions/prescriptions_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

// The prescriptions screen on the large practice (60,000 prescriptions of
// three lines, a catalogue of 5,000 medications), timed from the user's
// action to the screen updated and painted once.

namespace {

using bench::Clock;
using bench::open_main_window;
using bench::seconds_since;

// The first display: the sidebar's click creates the screen, which loads
// the 200 newest with their line counts, then the shell refreshes it.
void BM_prescriptions_first_display(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        auto window = open_main_window();
        const auto start = Clock::now();
        window->show_view(screen::prescriptions);
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
        rows = static_cast<PrescriptionsView*>(window->view(screen::prescriptions))
                   ->prescription_list()
                   ->topLevelItemCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_prescriptions_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor under the display: the data store's calls for the list.
void BM_prescriptions_first_display_floor(benchmark::State& state) {
    bench::use_practice_home();
    for (auto _ : state) {
        const db::Records list = db::get_prescriptions(std::nullopt, 200);
        std::vector<qint64> ids;
        for (const db::Record& p : list)
            ids.push_back(p.integer(u"id"));
        benchmark::DoNotOptimize(db::count_prescription_items(ids));
    }
}
BENCHMARK(BM_prescriptions_first_display_floor)->Unit(benchmark::kMillisecond);

// One keystroke in the medication search as the doctor types the word: the
// key's press and release, the catalogue search and the list refilled and
// painted. Only keystrokes that reach two characters or more search.
void BM_medication_search_keystroke(benchmark::State& state, const char* word) {
    auto window = open_main_window();
    window->show_view(screen::prescriptions);
    auto* view = static_cast<PrescriptionsView*>(window->view(screen::prescriptions));
    view->new_prescription();
    QApplication::processEvents();
    AutocompleteEntry* search = view->form()->med_search();
    search->setFocus();
    const QString text = QString::fromUtf8(word);
    qsizetype next = 0;
    int suggestions = 0;
    for (auto _ : state) {
        if (next == text.size() || next == 0) {
            search->close_popup();
            search->setText(text.left(1));
            next = 1;
        }
        const QChar c = text[next++];
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(search, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(search, &release);
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
        if (search->listbox())
            suggestions = search->listbox()->count();
    }
    state.counters["catalogue"] = db::get_medications_count();
    state.counters["suggestions"] = suggestions;
}
// A word with many matches (the list fills to 30), one with few, and one
// that matches nothing (the whole catalogue is scanned).
BENCHMARK_CAPTURE(BM_medication_search_keystroke, amoxicilline, "amoxicilline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_medication_search_keystroke, spironolactone, "spironolactone")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_medication_search_keystroke, no_match, "zqxwvu")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor under the keystroke: the data store's search alone.
void BM_search_medications_floor(benchmark::State& state, const char* text) {
    bench::use_practice_home();
    for (auto _ : state)
        benchmark::DoNotOptimize(db::search_medications(QString::fromUtf8(text)));
}
BENCHMARK_CAPTURE(BM_search_medications_floor, amox, "amox")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_search_medications_floor, no_match, "zqxwvu")->Unit(benchmark::kMillisecond);

} // namespace
