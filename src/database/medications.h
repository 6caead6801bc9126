#pragma once

#include "database/record.h"

#include <QStringList>

namespace db {

class Connection;

// Folders searched, in order, for "nomenclature_data.json": the program's
// folder, then the working folder. Tests install their own list (an empty
// list restores the default).
void set_medication_seed_dirs(const QStringList& dirs);
QStringList medication_seed_dirs();

// Fills an empty catalogue from the seed file, or from the built-in list
// when the file is missing or cannot be read whole.
void seed_medications(Connection& conn);

} // namespace db
