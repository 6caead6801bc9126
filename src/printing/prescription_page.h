#pragma once

#include "core/record.h"
#include "printing/page_style.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The prescription page, laid out for the practice's stationery: the six
// patient fields at the positions set in the print layout, then the
// numbered medications from a set distance below the top of the page,
// over the stationery image unless the paper already carries it.
namespace printing {

// The six fields, in print order, with their labels in the settings.
inline const QStringList PRESCRIPTION_FIELD_KEYS = {QStringLiteral("date"),   QStringLiteral("nom"),
                                                    QStringLiteral("prenom"), QStringLiteral("age"),
                                                    QStringLiteral("sexe"),   QStringLiteral("adresse")};

// The text each field prints for that patient and header: the date as
// day/month/year, the last name in capitals, the first name, the age on
// today followed by " ans", the sex, and the address, city and wilaya name.
QString prescription_field_text(const QString& field_key, const db::Record& patient, const db::Record& header,
                                const QDate& today);

// One medication entry: "Name dosage (form)" and its non-empty detail lines
// ("Posologie: ", "Duree: ", "Cond: ", the instructions).
struct MedicationEntry {
    QString title;
    QStringList details;
};
// line: a prescription line's columns (medication_name, dosage, form,
// quantity, frequency, duration, instructions).
MedicationEntry medication_entry(const db::Record& line);

// The stationery image the page needs, as the settings name it: the
// fields stand on its pixels, also on paper that already carries it.
QString prescription_stationery_path(const Settings& settings);

// The whole page. patient as get_patient gives it; header holds
// prescription_date; lines in the form's order; settings as
// get_all_settings gives them; stationery read from
// prescription_stationery_path; the age is counted up to today. A size,
// top, spacing, offset or position that is not a number raises PrintError.
QString build_prescription_page(const db::Record& patient, const db::Record& header, const db::Records& lines,
                                const Settings& settings, const Stationery& stationery, const QDate& today);

} // namespace printing
