// Start-up of the real program: from the launch of the process to the first
// paint of its main window. The program is started with
// CALVENOR_EXIT_AFTER_FIRST_PAINT, prints the monotonic time of that paint
// and ends; the time is taken against the launch time measured here.
#include "database/paths.h"
#include "database/settings.h"
#include "support/practice_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Seconds from launch to first paint, or a negative value with error set.
double launch_until_first_paint(const QString& home, QString& error) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CALVENOR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("calvenor")));

    const auto launched = std::chrono::steady_clock::now();
    process.start();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = QStringLiteral("the program did not end normally: %1")
                    .arg(QString::fromLocal8Bit(process.readAllStandardError().right(400)));
        return -1;
    }
    const QString out = QString::fromLatin1(process.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("first-paint-ns="));
    if (at < 0) {
        error = QStringLiteral("the main window was never painted");
        return -1;
    }
    const qint64 painted = out.mid(at + 15).section(u'\n', 0, 0).trimmed().toLongLong();
    const qint64 since =
        std::chrono::duration_cast<std::chrono::nanoseconds>(launched.time_since_epoch()).count();
    return static_cast<double>(painted - since) / 1e9;
}

void record(benchmark::State& state, const QString& home) {
    QString error;
    const double seconds = launch_until_first_paint(home, error);
    if (seconds < 0)
        state.SkipWithError(error.toStdString().c_str());
    else
        state.SetIterationTime(seconds);
}

// A new home each time: the database is created and seeded first.
void BM_StartupFreshHome(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir home;
        record(state, home.path());
    }
}
BENCHMARK(BM_StartupFreshHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The large practice, already prepared by an earlier start.
void BM_StartupLargePractice(benchmark::State& state) {
    bench::use_practice_home();
    const QString home = db::home_root();
    QString error;
    // One start first, unmeasured: the measured ones find the file as every
    // later start of the day does, in the system's file cache.
    if (launch_until_first_paint(home, error) < 0) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        record(state, home);
}
BENCHMARK(BM_StartupLargePractice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The first start of a day on the large practice: the daily copy is due.
// It runs after the first paint, so the window shows as on any other start.
void BM_StartupFirstOfTheDay(benchmark::State& state) {
    bench::FreshPractice practice; // the settings below are written into it
    const QString home = db::home_root();
    QTemporaryDir copies;
    db::set_setting(QStringLiteral("auto_backup_enabled"), QStringLiteral("1"));
    db::set_setting(QStringLiteral("auto_backup_path"), copies.path());
    QString error;
    if (launch_until_first_paint(home, error) < 0) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        // No copy of the day yet, whatever the last start left.
        for (const QString& name : QDir(copies.path()).entryList(QDir::Files))
            QFile::remove(QDir(copies.path()).filePath(name));
        record(state, home);
    }
    state.SetLabel("target < 300 ms to the first paint");
}
BENCHMARK(BM_StartupFirstOfTheDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
