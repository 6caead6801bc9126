#pragma once

#include "database/record.h"

#include <QString>
#include <QStringList>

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

struct PatientImportResult {
    int inserted = 0;
    int skipped = 0;    // rows without a last or a first name
    QStringList errors; // one text per row that failed
};

// Reads the whole file first (db::Error when it cannot be opened or is not
// UTF-8: nothing is inserted), then inserts each row that has both names
// through save_patient, each in its own transaction. A failing row is
// reported and the import goes on.
PatientImportResult import_patients_csv(const QString& filepath);

} // namespace db
