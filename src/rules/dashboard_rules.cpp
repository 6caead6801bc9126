/*
 * Turns appointment, patient and statistics records into texts, colours and bar geometry ready to
 * show, keeping no data between calls. Status codes tie the waiting-room part together: counters
 * matches records by code and takes its colour from status_color. A waiting time is made in two
 * steps, waiting_minutes and then waiting_text, which drops the zero and negative results the
 * first can give. chart_items and weekday_items produce the label and value pairs that
 * vertical_chart and horizontal_bars scale to the largest value.
 */
#include "rules/dashboard_rules.h"

#include "rules/agenda_rules.h"
#include "utils/constants.h"

#include <algorithm>

namespace dashboard_rules {

namespace {

struct StatusLook {
    const char* code;
    const char* color;
};
constexpr StatusLook kStatusColors[] = {
    {"scheduled", "#94A3B8"}, {"confirmed", "#64748B"}, {"waiting", "#F59E0B"}, {"in_progress", "#3B82F6"},
    {"completed", "#10B981"}, {"cancelled", "#6B7280"}, {"no_show", "#EF4444"},
};
constexpr const char* kUnknownColor = "#94A3B8";
constexpr const char* kLate = "#EF4444";
constexpr const char* kWaiting = "#F59E0B";
constexpr int kLateAfter = 30;

} // namespace

QString status_color(const QString& code) {
    for (const StatusLook& s : kStatusColors)
        if (code == QLatin1String(s.code))
            return QString::fromLatin1(s.color);
    return QString::fromLatin1(kUnknownColor);
}

QString status_label(const QString& code) {
    return constants::label_for(constants::APPOINTMENT_STATUSES, code);
}

// scheduled and confirmed share one step, so either needs three moves to reach completed.
std::optional<QString> next_status(const QString& code) {
    if (code == u"scheduled" || code == u"confirmed")
        return QStringLiteral("waiting");
    if (code == u"waiting")
        return QStringLiteral("in_progress");
    if (code == u"in_progress")
        return QStringLiteral("completed");
    return std::nullopt;
}

std::array<Counter, 4> counters(const db::Records& appointments) {
    struct Row {
        const char* code;
        const char* suffix;
    };
    // Row order is badge order. The loop indexes this table and the result with the same i, so the
    // table needs one entry for each element of the returned array. An appointment with another
    // status, such as confirmed, is counted in no badge.
    static constexpr Row rows[] = {{"waiting", " en attente"},
                                   {"in_progress", " en cours"},
                                   {"completed", " termines"},
                                   {"no_show", " absents"}};
    std::array<Counter, 4> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const QString code = QString::fromLatin1(rows[i].code);
        const auto n = std::count_if(appointments.begin(), appointments.end(),
                                     [&](const db::Record& a) { return a.text(u"status") == code; });
        out[i] = {QString::number(n) + QString::fromLatin1(rows[i].suffix), status_color(code)};
    }
    return out;
}

std::optional<qint64> waiting_minutes(const QString& start_time, const QDateTime& now) {
    // Five characters drop any seconds: "09:05:00" is read as "09:05", which gives 545, the
    // minutes since midnight.
    const auto start = agenda_rules::read_time(start_time.left(5));
    if (!start)
        return std::nullopt;
    // Starting from a copy of now keeps its date, and only the clock time is replaced: 545 becomes
    // 9:05. Before the start time the result is negative, -10 at 08:55.
    QDateTime since = now;
    since.setTime(QTime(*start / 60, *start % 60));
    // Whole minutes, the fraction dropped towards zero.
    return since.secsTo(now) / 60;
}

std::optional<WaitingText> waiting_text(qint64 minutes) {
    if (minutes <= 0)
        return std::nullopt;
    return WaitingText{QStringLiteral("depuis %1 min").arg(minutes),
                       QString::fromLatin1(minutes > kLateAfter ? kLate : kWaiting)};
}

QString lost_patient_line(const db::Record& patient) {
    const QString visit = patient.text(u"last_visit");
    // This form of arg fills the three markers in one pass, so a name that itself holds "%3" is
    // printed unchanged.
    return QStringLiteral("  %1 %2 - derniere visite: %3")
        .arg(patient.text(u"last_name").toUpper(), patient.text(u"first_name"),
             visit.isEmpty() ? QStringLiteral("?") : constants::format_date(visit));
}

QString no_show_line(const db::Record& appointment) {
    const QString date = appointment.text(u"appointment_date");
    return QStringLiteral("  %1 - %2 %3")
        .arg(appointment.text(u"patient_name"),
             date.isEmpty() ? QStringLiteral("?") : constants::format_date(date),
             appointment.text(u"start_time").left(5));
}

std::vector<ChartItem> chart_items(const db::Records& rows, QStringView label_key, QStringView value_key) {
    std::vector<ChartItem> items;
    items.reserve(rows.size());
    for (const db::Record& r : rows)
        items.push_back({r.text(label_key), r.integer(value_key)});
    return items;
}

// Entries of counts beyond the seventh are ignored.
std::vector<ChartItem> weekday_items(const std::vector<qint64>& counts) {
    std::vector<ChartItem> items;
    for (int i = 0; i < 7; ++i)
        items.push_back({constants::WEEKDAYS.at(i).left(3),
                         i < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(i)] : 0});
    return items;
}

QString grouped(qint64 value) {
    return constants::group_thousands(QString::number(value));
}

VerticalChart vertical_chart(const std::vector<ChartItem>& items) {
    VerticalChart chart;
    if (items.empty())
        return chart;
    qint64 top = 0;
    for (const ChartItem& item : items)
        top = std::max(top, item.value);
    // With no value above zero the scale becomes 1, so the bar height below never divides by zero.
    if (top <= 0)
        top = 1;
    // Five lines, from the baseline to the largest value: a top of 200 gives the labels 0, 50,
    // 100, 150 and 200 at y 145, 111.25, 77.5, 43.75 and 10.
    for (int i = 0; i <= 4; ++i)
        chart.grid.push_back({BASELINE - PLOT_HEIGHT * i / 4, grouped(top * i / 4)});
    const int count = static_cast<int>(items.size());
    // A slot is a bar plus a gap of 4. Seven items give 390 / 7 = 55, so bars are 51 wide and
    // start at 52, 107 and so on. The division relies on the early return for an empty list.
    const int width = std::max(8, 390 / count - 4);
    for (int i = 0; i < count; ++i) {
        const ChartItem& item = items[static_cast<std::size_t>(i)];
        Bar bar;
        bar.x = CHART_LEFT + i * (width + 4) + 2;
        bar.width = width;
        // y grows downwards: the largest value reaches 145 - 135 = 10, half of it 77.5, and zero
        // stays on the baseline.
        bar.top = BASELINE - static_cast<double>(item.value) / static_cast<double>(top) * PLOT_HEIGHT;
        bar.label_x = bar.x + width / 2.0;
        bar.label = item.label;
        chart.bars.push_back(bar);
    }
    return chart;
}

std::vector<BarRow> horizontal_bars(const std::vector<ChartItem>& items) {
    // Colours go by row position, so this list must hold at least HORIZONTAL_ROWS entries. It is
    // filled on the first call and kept.
    static const QString colors[] = {constants::color(QStringLiteral("primary")),
                                     constants::color(QStringLiteral("info")),
                                     constants::color(QStringLiteral("success")),
                                     constants::color(QStringLiteral("warning")),
                                     QStringLiteral("#9B59B6"),
                                     QStringLiteral("#E74C3C"),
                                     QStringLiteral("#F39C12"),
                                     QStringLiteral("#1ABC9C")};
    // The largest value is sought among all items, including those past the last row shown.
    qint64 scale = 0;
    for (const ChartItem& item : items)
        scale = std::max(scale, item.value);
    std::vector<BarRow> rows;
    for (std::size_t i = 0; i < items.size() && i < HORIZONTAL_ROWS; ++i) {
        const ChartItem& item = items[i];
        // 30 out of 120 gives a share of 0.25; 1 out of 120 is raised to 0.02, and so is zero, so
        // that a row keeps a visible bar.
        const double share = scale > 0 ? static_cast<double>(item.value) / static_cast<double>(scale) : 0.0;
        rows.push_back({item.label.left(25), std::max(share, 0.02), colors[i], QString::number(item.value)});
    }
    return rows;
}

} // namespace dashboard_rules
