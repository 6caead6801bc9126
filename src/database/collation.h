#pragma once

#include <QString>

#include <string_view>

struct sqlite3;

namespace db {

// The name of the collation that orders names as a French reader expects,
// for the ORDER BY of the name lists only ("ORDER BY last_name COLLATE
// french_name"). Never in the schema: the secretary program's SQLite does
// not know it, and an index or a column using it would make the file
// unreadable there.
inline constexpr std::string_view kNameCollation = "french_name";

// Compares two names: letter case and accents do not split the alphabet
// ("Belaid", "Bélaïd", "Benali"; "Éméri" among the E), ligatures count as
// their letters ("Œ" as "oe"). Names equal so far are then ordered without
// accents before with, then by their exact text, so that only identical
// texts compare equal. Negative, zero or positive.
int compare_names(std::string_view a, std::string_view b);
int compare_names(const QString& a, const QString& b);

// Registers the collation on a connection.
void register_name_collation(sqlite3* db);

} // namespace db
