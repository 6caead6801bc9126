#include "support/records_fixture.h"
#include "support/store_guard.h"

#include <sqlite3.h>

#include <stdexcept>
#include <type_traits>

namespace {

static_assert(std::is_nothrow_destructible_v<db::Connection>, "the end of a use never throws");

class TransactionsTest : public RecordsTest {};

constexpr std::string_view kInsertPatient =
    "INSERT INTO patients (last_name, first_name) VALUES ('Haddad', 'Lina')";

TEST_F(TransactionsTest, AWriteUseStoresWhatItCommitsAndNothingElse) {
    enum class Failure { None, BeforeCommit, AfterCommit };
    const struct {
        const char* name;
        bool commit;
        Failure failure;
        qint64 stored;
        int reports;
    } cases[] = {
        {"committed", true, Failure::None, 1, 0},
        {"commit forgotten", false, Failure::None, 0, 1},
        {"an exception before the commit", true, Failure::BeforeCommit, 0, 0},
        {"an exception after the commit", true, Failure::AfterCommit, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_sql("DELETE FROM patients");
        UncommittedWrites reports;
        try {
            db::Connection conn(db::Access::Write);
            conn.execute(kInsertPatient);
            if (c.failure == Failure::BeforeCommit)
                throw std::runtime_error("refused");
            if (c.commit)
                conn.commit();
            if (c.failure == Failure::AfterCommit)
                throw std::runtime_error("refused");
        } catch (const std::runtime_error&) {
            EXPECT_NE(c.failure, Failure::None);
        }
        EXPECT_EQ(reports.count(), c.reports);
        EXPECT_EQ(db::count_patients(), c.stored);
    }
}

// A use opened while an exception unwinds (in a destructor) that forgets
// its commit is still a forgotten commit, not the end of a failure.
TEST_F(TransactionsTest, AUseOpenedWhileAnExceptionUnwindsStillNeedsItsCommit) {
    struct WritesOnItsWayOut {
        ~WritesOnItsWayOut() {
            db::Connection conn(db::Access::Write);
            conn.execute(kInsertPatient);
        }
    };
    UncommittedWrites reports;
    try {
        WritesOnItsWayOut writer;
        throw std::runtime_error("refused");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(db::count_patients(), 0);
}

// A deferred reference checked at COMMIT makes the commit itself fail.
TEST_F(TransactionsTest, AFailedCommitRaisesWithTheWholeUseRolledBack) {
    UncommittedWrites reports;
    {
        db::Connection conn(db::Access::Write);
        conn.exec("PRAGMA defer_foreign_keys = ON");
        conn.execute(kInsertPatient);
        conn.execute("INSERT INTO consultations (patient_id, consultation_date) VALUES (999, '2025-01-10')");
        try {
            conn.commit();
            ADD_FAILURE() << "the consultation names no patient";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_FOREIGNKEY);
            EXPECT_TRUE(e.rolled_back());
        }
        // Rolled back at once: the write lock is free while the use lives.
        EXPECT_NE(sqlite3_get_autocommit(conn.handle()), 0);
        EXPECT_NO_THROW(db::set_setting(QStringLiteral("cabinet_name"), QStringLiteral("Cabinet Atlas")));
        conn.commit(); // nothing left to commit
    }
    EXPECT_EQ(reports.count(), 0) << "a failed commit raised: it was not forgotten";
    EXPECT_EQ(db::count_patients(), 0);
    EXPECT_EQ(count_rows("consultations"), 0);
    EXPECT_EQ(db::get_setting(QStringLiteral("cabinet_name")), QStringLiteral("Cabinet Atlas"));
}

// A read use is never committed, so it may not change anything: the
// engine refuses at once instead of the change vanishing at its end.
TEST_F(TransactionsTest, AReadUseRefusesEveryChange) {
    UncommittedWrites reports;
    for (const std::string_view sql :
         {kInsertPatient, std::string_view("UPDATE cabinet_settings SET value = 'x'"),
          std::string_view("DELETE FROM cabinet_settings"), std::string_view("CREATE TABLE t (x)")}) {
        SCOPED_TRACE(std::string(sql));
        db::Connection conn(db::Access::Read);
        try {
            conn.exec(sql);
            ADD_FAILURE() << "a read use wrote";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.primary_code(), SQLITE_READONLY);
            EXPECT_FALSE(e.rolled_back());
        }
    }
    EXPECT_EQ(reports.count(), 0) << "a read use ends without a commit";
    EXPECT_EQ(db::count_patients(), 0);
    EXPECT_EQ(db::get_setting(QStringLiteral("cabinet_name")), QStringLiteral("Cabinet Medical"));
    EXPECT_EQ(db::Connection(db::Access::Read).table_columns(QStringLiteral("t")), QStringList());
}

// Uses nest on connections of their own: an inner use sees only what is
// committed, and an inner failure caught by the outer use leaves it whole.
TEST_F(TransactionsTest, NestedUsesAreIndependentTransactions) {
    {
        db::Connection outer(db::Access::Write);
        outer.execute(kInsertPatient);
        EXPECT_EQ(db::count_patients(), 0);
        EXPECT_THROW(db::Connection(db::Access::Read).exec(kInsertPatient), db::Error);
        outer.commit();
        EXPECT_EQ(db::count_patients(), 1);
    }
    EXPECT_EQ(db::count_patients(), 1);
}

} // namespace
