/*
 * Runs the real database setup on files under the test home and reads the outcome back through
 * SQL. The first tests fix the tables, columns, indexes and seed rows of a new file, then check
 * that a second start alters nothing and that an older file is brought up to date. The later ones
 * cover what callers of db::Connection rely on: foreign keys, commit on normal exit, rollback on
 * an exception, waiting for a busy writer, and the fold function. Tests call prepare_database()
 * before they use the schema; the older-file test first writes its own tables.
 */
#include "database/database.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

class SchemaTest : public TestHome {};

// Leaves out SQLite's internal tables, such as sqlite_sequence. Ordering by rowid follows the
// order of creation, so callers can compare whole lists and not just sets of names.
QStringList table_names(db::Connection& conn) {
    QStringList out;
    for (const auto& r : conn.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                    "ORDER BY rowid"))
        out << r.text(u"name");
    return out;
}

TEST_F(SchemaTest, FirstStartCreatesFolderFileTablesAndIndexes) {
    prepare_database();
    const QString path = QDir(home()).filePath("DrCalvenor/calvenor.db");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(db::get_db_path(), path);

    db::Connection conn(db::Access::Read);
    const QStringList expected = {
        "users", "patients", "appointments", "consultations", "prescriptions", "prescription_items", "medications",
        "documents", "invoices", "vaccinations", "vitals", "lab_results", "audit_log", "document_templates",
        "cabinet_settings", "appointment_types", "medical_acts", "consultation_acts", "flash_prescriptions",
        "flash_prescription_items", "conventions", "convention_act_prices", "attachments",
        "whatsapp_alert_templates", "bilan_categories", "bilan_items", "standalone_acts"};
    // Order counts here: a table created at another place in the sequence fails the test, even if
    // its name is in the list.
    EXPECT_EQ(table_names(conn), expected);
    // WAL mode is recorded in the database file, so it holds for later connections too.
    EXPECT_EQ(conn.scalar("PRAGMA journal_mode").to_text(), "wal");

    // The idx_ prefix keeps out the indexes SQLite makes by itself for unique constraints, whose
    // names start with sqlite_autoindex_.
    const QStringList indexes = [&] {
        QStringList out;
        for (const auto& r : conn.query("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' "
                                        "ORDER BY name"))
            out << r.text(u"name");
        return out;
    }();
    EXPECT_EQ(indexes, (QStringList{"idx_appointments_date", "idx_consultations_date", "idx_invoices_date",
                                    "idx_patients_name", "idx_patients_ssn"}));

    // In a new file wilaya is the fourteenth column, index 13 counted from 0. In an upgraded file
    // it stands near the end, as the older-file test shows, so code must find columns by name.
    const QStringList patient_columns = conn.table_columns("patients");
    ASSERT_EQ(patient_columns.size(), 42);
    EXPECT_EQ(patient_columns.first(), "id");
    EXPECT_EQ(patient_columns[13], "wilaya");
    EXPECT_EQ(patient_columns.last(), "convention_id");
    EXPECT_EQ(conn.table_columns("users"),
              (QStringList{"id", "username", "password_hash", "salt", "first_name", "last_name", "title", "specialty",
                           "rpps_number", "adeli_number", "email", "phone", "role", "is_active", "created_at",
                           "last_login", "settings_json"}));
    EXPECT_EQ(conn.table_columns("invoices").size(), 21);
    EXPECT_EQ(conn.table_columns("conventions"),
              (QStringList{"id", "entity_name", "entity_type", "discount_type", "discount_percent", "notes",
                           "is_active", "created_at"}));
}

TEST_F(SchemaTest, SeedsCatalogues) {
    prepare_database();
    db::Connection conn(db::Access::Read);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM appointment_types").to_int(), 7);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM medical_acts").to_int(), 10);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM whatsapp_alert_templates").to_int(), 3);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM bilan_categories").to_int(), 19);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM bilan_items").to_int(), 68);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM medications").to_int(), 19);
    // Prices are reals: the storage class survives.
    const auto consultation = conn.query_one("SELECT * FROM medical_acts WHERE code = 'C'");
    ASSERT_TRUE(consultation);
    // Both the type and the text are checked: the price must come back as a real, whose text keeps
    // the decimal part, "1500.0" and not "1500".
    EXPECT_TRUE((*consultation)[u"default_price"].is_real());
    EXPECT_EQ((*consultation)[u"default_price"].to_text(), "1500.0");
    const auto first_type = conn.query_one("SELECT name, duration, color FROM appointment_types ORDER BY id LIMIT 1");
    EXPECT_EQ(first_type->text(u"name"), "Consultation");
    EXPECT_EQ(first_type->text(u"color"), "#006233");
}

TEST_F(SchemaTest, SecondStartChangesNothing) {
    prepare_database();
    // Turns the database into lines of text, one per row in the form
    // table:column=value|column=value, followed by the SQL of each schema entry. Changed values,
    // added rows and altered tables thus all show up in one comparison. The connection is local to
    // the call, so none is open when prepare_database() runs again.
    auto dump = [] {
        db::Connection conn(db::Access::Read);
        QStringList out;
        for (const auto& t : table_names(conn))
            for (const auto& r : conn.query(QStringLiteral("SELECT * FROM \"%1\"").arg(t).toStdString())) {
                QStringList fields;
                for (const auto& [k, v] : r)
                    fields << k + "=" + v.to_text();
                out << t + ":" + fields.join('|');
            }
        for (const auto& r : conn.query("SELECT sql FROM sqlite_master ORDER BY name"))
            out << r.text(u"sql");
        return out;
    };
    const QStringList before = dump();
    prepare_database();
    EXPECT_EQ(dump(), before);
}

// A file written by an older version: tables lack the later columns and
// already hold rows.
TEST_F(SchemaTest, OlderFileGainsMissingColumnsWithDefaults) {
    // SQLite creates a missing file but not a missing folder, and prepare_database() has not run
    // yet.
    QDir().mkpath(QDir(home()).filePath("DrCalvenor"));
    {
        // Leaving the block commits the old tables and closes the connection before the upgrade
        // starts.
        db::Connection conn(db::Access::Write);
        conn.exec(R"SQL(
            CREATE TABLE patients (id INTEGER PRIMARY KEY AUTOINCREMENT, first_name TEXT NOT NULL,
                last_name TEXT NOT NULL, birth_name TEXT DEFAULT '', gender TEXT DEFAULT '',
                birth_date TEXT DEFAULT '', birth_place TEXT DEFAULT '', ssn TEXT DEFAULT '',
                blood_group TEXT DEFAULT '', rhesus TEXT DEFAULT '', address TEXT DEFAULT '',
                postal_code TEXT DEFAULT '', city TEXT DEFAULT '', country TEXT DEFAULT 'Algerie',
                phone TEXT DEFAULT '', mobile TEXT DEFAULT '', email TEXT DEFAULT '',
                emergency_contact TEXT DEFAULT '', emergency_phone TEXT DEFAULT '',
                referring_doctor TEXT DEFAULT '', occupation TEXT DEFAULT '', photo_path TEXT DEFAULT '',
                allergies TEXT DEFAULT '', medical_history TEXT DEFAULT '', family_history TEXT DEFAULT '',
                notes TEXT DEFAULT '', parent_id INTEGER, is_minor INTEGER DEFAULT 0,
                insurance_name TEXT DEFAULT '', insurance_number TEXT DEFAULT '', mutual_name TEXT DEFAULT '',
                mutual_number TEXT DEFAULT '', ald_status INTEGER DEFAULT 0, ald_details TEXT DEFAULT '',
                is_archived INTEGER DEFAULT 0, consent_given INTEGER DEFAULT 0, consent_date TEXT DEFAULT '',
                created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP, updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
                created_by INTEGER);
            INSERT INTO patients (first_name, last_name, city) VALUES ('Amina', 'Benali', 'Oran');
            CREATE TABLE medications (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
                generic_name TEXT DEFAULT '', form TEXT DEFAULT '', dosages TEXT DEFAULT '');
            INSERT INTO medications (name) VALUES ('Doliprane');
            CREATE TABLE conventions (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_name TEXT NOT NULL);
            INSERT INTO conventions (entity_name) VALUES ('CNAS');
            CREATE TABLE attachments (id INTEGER PRIMARY KEY AUTOINCREMENT, patient_id INTEGER NOT NULL,
                consultation_id INTEGER, file_name TEXT NOT NULL, file_path TEXT NOT NULL);
            INSERT INTO attachments (patient_id, file_name, file_path) VALUES (1, 'a.pdf', '/tmp/a.pdf');
        )SQL");
    }
    prepare_database();
    db::Connection conn(db::Access::Read);
    const auto patient = conn.query_one("SELECT * FROM patients");
    EXPECT_EQ(patient->text(u"last_name"), "Benali");
    EXPECT_EQ(patient->text(u"city"), "Oran");
    EXPECT_TRUE(patient->contains(u"wilaya"));
    EXPECT_EQ(patient->text(u"wilaya"), "");
    // Rows from before the upgrade belong to no convention, which is null here and not 0 or empty
    // text.
    EXPECT_TRUE((*patient)[u"convention_id"].is_null());
    const QStringList columns = conn.table_columns("patients");
    EXPECT_EQ(columns.size(), 42);
    // The old table has 40 columns and gains two, which makes 42. SQLite's ADD COLUMN can only
    // append, hence their place at the end.
    EXPECT_EQ(columns.mid(columns.size() - 2), (QStringList{"wilaya", "convention_id"}));

    const auto medication = conn.query_one("SELECT * FROM medications");
    // The fallback of -1 differs from the expected 0, so a value that could not be read would not
    // pass for the default.
    EXPECT_EQ(medication->integer(u"is_narcotic", -1), 0);
    EXPECT_EQ(medication->text(u"conditionnement"), "");
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM medications").to_int(), 1) << "a filled catalogue is not seeded";

    const auto convention = conn.query_one("SELECT * FROM conventions");
    EXPECT_EQ(convention->text(u"discount_type"), "percentage");
    EXPECT_EQ(convention->real(u"discount_percent", -1), 0.0);
    EXPECT_EQ(conn.query_one("SELECT label FROM attachments")->text(u"label"), "");
}

TEST_F(SchemaTest, CascadesAndPlainReferences) {
    prepare_database();
    // The tables used here start empty, so the first row in each gets id 1. The literal ids in the
    // statements below depend on that.
    db::Connection conn(db::Access::Write);
    conn.exec("INSERT INTO patients (first_name, last_name) VALUES ('A', 'B')");
    conn.exec("INSERT INTO prescriptions (patient_id, prescription_date) VALUES (1, '2026-01-01')");
    conn.exec("INSERT INTO prescription_items (prescription_id, medication_name) VALUES (1, 'X')");
    // Deleting the prescription takes its items along.
    conn.exec("DELETE FROM prescriptions WHERE id = 1");
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM prescription_items").to_int(), 0);

    conn.exec("INSERT INTO consultations (patient_id, consultation_date) VALUES (1, '2026-01-01')");
    conn.exec("INSERT INTO vitals (patient_id, consultation_id, measurement_date) VALUES (1, 1, '2026-01-01')");
    // The vitals row points at the consultation without a cascade, so the delete is refused.
    // SQLite enforces foreign keys only on connections where they are switched on, so the test
    // also fails if Connection stops doing that.
    EXPECT_THROW(conn.exec("DELETE FROM consultations WHERE id = 1"), db::Error);
    EXPECT_THROW(conn.exec("DELETE FROM patients WHERE id = 1"), db::Error);
    // A refused delete undoes only itself: the rows inserted earlier on this connection are still
    // there.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM consultations").to_int(), 1);
}

TEST_F(SchemaTest, ErrorsCarrySqliteMessageAndRollBack) {
    prepare_database();
    try {
        // Declared inside the try block so that the exception destroys it before the handler runs.
        // The rollback is therefore done by the time the count is read below.
        db::Connection conn(db::Access::Write);
        conn.exec("INSERT INTO patients (first_name, last_name) VALUES ('A', 'B')");
        conn.exec("INSERT INTO no_such_table VALUES (1)");
        FAIL() << "expected an error";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "no such table: no_such_table");
    }
    db::Connection conn(db::Access::Read);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM patients").to_int(), 0) << "the failed use was rolled back";
}

TEST_F(SchemaTest, CommitOnNormalExitIsVisibleToTheNextUse) {
    prepare_database();
    {
        // No commit() call: reaching the end of the block without an exception is enough to store
        // the row.
        db::Connection conn(db::Access::Write);
        conn.execute("INSERT INTO patients (first_name, last_name) VALUES (?1, ?2)", {"Ali", "Haddad"});
    }
    db::Connection conn(db::Access::Read);
    EXPECT_EQ(conn.scalar("SELECT last_name FROM patients").to_text(), "Haddad");
}

TEST_F(SchemaTest, WriterWaitsForAnotherWriterInsteadOfFailing) {
    prepare_database();
    // Another process holds the write lock for a moment, then lets go.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db::get_db_path().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, while a plain BEGIN would wait for the first
    // write. The lock is thus surely held before the thread starts.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Until join() the handle is used by this thread alone; the main thread does not touch it.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(db::set_setting("cabinet_name", "Cabinet Atlas"));
    // The clock starts after the thread does, so part of the 300 ms may already be gone. The bound
    // of 250 leaves 50 ms for that and still proves that the write waited.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // The thread must finish before the handle it uses is closed, and a std::thread still joinable
    // when destroyed ends the program.
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(db::get_setting("cabinet_name"), "Cabinet Atlas");
}

TEST_F(SchemaTest, FoldFunctionLowersUnicodeInSql) {
    prepare_database();
    db::Connection conn(db::Access::Read);
    // SQLite's built-in lower() changes only ASCII letters by default, so accented capitals need
    // this function. The accents stay: É becomes é, not e.
    EXPECT_EQ(conn.scalar("SELECT fold(?1)", {"ÉLODIE Çà"}).to_text(), "élodie çà");
    EXPECT_EQ(conn.scalar("SELECT fold('ABC')").to_text(), "abc");
    // Null stays null and does not turn into empty text.
    EXPECT_TRUE(conn.scalar("SELECT fold(NULL)").is_null());
    // The C++ function gives the same kind of result as the SQL one, so text folded on either side
    // can be compared.
    EXPECT_EQ(db::fold_case("ÉCOLE"), "école");
}

} // namespace
