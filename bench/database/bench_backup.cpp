#include "database/database.h"
#include "support/practice_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

// A backup of the large practice beside its floor: the engine's online
// backup alone from one open connection into a fresh file (no check, no
// rename, no file times), and a plain file copy for the disk's own cost.
namespace {

void BM_backup_database(benchmark::State& state) {
    bench::use_practice_home();
    QTemporaryDir out;
    const QString target = QDir(out.path()).filePath(QStringLiteral("copie.db"));
    for (auto _ : state)
        benchmark::DoNotOptimize(db::backup_database(target)); // replaces the previous copy
    state.SetBytesProcessed(state.iterations() * QFileInfo(db::get_db_path()).size());
}
BENCHMARK(BM_backup_database)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_backup_database_floor(benchmark::State& state) {
    bench::use_practice_home();
    QTemporaryDir out;
    const QByteArray target = QDir(out.path()).filePath(QStringLiteral("copie.db")).toUtf8();
    db::Connection source(db::get_db_path(), db::Access::Read);
    for (auto _ : state) {
        QFile::remove(QString::fromUtf8(target));
        sqlite3* dst = nullptr;
        sqlite3_open_v2(target.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(dst, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(dst, "main", source.handle(), "main");
        benchmark::DoNotOptimize(sqlite3_backup_step(backup, -1));
        sqlite3_backup_finish(backup);
        sqlite3_close_v2(dst);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(db::get_db_path()).size());
}
BENCHMARK(BM_backup_database_floor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_file_copy_reference(benchmark::State& state) {
    bench::use_practice_home();
    QTemporaryDir out;
    const QString target = QDir(out.path()).filePath(QStringLiteral("copie.db"));
    for (auto _ : state) {
        QFile::remove(target);
        benchmark::DoNotOptimize(QFile::copy(db::get_db_path(), target));
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(db::get_db_path()).size());
}
BENCHMARK(BM_file_copy_reference)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
