#include "views/base/app_context.h"
#include "views/billing/billing_view.h"
#include "views/first_display.h"

#include <QLabel>
#include <QTreeWidget>

// The invoice screen on the large practice (100,000 invoices, 250,000
// consultations with their acts).

namespace {

// Up to the list, the total and the three revenue cards painted.
void BM_billing_first_display(benchmark::State& state) {
    int rows = 0;
    bench::time_first_display(state, screen::billing, [&](BaseView* screen) {
        auto* view = static_cast<BillingView*>(screen);
        rows = view->invoice_list()->topLevelItemCount();
        if (view->card_value(2)->text() == QLatin1String("0 DA"))
            state.SkipWithError("the monthly card shows nothing");
    });
    state.counters["rows"] = rows;
}
BENCHMARK(BM_billing_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The three cards alone, as every reload recomputes them.
void BM_billing_revenue_cards(benchmark::State& state) {
    auto window = bench::open_main_window();
    window->show_view(screen::billing);
    auto* view = static_cast<BillingView*>(window->view(screen::billing));
    for (auto _ : state)
        view->update_ca_cards();
}
BENCHMARK(BM_billing_revenue_cards)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
