#include "views/base/app_context.h"
#include "views/documents/documents_view.h"
#include "views/first_display.h"

#include <QTreeWidget>

// The document screen on the large practice (20,000 documents of about
// 2 kB): its first display, up to the list painted.

namespace {

void BM_documents_first_display(benchmark::State& state) {
    int rows = 0;
    bench::time_first_display(state, screen::documents, [&](BaseView* screen) {
        rows = static_cast<DocumentsView*>(screen)->document_list()->topLevelItemCount();
    });
    state.counters["rows"] = rows;
}
BENCHMARK(BM_documents_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
