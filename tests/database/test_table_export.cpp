/*
 * Runs the CSV export of the data store's tables against a small database and reads the files back
 * from an export folder under the test's home. Tests commit their rows first, then call the
 * export, which is given a folder and, if wanted, a progress callback, but no connection. They
 * check the file contents, the rounding of amounts, what happens to empty tables and how write
 * failures surface. The last test leaves the export aside and checks that a convention and its act
 * prices are saved together or not at all.
 */
#include "database/catalogues.h"
#include "database/table_export.h"
#include "support/qt_print.h"
#include "support/records_fixture.h"
#include "utils/csv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class TableExport : public RecordsTest {
protected:
    // Creates the folder as well as naming it; mkpath succeeds when it already exists, so repeated
    // calls are harmless. A test that needs a missing folder must build its path without this
    // helper.
    QString folder() const {
        const QString path = QDir(home()).filePath("export");
        QDir().mkpath(path);
        return path;
    }
    // Also removes the rows a new database starts with, such as the act coded 'C', which would
    // otherwise give medical_acts a file.
    static void empty_all_tables() {
        db::Connection conn(db::Access::Write);
        for (const QString& table : db::exported_tables())
            conn.exec(QStringLiteral("DELETE FROM %1").arg(table).toStdString());
        conn.commit();
    }
};

TEST_F(TableExport, EveryTableWithRowsIsWrittenAndReadsBack) {
    const qint64 patient = add_patient("Kaci", "Amel, \"dite\" Mimi");
    add_consultation(patient);
    {
        db::Connection conn(db::Access::Write);
        // A NULL must come back as an empty field, checked on the phone column below.
        conn.execute("UPDATE patients SET phone = NULL WHERE id = ?1", {patient});
        conn.execute("INSERT INTO medications (name) VALUES ('Doliprane')");
        conn.execute("UPDATE medical_acts SET default_price = 1500 WHERE code = 'C'");
        conn.execute(
            "INSERT INTO invoices (patient_id, invoice_date, total_amount) VALUES (?1, '2026-06-10', 1500)",
            {patient});
        conn.execute("INSERT INTO prescriptions (patient_id, prescription_date) VALUES (?1, '2026-06-10')",
                     {patient});
        conn.execute("INSERT INTO appointments (patient_id, appointment_date, start_time, end_time) "
                     "VALUES (?1, '2026-06-10', '09:00', '09:15')",
                     {patient});
        conn.commit();
    }
    // Counted up before the comparison, so done must run 1, 2, ... 7 without a skip or repeat,
    // with total fixed at 7.
    int calls = 0;
    const int written = db::export_tables_csv(folder(), [&](int done, int total) {
        ++calls;
        EXPECT_EQ(done, calls);
        EXPECT_EQ(total, 7);
    });
    EXPECT_EQ(written, 7);
    EXPECT_EQ(calls, 7);

    db::Connection conn(db::Access::Read);
    for (const QString& table : db::exported_tables()) {
        const QString path = QDir(folder()).filePath(table + ".csv");
        ASSERT_TRUE(QFileInfo::exists(path)) << table.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file opens with the UTF-8 byte-order mark. The header comparison below also shows
        // that read_csv_file drops it, or the first column's name would differ.
        EXPECT_TRUE(file.read(3) == QByteArray("\xEF\xBB\xBF")) << table.toStdString();
        const auto rows = utils::read_csv_file(path);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), conn.table_columns(table)) << table.toStdString();
        // One row less than the file holds, since the first is the header.
        EXPECT_EQ(static_cast<qint64>(rows.size()) - 1,
                  conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table).toStdString()).to_int());
    }
    const auto patients = utils::read_csv_file(QDir(folder()).filePath("patients.csv"));
    const QStringList& header = patients.front();
    // The comma and the quotes in this name would split or garble the field if the writer did not
    // quote it.
    EXPECT_EQ(patients[1][header.indexOf("first_name")], "Amel, \"dite\" Mimi");
    EXPECT_EQ(patients[1][header.indexOf("phone")], "");
    const auto acts = utils::read_csv_file(QDir(folder()).filePath("medical_acts.csv"));
    bool found = false;
    for (const QStringList& row : acts)
        if (row[acts.front().indexOf("code")] == "C") {
            // Stored from the integer 1500, yet written with a decimal part, as a real.
            EXPECT_EQ(row[acts.front().indexOf("default_price")], "1500.0");
            found = true;
        }
    EXPECT_TRUE(found);
}

// Amounts stored unrounded (by another program, or before) are written to
// the centime; other reals, like a weight, as they are.
TEST_F(TableExport, AmountsAreWrittenToTheCentime) {
    const qint64 patient = add_patient("Kaci", "Amel");
    const qint64 consultation = add_consultation(patient);
    {
        db::Connection conn(db::Access::Write);
        conn.execute("UPDATE consultations SET weight = ?1 WHERE id = ?2", {70.125, consultation});
        // 1500.104999999 lies just under the half centime, so it rounds down to 1500.10, written
        // "1500.1" without the trailing zero.
        conn.execute("UPDATE medical_acts SET default_price = ?1 WHERE code = 'C'", {1500.1 + 0.004999999});
        // The total is a sum of two doubles, which need not be the double nearest to 2000.45; the
        // file must still show "2000.45".
        conn.execute("INSERT INTO invoices (patient_id, invoice_date, base_amount, surcharge, total_amount) "
                     "VALUES (?1, '2026-06-10', 1500.10, 500.35, ?2)",
                     {patient, 1500.10 + 500.35});
        conn.commit();
    }
    db::export_tables_csv(folder());
    // Reads the first data row, which is enough for invoices and consultations, as this test adds
    // one row to each.
    const auto field = [this](const char* table, const char* column) {
        const auto rows = utils::read_csv_file(QDir(folder()).filePath(QString::fromLatin1(table) + ".csv"));
        return rows.at(1).at(rows.front().indexOf(QString::fromLatin1(column)));
    };
    EXPECT_EQ(field("invoices", "total_amount"), "2000.45");
    EXPECT_EQ(field("invoices", "base_amount"), "1500.1");
    EXPECT_EQ(field("invoices", "surcharge"), "500.35");
    EXPECT_EQ(field("consultations", "weight"), "70.125");
    const auto acts = utils::read_csv_file(QDir(folder()).filePath("medical_acts.csv"));
    for (const QStringList& row : acts)
        if (row[acts.front().indexOf("code")] == "C")
            EXPECT_EQ(row[acts.front().indexOf("default_price")], "1500.1");
}

TEST_F(TableExport, EmptyTablesGiveNoFileAndLeaveAnOldOneAlone) {
    empty_all_tables();
    const QString old = QDir(folder()).filePath("patients.csv");
    utils::write_file(old, "ancien");
    EXPECT_EQ(db::export_tables_csv(folder()), 0);
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "ancien");
    // Neither a file holding just a header nor a leftover working file may appear beside the old
    // one.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"patients.csv"});
}

TEST_F(TableExport, AFolderThatCannotBeWrittenRaises) {
    EXPECT_THROW(db::export_tables_csv(QDir(home()).filePath("absent")), db::Error);
    // A folder in the place of the file: it cannot be replaced.
    add_patient("Kaci", "Amel");
    // The patient added above matters: an empty patients table is skipped, so the export would
    // never meet this obstacle.
    QDir(folder()).mkpath("patients.csv");
    EXPECT_THROW(db::export_tables_csv(folder()), db::Error);
}

// --- the convention and its prices in one transaction ----------------------

TEST_F(TableExport, ConventionAndItsPricesAreOneWrite) {
    const qint64 act = act_id("C");
    const db::Record data{{"entity_name", "CNAS Oran"}, {"discount_type", "fixed_prices"}};
    const qint64 id = db::save_convention_with_prices(data, db::ActPrices{{act, 1500.75}});
    ASSERT_EQ(db::get_convention_act_prices(id).size(), 1u);
    // Exact comparison holds because 1500.75 has an exact binary form.
    EXPECT_EQ(db::get_convention_act_prices(id).front().real(u"custom_price"), 1500.75);

    // Without prices the stored ones stay.
    EXPECT_EQ(db::save_convention_with_prices({{"entity_name", "CNAS"}}, std::nullopt, id), id);
    EXPECT_EQ(db::get_convention_act_prices(id).size(), 1u);

    // A price naming no act fails the whole write: neither the new name nor
    // the emptied prices are kept, and a new convention is not left behind.
    EXPECT_THROW(
        db::save_convention_with_prices({{"entity_name", "Casse"}}, db::ActPrices{{999999, 1.0}}, id),
        db::Error);
    EXPECT_EQ(db::get_convention(id)->text(u"entity_name"), "CNAS");
    EXPECT_EQ(db::get_convention_act_prices(id).size(), 1u);
    EXPECT_THROW(db::save_convention_with_prices({{"entity_name", "Neuve"}}, db::ActPrices{{999999, 1.0}}),
                 db::Error);
    // Still the one convention saved at the start; a kept "Neuve" would make it 2.
    EXPECT_EQ(count_rows("conventions"), 1);
}

} // namespace
