/*
 * Measures how long a prescription page takes to build with and without a stationery image. The
 * benchmark argument is a byte count: the setup makes that many pseudo-random bytes, then the
 * settings, the patient and ten lines, and only the call to build_prescription_page runs inside
 * the timed loop. The length of the last page is reported as a counter beside the time.
 */
#include "printing/prescription_page.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

// Building the prescription page over a 2 MB stationery scan (embedded as
// Base64 at every print), with the seeded layout and ten medications.

namespace {

void BM_build_prescription_page(benchmark::State& state) {
    // Size 0: no stationery at all, for comparison.
    printing::Stationery stationery;
    if (state.range(0) > 0) {
        QByteArray bytes(static_cast<qsizetype>(state.range(0)), Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run, so timings stay comparable.
        QRandomGenerator generator(42);
        // Fills whole 32-bit words: 2,097,152 bytes make 524,288 of them. The argument has to be a
        // multiple of four, as up to three trailing bytes would stay uninitialized.
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        stationery = bytes;
    }
    // The path is set only when there are bytes, so the size 0 run has neither.
    const QString image = stationery ? QStringLiteral("/modeles/modele.jpg") : QString();
    const printing::Settings settings = {
        {"prescription_fields",
         R"({"date":{"x":400,"y":80},"nom":{"x":150,"y":120},"prenom":{"x":400,"y":120},)"
         R"("age":{"x":150,"y":155},"sexe":{"x":300,"y":155},"adresse":{"x":150,"y":190}})"},
        {"prescription_field_options", "{}"},
        {"prescription_template_path", image},
        {"prescription_preprinted", "0"},
        {"prescription_font_size", "11"},
        {"prescription_start_y", "250"}};
    const db::Record patient = {{"last_name", "Duvizu"},      {"first_name", "Amel"},
                                {"birth_date", "1984-03-02"}, {"gender", "Feminin"},
                                {"address", "Rue Khemisti"},  {"wilaya", "31 - Oran"}};
    db::Records lines;
    for (int i = 0; i < 10; ++i)
        lines.push_back({{"medication_name", QStringLiteral("Medicament %1").arg(i)},
                         {"dosage", "500 mg"},
                         {"form", "comprime"},
                         {"quantity", "2 boites"},
                         {"frequency", "3 fois par jour"},
                         {"duration", "7 jours"},
                         {"instructions", "Apres les repas"}});
    qsizetype size = 0;
    for (auto _ : state) {
        const QString page = printing::build_prescription_page(
            patient, {{"prescription_date", "2026-06-10"}}, lines, settings, stationery, QDate(2026, 6, 10));
        size = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["page_chars"] = static_cast<double>(size);
}
BENCHMARK(BM_build_prescription_page)->Arg(2 * 1024 * 1024)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
