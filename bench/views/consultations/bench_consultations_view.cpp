/*
 * Measures opening the consultation screen, opening a row in the form and saving a consultation.
 * The window benchmarks prepare outside the clock, then time one action together with the events
 * it queues. The two save benchmarks without a window compare the data store's call with
 * handwritten SQL. Benchmarks that write hold a FreshPractice, while the others read the shared
 * practice.
 */
#include "app/main_window.h"
#include "database/connection.h"
#include "database/consultations.h"
#include "database/paths.h"
#include "support/window_bench.h"
#include "views/base/file_choice.h"
#include "views/base/prompt.h"
#include "views/consultations/consultation_form.h"
#include "views/consultations/consultations_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

// The consultation screen on the large practice, timed from the user's
// action to the screen painted once.

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A message box would wait for a click that never comes: any box raises.
class NoBoxes : public prompt::Service {
public:
    prompt::Answer ask(QWidget*, prompt::Kind, const QString& title, const QString& text) override {
        throw std::runtime_error((title + QStringLiteral(": ") + text).toStdString());
    }
};

// On the shared practice, or on a writing benchmark's own copy.
template <typename... Practice> std::unique_ptr<MainApplication> open_main_window(const Practice&... own) {
    // Installed before the window exists, so that a box opened during its construction raises too.
    // With no argument the call below picks the shared practice; with a FreshPractice it picks the
    // overload for that copy.
    prompt::set_service(std::make_shared<NoBoxes>());
    return bench::open_main_window(own...);
}

// Also runs the queued events, so a caller starts its clock on a settled screen. The cast is
// unchecked and relies on this name giving a ConsultationsView.
ConsultationsView* consultations(MainApplication& window) {
    window.show_view(QStringLiteral("consultations"));
    QApplication::processEvents();
    return static_cast<ConsultationsView*>(window.view(QStringLiteral("consultations")));
}

// The first display: the sidebar's click creates the screen, which loads
// its 200 latest consultations, then the shell refreshes it.
void BM_consultations_first_display(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        // A new window each time, opened before the clock starts: a second show in the same window
        // would find the screen already created.
        auto window = open_main_window();
        const auto start = Clock::now();
        window->show_view(QStringLiteral("consultations"));
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
        // Read after the time is recorded, since consultations() shows the screen again.
        rows = consultations(*window)->consultation_list()->topLevelItemCount();
    }
    state.counters["rows"] = rows;
}
// With manual time and no fixed count, the library would repeat until the timed parts alone filled
// its minimum, opening a window each time.
BENCHMARK(BM_consultations_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A click on a row of the list opens that consultation in the form.
void BM_consultation_opened_in_form(benchmark::State& state) {
    auto window = open_main_window();
    ConsultationsView* view = consultations(*window);
    QTreeWidget* list = view->consultation_list();
    int row = 0;
    for (auto _ : state) {
        // Moves to another row each time, because setting the current item again changes nothing.
        // With 200 rows, the 50 iterations take rows 0 to 49; a shorter list wraps round and must
        // not be empty.
        QTreeWidgetItem* item = list->topLevelItem(row++ % list->topLevelItemCount());
        const auto start = Clock::now();
        list->setCurrentItem(item);
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
        if (!view->form())
            state.SkipWithError("no form opened");
    }
}
BENCHMARK(BM_consultation_opened_in_form)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Writes 51,200 bytes into the home the data store points at, so call it once the benchmark's own
// copy is in place.
QString attachment_source() {
    const QString path = QDir(db::home_root()).filePath(QStringLiteral("bilan.pdf"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(50 * 1024, 'x'));
    return path;
}

// "Enregistrer" on a new form with three acts, the vital signs and one
// attached file: the save itself, the list reloaded and the form rebuilt on
// the stored consultation.
void BM_consultation_save_through_the_form(benchmark::State& state) {
    // Declared before the window, so it is destroyed after it: the window never outlives its
    // database.
    bench::FreshPractice practice;
    auto window = open_main_window(practice);
    ConsultationsView* view = consultations(*window);
    const QString source = attachment_source();
    // Answers the file dialog with the prepared path. The lambda holds source by reference, so the
    // chooser is reset before this function returns.
    file_choice::set_open_chooser([&](QWidget*, const file_choice::OpenRequest&) { return source; });
    for (auto _ : state) {
        view->open_patient_form(1);
        ConsultationForm* form = view->form();
        int ticked = 0;
        // Checks the first three boxes and unchecks the rest: with five boxes, the counter runs 0
        // to 4 and only 0, 1 and 2 pass.
        for (QCheckBox* box : form->act_boxes())
            box->setChecked(ticked++ < 3);
        // The first entry spells out std::pair to give the list its element type; the braced ones
        // convert to it.
        for (const auto& [key, text] : {std::pair{"weight", "70"},
                                        {"height", "175"},
                                        {"systolic_bp", "120"},
                                        {"diastolic_bp", "80"},
                                        {"temperature", "37.2"}})
            qobject_cast<QLineEdit*>(form->field(QString::fromLatin1(key)))
                ->setText(QString::fromLatin1(text));
        // Takes its file from the chooser set above; the events it queues run before the clock
        // starts.
        form->add_attachment();
        QApplication::processEvents();

        const auto start = Clock::now();
        view->save(ConsultationsView::Then::Stay);
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
    }
    file_choice::set_open_chooser({});
}
// The fixed count also limits how many consultations pile up in the copy.
BENCHMARK(BM_consultation_save_through_the_form)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The data store's save of the same rows.
void BM_consultation_save_all(benchmark::State& state) {
    bench::FreshPractice practice;
    db::ConsultationSave save;
    // No record here names a consultation id; the floor below reads its own after its first
    // insert.
    save.data = {
        {"patient_id", 1}, {"consultation_date", "2026-06-10"}, {"reason", "toux"}, {"weight", 70.0}};
    save.acts = {{1, 1500.0}, {2, 2000.0}, {3, 500.0}};
    save.vitals = db::Record{{"patient_id", 1}, {"measurement_date", "2026-06-10"}, {"weight", 70.0}};
    save.attachments = {{{"patient_id", 1}, {"file_name", "a.pdf"}, {"file_path", "/x/a.pdf"}}};
    for (auto _ : state)
        benchmark::DoNotOptimize(db::save_consultation_all(save));
}
BENCHMARK(BM_consultation_save_all)->Unit(benchmark::kMillisecond);

// The floor: the same statements written by hand in one transaction.
void BM_consultation_save_all_floor(benchmark::State& state) {
    bench::FreshPractice practice;
    for (auto _ : state) {
        // Opened and committed in each iteration, so both costs count in the floor.
        db::Connection conn(db::Access::Write);
        conn.execute("INSERT INTO consultations (patient_id, consultation_date, reason, weight, created_at, "
                     "updated_at) VALUES (1, '2026-06-10', 'toux', 70.0, '2026-06-10T09:00:00', "
                     "'2026-06-10T09:00:00')");
        // Read at once, because the later inserts on this connection would replace it.
        const qint64 id = conn.last_insert_id();
        // Removes nothing for an id just created, but its cost belongs to the floor.
        conn.execute("DELETE FROM consultation_acts WHERE consultation_id = ?1", {id});
        for (const auto& [act, price] : {std::pair{1, 1500.0}, {2, 2000.0}, {3, 500.0}})
            conn.execute("INSERT INTO consultation_acts (consultation_id, act_id, price) VALUES (?1, ?2, ?3)",
                         {id, act, price});
        conn.execute("INSERT INTO vitals (patient_id, consultation_id, measurement_date, weight, created_at) "
                     "VALUES (1, ?1, '2026-06-10', 70.0, '2026-06-10T09:00:00')",
                     {id});
        conn.execute(
            "INSERT INTO attachments (patient_id, consultation_id, file_name, file_path, created_at) "
            "VALUES (1, ?1, 'a.pdf', '/x/a.pdf', '2026-06-10T09:00:00')",
            {id});
        conn.commit();
    }
}
BENCHMARK(BM_consultation_save_all_floor)->Unit(benchmark::kMillisecond);

} // namespace
