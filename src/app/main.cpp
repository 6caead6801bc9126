#include "app/main_window.h"
#include "app/startup.h"
#include "app/startup_chores.h"
#include "views/base/style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

long long monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Start-up measurement, on the monotonic clock, printed to the standard
// output before the program ends at once:
// - CALVENOR_EXIT_AFTER_FIRST_PAINT: the time of the main window's first
//   paint;
// - CALVENOR_EXIT_AFTER_ANSWER: that time, then the time at which the
//   window took a key press posted right after the paint (after what the
//   paint itself started, the daily copy included), and whether the daily
//   copy was running then;
// - CALVENOR_EXIT_AFTER_DAILY_COPY: the first paint, then the longest wait
//   of key presses posted every 10 ms from a thread of the probe's own, as
//   input from outside comes, until the daily copy is over, and the time
//   the copy ended. A loop that stalls answers none of them meanwhile: the
//   first one posted in the stall waits for all of it.
class StartupProbe : public QObject {
public:
    enum class Until { FirstPaint, Answer, DailyCopy };

    StartupProbe(MainApplication* window, Until until)
        : QObject(window)
        , m_window(window)
        , m_until(until) {
        window->installEventFilter(this);
        if (until == Until::DailyCopy)
            connect(window, &MainApplication::daily_backup_done, this, [this] { finish_copy(); });
    }
    ~StartupProbe() override { stop_typing(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Paint && m_painted_ns == 0) {
            m_painted_ns = -1;
            QTimer::singleShot(0, this, [this] { painted(); });
        }
        if (const auto* key = dynamic_cast<const ProbeKey*>(event)) {
            answered(key->posted_ns);
            return true;
        }
        return false;
    }

private:
    // A key press that carries the moment it was posted.
    struct ProbeKey : QKeyEvent {
        ProbeKey()
            : QKeyEvent(QEvent::KeyPress, Qt::Key_F35, Qt::NoModifier) {}
        const long long posted_ns = monotonic_ns();
    };

    void painted() {
        m_painted_ns = monotonic_ns();
        std::printf("first-paint-ns=%lld\n", m_painted_ns);
        if (m_until == Until::FirstPaint)
            end();
        else if (m_until == Until::Answer)
            QCoreApplication::postEvent(m_window, new ProbeKey);
        else
            m_typist = std::thread([this] { type(); });
    }
    // On the probe's thread: the window lives until stop_typing() returns.
    void type() {
        auto next = std::chrono::steady_clock::now();
        while (!m_stop_typing) {
            QCoreApplication::postEvent(m_window, new ProbeKey);
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }
    void stop_typing() {
        m_stop_typing = true;
        if (m_typist.joinable())
            m_typist.join();
    }
    void answered(long long posted_ns) {
        const long long now = monotonic_ns();
        m_longest_wait_ns = std::max(m_longest_wait_ns, now - posted_ns);
        if (m_until != Until::Answer)
            return;
        const StartupChores* chores = m_window->startup_chores();
        std::printf("answer-ns=%lld\ndaily-copy-running=%d\n", now, chores && chores->running() ? 1 : 0);
        end();
    }
    void finish_copy() {
        stop_typing();
        std::printf("daily-copy-done-ns=%lld\nlongest-answer-wait-ns=%lld\n", monotonic_ns(),
                    m_longest_wait_ns);
        end();
    }
    static void end() {
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    MainApplication* m_window;
    Until m_until;
    long long m_painted_ns = 0;
    long long m_longest_wait_ns = 0;
    std::atomic<bool> m_stop_typing = false;
    std::thread m_typist;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    apply_app_style(app);
    load_qt_translations(app);

    StartupController controller;
    QObject::connect(&controller, &StartupController::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    const bool probe = qEnvironmentVariableIsSet("CALVENOR_EXIT_AFTER_FIRST_PAINT") ||
                       qEnvironmentVariableIsSet("CALVENOR_EXIT_AFTER_ANSWER") ||
                       qEnvironmentVariableIsSet("CALVENOR_EXIT_AFTER_DAILY_COPY");
    if (probe) {
        const StartupProbe::Until until =
            qEnvironmentVariableIsSet("CALVENOR_EXIT_AFTER_DAILY_COPY") ? StartupProbe::Until::DailyCopy
            : qEnvironmentVariableIsSet("CALVENOR_EXIT_AFTER_ANSWER")   ? StartupProbe::Until::Answer
                                                                        : StartupProbe::Until::FirstPaint;
        QObject::connect(&controller, &StartupController::main_window_opened, &app,
                         [until](MainApplication* window) { new StartupProbe(window, until); });
    }
    controller.start_app();
    return app.exec();
}
