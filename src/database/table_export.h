#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace db {

// The tables of the settings' CSV export, in the order they are written.
const QStringList& exported_tables();

// Writes every exported table that has rows to "<table>.csv" in folder, in
// the one CSV form of utils/csv.h (columns in their stored order, NULL as an
// empty field, reals as 1500.0), each file replaced whole or left as it was.
// The tables are read in one snapshot; a table without rows gives no file
// and leaves any file of its name alone. progress(done, total) runs after
// each table. Returns the number of files written. Raises db::Error (French)
// when the database cannot be read or a file cannot be written; files
// written before the failure stay.
int export_tables_csv(const QString& folder, const std::function<void(int, int)>& progress = {});

} // namespace db
