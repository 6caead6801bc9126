#pragma once

#include <QString>

namespace db {

// Root under which the data folder "DrCalvenor" lives: the user's home
// folder unless a test installs another one (an empty text restores it).
void set_home_root(const QString& root);
QString home_root();

// The data folder; created by get_db_path when the local file is chosen.
QString data_dir();
QString local_db_path();

// Path of the database file in use: the network path while its folder
// exists, else the local file (creating the data folder when missing).
// Raises db::Error when the data folder cannot be created.
QString get_db_path();

// Accepts a non-empty path whose folder part names an existing folder;
// anything else leaves the current value as it is.
void set_network_db_path(const QString& path);
QString network_db_path();

// True when get_db_path would give the network file at this moment.
bool network_db_in_use();

// Empties the network path again (tests only: the program never does).
void reset_network_db_path_for_tests();

} // namespace db
