#include "database/statistics.h"

#include "database/connection.h"
#include "database/paths.h"
#include "database/patients.h"
#include "database/write_count.h"
#include "utils/clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace db {

namespace {
// A statement written from parts known when the program is built, joined
// then.
template <const std::string_view&... Parts> struct Joined {
    static constexpr std::size_t kSize = (Parts.size() + ...);
    static constexpr std::array<char, kSize> kText = [] {
        std::array<char, kSize> text{};
        auto out = text.begin();
        ((out = std::copy(Parts.begin(), Parts.end(), out)), ...);
        return text;
    }();
    static constexpr std::string_view value{kText.data(), kSize};
};

constexpr std::string_view kCountersHead = "\nSELECT (";
constexpr std::string_view kCountersTail = R"SQL(),
       (SELECT COUNT(*) FROM appointments WHERE appointment_date = ?1),
       (SELECT COUNT(*) FROM consultations WHERE consultation_date >= ?2),
       (SELECT COUNT(*) FROM patients WHERE created_at >= ?2 AND +is_archived = 0)
)SQL";
} // namespace

namespace sql {
// Each counter is its own count. The active patients are counted as the
// register counts them. The month's new ones are a range of the creation
// times: the archive test written "+is_archived" keeps the planner, which
// has no statistics, from walking every active patient along the search
// index instead.
const std::string_view dashboard_counters = Joined<kCountersHead, active_patient_count, kCountersTail>::value;

// Separate subqueries, so that MIN and MAX each read one end of the rowids.
const std::string_view consultation_ids = R"SQL(
SELECT (SELECT COUNT(*) FROM consultations) AS count, (SELECT MIN(id) FROM consultations) AS low,
       (SELECT MAX(id) FROM consultations) AS high
)SQL";

// Counted by act first (integers sort faster than names), then summed by
// name; only act rows of existing consultations count.
const std::string_view acts_distribution = R"SQL(
SELECT ma.name AS name, SUM(t.uses) AS count
FROM (SELECT act_id, COUNT(*) AS uses FROM consultation_acts
      WHERE consultation_id IN (SELECT id FROM consultations)
      GROUP BY act_id) t
JOIN medical_acts ma ON ma.id = t.act_id
GROUP BY ma.name
ORDER BY count DESC, ma.name
LIMIT 10
)SQL";

// The same figures when every consultation identifier from ?1 to ?2 exists
// but those of the JSON array ?3 (NULL for none): existence is then a test
// of the act index's own entries (a whole number in the range, outside the
// few missing ones that act rows still name) instead of a lookup per act
// row. The "+" keeps the planner on the act index, which also gives the
// grouping order.
const std::string_view acts_distribution_in_range = R"SQL(
SELECT ma.name AS name, SUM(t.uses) AS count
FROM (SELECT act_id, COUNT(*) AS uses FROM consultation_acts
      WHERE +consultation_id BETWEEN ?1 AND ?2 AND consultation_id = CAST(consultation_id AS INTEGER)
        AND (?3 IS NULL OR consultation_id NOT IN (SELECT value FROM json_each(?3)))
      GROUP BY act_id) t
JOIN medical_acts ma ON ma.id = t.act_id
GROUP BY ma.name
ORDER BY count DESC, ma.name
LIMIT 10
)SQL";

// The consultations' identifiers in order, to find the missing ones.
const std::string_view consultation_id_walk = "SELECT id FROM consultations ORDER BY id";

// 1 when act rows still name the consultation ?1.
const std::string_view acts_of_consultation =
    "SELECT 1 FROM consultation_acts WHERE consultation_id = ?1 LIMIT 1";

// Dates are grouped along their index first, so that each distinct date is
// read as a date once; strftime gives NULL for a text that is not one.
// LIMIT -1 keeps the grouping a subquery of its own: flattened, SQLite
// would evaluate strftime for every consultation.
const std::string_view by_weekday = R"SQL(
SELECT CAST(strftime('%w', day) AS INTEGER) AS weekday, SUM(n) AS count
FROM (SELECT consultation_date AS day, COUNT(*) AS n FROM consultations GROUP BY consultation_date
      LIMIT -1)
WHERE strftime('%w', day) IS NOT NULL
GROUP BY weekday
)SQL";

// Equal texts are counted first along the diagnosis index, so that each
// distinct text is folded once.
const std::string_view top_pathologies = R"SQL(
SELECT MIN(diagnosis) AS diagnosis, SUM(n) AS count
FROM (SELECT diagnosis, COUNT(*) AS n FROM consultations
      WHERE diagnosis IS NOT NULL AND diagnosis <> ''
      GROUP BY diagnosis)
GROUP BY fold(diagnosis)
ORDER BY count DESC, fold(diagnosis)
LIMIT 10
)SQL";

// One probe at the end of each table's identifiers.
const std::string_view newest_chart_rows = R"SQL(
SELECT (SELECT MAX(id) FROM consultations), (SELECT MAX(id) FROM consultation_acts)
)SQL";

// Each patient's last visit comes from the consultations alone; only the
// few long absent are then joined to their patient.
const std::string_view lost_patients = R"SQL(
SELECT p.id AS id, p.last_name AS last_name, p.first_name AS first_name, v.last_visit AS last_visit
FROM (SELECT patient_id, MAX(consultation_date) AS last_visit FROM consultations GROUP BY patient_id) v
JOIN patients p ON p.id = v.patient_id
WHERE p.is_archived = 0 AND v.last_visit < ?1
ORDER BY v.last_visit, p.id
LIMIT 10
)SQL";

// The walk of the lost patients: consultations before ?1, oldest first.
const std::string_view visits_before = R"SQL(
SELECT id, patient_id, consultation_date FROM consultations
WHERE consultation_date < ?1
ORDER BY consultation_date, id
)SQL";

// 1 when the patient ?1 has a consultation after (?2, ?3) in date and
// identifier order: the visit was not the last.
const std::string_view later_visit = R"SQL(
SELECT 1 FROM consultations
WHERE patient_id = ?1 AND (consultation_date, id) > (?2, ?3)
LIMIT 1
)SQL";

const std::string_view active_patient = R"SQL(
SELECT id, last_name, first_name FROM patients WHERE id = ?1 AND is_archived = 0
)SQL";

const std::string_view no_shows = R"SQL(
SELECT a.*, p.last_name || ' ' || p.first_name AS patient_name
FROM appointments a
LEFT JOIN patients p ON p.id = a.patient_id
WHERE a.status = 'no_show' AND a.appointment_date >= ?1
ORDER BY a.appointment_date DESC, a.start_time DESC, a.id DESC
LIMIT 10
)SQL";
} // namespace sql

namespace {

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

constexpr std::string_view kTimelineConsultationsSql =
    "SELECT id, consultation_date, reason, diagnosis FROM consultations WHERE patient_id = ?1 "
    "ORDER BY consultation_date DESC, id DESC LIMIT ?2";
constexpr std::string_view kTimelinePrescriptionsSql =
    "SELECT id, prescription_date, prescription_type FROM prescriptions WHERE patient_id = ?1 "
    "ORDER BY prescription_date DESC, id DESC LIMIT ?2";
constexpr std::string_view kTimelineLinesSql = "SELECT medication_name FROM prescription_items WHERE "
                                               "prescription_id = ?1 ORDER BY sort_order, id LIMIT 3";
constexpr std::string_view kTimelineDocumentsSql =
    "SELECT id, created_at, title, document_type FROM documents WHERE patient_id = ?1 "
    "ORDER BY created_at DESC, id DESC LIMIT ?2";
constexpr std::string_view kTimelineVaccinationsSql =
    "SELECT id, injection_date, vaccine_name FROM vaccinations WHERE patient_id = ?1 "
    "ORDER BY injection_date DESC, id DESC LIMIT ?2";
constexpr std::string_view kTimelineInvoicesSql =
    "SELECT id, invoice_date, invoice_number, total_amount FROM invoices WHERE patient_id = ?1 "
    "ORDER BY invoice_date DESC, id DESC LIMIT ?2";
constexpr std::string_view kTimelineAttachmentsSql =
    "SELECT id, created_at, file_name, description FROM attachments WHERE patient_id = ?1 "
    "ORDER BY created_at DESC, id DESC LIMIT ?2";

Record event(const Value& date, const char* type, const Value& id, const QString& title,
             const QString& detail) {
    return Record{{QStringLiteral("date"), date.is_null() ? Value(QString()) : date},
                  {QStringLiteral("type"), Value(type)},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("title"), Value(title)},
                  {QStringLiteral("detail"), Value(detail)}};
}

} // namespace

DashboardStats get_dashboard_stats() {
    const QDate today = utils::today();
    Connection conn(Access::Read);
    Statement st = conn.prepare(sql::dashboard_counters);
    st.bind({iso(today), iso(QDate(today.year(), today.month(), 1))});
    DashboardStats out;
    if (st.step()) {
        out.total_patients = st.column(0).to_int();
        out.appointments_today = st.column(1).to_int();
        out.consultations_month = st.column(2).to_int();
        out.new_patients_month = st.column(3).to_int();
    }
    return out;
}

namespace {

// Deleted consultations leave gaps in the identifiers; up to this many the
// gaps are listed, beyond it the exact join runs.
constexpr qint64 kMaxIdGaps = 10000;

Records acts_distribution(Connection& conn) {
    const std::optional<Record> ids = conn.query_one(sql::consultation_ids);
    if (!ids || ids->integer(u"count") == 0)
        return {};
    const qint64 low = ids->integer(u"low");
    const qint64 high = ids->integer(u"high");
    const qint64 missing = high - low + 1 - ids->integer(u"count");
    if (missing == 0)
        return conn.query(sql::acts_distribution_in_range, {low, high, nullptr});
    if (missing > kMaxIdGaps)
        return conn.query(sql::acts_distribution);
    // The missing identifiers that act rows still name (usually none: the
    // store deletes a consultation's acts with it).
    Statement walk = conn.prepare(sql::consultation_id_walk);
    Statement named = conn.prepare(sql::acts_of_consultation);
    QStringList orphaned;
    qint64 expected = low;
    while (walk.step()) {
        const qint64 id = walk.column(0).to_int();
        for (; expected < id; ++expected) {
            named.bind({expected});
            if (named.step())
                orphaned << QString::number(expected);
        }
        expected = id + 1;
    }
    const Value excluded = orphaned.isEmpty() ? Value() : Value(u'[' + orphaned.join(u',') + u']');
    return conn.query(sql::acts_distribution_in_range, {low, high, excluded});
}

std::array<qint64, 7> by_weekday(Connection& conn) {
    std::array<qint64, 7> out{};
    Statement st = conn.prepare(sql::by_weekday);
    while (st.step()) {
        const qint64 day = st.column(0).to_int();
        if (day >= 0 && day < 7)
            out[static_cast<std::size_t>(day)] = st.column(1).to_int();
    }
    return out;
}

} // namespace

ChartStats get_chart_stats() {
    Connection conn(Access::Read);
    ChartStats out;
    out.acts_distribution = acts_distribution(conn);
    out.by_weekday = by_weekday(conn);
    out.top_pathologies = conn.query(sql::top_pathologies);
    return out;
}

Records get_acts_distribution() {
    return get_acts_distribution(ReadSource{get_db_path()});
}

std::array<qint64, 7> get_consultations_by_weekday() {
    return get_consultations_by_weekday(ReadSource{get_db_path()});
}

Records get_top_pathologies() {
    return get_top_pathologies(ReadSource{get_db_path()});
}

Records get_acts_distribution(const ReadSource& source) {
    Connection conn(source);
    return acts_distribution(conn);
}

std::array<qint64, 7> get_consultations_by_weekday(const ReadSource& source) {
    Connection conn(source);
    return by_weekday(conn);
}

Records get_top_pathologies(const ReadSource& source) {
    Connection conn(source);
    return conn.query(sql::top_pathologies);
}

ChartsVersion get_charts_version() {
    ChartsVersion out;
    out.writes_here = committed_writes();
    Connection conn(Access::Read);
    Statement st = conn.prepare(sql::newest_chart_rows);
    if (st.step()) {
        out.newest_consultation = st.column(0).to_int();
        out.newest_act_row = st.column(1).to_int();
    }
    return out;
}

Records lost_patients_before(Connection& conn, const QString& before, int walk_budget) {
    constexpr std::size_t kLimit = 10;
    Statement walk = conn.prepare(sql::visits_before);
    Statement later = conn.prepare(sql::later_visit);
    Statement patient = conn.prepare(sql::active_patient);
    walk.bind({before});
    Records found;
    for (int walked = 0; walk.step(); ++walked) {
        if (walked >= walk_budget)
            return conn.query(sql::lost_patients, {before});
        const Value date = walk.column(2);
        // Past the tenth lost patient's day: later days can only come after.
        if (found.size() >= kLimit && !(date == found[kLimit - 1][u"last_visit"]))
            break;
        const Value patient_id = walk.column(1);
        later.bind({patient_id, date, walk.column(0)});
        if (later.step())
            continue;
        patient.bind({patient_id});
        if (!patient.step())
            continue;
        Record r = patient.row();
        r.append(QStringLiteral("last_visit"), date);
        found.push_back(std::move(r));
    }
    // The walk gives a day's patients in the order of their visits; the
    // list gives them by identifier.
    for (auto day = found.begin(); day != found.end();) {
        const auto next = std::find_if(
            day, found.end(), [&](const Record& r) { return !(r[u"last_visit"] == (*day)[u"last_visit"]); });
        std::sort(day, next,
                  [](const Record& a, const Record& b) { return a.integer(u"id") < b.integer(u"id"); });
        day = next;
    }
    if (found.size() > kLimit)
        found.resize(kLimit);
    return found;
}

DashboardAlerts get_dashboard_alerts() {
    return get_dashboard_alerts(ReadSource{get_db_path()}, utils::now().toUTC().date());
}

DashboardAlerts get_dashboard_alerts(const ReadSource& source, const QDate& utc_today) {
    Connection conn(source);
    DashboardAlerts out;
    out.lost_patients = lost_patients_before(conn, iso(utc_today.addDays(-180)));
    out.no_shows = conn.query(sql::no_shows, {iso(utc_today.addDays(-7))});
    return out;
}

QString timeline_amount(double amount) {
    constexpr double kLimit = static_cast<double>(std::numeric_limits<qint64>::max());
    const qint64 whole = std::isfinite(amount) ? static_cast<qint64>(std::clamp(amount, -kLimit, kLimit)) : 0;
    QString digits = QString::number(whole < 0 ? -static_cast<quint64>(whole) : static_cast<quint64>(whole));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u' ');
    return (whole < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(" DA");
}

Records get_patient_timeline(qint64 patient_id, int limit) {
    Connection conn(Access::Read);
    const Params params{patient_id, limit};
    Records events;

    for (const Record& r : conn.query(kTimelineConsultationsSql, params))
        events.push_back(event(r[u"consultation_date"], "consultation", r[u"id"],
                               QStringLiteral("Consultation: ") + r.text(u"reason"), r.text(u"diagnosis")));

    Statement lines = conn.prepare(kTimelineLinesSql);
    for (const Record& r : conn.query(kTimelinePrescriptionsSql, params)) {
        QStringList names;
        lines.bind({r[u"id"]});
        while (lines.step())
            names << lines.column(0).to_text();
        events.push_back(event(r[u"prescription_date"], "ordonnance", r[u"id"],
                               QStringLiteral("Ordonnance (") + r.text(u"prescription_type") + u')',
                               names.join(QStringLiteral(", "))));
    }

    for (const Record& r : conn.query(kTimelineDocumentsSql, params))
        events.push_back(event(r.text(u"created_at").left(10), "document", r[u"id"], r.text(u"title"),
                               r.text(u"document_type")));

    for (const Record& r : conn.query(kTimelineVaccinationsSql, params))
        events.push_back(event(r[u"injection_date"], "vaccination", r[u"id"],
                               QStringLiteral("Vaccination: ") + r.text(u"vaccine_name"), QString()));

    for (const Record& r : conn.query(kTimelineInvoicesSql, params)) {
        const double total = r.real(u"total_amount");
        events.push_back(event(r[u"invoice_date"], "facture", r[u"id"],
                               QStringLiteral("Facture ") + r.text(u"invoice_number"),
                               total != 0.0 ? timeline_amount(total) : QString()));
    }

    for (const Record& r : conn.query(kTimelineAttachmentsSql, params))
        events.push_back(event(r.text(u"created_at").left(10), "document_joint", r[u"id"],
                               QStringLiteral("Piece jointe: ") + r.text(u"file_name"),
                               r.text(u"description")));

    std::stable_sort(events.begin(), events.end(),
                     [](const Record& a, const Record& b) { return a.text(u"date") > b.text(u"date"); });
    return events;
}

} // namespace db
