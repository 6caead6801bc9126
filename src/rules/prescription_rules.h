#pragma once

// The rules of the prescription screen and form that need no window: the
// list's rows, the medication suggestions and what "+ Ajouter" makes of the
// search text, the reading of the form's date and the lines it stores.

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace prescription_rules {

inline const QString MSG_SELECT = QStringLiteral("Selectionnez une ordonnance.");
inline const QString MSG_PATIENT_REQUIRED = QStringLiteral("Patient obligatoire.");
inline const QString MSG_LINE_REQUIRED = QStringLiteral("Ajoutez au moins un medicament.");
inline const QString MSG_BAD_DATE =
    QStringLiteral("Date : saisissez une date valide (JJ/MM/AAAA ou AAAA-MM-JJ).");
inline const QString MSG_CONFIRM_DELETE = QStringLiteral("Supprimer cette ordonnance ?");

// The list shows at most this many prescriptions, newest first.
constexpr int LIST_LIMIT = 200;

// The columns of a prescription line, in the order the form and the page
// use them.
inline const QStringList LINE_FIELDS = {QStringLiteral("dosage"),   QStringLiteral("form"),
                                        QStringLiteral("quantity"), QStringLiteral("frequency"),
                                        QStringLiteral("duration"), QStringLiteral("instructions")};

// ID, date as day/month/year, patient name, number of lines.
QStringList list_row(const db::Record& prescription, int item_count);

// "Name (generic) - form dosages", the catalogue's suggestion text.
QString medication_suggestion(const db::Record& medication);
// The first of the comma-separated dosages, trimmed.
QString first_dosage(const QString& dosages);
// The medication name in a search text: the text cut before its first
// " (", then before its first " - ", trimmed. A typed name comes back as
// typed.
QString medication_name_of(const QString& search_text);
// The first medication of the results whose name is exactly name.
std::optional<db::Record> medication_named(const db::Records& results, const QString& name);
// A new line for a catalogue medication: its name, its form, its first
// dosage and its packaging as the quantity; the other fields empty.
db::Record line_from_medication(const db::Record& medication);
// A line with that name and every other field empty.
db::Record empty_line(const QString& name);

// The typed date as YYYY-MM-DD (D/M/YYYY, D-M-YYYY and YYYY-M-D are read),
// or nothing when it is not a date of the calendar.
std::optional<QString> read_date(const QString& text);

// The header a save stores: the patient, the date, and the four fixed
// values ("standard", not ALD, no notes, "active").
db::Record header_record(qint64 patient_id, const QString& date);

} // namespace prescription_rules
