// Start-up of the real program, launched as a process: from the launch to
// the first paint of its main window and, on the first start of a day, to
// the moment the window answers input while the daily copy runs. The
// program is started with one of its CALVENOR_EXIT_AFTER_* probes, prints
// the monotonic times it is asked for and ends; the times are taken against
// the launch time measured here.
#include "database/paths.h"
#include "database/settings.h"
#include "support/practice_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The values the program printed ("name=value" lines), the times in
// seconds from the launch; empty with error set when it did not end well.
QMap<QString, double> launch(const QString& home, const char* probe, QString& error) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(probe), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("calvenor")));

    const auto launched = std::chrono::steady_clock::now();
    process.start();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = QStringLiteral("the program did not end normally: %1")
                    .arg(QString::fromLocal8Bit(process.readAllStandardError().right(400)));
        return {};
    }
    const qint64 since =
        std::chrono::duration_cast<std::chrono::nanoseconds>(launched.time_since_epoch()).count();
    QMap<QString, double> values;
    static const QRegularExpression kLine(QStringLiteral("^([a-z-]+)=(-?\\d+)$"));
    for (const QString& line : QString::fromLatin1(process.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = kLine.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(1);
        const qint64 value = match.captured(2).toLongLong();
        // Moments are times of the monotonic clock, waits are durations.
        const bool moment = name.endsWith(QStringLiteral("-ns")) && !name.contains(QStringLiteral("-wait-"));
        if (name.endsWith(QStringLiteral("-ns")))
            values[name] = static_cast<double>(moment ? value - since : value) / 1e9;
        else
            values[name] = static_cast<double>(value);
    }
    if (!values.contains(QStringLiteral("first-paint-ns"))) {
        error = QStringLiteral("the main window was never painted");
        return {};
    }
    return values;
}

// Seconds from launch to first paint, or a negative value with error set.
double launch_until_first_paint(const QString& home, QString& error) {
    const QMap<QString, double> values = launch(home, "CALVENOR_EXIT_AFTER_FIRST_PAINT", error);
    return values.isEmpty() ? -1 : values.value(QStringLiteral("first-paint-ns"));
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

// The large practice with the daily copy switched on into a folder of its
// own, started once unmeasured (the file in the system's cache, as on any
// later start of the day). The settings are written into a copy of its own.
class FirstOfTheDay {
public:
    explicit FirstOfTheDay(benchmark::State& state) {
        m_home = m_practice.home();
        db::set_setting(QStringLiteral("auto_backup_enabled"), QStringLiteral("1"));
        db::set_setting(QStringLiteral("auto_backup_path"), m_copies.path());
        QString error;
        if (launch_until_first_paint(m_home, error) < 0)
            state.SkipWithError(error.toStdString().c_str());
    }
    // A start with no copy of the day yet, whatever the last start left.
    QMap<QString, double> start(const char* probe, QString& error) {
        for (const QString& name :
             QDir(m_copies.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            QFile::remove(QDir(m_copies.path()).filePath(name));
        return launch(m_home, probe, error);
    }
    bool copy_made() const {
        return !QDir(m_copies.path()).entryList({"calvenor_auto_*.db"}, QDir::Files).isEmpty();
    }

private:
    bench::FreshPractice m_practice;
    QString m_home;
    QTemporaryDir m_copies;
};

double min_of(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double max_of(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// The first start of a day on the large practice: the daily copy is due
// and runs off the window's thread, so the window answers right after its
// first paint. The time is the launch until the answer to a key press
// posted after that paint (and after the start of the copy), taken while
// the copy runs; the first paint and the answer's delay after it are
// counters.
void BM_StartupFirstOfTheDay(benchmark::State& state) {
    FirstOfTheDay day(state);
    for (auto _ : state) {
        QString error;
        const QMap<QString, double> v = day.start("CALVENOR_EXIT_AFTER_ANSWER", error);
        if (v.isEmpty() || !v.contains(QStringLiteral("answer-ns"))) {
            state.SkipWithError(
                (error.isEmpty() ? QStringLiteral("no answer") : error).toStdString().c_str());
            break;
        }
        if (v.value(QStringLiteral("daily-copy-running")) != 1) {
            state.SkipWithError("the daily copy was not running when the window answered");
            break;
        }
        const double painted = v.value(QStringLiteral("first-paint-ns"));
        const double answered = v.value(QStringLiteral("answer-ns"));
        state.SetIterationTime(answered);
        state.counters["first_paint_ms"] = painted * 1e3;
        state.counters["answer_after_paint_ms"] = (answered - painted) * 1e3;
    }
    state.SetLabel("goal: answer_after_paint_ms < 100");
}
BENCHMARK(BM_StartupFirstOfTheDay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min", min_of)
    ->ComputeStatistics("max", max_of);

// The same start followed until the copy and its check are over: the time
// is the launch until the copy ended; the longest wait for an answer while
// it ran is a counter: key presses posted every 10 ms from a thread of the
// probe's own, as input from outside, so that the longest stall of the
// window's loop after the first paint, whatever its cause, is the longest
// wait.
void BM_StartupFirstOfTheDayCopy(benchmark::State& state) {
    FirstOfTheDay day(state);
    for (auto _ : state) {
        QString error;
        const QMap<QString, double> v = day.start("CALVENOR_EXIT_AFTER_DAILY_COPY", error);
        if (v.isEmpty() || !v.contains(QStringLiteral("daily-copy-done-ns"))) {
            state.SkipWithError(
                (error.isEmpty() ? QStringLiteral("the copy never ended") : error).toStdString().c_str());
            break;
        }
        if (!day.copy_made()) {
            state.SkipWithError("no daily copy was made");
            break;
        }
        state.SetIterationTime(v.value(QStringLiteral("daily-copy-done-ns")));
        state.counters["first_paint_ms"] = v.value(QStringLiteral("first-paint-ns")) * 1e3;
        state.counters["longest_answer_wait_ms"] = v.value(QStringLiteral("longest-answer-wait-ns")) * 1e3;
    }
    state.SetLabel("goal: longest_answer_wait_ms < 100");
}
BENCHMARK(BM_StartupFirstOfTheDayCopy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", min_of)
    ->ComputeStatistics("max", max_of);

} // namespace
