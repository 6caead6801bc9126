#include "app/main_window.h"
#include "database/schema.h"
#include "database/users.h"
#include "support/practice_fixture.h"
#include "views/base/app_context.h"
#include "views/billing/billing_view.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The invoice screen on the large practice (100,000 invoices, 250,000
// consultations with their acts): the first display, from the sidebar's
// click to the list, the total and the three revenue cards painted.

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

void BM_billing_first_display(benchmark::State& state) {
    open_practice();
    int rows = 0;
    for (auto _ : state) {
        auto window =
            std::make_unique<MainApplication>(db::public_user(*db::get_user(0, QStringLiteral("admin"))));
        window->show();
        QApplication::processEvents();
        const auto start = Clock::now();
        window->show_view(screen::billing);
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        auto* view = static_cast<BillingView*>(window->view(screen::billing));
        rows = view->invoice_list()->topLevelItemCount();
        if (view->card_value(2)->text() == QLatin1String("0 DA"))
            state.SkipWithError("the monthly card shows nothing");
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_billing_first_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The three cards alone, as every reload recomputes them.
void BM_billing_revenue_cards(benchmark::State& state) {
    open_practice();
    auto window =
        std::make_unique<MainApplication>(db::public_user(*db::get_user(0, QStringLiteral("admin"))));
    window->show_view(screen::billing);
    auto* view = static_cast<BillingView*>(window->view(screen::billing));
    for (auto _ : state)
        view->update_ca_cards();
}
BENCHMARK(BM_billing_revenue_cards)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
