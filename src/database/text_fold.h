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

// Registers on a connection, for queries only (the secretary's program
// does not know them, so no schema object may use them):
// - fold(x): NULL stays NULL, other values are read as text and folded;
// - contains_text(x, ..., needle): 1 when needle, the last argument, occurs
//   in one of the texts before it, all folded, else 0 (NULL holds nothing;
//   "%" and "_" are plain characters). One call for a row's columns costs
//   far less than a call for each;
// - contains_words(words, x, ...): 1 when every blank-separated word of
//   words occurs, folded, in at least one of the texts x, ... (NULL holds
//   no word), else 0; no word at all matches.
// Both fold the search once per statement and each row's text without
// allocating, plain ASCII in a single pass: a search over every patient or
// document of a large practice stays close to the engine's own LIKE.
void register_fold_function(sqlite3* db);

} // namespace db
