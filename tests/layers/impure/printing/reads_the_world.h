/*
 * Defines one shared time value, read from the clock during static initialisation.
 */
#pragma once

#include <QDateTime>
#include <QStandardPaths>
#include <sqlite3.h>

inline const QDateTime printed_at = QDateTime::currentDateTime();
