#pragma once

// The rules of the patient register and the patient form that do not need a
// window: what the form's fields are, how the birth-date boxes, the year and
// the age relate, what a save refuses, and the texts the screen shows. The
// screen only moves values between its widgets and these functions.

#include "core/record.h"
#include "rules/form_table.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace patient_rules {

inline const QString MSG_NAMES_REQUIRED = QStringLiteral("Nom et prenom obligatoires.");
inline const QString MSG_YEAR_REQUIRED = QStringLiteral("L'annee de naissance est obligatoire.");

// The oldest year the form's year list offers.
constexpr int FIRST_BIRTH_YEAR = 1920;
// An age typed in the age box moves the year box only within this range.
constexpr int MAX_TYPED_AGE = 120;

// ---- the form's fields -------------------------------------------------

// The screen's own parts of the form, named by the table's rows: the
// birth-date boxes, and the "Patient conventionne" line after the social
// cover's fields.
inline const QString BIRTH_DATE_BLOCK = QStringLiteral("birth_date");
inline const QString CONVENTION_BLOCK = QStringLiteral("convention");

// The sections in display order.
const form::Table& form_sections();
// The keys of every field of the sections, in display order (26 keys).
QStringList form_field_keys();

// ---- numbers typed in the boxes ----------------------------------------

// The trimmed text read as a whole number (decimal digits only, no sign);
// nothing for any other text, or for one too long to be a year or an age.
std::optional<int> whole_number(const QString& text);

// ---- year list and year/age sync ---------------------------------------

// The years from current_year down to the oldest offered year.
QStringList year_choices(int current_year);
// The years that begin with the trimmed typed text; every year again when
// the text is empty or no year begins with it.
QStringList narrow_years(const QStringList& years, const QString& typed);

// Age box text for a year box text: the plain difference of the years, or
// nothing when the year is not a whole number (the age box is left alone).
std::optional<QString> age_for_year(const QString& year_text, int current_year);
// Year box text for an age box text, or nothing when the age is not a whole
// number from 0 to MAX_TYPED_AGE (the year box is left alone).
std::optional<QString> year_for_age(const QString& age_text, int current_year);

// ---- birth date ----------------------------------------------------------

struct DateBoxes {
    QString day;
    QString month;
    QString year;
    bool operator==(const DateBoxes&) const = default;
};

// What the four birth-date boxes show for a stored birth date: year, month
// and day without leading zeros, and the exact age on today. The stored
// text is read as year-month-day from its first ten characters, or else in
// one of the other forms an import may have stored (12/03/1980); an empty
// or unreadable text leaves every box empty.
struct StoredBirthDate {
    DateBoxes boxes;
    QString age;
};
StoredBirthDate boxes_for_stored_date(const QString& stored, const QDate& today);

// Year-month-day text from the boxes: an empty month or day counts as 1; the
// year on four digits, month and day on two. Empty text when any of the
// three is not a whole number.
QString build_birth_date(const QString& year, const QString& month, const QString& day);

// The same, read strictly: each box must be a whole number and together
// they must make a real calendar date (years 1 to 9999). The refusal names
// the field: "Date de naissance : ...".
struct StrictDate {
    QString date;
    QString error;
};
StrictDate read_birth_date(const QString& year, const QString& month, const QString& day);

struct BirthDateInput {
    DateBoxes boxes; // as they stand at the save
    QString age;
    int current_year = 0;
    // Edit mode: the stored birth date and the boxes shown for it when the
    // form opened. Boxes left as they were keep the stored text, whatever
    // form it is in, instead of rebuilding it from the boxes. Boxes changed,
    // and those of a new patient, are read strictly (read_birth_date), so
    // that a slip can neither store a date that does not exist nor erase or
    // spoil a stored one.
    QString stored;
    std::optional<DateBoxes> opened;
};

struct BirthDateOutcome {
    QString error;      // why the save stops, or empty when it may go on
    QString year_box;   // what the year box holds after the save's own fill
    QString birth_date; // the value to store
};
// Takes the year from the age when the year box is empty, refuses a save
// without any year, then builds (or keeps) the birth date.
BirthDateOutcome resolve_birth_date(const BirthDateInput& input);

// MSG_NAMES_REQUIRED when either trimmed name is empty, else empty text.
QString check_names(const QString& last_name, const QString& first_name);

// ---- convention ----------------------------------------------------------

// The name (entity_name) of the patient's convention among the listed ones,
// or empty text when it has none or it is not listed.
QString convention_name_for(const db::Value& convention_id, const db::Records& conventions);
// The convention_id to store: the identifier of the chosen name when the box
// is ticked and a listed name is chosen, else NULL.
db::Value convention_id_for(bool ticked, const QString& chosen_name, const db::Records& conventions);

// ---- duplicates, audit ---------------------------------------------------

// The first match marked "doublon"; homonyms alone give nothing.
std::optional<db::Record> first_doublon(const db::Records& matches);
// Text of the "Patient existant" question about a doublon.
QString duplicate_question(const db::Record& match);
// Details of the patient's audit entry.
QString audit_details(const QString& last_name, const QString& first_name);

// ---- register ------------------------------------------------------------

// One list row: id, last name, first name, birth date as shown, age on
// today (of the birth date as the form reads it), telephone (the mobile
// when the telephone is empty), wilaya.
QStringList register_row(const db::Record& patient, const QDate& today);
// "12 patient(s) / 340 total".
QString count_line(qint64 shown, qint64 total);
// "340 patients exportes." (no thousands separator); when the register
// holds more than were written, says how many of how many.
QString export_message(qint64 written, qint64 in_register);

} // namespace patient_rules
