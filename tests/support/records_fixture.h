/*
 * Adds a prepared database to the temporary home of TestHome, with static helpers that save rows
 * through the program's own functions and count them on a read connection. The id that add_patient
 * returns is what add_consultation takes.
 */
#pragma once

#include "database/database.h"
#include "support/test_home.h"
#include "utils/clock.h"

#include <QDateTime>

// A prepared database in a temporary home, with short ways to add the rows
// that record tests hang their cases on.
class RecordsTest : public TestHome {
protected:
    // The home is redirected first, so that the database is prepared inside the temporary folder.
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
    }

    static void set_time(int y, int m, int d, int hh = 10, int mm = 0, int ss = 0) {
        const QDateTime t(QDate(y, m, d), QTime(hh, mm, ss));
        // The clock stands still at t until it is set again, which TestHome::TearDown does.
        utils::set_clock([t] { return t; });
    }

    static qint64 add_patient(const QString& last, const QString& first, db::Record extra = {}) {
        extra.set(QStringLiteral("last_name"), last);
        extra.set(QStringLiteral("first_name"), first);
        return db::save_patient(extra);
    }

    static qint64 add_consultation(qint64 patient_id, const QString& date = QStringLiteral("2025-01-10"),
                                   db::Record extra = {}) {
        extra.set(QStringLiteral("patient_id"), patient_id);
        extra.set(QStringLiteral("consultation_date"), date);
        return db::save_consultation(extra);
    }

    static qint64 count_rows(const char* table, const QString& where = QStringLiteral("1"),
                             const db::Params& params = {}) {
        // The table and the condition become part of the SQL text and only params are bound; the
        // default condition 1 counts every row.
        db::Connection conn(db::Access::Read);
        return conn
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where).toStdString(),
                    params)
            .to_int();
    }

    static qint64 act_id(const QString& code) {
        const auto act = db::get_act_by_code(code);
        // An unknown code gives 0 instead of failing the test.
        return act ? act->integer(u"id") : 0;
    }
};
