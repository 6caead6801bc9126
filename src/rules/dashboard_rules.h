#pragma once

// The rules of the dashboard that need no window: the waiting room's
// colours, counters, status cycle and waiting times, the alert lines, and
// the geometry of the two kinds of bar chart.

#include "core/record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace dashboard_rules {

// ---- waiting room ------------------------------------------------------------

// The badge's colour ("#RRGGBB") and text of a status code; any other code
// shows itself in the scheduled colour.
QString status_color(const QString& code);
QString status_label(const QString& code);
// The status a click on the badge stores, or nothing for the statuses
// that end the cycle and for unknown ones.
std::optional<QString> next_status(const QString& code);

struct Counter {
    QString text;  // "2 en attente"
    QString color; // "#RRGGBB"
};
// The four counter badges over today's appointments: waiting, in
// progress, completed, absent.
std::array<Counter, 4> counters(const db::Records& appointments);

// Whole minutes from today at the start time to now, or nothing when the
// start time does not read as hours:minutes.
std::optional<qint64> waiting_minutes(const QString& start_time, const QDateTime& now);
struct WaitingText {
    QString text;
    QString color;
};
// "depuis 31 min" in red above 30 minutes, amber up to 30; nothing at 0 or
// less.
std::optional<WaitingText> waiting_text(qint64 minutes);

// ---- alerts --------------------------------------------------------------------

// "  DUPONT Marie - derniere visite: 05/01/2026"
QString lost_patient_line(const db::Record& patient);
// "  Dupont Marie - 05/01/2026 09:00"
QString no_show_line(const db::Record& appointment);
constexpr int ALERT_LINES = 5;

// ---- charts ------------------------------------------------------------------

struct ChartItem {
    QString label;
    qint64 value = 0;
};
// The items of a list of records by their label and value keys.
std::vector<ChartItem> chart_items(const db::Records& rows, QStringView label_key, QStringView value_key);
// The seven weekday items, Sunday first ("Dim"), 0 where counts is shorter.
std::vector<ChartItem> weekday_items(const std::vector<qint64>& counts);

// The vertical chart, laid out for 450 by 170 pixels.
struct GridLine {
    double y = 0;
    QString label;
};
struct Bar {
    double x = 0;
    double top = 0; // y of its top; the baseline is at BASELINE
    double width = 0;
    double label_x = 0;
    QString label;
};
struct VerticalChart {
    std::vector<GridLine> grid;
    std::vector<Bar> bars;
};
constexpr double CHART_LEFT = 50;
constexpr double CHART_RIGHT = 445;
constexpr double CHART_TOP = 10;
constexpr double BASELINE = 145;
constexpr double PLOT_HEIGHT = 135;
constexpr double LABEL_Y = 155;
constexpr double GRID_LABEL_X = 45;
VerticalChart vertical_chart(const std::vector<ChartItem>& items);
// A whole number with a blank between thousands ("1 250").
QString grouped(qint64 value);

// The horizontal bars: at most eight rows, each bar a share of the track.
struct BarRow {
    QString label;    // first 25 characters
    double share = 0; // of the track's length, at least 0.02
    QString color;
    QString value;
};
constexpr int HORIZONTAL_ROWS = 8;
std::vector<BarRow> horizontal_bars(const std::vector<ChartItem>& items);

} // namespace dashboard_rules
