#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace db {

// Copies the database file in use to destination, or, when it is empty, to
// "backup_<yyyyMMdd_HHmmss>.db" beside that file; returns the path written.
// The copy is one consistent snapshot (committed rows still in the
// write-ahead journal included), checked whole before it takes its name,
// which replaces an existing file. It keeps the source file's modification
// and access times and permissions. Raises db::Error (French) on any
// failure, and for a destination that is the database in use.
QString backup_database(const QString& destination = QString());

// The daily copy that the settings of the file in use ask for, read on the
// caller's thread: nothing when `auto_backup_enabled` is not "1" (or the
// settings cannot be read).
struct DailyBackup {
    QString source;    // the database file in use
    QString folder;    // `auto_backup_path`
    QDate day;         // the day the copy is named after
    QDateTime started; // this run's start: newer files may be another copy's
};
std::optional<DailyBackup> daily_backup();

// Lets another thread stop a daily copy under way, and learn when the
// copying itself begins.
struct CopyControl {
    const std::atomic<bool>* cancel = nullptr;
    // Called on the copy's own thread, once, when the copy's temporary file
    // is made and just before the database is read.
    std::function<void()> copying;
};

// Into an absolute folder that exists: removes what an interrupted copy
// left there (remove_copy_leftovers), makes "calvenor_auto_<yyyyMMdd>.db"
// unless that file is already there, then keeps only the kKeptDailyCopies
// newest daily copies dated up to the day. Copies dated after it (a clock
// that was once set ahead) are neither counted nor removed, and the day's
// own copy always stays; other files are never touched. Reads nothing of
// the program beyond its arguments, so it may run on any thread. Never
// raises: a failed or cancelled copy leaves nothing.
void auto_backup(const DailyBackup& backup, const CopyControl& control = {});

inline constexpr int kKeptDailyCopies = 30;

// Why folder cannot receive the daily copies, in French, or an empty text
// when it can: it must be an absolute path naming an existing folder in
// which a file can be written.
QString backup_folder_problem(const QString& folder);

} // namespace db
