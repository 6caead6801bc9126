// The program's peak memory on the benchmark practice: the data store
// prepared as at every start, the administrator's main window with the
// program's look, then each of the nine screens shown in sidebar order and
// left to finish what it does after its first paint. Prints the resident
// size after each step and the peak (VmHWM) at the end. A process of its
// own, so that the peak is this path's alone:
//   CALVENOR_BENCH_SIZE=4 build/bin/calvenor_peak_memory
#include "app/main_window.h"
#include "app/screens.h"
#include "support/practice_fixture.h"
#include "support/window_bench.h"
#include "views/base/style.h"
#include "views/dashboard/dashboard_view.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>

namespace {

// The kB figures of /proc/self/status ("VmHWM:  123456 kB").
std::map<QByteArray, qint64> memory_status() {
    std::map<QByteArray, qint64> out;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.endsWith(" kB"))
            out[line.left(colon)] = line.mid(colon + 1).chopped(3).trimmed().toLongLong();
    }
    return out;
}

// Resident in all, of it anonymous (the heap) and file-backed (the program's
// code and the database pages SQLite maps), then the peak so far.
void report(const char* step) {
    auto status = memory_status();
    std::printf("%-26s %8.1f %8.1f %8.1f %8.1f\n", step, status["VmRSS"] / 1024.0, status["RssAnon"] / 1024.0,
                status["RssFile"] / 1024.0, status["VmHWM"] / 1024.0);
}

// The figure is read once the screen is done with what it does after its
// first paint: the dashboard's reads of the history, on its worker, and the
// cards they fill in on the loop.
void settle(MainApplication& window) {
    const auto* dashboard = dynamic_cast<const DashboardView*>(window.view(screen::dashboard));
    QApplication::processEvents();
    while (dashboard && dashboard->still_reading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    apply_app_style(app);
    try {
        const bench::PracticeSize size = bench::practice_size(bench::bench_scale());
        std::printf("practice of size %d (%d patients, %d consultations)\n", bench::bench_scale(),
                    size.patients, size.consultations);
        std::printf("%-26s %8s %8s %8s %8s\n", "MB after", "resident", "anon", "file", "peak");
        // A practice not cached yet today is made by a process of its own:
        // the generator's memory is not this path's.
        const QString generator =
            QCoreApplication::applicationDirPath() + QStringLiteral("/generate_practice");
        if (QProcess::execute(generator, {QStringLiteral("--size"), QString::number(bench::bench_scale())}) !=
            0)
            throw std::runtime_error("generate_practice failed");
        report("started");
        bench::use_practice_home(); // copied, then prepared as every start prepares it
        report("database prepared");
        auto window = bench::open_window_here();
        settle(*window);
        report("main window (dashboard)");
        for (const ScreenEntry& screen : default_screens()) {
            window->show_view(screen.name);
            settle(*window);
            report(qPrintable(screen.name));
        }
        std::printf("peak after every screen: %.1f MB\n", memory_status()["VmHWM"] / 1024.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "measure failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
