/*
 * Gives the current time from a replaceable function, or from the system clock when none is
 * installed. today follows now, so an installed clock pins both, while process_start keeps its own
 * reading.
 */
#include "utils/clock.h"

#include <chrono>

namespace utils {
namespace {
// Taken while the program is loaded, before anything it does.
const QDateTime g_process_start = QDateTime::currentDateTime();

std::function<QDateTime()>& installed_clock() {
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime now() {
    if (const auto& clock = installed_clock())
        return clock();
    return QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

QString now_iso() {
    int micro = 0;
    QDateTime t;
    if (const auto& clock = installed_clock()) {
        t = clock();
        // QDateTime stops at milliseconds, so 7 ms is written as 007000.
        micro = t.time().msec() * 1000;
    } else {
        using namespace std::chrono;
        // A single reading supplies both parts, so the seconds and the fraction always belong
        // together.
        const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
        t = QDateTime::fromMSecsSinceEpoch(us / 1000);
        micro = static_cast<int>(us % 1000000);
    }
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
           QString::number(micro).rightJustified(6, u'0');
}

void set_clock(std::function<QDateTime()> clock) {
    installed_clock() = std::move(clock);
}

QDateTime process_start() {
    return g_process_start;
}

} // namespace utils
