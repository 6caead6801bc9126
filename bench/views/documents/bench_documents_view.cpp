#include "app/main_window.h"
#include "database/schema.h"
#include "database/users.h"
#include "support/practice_fixture.h"
#include "views/base/app_context.h"
#include "views/documents/documents_view.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The document screen on the large practice (20,000 documents of about
// 2 kB): the first display, from the sidebar's click to the list painted.

namespace {

using Clock = std::chrono::steady_clock;

// The practice as the program opens it: its start-up first creates what
// the file lacks, indexes included.
void open_practice() {
    bench::use_practice_home();
    static bool prepared = false;
    if (!prepared)
        db::init_database();
    prepared = true;
}

void BM_documents_first_display(benchmark::State& state) {
    open_practice();
    int rows = 0;
    for (auto _ : state) {
        auto window =
            std::make_unique<MainApplication>(db::public_user(*db::get_user(0, QStringLiteral("admin"))));
        window->show();
        QApplication::processEvents();
        const auto start = Clock::now();
        window->show_view(screen::documents);
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        rows = static_cast<DocumentsView*>(window->view(screen::documents))
                   ->document_list()
                   ->topLevelItemCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_documents_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
