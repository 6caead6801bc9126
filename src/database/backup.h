#pragma once

#include <QString>

namespace db {

// Copies the database file in use to destination, or, when it is empty, to
// "backup_<yyyyMMdd_HHmmss>.db" beside that file; returns the path written.
// The copy is one consistent snapshot (committed rows still in the
// write-ahead journal included), checked whole before it takes its name,
// which replaces an existing file. It keeps the source file's modification
// and access times and permissions. Raises db::Error (French) on any
// failure, and for a destination that is the database in use.
QString backup_database(const QString& destination = QString());

// The daily copy "calvenor_auto_<yyyyMMdd>.db" into `auto_backup_path`
// when `auto_backup_enabled` is "1" and that folder exists, unless the
// day's file is already there. Then only the kKeptDailyCopies newest files
// of that name pattern stay in the folder (other files are never touched).
// Never raises: a failed copy leaves nothing.
void auto_backup();

inline constexpr int kKeptDailyCopies = 30;

} // namespace db
