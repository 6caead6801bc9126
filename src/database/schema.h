#pragma once

namespace db {

class Connection;

// Creates, upgrades and seeds the file in use; every start runs it first.
// Idempotent: only what is missing is created or added.
void init_database();

// Number of tables the schema defines (for checks of a prepared file).
inline constexpr int kTableCount = 27;

} // namespace db
