#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The rules of the settings screen's own sections: what the numbers typed
// there may be, and how acts and working days are shown and stored.
namespace settings_rules {

// A whole number with blanks around it and an optional sign; nothing for
// any other text (an empty one included).
std::optional<qint64> read_whole(const QString& text);

// What a number box of the settings holds.
enum class NumberKind {
    NonNegative, // a whole number of 0 or more: positions, margins, distances, spacing
    Positive,    // a whole number above 0: font sizes, the slot duration
};

// One box to check before a save: its label as the form shows it (a final
// ":" is dropped in the message), its text, and whether an empty box is
// allowed (the save then stores its default).
struct NumberCheck {
    QString label;
    QString text;
    NumberKind kind = NumberKind::NonNegative;
    bool empty_allowed = true;
};
// The refusal of the first box whose text is not a number of its kind, or
// the empty text when all of them are.
QString first_number_error(const std::vector<NumberCheck>& checks);

// A price in dinars as typed: digits with an optional decimal part of one
// or two digits after a point or a comma, the thousands optionally split by
// blanks ("1 500,50"). An empty box is 0. Nothing for any other text, a
// negative amount or one above constants::MAX_AMOUNT.
std::optional<double> read_price(const QString& text);
// The refusal of a price box, naming it and the amounts it takes.
QString price_error(const QString& label);
// A price to the centime, thousands split by a blank ("1 500", "1 500.75").
QString act_price_text(double price);

// "HH:MM" from 00:00 to 23:59.
bool is_time_of_day(const QString& text);

// The texts of the agenda card, trimmed.
struct AgendaValues {
    QString slot_duration;
    QString work_start;
    QString work_end;
    QString lunch_start;
    QString lunch_end;
};
// The refusal of the agenda card, or the empty text: a slot duration above
// zero, a start and an end of the day that are times of day with the end
// after the start, and lunch times that are empty or times of day.
QString check_agenda(const AgendaValues& values);

// The weekdays ticked (0 Sunday to 6 Saturday) read from the stored text,
// and back: ascending indices joined by "," (none ticked gives "").
std::array<bool, 7> read_work_days(const QString& stored);
QString work_days_text(const std::array<bool, 7>& ticked);

} // namespace settings_rules
