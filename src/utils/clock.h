#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace utils {

// The program's one source of "now". Tests replace it to pin dates.
QDateTime now();
QDate today();
// Local ISO 8601 date-time with a "T" and six-digit microseconds.
QString now_iso();
// Installs a clock; an empty function restores the system clock.
void set_clock(std::function<QDateTime()> clock);
// When this run of the program began, by the system's clock whatever clock
// is installed: a file changed since may be this run's own work.
QDateTime process_start();

} // namespace utils
