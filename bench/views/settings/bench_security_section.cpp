#include "app/main_window.h"
#include "database/connection.h"
#include "support/practice_fixture.h"
#include "support/window_bench.h"
#include "views/settings/security_section.h"
#include "views/settings/settings_view.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// The security section on the large practice with a long audit log: each
// display reads the 200 newest logins and logouts and the 500 newest
// entries (of all, or of one action) and lists them.

namespace {

using bench::Clock;
using bench::seconds_since;

constexpr int kAuditEntries = 200000;

// Years of use: mostly logins and logouts, then the records' creations and
// updates, one entry every few minutes, of four accounts.
void add_audit_log() {
    db::Connection conn(db::Access::Write);
    if (conn.scalar("SELECT COUNT(*) FROM audit_log").to_int() >= kAuditEntries) {
        conn.commit();
        return;
    }
    conn.exec("INSERT OR IGNORE INTO users (username, password_hash, salt, role) VALUES "
              "('remp1', 'x', 'y', 'remplacant'), ('remp2', 'x', 'y', 'remplacant'), "
              "('remp3', 'x', 'y', 'remplacant')");
    std::vector<long long> users;
    for (const db::Record& u : conn.query("SELECT id FROM users ORDER BY id"))
        users.push_back(u.integer(u"id"));
    static const char* const actions[] = {"LOGIN", "LOGOUT", "CREATE", "UPDATE", "UPDATE", "CREATE"};
    auto insert =
        conn.prepare("INSERT INTO audit_log (timestamp, user_id, action, entity_type, entity_id, details) "
                     "VALUES (datetime('2016-01-01', ?1 || ' minutes'), ?2, ?3, ?4, ?5, ?6)");
    for (int i = 0; i < kAuditEntries; ++i) {
        const char* action = actions[i % 6];
        const bool record = i % 6 >= 2;
        insert
            .bind({static_cast<long long>(i) * 7, users[static_cast<std::size_t>(i) % users.size()], action,
                   record ? db::Value("patient") : db::Value(),
                   record ? db::Value(i % 50000 + 1) : db::Value(),
                   record ? db::Value("Patient Duvizu Amel") : db::Value("Connexion de admin")})
            .run();
    }
    conn.commit();
}

// The long log is written into the benchmark's own copy of the practice.
std::unique_ptr<MainApplication> open_settings(const bench::FreshPractice& practice) {
    add_audit_log();
    auto window = bench::open_main_window(practice);
    window->show_view(QStringLiteral("settings"));
    QApplication::processEvents();
    return window;
}

// A click on "Securite" in the navigator: both lists read, filled and painted.
void BM_security_section_display(benchmark::State& state) {
    bench::FreshPractice practice;
    auto window = open_settings(practice);
    auto* view = dynamic_cast<SettingsView*>(window->view(QStringLiteral("settings")));
    auto* part = view->part<SecuritySection>();
    part->set_filter(state.range(0) ? QStringLiteral("CREATE") : QStringLiteral("Tout"));
    for (auto _ : state) {
        view->show_section(QStringLiteral("cabinet"));
        QApplication::processEvents();
        const auto start = Clock::now();
        view->show_section(QStringLiteral("securite"));
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["history_rows"] = part->conn_tree()->topLevelItemCount();
    state.counters["journal_rows"] = part->audit_tree()->topLevelItemCount();
}
BENCHMARK(BM_security_section_display)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("one_action")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A change of the journal's filter.
void BM_journal_filter_change(benchmark::State& state) {
    bench::FreshPractice practice;
    auto window = open_settings(practice);
    auto* view = dynamic_cast<SettingsView*>(window->view(QStringLiteral("settings")));
    view->show_section(QStringLiteral("securite"));
    auto* part = view->part<SecuritySection>();
    bool flip = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        part->set_filter((flip = !flip) ? QStringLiteral("UPDATE") : QStringLiteral("LOGIN"));
        QApplication::processEvents();
        state.SetIterationTime(seconds_since(start));
    }
}
BENCHMARK(BM_journal_filter_change)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
