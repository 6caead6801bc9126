// Workbooks made to exhaust the reader, imported as the settings screen
// would (replacing the catalogue): each must fail or finish fast and within
// a small memory. Each run is a child process, so that its peak memory is
// its own.
#include "database/database.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void BM_HostileWorkbookImport(benchmark::State& state, const char* file) {
    QTemporaryDir home;
    db::set_home_root(home.path());
    db::set_medication_seed_dirs({home.path()});
    db::init_database();
    const QString path = QDir(QStringLiteral(CALVENOR_FUZZ_CORPUS_DIR "/medication_import")).filePath(file);
    long peak_kb = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            try {
                db::replace_medications_from_xlsx(path);
            } catch (const db::Error&) {
            }
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the import did not end normally");
        peak_kb = std::max(peak_kb, usage.ru_maxrss);
    }
    state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
    db::set_home_root(QString());
    db::set_medication_seed_dirs({});
}

BENCHMARK_CAPTURE(BM_HostileWorkbookImport, xfd_rows, "xfd_rows.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileWorkbookImport, repeated_relationships, "repeated_relationships.xlsx")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileWorkbookImport, entity, "entity.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileWorkbookImport, attributes, "attributes.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileWorkbookImport, row_overflow, "row_overflow.xlsx")->Unit(benchmark::kMillisecond);
// A sound workbook written by openpyxl, for scale.
BENCHMARK_CAPTURE(BM_HostileWorkbookImport, openpyxl, "openpyxl.xlsx")->Unit(benchmark::kMillisecond);

} // namespace
