#include "database/database.h"
#include "database/search_floors.h"
#include "support/practice_fixture.h"
#include "utils/clock.h"

#include <benchmark/benchmark.h>

#include <initializer_list>

// The dashboard's summaries and the top bar's search on the large practice,
// each beside its floor: the same SQL (for the search, its best plan)
// prepared once on one open connection, rows read into records as the
// operation does.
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

// The same figures one at a time, as the dashboard's worker reads them
// after its first paint.
void BM_get_acts_distribution(benchmark::State& state) {
    run_operation(state, [] { return db::get_acts_distribution(); });
}
BENCHMARK(BM_get_acts_distribution)->Unit(benchmark::kMillisecond);

void BM_get_acts_distribution_floor(benchmark::State& state) {
    const db::Params range = consultation_range();
    run_floor(state, {{db::sql::consultation_ids, {}}, {db::sql::acts_distribution_in_range, range}});
}
BENCHMARK(BM_get_acts_distribution_floor)->Unit(benchmark::kMillisecond);

void BM_get_consultations_by_weekday(benchmark::State& state) {
    run_operation(state, [] { return db::get_consultations_by_weekday(); });
}
BENCHMARK(BM_get_consultations_by_weekday)->Unit(benchmark::kMillisecond);

void BM_get_consultations_by_weekday_floor(benchmark::State& state) {
    run_floor(state, {{db::sql::by_weekday, {}}});
}
BENCHMARK(BM_get_consultations_by_weekday_floor)->Unit(benchmark::kMillisecond);

void BM_get_top_pathologies(benchmark::State& state) {
    run_operation(state, [] { return db::get_top_pathologies(); });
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
    run_operation(state, [] { return db::get_dashboard_alerts(); });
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

// --- The global search -------------------------------------------------------
//
// Each of its four statements and the whole search, for a rare text, a
// common one and no match, beside the best plan (bench::kGlobalSearchFloors):
// the same rows in the same order, checked before the measurement.

const char* const kKinds[] = {"patients", "medications", "consultations", "documents"};

void BM_global_search_statement(benchmark::State& state, std::size_t kind, bench::SearchText search) {
    bench::use_practice_home();
    const QString text = QString::fromUtf8(search.text);
    db::Connection conn(db::Access::Read);
    db::Statement st = conn.prepare(db::sql::global_search[kind]);
    const db::Params params{text, 30};
    const db::Records rows = bench::read_rows(st, params);
    if (rows != bench::global_search_floor(conn, kind, text)) {
        state.SkipWithError("the floor finds other rows");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::read_rows(st, params));
    state.counters["rows"] = static_cast<double>(rows.size());
}

void BM_global_search_statement_floor(benchmark::State& state, std::size_t kind, bench::SearchText search) {
    bench::use_practice_home();
    db::Connection conn(db::Access::Read);
    db::Statement st = conn.prepare(bench::kGlobalSearchFloors[kind]);
    const db::Params params{bench::like_pattern(QString::fromUtf8(search.text)), 30};
    std::size_t rows = 0;
    for (auto _ : state)
        rows = bench::read_rows(st, params).size();
    state.counters["rows"] = static_cast<double>(rows);
}

// The whole search as the top bar runs it: its connection, four statements
// prepared and their rows.
void BM_global_search(benchmark::State& state, bench::SearchText search) {
    bench::use_practice_home();
    const QString text = QString::fromUtf8(search.text);
    db::Records expected;
    {
        db::Connection conn(db::Access::Read);
        for (std::size_t kind = 0; kind < 4; ++kind)
            for (db::Record& r : bench::global_search_floor(conn, kind, text))
                expected.push_back(std::move(r));
    }
    if (db::global_search(text) != expected) {
        state.SkipWithError("the floor finds other rows");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(db::global_search(text));
    state.counters["rows"] = static_cast<double>(expected.size());
}

// Its floor: the four best plans prepared once on one open connection.
void BM_global_search_floor(benchmark::State& state, bench::SearchText search) {
    const db::Params params{bench::like_pattern(QString::fromUtf8(search.text)), 30};
    const auto& q = bench::kGlobalSearchFloors;
    run_floor(state, {{q[0], params}, {q[1], params}, {q[2], params}, {q[3], params}});
}

const bool kGlobalSearchRegistered = [] {
    for (const bench::SearchText& search : bench::kSearchTexts) {
        for (std::size_t kind = 0; kind < 4; ++kind) {
            const std::string name = std::string(kKinds[kind]) + "/" + search.name;
            benchmark::RegisterBenchmark(("BM_global_search_statement/" + name).c_str(),
                                         BM_global_search_statement, kind, search)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_global_search_statement_floor/" + name).c_str(),
                                         BM_global_search_statement_floor, kind, search)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((std::string("BM_global_search/") + search.name).c_str(),
                                     BM_global_search, search)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_global_search_floor/") + search.name).c_str(),
                                     BM_global_search_floor, search)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
