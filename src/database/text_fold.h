#pragma once

#include <QString>

struct sqlite3;

namespace db {

// The one case folding of the data store: full Unicode lower-casing,
// independent of the locale. Searches, duplicate tests, interaction checks
// and imports all compare through it, in C++ and in SQL (fold(x)).
QString fold_case(const QString& text);

// Registers fold(x) on a connection: NULL stays NULL, other values are
// read as text and folded.
void register_fold_function(sqlite3* db);

} // namespace db
