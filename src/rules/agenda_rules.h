#pragma once

// The rules of the agenda and of the appointment form that need no window:
// the day's slots, the week and month grids, the headings, the moves between
// days, weeks and months, the texts of the blocks, and how the form's texts
// become the appointment to store.

#include "core/record.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace agenda_rules {

inline const QString MSG_PATIENT_REQUIRED = QStringLiteral("Patient obligatoire.");
inline const QString MSG_BAD_DATE_TIME = QStringLiteral("Format date/heure invalide.");
inline const QString MSG_BAD_DURATION =
    QStringLiteral("Duree (min) : la duree doit etre un nombre entier de minutes, de 1 a 1440 (24 h).");

// The first appointments a day's column of the week shows.
constexpr int WEEK_DAY_LIMIT = 6;
constexpr int DEFAULT_SLOT_MINUTES = 15;
constexpr int DEFAULT_DURATION = 15;
// An appointment lasts at least a minute and at most a day.
constexpr int MAX_DURATION = 24 * 60;

enum class Mode { Day, Week, Month };
// "day", "week", "month"; anything else reads as the day view.
Mode mode_of(const QString& name);

// ---- times -----------------------------------------------------------------

// "H:MM" or "HH:MM" on the 24-hour clock as minutes after midnight.
std::optional<int> read_time(const QString& text);
// Minutes after midnight as "HH:MM", wrapped onto one day (1450 -> "00:10").
QString time_text(int minutes);
// The start plus the duration on the 24-hour clock: 23:50 and 20 give 00:10.
QString end_time(int start_minutes, int duration);

// ---- the day's slots -------------------------------------------------------

struct WorkDay {
    int start = 8 * 60;
    int end = 17 * 60;
    int slot = DEFAULT_SLOT_MINUTES;
};
// The working hours and slot length from the settings' texts. When either
// time is not a time of day, the day runs from 08:00 to 17:00; a slot
// length that is not a whole number above zero counts as 15 minutes.
WorkDay work_day(const QString& work_start, const QString& work_end, const QString& slot_duration);
// The slot times from the start, a slot apart, while before the end.
QStringList day_slots(const WorkDay& day);
// The time of the day view's row that shows an appointment starting at
// start_time ("HH:MM", seconds allowed): the slot that holds its start, or
// its own time when it starts before the first slot or after the last one;
// a start that is no time of day gives its text.
QString day_row_time(const QString& start_time, const WorkDay& day);
// The rows of the day view: every slot, and the rows that appointments
// outside the slots take, in time order; texts that are no time last.
QStringList day_rows(const WorkDay& day, const QStringList& appointment_rows);

// ---- dates -----------------------------------------------------------------

// French weekday name of the date ("Mardi"), and its first three letters.
QString weekday_name(const QDate& date);
QString weekday_short(const QDate& date);
QDate week_monday(const QDate& date);
// The seven days of the week holding date, Monday first.
std::vector<QDate> week_days(const QDate& date);
// The date "<" (direction -1) or ">" (+1) shows: a day, seven days, or the
// first day of the neighbouring month.
QDate step(const QDate& date, Mode mode, int direction);
// "Mardi 15 Decembre 2026", "14/12 - 20/12/2026" or "Decembre 2026".
QString heading(const QDate& date, Mode mode);

struct MonthCell {
    QDate date;
    int row = 1;    // the weekday names take row 0
    int column = 0; // 0 for Monday
};
// One cell per day of the date's month, Monday first, a new row after
// every Sunday.
std::vector<MonthCell> month_cells(const QDate& date);
// The weekday names of the month grid's head, Monday first.
QStringList month_heads();

// ---- blocks ------------------------------------------------------------------

// "  Name | 09:00-09:15 | Type - Reason", type and reason only when given.
QString day_block_text(const db::Record& appointment);
// "09:00 Name" with the first 15 characters of the name.
QString week_block_text(const db::Record& appointment);
// What closes a week column that shows fewer appointments than the day
// holds: the count of the others, "+70".
QString week_more_text(qsizetype hidden);
// "3 rendez-vous", "2 RDV".
QString day_count_text(qsizetype count);
QString month_count_text(qsizetype count);

// ---- the form ----------------------------------------------------------------

// What the form's widgets hold at a save.
struct FormInput {
    QString patient;
    QString date;
    QString time;
    QString duration;
    QString type;         // the chosen type's name, empty when none
    QString status_label; // the chosen status label, empty when none
    QString reason;
};

struct FormOutcome {
    QString error; // the "Erreur" text, empty when the record may be stored
    db::Record record;
};
// The record to store: patient_id, appointment_date (YYYY-MM-DD),
// start_time and end_time (HH:MM), duration, appointment_type, reason,
// status, and color when an active type has the chosen name. The date is
// read as ISO or day/month/year, parts without leading zeros; the duration
// is a whole number of minutes from 1 to MAX_DURATION (15 when empty).
FormOutcome read_form(const FormInput& input, const db::Records& active_types);

// What the form shows at opening.
struct FormValues {
    QString date;
    QString time;
    QString duration;
    QString type;         // may name a type that is no longer active
    QString status_label; // empty for a status that is none of the codes
    QString reason;
};
// For a stored appointment (its map) or a new one (empty map) with the
// defaults of the caller; types are the active ones, by name.
FormValues form_values(const db::Record& appointment, const QString& default_date,
                       const QString& default_time, const db::Records& active_types);

} // namespace agenda_rules
