#pragma once

#include <QString>

struct sqlite3;

namespace db {

// The one case folding of the data store: full Unicode lower-casing,
// independent of the locale. Searches, duplicate tests, interaction checks
// and imports all compare through it, in C++ and in SQL (fold(x)).
QString fold_case(const QString& text);

// True when the folded needle occurs in the folded text (an empty needle
// occurs everywhere). The literal match of every user search.
bool contains_folded(const QString& text, const QString& needle);

// Registers on a connection:
// - fold(x): NULL stays NULL, other values are read as text and folded;
// - contains_text(x, needle): 1 when needle occurs in x, both folded, else 0
//   (NULL x never matches). It folds the needle once per statement and
//   scans ASCII texts without copying them, which keeps a search over every
//   patient of a large practice fast.
void register_fold_function(sqlite3* db);

} // namespace db
