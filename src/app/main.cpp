#include "app/main_window.h"
#include "app/startup.h"
#include "app/startup_chores.h"
#include "views/base/style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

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
// - CALVENOR_EXIT_AFTER_DAILY_COPY: the first paint, then key presses
//   posted every 10 ms until the daily copy is over: the longest wait for
//   an answer, and the time the copy ended.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Paint && m_painted_ns == 0) {
            m_painted_ns = -1;
            QTimer::singleShot(0, this, [this] { painted(); });
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F35) {
            answered();
            return true;
        }
        return false;
    }

private:
    void painted() {
        m_painted_ns = monotonic_ns();
        std::printf("first-paint-ns=%lld\n", m_painted_ns);
        if (m_until == Until::FirstPaint) {
            end();
            return;
        }
        post_key();
        if (m_until == Until::DailyCopy) {
            auto* every = new QTimer(this);
            every->setInterval(10);
            connect(every, &QTimer::timeout, this, [this] {
                if (m_posted_ns == 0)
                    post_key();
            });
            every->start();
        }
    }
    void post_key() {
        m_posted_ns = monotonic_ns();
        QCoreApplication::postEvent(m_window, new QKeyEvent(QEvent::KeyPress, Qt::Key_F35, Qt::NoModifier));
    }
    void answered() {
        const long long now = monotonic_ns();
        m_longest_wait_ns = std::max(m_longest_wait_ns, now - m_posted_ns);
        m_posted_ns = 0;
        if (m_until != Until::Answer)
            return;
        const StartupChores* chores = m_window->startup_chores();
        std::printf("answer-ns=%lld\ndaily-copy-running=%d\n", now, chores && chores->running() ? 1 : 0);
        end();
    }
    void finish_copy() {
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
    long long m_posted_ns = 0;
    long long m_longest_wait_ns = 0;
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
