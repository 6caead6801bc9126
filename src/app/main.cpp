#include "app/main_window.h"
#include "app/startup.h"
#include "views/base/style.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

// Start-up measurement: with CALVENOR_EXIT_AFTER_FIRST_PAINT set, the
// program prints the monotonic time of the main window's first paint and
// ends at once.
class FirstPaintExit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-paint-ns=%lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    apply_app_style(app);
    load_qt_translations(app);

    StartupController controller;
    QObject::connect(&controller, &StartupController::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    if (qEnvironmentVariableIsSet("CALVENOR_EXIT_AFTER_FIRST_PAINT")) {
        QObject::connect(
            &controller, &StartupController::main_window_opened, &app,
            [](MainApplication* window) { window->installEventFilter(new FirstPaintExit(window)); });
    }
    controller.start_app();
    return app.exec();
}
