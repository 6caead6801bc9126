#pragma once

#include "core/record.h"
#include "database/read_source.h"

#include <QDate>

#include <array>
#include <string_view>

namespace db {

// The dashboard's counters.
struct DashboardStats {
    qint64 total_patients = 0;      // active patients
    qint64 appointments_today = 0;  // any status
    qint64 consultations_month = 0; // dated from the 1st of this month on, later dates included
    qint64 new_patients_month = 0;  // active, created from the 1st of this month on
};
DashboardStats get_dashboard_stats();

struct ChartStats {
    Records acts_distribution;          // at most 10 {name, count}, most used first
    std::array<qint64, 7> by_weekday{}; // consultations per weekday, Sunday first
    Records top_pathologies;            // at most 10 {diagnosis, count}, by case-folded text
};
ChartStats get_chart_stats();

// The same three figures one at a time, each on its own connection: on the
// file in use, or on the one a read off the window's thread was handed.
Records get_acts_distribution();
std::array<qint64, 7> get_consultations_by_weekday();
Records get_top_pathologies();
Records get_acts_distribution(const ReadSource& source);
std::array<qint64, 7> get_consultations_by_weekday(const ReadSource& source);
Records get_top_pathologies(const ReadSource& source);

// What the chart figures stand on, as far as a look of a few index probes
// tells: the writes this program has committed and the newest consultation
// and act row. An unchanged version means no change of this program since,
// and no consultation or act added or newest one deleted by another.
struct ChartsVersion {
    quint64 writes_here = 0;
    qint64 newest_consultation = 0;
    qint64 newest_act_row = 0;
    bool operator==(const ChartsVersion&) const = default;
};
ChartsVersion get_charts_version();

// The reminders; their reference day is today in UTC.
struct DashboardAlerts {
    // At most 10 {id, last_name, first_name, last_visit}: active patients
    // whose latest consultation is before the day 180 days ago, longest
    // absent first.
    Records lost_patients;
    // At most 10 "no_show" appointments dated from 7 days ago on (future
    // included), every column and patient_name, latest first.
    Records no_shows;
};
DashboardAlerts get_dashboard_alerts();
// The same on the file handed, for that day in UTC (a read off the window's
// thread takes it from the program's clock before it starts).
DashboardAlerts get_dashboard_alerts(const ReadSource& source, const QDate& utc_today);

class Connection;
// The lost patients whose last visit is before that day. The consultations
// are walked oldest first, one index probe each, until ten are found; a
// practice with few lost patients makes the walk long, and past
// walk_budget visits the patients' last visits are grouped instead.
inline constexpr int kLostWalkBudget = 5000;
Records lost_patients_before(Connection& conn, const QString& before, int walk_budget = kLostWalkBudget);

// A patient's history, newest first: {date, type, id, title, detail} from
// consultations, prescriptions, documents, vaccinations, invoices and
// attachments, at most limit of each.
Records get_patient_timeline(qint64 patient_id, int limit = 100);

// "1 500 DA": whole dinars cut towards zero, thousands separated by blanks.
QString timeline_amount(double amount);

// The queries behind the summaries, for measuring them on one connection.
namespace sql {
extern const std::string_view dashboard_counters; // ?1 today, ?2 the month's first day
extern const std::string_view consultation_ids;   // count, lowest and highest identifier
extern const std::string_view acts_distribution;
extern const std::string_view acts_distribution_in_range; // ?1, ?2 the identifiers' range, ?3 the missing
extern const std::string_view consultation_id_walk;
extern const std::string_view acts_of_consultation;
extern const std::string_view by_weekday;
extern const std::string_view top_pathologies;
extern const std::string_view newest_chart_rows;
extern const std::string_view lost_patients; // ?1 the day 180 days before today (UTC)
extern const std::string_view visits_before; // the walk: ?1 that day
extern const std::string_view later_visit;
extern const std::string_view active_patient;
extern const std::string_view no_shows; // ?1 the day 7 days before today (UTC)
} // namespace sql

} // namespace db
