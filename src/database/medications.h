#pragma once

#include "core/record.h"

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

struct MedicationImportResult {
    int inserted = 0;
    int updated = 0;
    // One text per rejected row; the reading stops at the 51st.
    QStringList errors;
};

// Adds the rows of the workbook's active sheet to the catalogue, updating a
// medication of the same name, dosages and form (whatever their case).
// Raises db::Error (French text) when the workbook cannot be read or has no
// recognisable header; a rejected row is collected, not raised.
MedicationImportResult import_medications_from_xlsx(const QString& path);
// The same, replacing the whole catalogue: the workbook is opened and its
// header found before anything is deleted, and the clearing and the import
// are one transaction, so a bad workbook leaves the old catalogue whole.
MedicationImportResult replace_medications_from_xlsx(const QString& path);

int get_medications_count();
void clear_medications();
// Medications by name; with a text, those whose name, generic name or form
// contains it literally, without regard to case.
Records search_medications(const QString& text = QString(), int limit = 30);
// "Interaction possible: A / B" for each listed name whose catalogue entry
// names another listed medication in its interactions text. Blank names
// take no part.
QStringList check_interactions(const QStringList& names);

} // namespace db
