#pragma once

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace db {

// Active patients of the same last and first names (trimmed, compared
// without regard to case), each with "_match_type": "homonyme" when one of
// birth_date, birth_place, blood_group, gender, filled on both sides,
// differs (birth places trimmed and case-folded, the others exact), else
// "doublon". In the order the database returns them.
Records find_duplicates_or_homonyms(const QString& last_name, const QString& first_name,
                                    const QString& birth_date = QString(),
                                    const QString& birth_place = QString(),
                                    const QString& blood_group = QString(),
                                    const QString& gender = QString());

// "homonyme" or "doublon" for one stored patient against the given fields.
QString match_type(const Record& stored, const QString& birth_date, const QString& birth_place,
                   const QString& blood_group, const QString& gender);

// A CSV header trimmed, case-folded, blanks made underscores.
QString normalise_csv_header(const QString& header);
// The patient column of a normalised header, or "" when it has none.
QString patient_column_for_header(const QString& normalised);
// The headers the import knows, in the order of its alias table.
QStringList patient_csv_headers();

struct PatientImportResult {
    int inserted = 0;
    int skipped = 0;    // rows without a last or a first name
    QStringList errors; // one text per row that failed
};

// Called with the number of rows stored so far and the number to store.
using ImportProgress = std::function<void(int done, int total)>;

// Reads and checks the whole file first, then stores its patients in one
// transaction through the save pattern; nothing is stored when anything
// stops the import. The file is comma-separated, or semicolon-separated
// when its header line holds no comma and at least one semicolon (a French
// spreadsheet's CSV). Rows without both names are skipped; a row with more
// values than headers, or one the database refuses, is reported and the
// import goes on. Raises db::Error: saying that no patient was imported,
// when the file cannot be opened, is not UTF-8, holds a NUL character or a
// quote never closed (utils::read_csv_file); in French, naming the headers
// found and the expected ones, when no header maps to a patient column or
// every row lacks a name; and when the database fails as a whole (nothing
// stored then).
PatientImportResult import_patients_csv(const QString& filepath, const ImportProgress& progress = {});

} // namespace db
