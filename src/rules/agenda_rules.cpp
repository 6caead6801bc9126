/*
 * Turns stored appointment texts and typed form texts into what the agenda draws and saves. Times
 * travel as minutes after midnight: read_time parses them, time_text writes them back, and the
 * slot, row and end-time functions work between the two. The date functions build on Qt's day
 * numbers, Monday 1 to Sunday 7. For the day view, work_day comes first, day_row_time then places
 * an appointment, and day_rows merges such row texts with the slots. form_values fills the form;
 * read_form checks it and builds the record.
 */
#include "rules/agenda_rules.h"

#include "rules/patient_reference.h"
#include "utils/constants.h"

#include <QRegularExpression>

#include <algorithm>

namespace agenda_rules {

namespace {

constexpr int kDayMinutes = 24 * 60;

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString month_name(const QDate& date) {
    return constants::MONTHS_FR.at(date.month() - 1);
}

bool is_listed_status(const QString& code) {
    for (const auto& [c, label] : constants::APPOINTMENT_STATUSES)
        if (c == code)
            return true;
    return false;
}

std::optional<QString> read_date(const QString& text) {
    const QString iso = constants::parse_date_input(text);
    if (!QDate::fromString(iso, QStringLiteral("yyyy-MM-dd")).isValid())
        return std::nullopt;
    return iso;
}

QString field_error(const QString& label) {
    return MSG_BAD_DATE_TIME + QStringLiteral("\nChamp: ") + label;
}

} // namespace

Mode mode_of(const QString& name) {
    if (name == u"week")
        return Mode::Week;
    if (name == u"month")
        return Mode::Month;
    return Mode::Day;
}

std::optional<int> read_time(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const auto match = re.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

QString time_text(int minutes) {
    // C++ keeps the sign of a negative remainder, hence the second step: -10 gives -10, then 1430,
    // which is 23:50.
    const int m = ((minutes % kDayMinutes) + kDayMinutes) % kDayMinutes;
    return two(m / 60) + u':' + two(m % 60);
}

QString end_time(int start_minutes, int duration) {
    // The sum is made in 64 bits so that a large duration cannot overflow int; 1430 + 20 = 1450
    // leaves 10, or "00:10". A full day of 1440 minutes gives the start time again.
    return time_text(static_cast<int>((static_cast<qint64>(start_minutes) + duration) % kDayMinutes));
}

WorkDay work_day(const QString& work_start, const QString& work_end, const QString& slot_duration) {
    WorkDay day;
    const auto start = read_time(work_start);
    const auto end = read_time(work_end);
    // Both times are taken or neither, so a lone valid time is not paired with a default.
    if (start && end) {
        day.start = *start;
        day.end = *end;
    }
    bool ok = false;
    const int slot = slot_duration.trimmed().toInt(&ok);
    // A slot above zero is what lets day_slots reach its end and day_row_time divide.
    day.slot = ok && slot > 0 ? slot : DEFAULT_SLOT_MINUTES;
    return day;
}

QStringList day_slots(const WorkDay& day) {
    QStringList times;
    // The end is exclusive: 08:00 to 17:00 by 15 gives 36 rows, the last at 16:45. With an end at
    // or before the start there are none.
    for (int t = day.start; t < day.end; t += day.slot)
        times << time_text(t);
    return times;
}

QString day_row_time(const QString& start_time, const WorkDay& day) {
    // Keeps the first two colon-separated parts, which drops the seconds that read_time would
    // refuse.
    const auto start = read_time(start_time.section(u':', 0, 1));
    if (!start)
        return start_time.trimmed().left(5);
    if (*start >= day.start) {
        // Integer division rounds down to the slot's start: with a day from 08:00 by 15, 09:20 is
        // 560, (560 - 480) / 15 = 5, and 480 + 5 * 15 = 555 is 09:15. A start at 17:05 gives 1020,
        // which is not before a 17:00 end, so it keeps its own time.
        const int slot = day.start + (*start - day.start) / day.slot * day.slot;
        if (slot < day.end)
            return time_text(slot);
    }
    return time_text(*start);
}

QStringList day_rows(const WorkDay& day, const QStringList& appointment_rows) {
    QStringList rows = day_slots(day);
    for (const QString& row : appointment_rows)
        if (!rows.contains(row))
            rows << row;
    // Times go before texts that are no time; two such texts compare as equal, and the stable sort
    // leaves them in the order they came.
    std::stable_sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
        const auto ta = read_time(a);
        const auto tb = read_time(b);
        if (ta && tb)
            return *ta < *tb;
        return ta.has_value() && !tb;
    });
    return rows;
}

QString weekday_name(const QDate& date) {
    // Qt numbers Sunday 7 and the list starts with Sunday, so the remainder maps 7 to 0 and leaves
    // Monday to Saturday at 1 to 6.
    return constants::WEEKDAYS.at(date.dayOfWeek() % 7);
}

QString weekday_short(const QDate& date) {
    return weekday_name(date).left(3);
}

QDate week_monday(const QDate& date) {
    return date.addDays(1 - date.dayOfWeek());
}

std::vector<QDate> week_days(const QDate& date) {
    std::vector<QDate> days;
    const QDate monday = week_monday(date);
    for (int i = 0; i < 7; ++i)
        days.push_back(monday.addDays(i));
    return days;
}

QDate step(const QDate& date, Mode mode, int direction) {
    switch (mode) {
    case Mode::Day:
        return date.addDays(direction);
    case Mode::Week:
        return date.addDays(7 * direction);
    case Mode::Month:
        // Starts from day 1 because addMonths shortens a day the target month lacks: 31 January
        // plus one month would land at the end of February.
        return QDate(date.year(), date.month(), 1).addMonths(direction);
    }
    return date;
}

QString heading(const QDate& date, Mode mode) {
    switch (mode) {
    case Mode::Day:
        return QStringLiteral("%1 %2 %3 %4")
            .arg(weekday_name(date))
            .arg(date.day())
            .arg(month_name(date))
            .arg(date.year());
    case Mode::Week: {
        const QDate monday = week_monday(date);
        const QDate sunday = monday.addDays(6);
        // Only Sunday's year is shown, so a week across New Year reads "28/12 - 3/1/2027".
        return QStringLiteral("%1/%2 - %3/%4/%5")
            .arg(monday.day())
            .arg(monday.month())
            .arg(sunday.day())
            .arg(sunday.month())
            .arg(sunday.year());
    }
    case Mode::Month:
        return QStringLiteral("%1 %2").arg(month_name(date)).arg(date.year());
    }
    return {};
}

std::vector<MonthCell> month_cells(const QDate& date) {
    std::vector<MonthCell> cells;
    const QDate first(date.year(), date.month(), 1);
    int row = 1;
    // Stops at the first day of the next month, so month lengths and leap years need no table. In
    // December 2026 the 1st is a Tuesday at row 1, column 1; Sunday the 6th closes the row and the
    // 7th opens row 2.
    for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
        const int column = d.dayOfWeek() - 1;
        cells.push_back({d, row, column});
        if (column == 6)
            ++row;
    }
    return cells;
}

QStringList month_heads() {
    QStringList heads;
    for (int i = 1; i <= 7; ++i)
        heads << constants::WEEKDAYS.at(i % 7).left(3);
    return heads;
}

QString day_block_text(const db::Record& appointment) {
    QString text = QStringLiteral("  ") + appointment.text(u"patient_name") + QStringLiteral(" | ") +
                   appointment.text(u"start_time").left(5) + u'-' + appointment.text(u"end_time").left(5);
    const QString type = appointment.text(u"appointment_type");
    if (!type.isEmpty())
        text += QStringLiteral(" | ") + type;
    const QString reason = appointment.text(u"reason");
    if (!reason.isEmpty())
        text += QStringLiteral(" - ") + reason;
    return text;
}

QString week_block_text(const db::Record& appointment) {
    return appointment.text(u"start_time").left(5) + u' ' + appointment.text(u"patient_name").left(15);
}

QString week_more_text(qsizetype hidden) {
    return QStringLiteral("+%1").arg(hidden);
}

QString day_count_text(qsizetype count) {
    return QStringLiteral("%1 rendez-vous").arg(count);
}

QString month_count_text(qsizetype count) {
    return QStringLiteral("%1 RDV").arg(count);
}

// Checks patient, duration, date and time in that order and returns at the first failure, before
// anything is appended, so a refused form carries an empty record.
FormOutcome read_form(const FormInput& input, const db::Records& active_types) {
    FormOutcome out;
    const auto patient_id = patient_reference::patient_id_of(input.patient);
    if (!patient_id) {
        out.error = MSG_PATIENT_REQUIRED;
        return out;
    }
    const QString duration_text = input.duration.trimmed();
    int duration = DEFAULT_DURATION;
    if (!duration_text.isEmpty()) {
        bool ok = false;
        duration = duration_text.toInt(&ok);
        if (!ok || duration < 1 || duration > MAX_DURATION) {
            out.error = MSG_BAD_DURATION;
            return out;
        }
    }
    const auto date = read_date(input.date);
    if (!date) {
        out.error = field_error(QStringLiteral("Date (AAAA-MM-JJ)"));
        return out;
    }
    const auto start = read_time(input.time);
    if (!start) {
        out.error = field_error(QStringLiteral("Heure"));
        return out;
    }
    const QString status = constants::code_for(constants::APPOINTMENT_STATUSES, input.status_label);

    db::Record& r = out.record;
    r.append(QStringLiteral("patient_id"), *patient_id);
    r.append(QStringLiteral("appointment_date"), *date);
    r.append(QStringLiteral("start_time"), time_text(*start));
    r.append(QStringLiteral("end_time"), end_time(*start, duration));
    r.append(QStringLiteral("duration"), duration);
    r.append(QStringLiteral("appointment_type"), input.type);
    r.append(QStringLiteral("reason"), input.reason.trimmed());
    r.append(QStringLiteral("status"), is_listed_status(status) ? status : QStringLiteral("scheduled"));
    // The first active type of that name gives the color; without a match no color key is appended
    // at all.
    for (const db::Record& type : active_types)
        if (!input.type.isEmpty() && type.text(u"name") == input.type) {
            r.append(QStringLiteral("color"), type.text(u"color"));
            break;
        }
    return out;
}

FormValues form_values(const db::Record& appointment, const QString& default_date,
                       const QString& default_time, const db::Records& active_types) {
    FormValues v;
    const bool stored = !appointment[u"id"].is_null();
    const QString date = appointment.text(u"appointment_date");
    v.date = date.isEmpty() ? default_date : date;
    const QString start = appointment.text(u"start_time").left(5);
    v.time = start.isEmpty() ? default_time : start;
    const db::Value& duration = appointment[u"duration"];
    v.duration = duration.is_null() || duration.to_text().isEmpty() ? QString::number(DEFAULT_DURATION)
                                                                    : duration.to_text();
    v.type = appointment.text(u"appointment_type");
    if (v.type.isEmpty() && !active_types.empty())
        v.type = active_types.front().text(u"name");
    // A new appointment opens as scheduled; a stored status outside the list leaves the label
    // empty.
    if (!stored)
        v.status_label = constants::label_for(constants::APPOINTMENT_STATUSES, QStringLiteral("scheduled"));
    else if (const QString status = appointment.text(u"status"); is_listed_status(status))
        v.status_label = constants::label_for(constants::APPOINTMENT_STATUSES, status);
    v.reason = appointment.text(u"reason");
    return v;
}

} // namespace agenda_rules
