// The dashboard's fast paths against the plain queries that define the
// figures, on files made to catch them out: orphan act rows, gaps in the
// consultations' identifiers, ties on the tenth lost patient's day, a
// patient seen twice on his last day. Each comparison runs with the
// dashboard's indexes and again after dropping them, order included.
#include "database/database.h"
#include "support/summary_rows.h"
#include "support/test_home.h"
#include "utils/clock.h"

#include <QTimeZone>

#include <sqlite3.h>

namespace {

constexpr std::string_view kActsReference = R"SQL(
SELECT ma.name AS name, COUNT(*) AS count
FROM consultation_acts ca
JOIN consultations c ON c.id = ca.consultation_id
JOIN medical_acts ma ON ma.id = ca.act_id
GROUP BY ma.name ORDER BY count DESC, ma.name LIMIT 10
)SQL";

constexpr std::string_view kLostReference = R"SQL(
SELECT p.id AS id, p.last_name AS last_name, p.first_name AS first_name,
       MAX(c.consultation_date) AS last_visit
FROM patients p JOIN consultations c ON c.patient_id = p.id
WHERE p.is_archived = 0
GROUP BY p.id HAVING MAX(c.consultation_date) < ?1
ORDER BY last_visit, p.id LIMIT 10
)SQL";

constexpr std::string_view kCountersReference = R"SQL(
SELECT COUNT(*) AS active, SUM(created_at >= ?1) AS new_this_month FROM patients WHERE is_archived = 0
)SQL";

const char* const kDashboardIndexes[] = {"idx_patients_created", "idx_consultations_diagnosis",
                                         "idx_consultations_patient_date", "idx_consultation_acts_act",
                                         "idx_consultation_acts_consultation"};

class StatisticsPlans : public TestHome {
protected:
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
        const QDateTime at(QDate(2025, 6, 30), QTime(12, 0), QTimeZone::utc());
        utils::set_clock([at] { return at; }); // 180 days before: 2025-01-01
    }

    // Runs check once with the dashboard's indexes and once without them.
    template <typename Check> static void with_and_without_indexes(Check check) {
        db::init_database(); // the start's upgrade step puts dropped indexes back
        {
            db::Connection conn(db::Access::Read);
            for (const char* name : kDashboardIndexes)
                ASSERT_TRUE(
                    conn.query_one("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1", {name}))
                    << name;
        }
        SCOPED_TRACE("with the indexes");
        check();
        {
            db::Connection conn;
            for (const char* name : kDashboardIndexes)
                conn.exec(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(name)).toStdString());
            conn.commit();
        }
        SCOPED_TRACE("without them");
        check();
    }

    static db::Records query(std::string_view sql, const db::Params& params = {}) {
        db::Connection conn(db::Access::Read);
        return conn.query(sql, params);
    }

    // Writes as another program may, with the foreign keys off (the data
    // store's own connections always enforce them).
    static void write_unchecked(const QString& sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db::get_db_path().toUtf8().constData(), &raw), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(raw);
    }
    static QString acts_sql(QVariant consultation_id, qint64 act_id, int n) {
        QString sql;
        const QString id = consultation_id.typeId() == QMetaType::QString
                               ? QStringLiteral("'%1'").arg(consultation_id.toString())
                               : consultation_id.toString();
        for (int i = 0; i < n; ++i)
            sql += QStringLiteral("INSERT INTO consultation_acts (consultation_id, act_id) VALUES (%1, %2);")
                       .arg(id)
                       .arg(act_id);
        return sql;
    }
};

TEST_F(StatisticsPlans, ActsMatchTheJoinWithOrphansGapsAndUnknownActs) {
    qint64 first = 0, last = 0;
    std::vector<qint64> acts;
    {
        db::Connection conn;
        conn.exec("DELETE FROM medical_acts");
        for (const char* name : {"ECG", "Consultation", "Consultation", "Suture"}) {
            conn.execute("INSERT INTO medical_acts (name) VALUES (?1)", {name});
            acts.push_back(conn.last_insert_id());
        }
        const qint64 p = add_patient(conn, {});
        for (int i = 0; i < 6; ++i)
            (i == 0 ? first : last) = add_consultation(conn, p, "2025-01-06");
        conn.commit();
    }
    write_unchecked(acts_sql(first, acts[0], 3) + acts_sql(last, acts[1], 2) + acts_sql(last, acts[2], 1) +
                    acts_sql(first, acts[3], 2) + acts_sql(first, 999, 4)); // 999: no such act
    const auto same_as_reference = [] {
        EXPECT_EQ(db::get_chart_stats().acts_distribution, query(kActsReference));
        EXPECT_EQ(db::get_acts_distribution(), query(kActsReference));
    };
    // Identifiers without a gap, no orphan.
    with_and_without_indexes(same_as_reference);
    db::Records before = query(kActsReference);
    // Orphans beyond both ends of the identifiers, as text and as a real.
    write_unchecked(acts_sql(last + 5, acts[3], 5) + acts_sql(first - 1, acts[3], 5) +
                    acts_sql(QStringLiteral("x"), acts[3], 1) + acts_sql(first + 0.5, acts[3], 1));
    EXPECT_EQ(db::get_chart_stats().acts_distribution, before);
    same_as_reference();
    // A gap no act row names, then one that act rows still name.
    write_unchecked(QStringLiteral("DELETE FROM consultations WHERE id = %1;").arg(last - 1));
    EXPECT_EQ(db::get_chart_stats().acts_distribution, before);
    with_and_without_indexes(same_as_reference);
    write_unchecked(QStringLiteral("DELETE FROM consultations WHERE id = %1;").arg(first + 2) +
                    acts_sql(first + 2, acts[0], 7));
    EXPECT_EQ(db::get_chart_stats().acts_distribution, before);
    with_and_without_indexes(same_as_reference);
}

TEST_F(StatisticsPlans, LostPatientsMatchTheGroupingAcrossTiesAndTheFallback) {
    {
        db::Connection conn;
        // Patients created in an order unlike their visits, so that a day's
        // visits come in another order than the patients' identifiers.
        std::vector<qint64> ids;
        for (int i = 0; i < 16; ++i)
            ids.push_back(add_patient(conn, {.is_archived = i == 3 ? 1 : 0}));
        const auto visit = [&](int patient, const char* date) { add_consultation(conn, ids[patient], date); };
        for (int i = 15; i >= 0; --i)
            visit(i, i < 12 ? "2024-11-20" : "2024-10-01"); // twelve tie on one day
        visit(5, "2024-11-20");                             // twice on his last day
        visit(6, "2025-02-01");                             // came back: not lost
        visit(7, "2025-01-01");                             // exactly 180 days: not lost
        visit(8, "2024-12-31");
        visit(9, "20/12/2024"); // text that is no date still sorts as text
        conn.commit();
    }
    const QString before = QStringLiteral("2025-01-01");
    const auto same_as_reference = [&] {
        const db::Records expected = query(kLostReference, {before});
        EXPECT_EQ(db::get_dashboard_alerts().lost_patients, expected);
        db::Connection conn(db::Access::Read);
        for (int budget : {0, 1, 5, 12, 1000})
            EXPECT_EQ(db::lost_patients_before(conn, before, budget), expected) << "budget " << budget;
    };
    with_and_without_indexes(same_as_reference);
    ASSERT_EQ(query(kLostReference, {before}).size(), 10u);
}

TEST_F(StatisticsPlans, CountersAndChartsUnchangedByTheIndexes) {
    {
        db::Connection conn;
        add_patient(conn, {.created_at = "2025-06-01 00:00:00"});
        add_patient(conn, {.created_at = "2025-06-15T09:00:00.000000"});
        add_patient(conn, {.is_archived = 1, .created_at = "2025-06-15 09:00:00"});
        add_patient(conn, {.created_at = "2025-05-31 23:59:59"});
        conn.execute("INSERT INTO patients (last_name, first_name, created_at) VALUES ('A', 'B', NULL)");
        const qint64 p = add_patient(conn, {});
        for (const char* d : {"Grippe", "grippe", "Angine", "", "Otite", "Angine", "GRIPPE", "Zona"})
            add_consultation(conn, p, "2025-06-02", d);
        add_consultation(conn, p, "2025-06-08 10:00", "angine");
        add_consultation(conn, p, "pas une date", "Otite");
        conn.commit();
    }
    const db::Records counters_reference = query(kCountersReference, {QStringLiteral("2025-06-01")});
    const db::ChartStats reference = db::get_chart_stats();
    with_and_without_indexes([&] {
        const db::DashboardStats stats = db::get_dashboard_stats();
        ASSERT_EQ(counters_reference.size(), 1u);
        EXPECT_EQ(stats.total_patients, counters_reference[0].integer(u"active"));
        EXPECT_EQ(stats.new_patients_month, counters_reference[0].integer(u"new_this_month"));
        EXPECT_EQ(stats.total_patients, 5);
        EXPECT_EQ(stats.new_patients_month, 2);
        const db::ChartStats now = db::get_chart_stats();
        EXPECT_EQ(now.top_pathologies, reference.top_pathologies);
        EXPECT_EQ(now.by_weekday, reference.by_weekday);
        // Read one at a time, as the dashboard reads them.
        EXPECT_EQ(db::get_top_pathologies(), reference.top_pathologies);
        EXPECT_EQ(db::get_consultations_by_weekday(), reference.by_weekday);
    });
    EXPECT_EQ(reference.by_weekday, (std::array<qint64, 7>{1, 8, 0, 0, 0, 0, 0}));
    ASSERT_GE(reference.top_pathologies.size(), 3u);
    EXPECT_EQ(reference.top_pathologies[0].integer(u"count"), 3);
}

} // namespace
