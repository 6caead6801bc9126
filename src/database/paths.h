#pragma once

#include <QString>
#include <QtGlobal>

namespace db {

// How this system's file names compare: without regard to case on Windows.
#ifdef Q_OS_WIN
inline constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// Root under which the data folder "DrCalvenor" lives: the user's home
// folder unless a test installs another one (an empty text restores it).
void set_home_root(const QString& root);
QString home_root();

// The data folder; created by get_db_path when the local file is chosen.
QString data_dir();
QString local_db_path();

// Path of the database file in use. Until a shared file is chosen, the
// local file (creating the data folder when missing; db::Error when it
// cannot be). Once set_network_db_path has accepted a shared file, every
// use goes to that file: when its folder cannot be reached or the file is
// not there, a French db::Error names the folder, and nothing falls back to
// the local file (a save there would take ids the shared file gives other
// records).
QString get_db_path();

// What a shared file's path reaches at this moment: the file itself, a
// folder without it, or no folder at all (an unmounted share, or a bare
// file name, which names no shared folder).
enum class SharedReach { Usable, FolderMissing, FileMissing };
SharedReach shared_file_reach(const QString& path);

// Chooses the shared file: accepts a non-empty path that is Usable at this
// moment; anything else leaves the current value as it is.
void set_network_db_path(const QString& path);
QString network_db_path();

// True when path is the chosen shared file. The journal mode and memory
// mapping follow from this, decided with the choice and never by a second
// look at the folder.
bool is_shared_db(const QString& path);

// Empties the network path again (tests only: the program never does).
void reset_network_db_path_for_tests();

} // namespace db
