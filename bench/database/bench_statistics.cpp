#include "database/database.h"
#include "support/practice_fixture.h"
#include "utils/clock.h"

#include <benchmark/benchmark.h>

#include <initializer_list>

// The dashboard's summaries and the top bar's search on the large practice,
// each beside its floor: the same SQL prepared once on one open connection,
// rows read into records as the operation does.
namespace {

struct Query {
    std::string_view sql;
    db::Params params;
};

void run_floor(benchmark::State& state, std::initializer_list<Query> queries) {
    bench::use_practice_home();
    db::Connection conn(db::Access::Read);
    std::vector<std::pair<db::Statement, db::Params>> prepared;
    for (const Query& q : queries)
        prepared.emplace_back(conn.prepare(q.sql), q.params);
    for (auto _ : state)
        for (auto& [st, params] : prepared) {
            st.bind(params);
            while (st.step())
                benchmark::DoNotOptimize(st.row());
        }
}

template <typename Operation> void run_operation(benchmark::State& state, Operation operation) {
    bench::use_practice_home();
    for (auto _ : state)
        benchmark::DoNotOptimize(operation());
}

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// The identifiers' range that the act figures are read over, without a gap.
db::Params consultation_range() {
    bench::use_practice_home();
    db::Connection conn(db::Access::Read);
    const auto ids = conn.query_one(db::sql::consultation_ids);
    return {(*ids)[u"low"], (*ids)[u"high"], nullptr};
}

void BM_get_dashboard_stats(benchmark::State& state) {
    run_operation(state, db::get_dashboard_stats);
    // The practice as generated: no earlier benchmark's rows in it.
    state.counters["active_patients"] = static_cast<double>(db::get_dashboard_stats().total_patients);
}
BENCHMARK(BM_get_dashboard_stats)->Unit(benchmark::kMillisecond);

void BM_get_dashboard_stats_floor(benchmark::State& state) {
    const QDate today = utils::today();
    run_floor(state,
              {{db::sql::dashboard_counters, {iso(today), iso(QDate(today.year(), today.month(), 1))}}});
}
BENCHMARK(BM_get_dashboard_stats_floor)->Unit(benchmark::kMillisecond);

void BM_get_chart_stats(benchmark::State& state) {
    run_operation(state, db::get_chart_stats);
}
BENCHMARK(BM_get_chart_stats)->Unit(benchmark::kMillisecond);

void BM_get_chart_stats_floor(benchmark::State& state) {
    const db::Params range = consultation_range();
    run_floor(state, {{db::sql::consultation_ids, {}},
                      {db::sql::acts_distribution_in_range, range},
                      {db::sql::by_weekday, {}},
                      {db::sql::top_pathologies, {}}});
}
BENCHMARK(BM_get_chart_stats_floor)->Unit(benchmark::kMillisecond);

// The same figures one at a time, as the dashboard reads them after its
// first paint: each is one turn of the loop that answers no input.
void BM_get_acts_distribution(benchmark::State& state) {
    run_operation(state, db::get_acts_distribution);
}
BENCHMARK(BM_get_acts_distribution)->Unit(benchmark::kMillisecond);

void BM_get_acts_distribution_floor(benchmark::State& state) {
    const db::Params range = consultation_range();
    run_floor(state, {{db::sql::consultation_ids, {}}, {db::sql::acts_distribution_in_range, range}});
}
BENCHMARK(BM_get_acts_distribution_floor)->Unit(benchmark::kMillisecond);

void BM_get_consultations_by_weekday(benchmark::State& state) {
    run_operation(state, db::get_consultations_by_weekday);
}
BENCHMARK(BM_get_consultations_by_weekday)->Unit(benchmark::kMillisecond);

void BM_get_consultations_by_weekday_floor(benchmark::State& state) {
    run_floor(state, {{db::sql::by_weekday, {}}});
}
BENCHMARK(BM_get_consultations_by_weekday_floor)->Unit(benchmark::kMillisecond);

void BM_get_top_pathologies(benchmark::State& state) {
    run_operation(state, db::get_top_pathologies);
}
BENCHMARK(BM_get_top_pathologies)->Unit(benchmark::kMillisecond);

void BM_get_top_pathologies_floor(benchmark::State& state) {
    run_floor(state, {{db::sql::top_pathologies, {}}});
}
BENCHMARK(BM_get_top_pathologies_floor)->Unit(benchmark::kMillisecond);

// The look at every display that tells whether the charts still hold.
void BM_get_charts_version(benchmark::State& state) {
    run_operation(state, db::get_charts_version);
}
BENCHMARK(BM_get_charts_version)->Unit(benchmark::kMicrosecond);

void BM_get_charts_version_floor(benchmark::State& state) {
    run_floor(state, {{db::sql::newest_chart_rows, {}}});
}
BENCHMARK(BM_get_charts_version_floor)->Unit(benchmark::kMicrosecond);

void BM_get_dashboard_alerts(benchmark::State& state) {
    run_operation(state, db::get_dashboard_alerts);
}
BENCHMARK(BM_get_dashboard_alerts)->Unit(benchmark::kMillisecond);

// The walk of the lost patients is a loop of statements: it runs here on
// the one connection, as the operation runs it.
void BM_get_dashboard_alerts_floor(benchmark::State& state) {
    bench::use_practice_home();
    const QDate utc_today = utils::now().toUTC().date();
    const QString before = iso(utc_today.addDays(-180));
    db::Connection conn(db::Access::Read);
    db::Statement no_shows = conn.prepare(db::sql::no_shows);
    for (auto _ : state) {
        benchmark::DoNotOptimize(db::lost_patients_before(conn, before));
        no_shows.bind({iso(utc_today.addDays(-7))});
        while (no_shows.step())
            benchmark::DoNotOptimize(no_shows.row());
    }
}
BENCHMARK(BM_get_dashboard_alerts_floor)->Unit(benchmark::kMillisecond);

// What a user types into the top bar: two, three and six characters.
const QStringList& typed() {
    static const QStringList texts = {QStringLiteral("be"), QStringLiteral("ben"), QStringLiteral("benali")};
    return texts;
}

void BM_global_search(benchmark::State& state) {
    bench::use_practice_home();
    const QString text = typed()[state.range(0)];
    state.SetLabel(text.toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(db::global_search(text));
}
BENCHMARK(BM_global_search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_global_search_floor(benchmark::State& state) {
    const QString text = typed()[state.range(0)];
    state.SetLabel(text.toStdString());
    const db::Params params{text, 30};
    const auto& q = db::sql::global_search;
    run_floor(state, {{q[0], params}, {q[1], params}, {q[2], params}, {q[3], params}});
}
BENCHMARK(BM_global_search_floor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
