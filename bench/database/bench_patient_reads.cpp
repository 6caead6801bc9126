// One patient's lists, timeline and a deletion on the large practice, as
// the patient's screens run them. Target: each read under 5 ms (the label
// says so); without the patient indexes they scan whole tables.
#include "database/database.h"
#include "support/practice_fixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The patient with the most rows in table: the longest list there is.
qint64 busiest_patient(const char* table) {
    bench::use_practice_home();
    db::Connection conn(db::Access::Read);
    return conn
        .scalar(QStringLiteral("SELECT patient_id FROM %1 GROUP BY patient_id ORDER BY COUNT(*) DESC LIMIT 1")
                    .arg(QString::fromLatin1(table))
                    .toStdString())
        .to_int();
}

template <typename Read> void run_read(benchmark::State& state, const char* table, Read read) {
    const qint64 patient = busiest_patient(table);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = read(patient).size();
    state.SetLabel("rows " + std::to_string(rows) + ", target < 5 ms");
}

void BM_patient_consultations(benchmark::State& state) {
    run_read(state, "consultations", [](qint64 p) { return db::get_consultations(p, 200); });
}
BENCHMARK(BM_patient_consultations)->Unit(benchmark::kMillisecond);

void BM_patient_prescriptions(benchmark::State& state) {
    run_read(state, "prescriptions", [](qint64 p) { return db::get_prescriptions(p, 200); });
}
BENCHMARK(BM_patient_prescriptions)->Unit(benchmark::kMillisecond);

void BM_patient_invoices(benchmark::State& state) {
    run_read(state, "invoices", [](qint64 p) { return db::get_invoices(p); });
}
BENCHMARK(BM_patient_invoices)->Unit(benchmark::kMillisecond);

void BM_patient_documents(benchmark::State& state) {
    run_read(state, "documents", [](qint64 p) { return db::get_documents(p); });
}
BENCHMARK(BM_patient_documents)->Unit(benchmark::kMillisecond);

void BM_patient_timeline(benchmark::State& state) {
    run_read(state, "consultations", [](qint64 p) { return db::get_patient_timeline(p); });
}
BENCHMARK(BM_patient_timeline)->Unit(benchmark::kMillisecond);

// A consultation with acts and vital signs, deleted: its own rows go and
// every table that could name it is checked.
void BM_delete_consultation(benchmark::State& state) {
    const qint64 patient = busiest_patient("consultations");
    bench::FreshPractice practice;
    const qint64 act = db::get_act_by_code(QStringLiteral("C"))->integer(u"id");
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 id = db::save_consultation(
            {{QStringLiteral("patient_id"), patient}, {QStringLiteral("consultation_date"), "2025-01-10"}});
        db::save_consultation_acts(id, {{act, 1500.0}});
        db::save_vitals({{QStringLiteral("patient_id"), patient},
                         {QStringLiteral("consultation_id"), id},
                         {QStringLiteral("measurement_date"), "2025-01-10"}});
        state.ResumeTiming();
        db::delete_consultation(id);
    }
    state.SetLabel("target < 15 ms");
}
BENCHMARK(BM_delete_consultation)->Unit(benchmark::kMillisecond);

} // namespace
