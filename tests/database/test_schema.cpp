#include "database/database.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <thread>

namespace {

class SchemaTest : public TestHome {};

// Lists the tables in the order they were created, which is the order of rowid in sqlite_master
// for a new file. Names starting with "sqlite_" are the engine's own, such as the sqlite_sequence
// table that AUTOINCREMENT brings, and would upset the comparison with the expected list.
QStringList table_names(db::Connection& conn) {
    QStringList out;
    for (const auto& r :
         conn.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                    "ORDER BY rowid"))
        out << r.text(u"name");
    return out;
}

// Every table in creation order with its columns in stored order, written
// "name TYPE[ NOT NULL][ DEFAULT x][ PRIMARY KEY]", and its references
// "column>table[ CASCADE]".
struct TableShape {
    const char* name;
    // Compared as a whole list, so an added, missing or moved column fails the test just as a
    // changed type does.
    QStringList columns;
    // The references of the table in one string, joined with ", " in the order they are declared,
    // or empty when it has none.
    const char* references;
};

// The tables of a freshly created file, built once on the first call and shared by reference
// afterwards. The order of tables and columns counts, so a new table goes where the schema creates
// it and db::kTableCount has to follow. An upgraded file may differ: a column added later lands at
// the end of its table there.
const std::vector<TableShape>& expected_tables() {
    static const std::vector<TableShape> tables = {
        {"users",
         {"id INTEGER PRIMARY KEY", "username TEXT NOT NULL", "password_hash TEXT NOT NULL",
          "salt TEXT NOT NULL", "first_name TEXT NOT NULL", "last_name TEXT NOT NULL",
          "title TEXT DEFAULT 'Dr'", "specialty TEXT DEFAULT ''", "rpps_number TEXT DEFAULT ''",
          "adeli_number TEXT DEFAULT ''", "email TEXT DEFAULT ''", "phone TEXT DEFAULT ''",
          "role TEXT DEFAULT 'practitioner'", "is_active INTEGER DEFAULT 1",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP", "last_login TIMESTAMP",
          "settings_json TEXT DEFAULT '{}'"},
         ""},
        {"patients",
         {"id INTEGER PRIMARY KEY",
          "first_name TEXT NOT NULL",
          "last_name TEXT NOT NULL",
          "birth_name TEXT DEFAULT ''",
          "gender TEXT DEFAULT ''",
          "birth_date TEXT DEFAULT ''",
          "birth_place TEXT DEFAULT ''",
          "ssn TEXT DEFAULT ''",
          "blood_group TEXT DEFAULT ''",
          "rhesus TEXT DEFAULT ''",
          "address TEXT DEFAULT ''",
          "postal_code TEXT DEFAULT ''",
          "city TEXT DEFAULT ''",
          "wilaya TEXT DEFAULT ''",
          "country TEXT DEFAULT 'Algerie'",
          "phone TEXT DEFAULT ''",
          "mobile TEXT DEFAULT ''",
          "email TEXT DEFAULT ''",
          "emergency_contact TEXT DEFAULT ''",
          "emergency_phone TEXT DEFAULT ''",
          "referring_doctor TEXT DEFAULT ''",
          "occupation TEXT DEFAULT ''",
          "photo_path TEXT DEFAULT ''",
          "allergies TEXT DEFAULT ''",
          "medical_history TEXT DEFAULT ''",
          "family_history TEXT DEFAULT ''",
          "notes TEXT DEFAULT ''",
          "parent_id INTEGER",
          "is_minor INTEGER DEFAULT 0",
          "insurance_name TEXT DEFAULT ''",
          "insurance_number TEXT DEFAULT ''",
          "mutual_name TEXT DEFAULT ''",
          "mutual_number TEXT DEFAULT ''",
          "ald_status INTEGER DEFAULT 0",
          "ald_details TEXT DEFAULT ''",
          "is_archived INTEGER DEFAULT 0",
          "consent_given INTEGER DEFAULT 0",
          "consent_date TEXT DEFAULT ''",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP",
          "updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP",
          "created_by INTEGER",
          "convention_id INTEGER DEFAULT NULL"},
         "parent_id>patients, created_by>users"},
        {"appointments",
         {"id INTEGER PRIMARY KEY", "patient_id INTEGER NOT NULL", "practitioner_id INTEGER",
          "appointment_date TEXT NOT NULL", "start_time TEXT NOT NULL", "end_time TEXT NOT NULL",
          "duration INTEGER DEFAULT 15", "appointment_type TEXT DEFAULT 'consultation'",
          "reason TEXT DEFAULT ''", "status TEXT DEFAULT 'scheduled'", "color TEXT DEFAULT '#006233'",
          "notes TEXT DEFAULT ''", "is_teleconsultation INTEGER DEFAULT 0", "reminder_sent INTEGER DEFAULT 0",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP", "updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, practitioner_id>users"},
        {"consultations",
         {"id INTEGER PRIMARY KEY",
          "patient_id INTEGER NOT NULL",
          "practitioner_id INTEGER",
          "appointment_id INTEGER",
          "consultation_date TEXT NOT NULL",
          "reason TEXT DEFAULT ''",
          "symptoms TEXT DEFAULT ''",
          "clinical_exam TEXT DEFAULT ''",
          "diagnosis TEXT DEFAULT ''",
          "diagnosis_code TEXT DEFAULT ''",
          "treatment TEXT DEFAULT ''",
          "notes TEXT DEFAULT ''",
          "follow_up TEXT DEFAULT ''",
          "weight REAL",
          "height REAL",
          "bmi REAL",
          "systolic_bp INTEGER",
          "diastolic_bp INTEGER",
          "heart_rate INTEGER",
          "temperature REAL",
          "spo2 INTEGER",
          "blood_glucose REAL",
          "respiratory_rate INTEGER",
          "consultation_type TEXT DEFAULT 'standard'",
          "ccam_code TEXT DEFAULT ''",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP",
          "updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, practitioner_id>users, appointment_id>appointments"},
        {"prescriptions",
         {"id INTEGER PRIMARY KEY", "patient_id INTEGER NOT NULL", "practitioner_id INTEGER",
          "consultation_id INTEGER", "prescription_date TEXT NOT NULL",
          "prescription_type TEXT DEFAULT 'standard'", "is_ald INTEGER DEFAULT 0",
          "is_renewable INTEGER DEFAULT 0", "renewal_count INTEGER DEFAULT 0",
          "max_renewals INTEGER DEFAULT 0", "notes TEXT DEFAULT ''", "status TEXT DEFAULT 'active'",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, practitioner_id>users, consultation_id>consultations"},
        {"prescription_items",
         {"id INTEGER PRIMARY KEY", "prescription_id INTEGER NOT NULL", "medication_name TEXT NOT NULL",
          "dosage TEXT DEFAULT ''", "form TEXT DEFAULT ''", "route TEXT DEFAULT 'oral'",
          "frequency TEXT DEFAULT ''", "duration TEXT DEFAULT ''", "quantity TEXT DEFAULT ''",
          "instructions TEXT DEFAULT ''", "is_generic INTEGER DEFAULT 0", "is_narcotic INTEGER DEFAULT 0",
          "sort_order INTEGER DEFAULT 0"},
         "prescription_id>prescriptions CASCADE"},
        {"medications",
         {"id INTEGER PRIMARY KEY", "name TEXT NOT NULL", "generic_name TEXT DEFAULT ''",
          "category TEXT DEFAULT ''", "form TEXT DEFAULT ''", "dosages TEXT DEFAULT ''",
          "conditionnement TEXT DEFAULT ''", "contraindications TEXT DEFAULT ''",
          "interactions TEXT DEFAULT ''", "side_effects TEXT DEFAULT ''", "pregnancy_risk TEXT DEFAULT ''",
          "is_generic INTEGER DEFAULT 0", "is_narcotic INTEGER DEFAULT 0", "atc_code TEXT DEFAULT ''"},
         ""},
        {"documents",
         {"id INTEGER PRIMARY KEY", "patient_id INTEGER NOT NULL", "practitioner_id INTEGER",
          "consultation_id INTEGER", "document_type TEXT NOT NULL", "title TEXT NOT NULL",
          "content TEXT DEFAULT ''", "file_path TEXT DEFAULT ''", "template_used TEXT DEFAULT ''",
          "is_signed INTEGER DEFAULT 0", "signed_date TEXT DEFAULT ''", "sent_date TEXT DEFAULT ''",
          "sent_to TEXT DEFAULT ''", "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, practitioner_id>users, consultation_id>consultations"},
        {"invoices",
         {"id INTEGER PRIMARY KEY",
          "invoice_number TEXT",
          "patient_id INTEGER NOT NULL",
          "practitioner_id INTEGER",
          "consultation_id INTEGER",
          "invoice_date TEXT NOT NULL",
          "act_code TEXT DEFAULT ''",
          "act_description TEXT DEFAULT ''",
          "base_amount REAL DEFAULT 0",
          "surcharge REAL DEFAULT 0",
          "total_amount REAL DEFAULT 0",
          "patient_share REAL DEFAULT 0",
          "insurance_share REAL DEFAULT 0",
          "mutual_share REAL DEFAULT 0",
          "payment_method TEXT DEFAULT ''",
          "payment_status TEXT DEFAULT 'pending'",
          "payment_date TEXT DEFAULT ''",
          "fse_status TEXT DEFAULT 'none'",
          "third_party TEXT DEFAULT 'none'",
          "notes TEXT DEFAULT ''",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, practitioner_id>users, consultation_id>consultations"},
        {"vaccinations",
         {"id INTEGER PRIMARY KEY", "patient_id INTEGER NOT NULL", "vaccine_name TEXT NOT NULL",
          "vaccine_brand TEXT DEFAULT ''", "lot_number TEXT DEFAULT ''", "injection_date TEXT NOT NULL",
          "injection_site TEXT DEFAULT ''", "dose_number INTEGER DEFAULT 1", "next_dose_date TEXT DEFAULT ''",
          "practitioner_id INTEGER", "notes TEXT DEFAULT ''",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, practitioner_id>users"},
        {"vitals",
         {"id INTEGER PRIMARY KEY", "patient_id INTEGER NOT NULL", "consultation_id INTEGER",
          "measurement_date TEXT NOT NULL", "weight REAL", "height REAL", "bmi REAL", "systolic_bp INTEGER",
          "diastolic_bp INTEGER", "heart_rate INTEGER", "temperature REAL", "spo2 INTEGER",
          "blood_glucose REAL", "respiratory_rate INTEGER", "waist_circumference REAL",
          "notes TEXT DEFAULT ''", "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, consultation_id>consultations"},
        {"lab_results",
         {"id INTEGER PRIMARY KEY", "patient_id INTEGER NOT NULL", "consultation_id INTEGER",
          "exam_type TEXT NOT NULL", "exam_name TEXT NOT NULL", "result_date TEXT DEFAULT ''",
          "result_value TEXT DEFAULT ''", "reference_range TEXT DEFAULT ''", "unit TEXT DEFAULT ''",
          "is_abnormal INTEGER DEFAULT 0", "file_path TEXT DEFAULT ''", "notes TEXT DEFAULT ''",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, consultation_id>consultations"},
        {"audit_log",
         {"id INTEGER PRIMARY KEY", "user_id INTEGER", "action TEXT NOT NULL", "entity_type TEXT",
          "entity_id INTEGER", "details TEXT DEFAULT ''", "ip_address TEXT DEFAULT ''",
          "timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "user_id>users"},
        {"document_templates",
         {"id INTEGER PRIMARY KEY", "name TEXT NOT NULL", "category TEXT DEFAULT ''",
          "content TEXT DEFAULT ''", "variables TEXT DEFAULT '[]'", "created_by INTEGER",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "created_by>users"},
        {"cabinet_settings",
         {"key TEXT PRIMARY KEY", "value TEXT DEFAULT ''", "updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         ""},
        {"appointment_types",
         {"id INTEGER PRIMARY KEY", "name TEXT NOT NULL", "duration INTEGER DEFAULT 15",
          "color TEXT DEFAULT '#006233'", "is_active INTEGER DEFAULT 1"},
         ""},
        {"medical_acts",
         {"id INTEGER PRIMARY KEY", "name TEXT NOT NULL", "code TEXT DEFAULT ''",
          "description TEXT DEFAULT ''", "default_price REAL DEFAULT 0", "category TEXT DEFAULT ''",
          "is_active INTEGER DEFAULT 1", "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         ""},
        {"consultation_acts",
         {"id INTEGER PRIMARY KEY", "consultation_id INTEGER NOT NULL", "act_id INTEGER NOT NULL",
          "price REAL DEFAULT 0", "notes TEXT DEFAULT ''"},
         "consultation_id>consultations CASCADE, act_id>medical_acts"},
        {"flash_prescriptions",
         {"id INTEGER PRIMARY KEY", "name TEXT NOT NULL", "description TEXT DEFAULT ''",
          "is_active INTEGER DEFAULT 1", "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         ""},
        {"flash_prescription_items",
         {"id INTEGER PRIMARY KEY", "flash_id INTEGER NOT NULL", "medication_name TEXT NOT NULL",
          "dosage TEXT DEFAULT ''", "form TEXT DEFAULT ''", "route TEXT DEFAULT 'oral'",
          "frequency TEXT DEFAULT ''", "duration TEXT DEFAULT ''", "quantity TEXT DEFAULT ''",
          "instructions TEXT DEFAULT ''", "sort_order INTEGER DEFAULT 0"},
         "flash_id>flash_prescriptions CASCADE"},
        {"conventions",
         {"id INTEGER PRIMARY KEY", "entity_name TEXT NOT NULL", "entity_type TEXT DEFAULT 'Mutuelle'",
          "discount_type TEXT DEFAULT 'percentage'", "discount_percent REAL DEFAULT 0",
          "notes TEXT DEFAULT ''", "is_active INTEGER DEFAULT 1",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         ""},
        {"convention_act_prices",
         {"id INTEGER PRIMARY KEY", "convention_id INTEGER NOT NULL", "act_id INTEGER NOT NULL",
          "custom_price REAL DEFAULT 0"},
         "convention_id>conventions CASCADE, act_id>medical_acts"},
        {"attachments",
         {"id INTEGER PRIMARY KEY", "patient_id INTEGER NOT NULL", "consultation_id INTEGER",
          "file_name TEXT NOT NULL", "file_path TEXT NOT NULL", "file_type TEXT DEFAULT ''",
          "description TEXT DEFAULT ''", "label TEXT DEFAULT ''",
          "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, consultation_id>consultations"},
        {"whatsapp_alert_templates",
         {"id INTEGER PRIMARY KEY", "name TEXT NOT NULL", "message TEXT NOT NULL DEFAULT ''",
          "is_active INTEGER DEFAULT 1", "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         ""},
        {"bilan_categories",
         {"id INTEGER PRIMARY KEY", "category_name TEXT NOT NULL", "sort_order INTEGER DEFAULT 0"},
         ""},
        {"bilan_items",
         {"id INTEGER PRIMARY KEY", "category_id INTEGER NOT NULL", "item_name TEXT NOT NULL",
          "sort_order INTEGER DEFAULT 0", "is_active INTEGER DEFAULT 1"},
         "category_id>bilan_categories CASCADE"},
        {"standalone_acts",
         {"id INTEGER PRIMARY KEY", "patient_id INTEGER NOT NULL", "act_id INTEGER NOT NULL",
          "price REAL DEFAULT 0", "act_date TEXT NOT NULL", "performed_by TEXT DEFAULT 'Secretaire'",
          "notes TEXT DEFAULT ''", "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"},
         "patient_id>patients, act_id>medical_acts"},

    };
    return tables;
}

QStringList column_shapes(db::Connection& conn, const QString& table) {
    QStringList out;
    for (const auto& c : conn.query("SELECT * FROM pragma_table_info(?1) ORDER BY cid", {table})) {
        QString shape = c.text(u"name") + ' ' + c.text(u"type");
        if (c.integer(u"notnull"))
            shape += " NOT NULL";
        // dflt_value holds the default as it was written, quotes included, so 'Dr' keeps its
        // quotes. A column without a default gives null here, while an explicit DEFAULT NULL gives
        // the text "NULL"; that is how convention_id differs from parent_id in patients.
        if (!c[u"dflt_value"].is_null())
            shape += " DEFAULT " + c.text(u"dflt_value");
        // pk is 0 for an ordinary column and otherwise the column's place in the primary key, so a
        // value other than 0 marks a key column.
        if (c.integer(u"pk"))
            shape += " PRIMARY KEY";
        out << shape;
    }
    return out;
}

// Writes the foreign keys of a table as "column>table". SQLite numbers them from the last one
// declared, so sorting by id downwards restores the order of the declaration. The delete action is
// written out when it is CASCADE.
QString reference_shapes(db::Connection& conn, const QString& table) {
    QStringList out;
    for (const auto& r : conn.query("SELECT * FROM pragma_foreign_key_list(?1) ORDER BY id DESC", {table}))
        out << r.text(u"from") + '>' + r.text(u"table") +
                   (r.text(u"on_delete") == "CASCADE" ? QString(" CASCADE") : QString());
    return out.join(", ");
}

TEST_F(SchemaTest, FirstStartCreatesFolderFileTablesAndIndexes) {
    // The application folder must be absent at first; otherwise finding the file afterwards would
    // not prove that the preparation created it.
    ASSERT_FALSE(QFileInfo::exists(QDir(home()).filePath("DrCalvenor")));
    prepare_database();
    const QString path = QDir(home()).filePath("DrCalvenor/calvenor.db");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(db::get_db_path(), path);

    db::Connection conn(db::Access::Read);
    QStringList expected_names;
    for (const auto& t : expected_tables())
        expected_names << t.name;
    // Fails first, and fatally, when the list here and the constant have drifted apart; comparing
    // the shapes would only bury that under many messages.
    ASSERT_EQ(expected_names.size(), db::kTableCount);
    // Compares names and creation order together. Parents come before the tables that refer to
    // them in this list, except that patients also refers to itself.
    EXPECT_EQ(table_names(conn), expected_names);
    for (const auto& t : expected_tables()) {
        EXPECT_EQ(column_shapes(conn, t.name), t.columns) << t.name;
        EXPECT_EQ(reference_shapes(conn, t.name), t.references) << t.name;
        // Identifiers of deleted rows are never handed out again.
        const QString sql = conn.scalar("SELECT sql FROM sqlite_master WHERE name = ?1", {t.name}).to_text();
        EXPECT_EQ(sql.contains("AUTOINCREMENT"), QString(t.name) != "cabinet_settings") << t.name;
    }
    // Collects the columns under a UNIQUE constraint. Origin 'u' keeps the indexes made for such
    // constraints and leaves out those made for a primary key or by CREATE INDEX.
    const auto unique_columns = [&](const QString& table) {
        QStringList out;
        for (const auto& i : conn.query(
                 "SELECT name FROM pragma_index_list(?1) WHERE \"unique\" = 1 AND origin = 'u'", {table}))
            for (const auto& c : conn.query("SELECT name FROM pragma_index_info(?1)", {i[u"name"]}))
                out << c.text(u"name");
        return out;
    };
    EXPECT_EQ(unique_columns("users"), QStringList{"username"});
    EXPECT_EQ(unique_columns("invoices"), QStringList{"invoice_number"});
    // The journal mode is stored in the file, so a connection opened later reports it too.
    EXPECT_EQ(conn.scalar("PRAGMA journal_mode").to_text(), "wal");
    // Enforcing foreign keys is a setting of each connection that SQLite normally leaves off. The
    // refused deletes and the cascades depend on every connection turning it on.
    EXPECT_EQ(conn.scalar("PRAGMA foreign_keys").to_int(), 1);

    // Holds the CREATE statements of the indexes. Those that SQLite makes itself for UNIQUE and
    // primary keys have no statement, and the query leaves them out.
    QStringList indexes;
    for (const auto& r :
         conn.query("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                    "ORDER BY name"))
        indexes << r.text(u"sql");
    // The five of the schema keep their names, the list and dashboard ones
    // their definitions; every other one is plain too.
    for (const char* named :
         {"CREATE INDEX idx_appointments_date ON appointments(appointment_date)",
          "CREATE INDEX idx_consultation_acts_act ON consultation_acts(act_id, consultation_id)",
          "CREATE INDEX idx_consultation_acts_consultation ON consultation_acts(consultation_id)",
          "CREATE INDEX idx_consultations_date ON consultations(consultation_date)",
          "CREATE INDEX idx_consultations_diagnosis ON consultations(diagnosis)",
          "CREATE INDEX idx_consultations_patient_date ON consultations(patient_id, consultation_date)",
          "CREATE INDEX idx_consultations_search ON consultations(id, patient_id, consultation_date, "
          "diagnosis, reason)",
          "CREATE INDEX idx_documents_created ON documents(created_at)",
          "CREATE INDEX idx_documents_type_created ON documents(document_type, created_at)",
          "CREATE INDEX idx_invoices_date ON invoices(invoice_date)",
          "CREATE INDEX idx_patients_created ON patients(created_at, is_archived)",
          "CREATE INDEX idx_patients_name ON patients(last_name, first_name)",
          "CREATE INDEX idx_patients_search ON patients(is_archived, id, last_name, first_name, phone, "
          "mobile, ssn)",
          "CREATE INDEX idx_patients_ssn ON patients(ssn)",
          "CREATE INDEX idx_prescription_items_prescription ON prescription_items(prescription_id)",
          "CREATE INDEX idx_prescriptions_date ON prescriptions(prescription_date)",
          "CREATE INDEX idx_standalone_acts_date ON standalone_acts(act_date)",
          "CREATE INDEX idx_audit_log_action_timestamp ON audit_log(action, timestamp)",
          "CREATE INDEX idx_audit_log_timestamp ON audit_log(timestamp)"})
        EXPECT_TRUE(indexes.contains(named)) << named;
    // A unique index would start with "CREATE UNIQUE INDEX" and fail here, so uniqueness stays a
    // matter of the table constraints checked above.
    for (const QString& sql : indexes)
        EXPECT_TRUE(sql.startsWith("CREATE INDEX idx_")) << sql.toStdString();

    // Every reference to a patient, a consultation or a parent row leads an
    // index: lookups by patient and the checks of a deletion seek instead
    // of reading the whole table. (Accounts and acts are never deleted
    // while in use.)
    for (const QString& table : table_names(conn)) {
        // The references are read from the file and not from the expected list, so a reference
        // added later is checked without any change here.
        for (const auto& fk :
             conn.query("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?1)", {table})) {
            const QString parent = fk.text(u"table");
            if (parent == "users" || parent == "medical_acts")
                continue;
            const QString column = fk.text(u"from");
            // seqno 0 is the first column of an index, and a lookup by one column can seek only if
            // that column leads. For consultation_acts.consultation_id the index on (act_id,
            // consultation_id) does not count, but the one on (consultation_id) does.
            const auto leading = conn.query("SELECT il.name FROM pragma_index_list(?1) il WHERE (SELECT name "
                                            "FROM pragma_index_info(il.name) "
                                            "WHERE seqno = 0) = ?2",
                                            {table, column});
            EXPECT_FALSE(leading.empty()) << table.toStdString() << "." << column.toStdString();
        }
    }
}

// Rows of a table in id order, each written "v1|v2|..." with reals kept
// as reals ("1500.0"), so a seed typed with the wrong storage class shows.
QStringList rows_of(db::Connection& conn, std::string_view sql) {
    // The query decides the order, so the callers sort by id when they expect the order of the
    // seeds.
    QStringList out;
    for (const auto& r : conn.query(sql)) {
        QStringList fields;
        for (const auto& [k, v] : r)
            fields << v.to_text();
        // An empty field leaves two bars side by side: "Consultation|C||1500.0|Consultation|1" is
        // an act without a description.
        out << fields.join('|');
    }
    return out;
}

TEST_F(SchemaTest, SeedsCatalogues) {
    prepare_database();
    db::Connection conn(db::Access::Read);
    // Compared row by row in id order, so the order of the seeds is part of what is fixed, along
    // with the durations and colours.
    EXPECT_EQ(rows_of(conn, "SELECT name, duration, color, is_active FROM appointment_types ORDER BY id"),
              (QStringList{"Consultation|15|#006233|1", "Suivi|15|#50C878|1", "Urgence|10|#FF4444|1",
                           "Bilan|30|#FF8C00|1", "Vaccination|10|#9B59B6|1", "Certificat|10|#795548|1",
                           "Acte technique|30|#607D8B|1"}));
    // The prices must read "1500.0" and not "1500", which shows that they are stored as reals, as
    // the column type asks.
    EXPECT_EQ(
        rows_of(conn, "SELECT name, code, description, default_price, category, is_active FROM medical_acts "
                      "ORDER BY id"),
        (QStringList{"Consultation|C||1500.0|Consultation|1", "Visite a domicile|V||2000.0|Consultation|1",
                     "Radiographie|RAD||3000.0|Imagerie|1", "Echographie|ECH||4000.0|Imagerie|1",
                     "ECG|ECG||2000.0|Exploration|1", "Glycemie capillaire|GLY||500.0|Biologie|1",
                     "Injection IM/SC|INJ||500.0|Acte|1", "Suture|SUT||3000.0|Acte|1",
                     "Pansement|PAN||1000.0|Acte|1", "Certificat medical|CERT||1000.0|Administratif|1"}));
    // The bracketed words are stored as they stand; seeding fills in no names or dates.
    EXPECT_EQ(rows_of(conn, "SELECT name, message, is_active FROM whatsapp_alert_templates ORDER BY id"),
              (QStringList{
                  "Rappel RDV|Bonjour [PATIENT_PRENOM], rappel pour votre RDV du [DATE_RDV] a [HEURE_RDV]. "
                  "Dr [NOM_MEDECIN], cabinet [CABINET].|1",
                  "Renouvellement ordonnance|Bonjour [PATIENT_PRENOM], votre ordonnance arrive a echeance. "
                  "Prenez RDV pour le renouvellement. Dr [NOM_MEDECIN].|1",
                  "Resultat disponible|Bonjour [PATIENT_PRENOM], vos resultats sont disponibles au cabinet. "
                  "Dr [NOM_MEDECIN].|1"}));
    // The longer catalogues are checked by number of rows alone, so changing the wording of an
    // entry does not touch this test, but adding or removing one does.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM bilan_categories").to_int(), 19);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM bilan_items").to_int(), 68);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM medications").to_int(), 19);
    // Seeded rows carry the database's own UTC stamp.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")
                    .match(conn.scalar("SELECT created_at FROM medical_acts LIMIT 1").to_text())
                    .hasMatch());
}

// Seeding is decided table by table, on whether the table has any row at all. A user who deletes
// every entry gets the seeds back at the next start, while one who switches entries off keeps that
// choice.
TEST_F(SchemaTest, EmptiedCataloguesAreSeededAgainAtTheNextStart) {
    prepare_database();
    {
        // Empties two catalogues but only deactivates an act in the third, so both sides of the
        // rule are tried in a single start. The block ends the use before the next start opens the
        // file.
        db::Connection conn(db::Access::Write);
        conn.exec("DELETE FROM whatsapp_alert_templates; DELETE FROM appointment_types");
        conn.exec("UPDATE medical_acts SET is_active = 0 WHERE code = 'C'");
        conn.commit();
    }
    // Calls the preparation directly, as the next start of the program would.
    db::init_database();
    db::Connection conn(db::Access::Read);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM whatsapp_alert_templates").to_int(), 3);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM appointment_types").to_int(), 7);
    // A table that still has rows is left alone, even when all are inactive.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM medical_acts").to_int(), 10);
    // The act is still inactive, so the start neither seeded the table again nor reset its flags.
    // A second seeding would also have doubled the count of 10 above.
    EXPECT_EQ(conn.scalar("SELECT is_active FROM medical_acts WHERE code = 'C'").to_int(), 0);
}

TEST_F(SchemaTest, SecondStartChangesNothing) {
    prepare_database();
    // Takes a full picture of the file as text: each row of each table, then each CREATE
    // statement. The connection closes when the lambda returns, so none is left open while the
    // second preparation runs.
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
        // Indexes are in sqlite_master as well, so one that was dropped, added or defined
        // differently would change the picture.
        for (const auto& r : conn.query("SELECT sql FROM sqlite_master ORDER BY name"))
            out << r.text(u"sql");
        return out;
    };
    // Taken after the first preparation. What that one created or seeded is the starting point,
    // and the second has nothing left to do.
    const QStringList before = dump();
    prepare_database();
    EXPECT_EQ(dump(), before);
}

// A file written by an older version: tables lack the later columns and
// already hold rows.
TEST_F(SchemaTest, OlderFileGainsMissingColumnsWithDefaults) {
    // SQLite creates a missing database file but not the folder it belongs in, so the folder has
    // to be there before the old file is written.
    QDir().mkpath(QDir(home()).filePath("DrCalvenor"));
    {
        db::Connection conn(db::Access::Write);
        // Here patients lacks wilaya and convention_id, medications and attachments lack several
        // later columns, and conventions has its first two alone. Each table holds one row, so the
        // test also sees what existing rows get in the added columns.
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
        conn.commit();
    }
    // The tables exist already, so creating them cannot supply the missing columns; the
    // preparation has to add each one.
    prepare_database();
    db::Connection conn(db::Access::Read);
    const auto patient = conn.query_one("SELECT * FROM patients");
    EXPECT_EQ(patient->text(u"last_name"), "Benali");
    EXPECT_EQ(patient->text(u"city"), "Oran");
    // Asks first whether the column is there at all, so that the empty text on the next line is
    // known to be its default.
    EXPECT_TRUE(patient->contains(u"wilaya"));
    EXPECT_EQ(patient->text(u"wilaya"), "");
    EXPECT_TRUE((*patient)[u"convention_id"].is_null());
    const QStringList columns = conn.table_columns("patients");
    // The old table has 40 columns, and the two added ones bring it to the 42 of a fresh file.
    EXPECT_EQ(columns.size(), 42);
    // Added columns go to the end, while a fresh file has wilaya right after city. The two kinds
    // of file therefore differ in column order, and rows must be read by column name and not by
    // position.
    EXPECT_EQ(columns.mid(columns.size() - 2), (QStringList{"wilaya", "convention_id"}));

    const auto medication = conn.query_one("SELECT * FROM medications");
    // The fallback of -1 differs from the expected 0, so a missing or null value would show and
    // could not pass for the default.
    EXPECT_EQ(medication->integer(u"is_narcotic", -1), 0);
    EXPECT_EQ(medication->text(u"conditionnement"), "");
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM medications").to_int(), 1)
        << "a filled catalogue is not seeded";

    const auto convention = conn.query_one("SELECT * FROM conventions");
    EXPECT_EQ(convention->text(u"discount_type"), "percentage");
    // The same use of a fallback: -1 would appear if the added column held no default for the old
    // row.
    EXPECT_EQ(convention->real(u"discount_percent", -1), 0.0);
    EXPECT_EQ(conn.query_one("SELECT label FROM attachments")->text(u"label"), "");
}

// Only a column that is there after all counts as added: a file whose
// table cannot take a missing column stops the start with the refusal, and
// nothing of the preparation stays.
TEST_F(SchemaTest, AColumnThatCannotBeAddedStopsTheStart) {
    QDir().mkpath(QDir(home()).filePath("DrCalvenor"));
    // Filled from a live connection, so the table built below reaches the limit really in force
    // and not an assumed number.
    int max_columns = 0;
    {
        db::Connection conn(db::Access::Read);
        // Passing -1 to sqlite3_limit reads the current limit and leaves it unchanged.
        max_columns = sqlite3_limit(conn.handle(), SQLITE_LIMIT_COLUMN, -1);
    }
    QString full = QStringLiteral("CREATE TABLE conventions (id INTEGER PRIMARY KEY, entity_name TEXT");
    // Counting starts at 3 because id and entity_name are already there. With a limit of 2000 the
    // loop adds c3 to c2000, which makes exactly 2000 columns: the table can still be created, but
    // it cannot take one more.
    for (int i = 3; i <= max_columns; ++i)
        full += QStringLiteral(", c%1").arg(i);
    full += u')';
    // Both cases lack discount_type, and each refuses ALTER TABLE for its own reason. The refusal
    // field holds the beginning of SQLite's message, which must reach the user inside the French
    // sentence.
    const struct {
        const char* name;
        QString sql;
        const char* refusal;
    } cases[] = {
        {"a view", QStringLiteral("CREATE VIEW conventions AS SELECT 1 AS id, 'CNAS' AS entity_name"),
         "Cannot add a column to a view"},
        {"a table at the column limit", full, "too many columns on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file. The -wal and -shm files go too, because a log left from
        // the previous case does not belong to the new database.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(db::get_db_path() + QLatin1String(suffix));
        write_sql(c.sql.toStdString());
        // Runs at once and closes its connection before the preparation begins. A view is not a
        // table, so the list is empty in the view case and holds conventions alone in the other.
        const QStringList before = [] {
            db::Connection conn(db::Access::Read);
            return table_names(conn);
        }();
        try {
            db::init_database();
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the
            // check of the tables after the catch still runs and so does the next case.
            ADD_FAILURE() << "the preparation went on without conventions.discount_type";
        } catch (const db::Error& e) {
            // Only the beginning is compared, because SQLite may add the name of the table after
            // its own words.
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("La colonne discount_type de la table conventions n'a pas pu etre ajoutee au "
                               "fichier : ") +
                QString::fromLatin1(c.refusal)))
                << e.message().toStdString();
            // The message is already in French, so the translation step must hand it back
            // unchanged.
            EXPECT_EQ(db::french_message(e), e.message());
            // Tells the caller that the file is as it was before the attempt.
            EXPECT_TRUE(e.rolled_back());
        }
        db::Connection conn(db::Access::Read);
        // The same list as before means that tables created earlier in the failed preparation are
        // gone too, not just the column that was refused.
        EXPECT_EQ(table_names(conn), before) << "the preparation rolled back whole";
    }
}

// Works with raw SQL in one write connection, so what it sees is the schema's own rules without
// the help of the record functions.
TEST_F(SchemaTest, CascadesAndPlainReferences) {
    prepare_database();
    db::Connection conn(db::Access::Write);
    // The tables are empty and number their rows from 1, which is why the statements below can
    // name id 1 directly.
    conn.exec("INSERT INTO patients (first_name, last_name) VALUES ('A', 'B')");
    conn.exec("INSERT INTO prescriptions (patient_id, prescription_date) VALUES (1, '2026-01-01')");
    conn.exec("INSERT INTO prescription_items (prescription_id, medication_name) VALUES (1, 'X')");
    conn.exec("DELETE FROM prescriptions WHERE id = 1");
    // The item was never deleted explicitly; it went through the cascade of its reference to the
    // prescription.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM prescription_items").to_int(), 0);

    conn.exec("INSERT INTO consultations (patient_id, consultation_date) VALUES (1, '2026-01-01')");
    conn.exec(
        "INSERT INTO vitals (patient_id, consultation_id, measurement_date) VALUES (1, 1, '2026-01-01')");
    // The vitals row still names this consultation and its reference has no cascade, so the bare
    // DELETE is refused. This is why deleting a consultation through the record functions has to
    // clear such links first.
    EXPECT_THROW(conn.exec("DELETE FROM consultations WHERE id = 1"), db::Error);
    // The patient is still named by the consultation and by the vitals, and neither reference
    // cascades, so medical history cannot vanish along with a patient.
    EXPECT_THROW(conn.exec("DELETE FROM patients WHERE id = 1"), db::Error);
    // A refused statement undoes only itself. The transaction stays open, so the count can be read
    // and the earlier inserts can still be committed.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM consultations").to_int(), 1);
    conn.commit();
}

TEST_F(SchemaTest, ErrorsCarrySqliteMessageAndRollBack) {
    prepare_database();
    try {
        // Declared inside the try block, so the connection is destroyed, and its work rolled back,
        // before the handler runs.
        db::Connection conn(db::Access::Write);
        conn.exec("INSERT INTO patients (first_name, last_name) VALUES ('A', 'B')");
        // The first insert succeeded, so it is the one whose fate is checked afterwards; this one
        // only causes the failure.
        conn.exec("INSERT INTO no_such_table VALUES (1)");
        FAIL() << "expected an error";
    } catch (const db::Error& e) {
        // The message is SQLite's own text, with no prefix or translation added at this level.
        EXPECT_EQ(e.message(), "no such table: no_such_table");
    }
    db::Connection conn(db::Access::Read);
    // A new connection is needed to see what really reached the file. Without the rollback the
    // count would be 1.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM patients").to_int(), 0) << "the failed use was rolled back";
}

TEST_F(SchemaTest, ACommittedUseIsVisibleToTheNextUse) {
    prepare_database();
    {
        // The block closes the writing connection, so the reading one below can find the row only
        // if it was committed.
        db::Connection conn(db::Access::Write);
        conn.execute("INSERT INTO patients (first_name, last_name) VALUES (?1, ?2)", {"Ali", "Haddad"});
        conn.commit();
    }
    db::Connection conn(db::Access::Read);
    EXPECT_EQ(conn.scalar("SELECT last_name FROM patients").to_text(), "Haddad");
}

TEST_F(SchemaTest, DeletedRowsDoNotStayReadableInTheFile) {
    prepare_database();
    // Plain ASCII, so its bytes in the file are the same as here and a simple search of the raw
    // content can find them.
    const QByteArray secret = "EAAG-jeton-secret-0123456789";
    // Stored through the normal path first, so that there is something to erase.
    db::set_setting("wa_test_token", QString::fromLatin1(secret));
    {
        db::Connection conn(db::Access::Write);
        // With secure_delete on, SQLite overwrites deleted content with zeros. With it off, the
        // row would be unlinked but its bytes could stay in the page until they are reused.
        EXPECT_EQ(conn.scalar("PRAGMA secure_delete").to_int(), 1);
        conn.execute("DELETE FROM cabinet_settings WHERE key = 'wa_test_token'");
        conn.commit();
    }
    {
        // Every page back in the main file, as a backup copies it.
        db::Connection conn(db::Access::Read);
        // Ends the transaction this connection has open, since a checkpoint cannot run inside one.
        conn.commit();
        // Copies the pages from the write-ahead log into the main file and cuts the log to zero
        // length. Otherwise the main file could lack the deletion, which would still be in the
        // log.
        conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QFile file(db::get_db_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes and not a query result, because a query would miss the row whether or
    // not its content had been wiped.
    EXPECT_FALSE(file.readAll().contains(secret));
}

TEST_F(SchemaTest, WriterWaitsForAnotherWriterInsteadOfFailing) {
    prepare_database();
    // Another process holds the write lock for a moment, then lets go.
    sqlite3* other = nullptr;
    // A bare handle opened beside the application's own connections. It takes locks of its own,
    // just as a second program on the same file would.
    ASSERT_EQ(sqlite3_open(db::get_db_path().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write
    // and leave a gap.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Commits from a second thread because the main one is about to block in set_setting. The 300
    // ms is far below the time a writer is prepared to wait, so the save is delayed but does not
    // fail.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    // The other writer's change lands first whatever the timing: the lock
    // was taken before the save started, so the save waited for it.
    ASSERT_EQ(sqlite3_exec(other, "UPDATE cabinet_settings SET value = 'Autre' WHERE key = 'cabinet_name'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Has to wait for the other commit and then write. A writer that gave up at the first lock
    // would throw here.
    EXPECT_NO_THROW(db::set_setting("cabinet_name", "Cabinet Atlas"));
    // Joined before the handle is closed because the thread still uses it, and a std::thread
    // destroyed while joinable ends the program.
    release.join();
    sqlite3_close(other);
    // The save was the second to write, so its value replaces "Autre".
    EXPECT_EQ(db::get_setting("cabinet_name"), "Cabinet Atlas");
}

// Another workstation holds the write lock for longer than a start waits
// (5 s): a file already up to date starts with reads alone. A start that
// asked for the lock would fail here with the engine's lock error.
class UpToDateStartTest : public SchemaTest, public ::testing::WithParamInterface<bool> {};

// Prepares the file while nobody holds the lock, then repeats the start with the lock taken.
// Nothing lets the lock go until both calls are over, so waiting longer would not rescue a start
// that needs to write.
TEST_P(UpToDateStartTest, NeedsNoWriteLock) {
    // False runs the test on the file in the home folder, true on a file reached through the
    // network path setting.
    const bool shared = GetParam();
    // Declared outside the if because the folder is deleted together with this object, and the
    // shared file has to last until the end of the test.
    QTemporaryDir share;
    if (shared) {
        const QString path = QDir(share.path()).filePath("cabinet.db");
        // The file is created before the setting points to it, so the application finds an
        // existing database there.
        create_shared_file(path);
        db::set_network_db_path(path);
    }
    prepare_database();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db::get_db_path().toUtf8().constData(), &other), SQLITE_OK);
    // Takes the lock and changes a setting without committing, so there is both a lock to run into
    // and an unfinished value that must not be seen.
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; UPDATE cabinet_settings SET value = 'Autre' WHERE key = "
                           "'cabinet_name'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_NO_THROW(db::init_database());
    // Creating the default account is part of a start too, so with the file already prepared it
    // must also manage by reading alone.
    EXPECT_NO_THROW(db::create_default_user());
    // A reader gets the last committed value, which is the seeded name and not "Autre".
    EXPECT_EQ(db::get_setting("cabinet_name"), "Cabinet Medical") << "the other writer's change is not ours";
    // Drops the other writer's change and lets the lock go before the handle is closed.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// Runs the test once for each kind of file and names the runs LocalFile and SharedFile, so a
// failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Files, UpToDateStartTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SharedFile" : "LocalFile"; });

// Whatever a later start would change is seen by its reading first: each
// of these files gets the change.
TEST_F(SchemaTest, EveryChangeAStartMakesIsSeenBeforeTheWriteLockIsTaken) {
    // One way in which a file can fall short of what a start would leave, with a query that
    // recognises the repair.
    struct Damage {
        // Run on a fully prepared file, so the start that follows has this one thing to put right.
        const char* sql;
        const char* check; // counts 1 once repaired
    };
    // Each check gives 0 while the damage is there and 1 once it is repaired. A comparison does
    // this where a plain count would not: the bilan categories come back as 19 rows, and "COUNT(*)
    // > 0" turns that into 1. In the last entry the repair is a removal, so the comparison is with
    // 0.
    const Damage damages[] = {
        {"DROP INDEX idx_vitals_consultation",
         "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_vitals_consultation'"},
        {"DROP TABLE lab_results", "SELECT COUNT(*) FROM sqlite_master WHERE name = 'lab_results'"},
        {"ALTER TABLE attachments DROP COLUMN label",
         "SELECT COUNT(*) FROM pragma_table_info('attachments') WHERE name = 'label'"},
        {"DELETE FROM bilan_categories", "SELECT COUNT(*) > 0 FROM bilan_categories"},
        {"DELETE FROM cabinet_settings WHERE key = 'prescription_font_family'",
         "SELECT COUNT(*) FROM cabinet_settings WHERE key = 'prescription_font_family'"},
        // A file prepared by an earlier version holds an index nothing reads.
        {"CREATE INDEX idx_patients_active_created ON patients(created_at) WHERE is_archived = 0",
         "SELECT COUNT(*) = 0 FROM sqlite_master WHERE name = 'idx_patients_active_created'"},
    };
    prepare_database();
    // The cases share one file and run in turn. Each damage is repaired before the next is made,
    // so a failed repair could also disturb the cases after it.
    for (const Damage& damage : damages) {
        {
            db::Connection conn(db::Access::Write);
            conn.exec(damage.sql);
            // Proves that the damage took hold; otherwise the check after the start would pass
            // without anything having been repaired. The connection sees its own change before the
            // commit.
            ASSERT_EQ(conn.scalar(damage.check).to_int(), 0) << damage.sql;
            conn.commit();
        }
        // If the first reading overlooked the damage, the start would take the file for an
        // up-to-date one and leave it as it is.
        db::init_database();
        db::Connection conn(db::Access::Read);
        EXPECT_EQ(conn.scalar(damage.check).to_int(), 1) << damage.sql;
    }
}

// SQLite's built-in lower() handles ASCII letters alone unless it is extended, so searches in
// names need a function of their own. The same folding has to be available in SQL and in C++.
TEST_F(SchemaTest, FoldFunctionLowersUnicodeInSql) {
    prepare_database();
    db::Connection conn(db::Access::Read);
    // Capitals become small letters but accents stay: "É" turns into "é", not into "e".
    EXPECT_EQ(conn.scalar("SELECT fold(?1)", {"ÉLODIE Çà"}).to_text(), "élodie çà");
    EXPECT_EQ(conn.scalar("SELECT fold('ABC')").to_text(), "abc");
    // Null stays null, so a missing value does not turn into an empty text.
    EXPECT_TRUE(conn.scalar("SELECT fold(NULL)").is_null());
    EXPECT_EQ(db::fold_case("ÉCOLE"), "école");
}

// Tests the SQL function and its C++ counterpart on the same cases, so that a search done in the
// database and one done in memory agree.
TEST_F(SchemaTest, ContainsTextMatchesLiterallyWithoutRegardToCase) {
    prepare_database();
    struct Case {
        // A db::Value and not a text, so the cases can include a null and a number.
        db::Value text;
        QString needle;
        bool expected;
    };
    // "%" and "_" are searched for as ordinary characters; as LIKE wildcards they would match
    // "abcd". Accents count, so "élo" is not found in "Elodie", and the number 1500 is searched as
    // the text "1500". In "aaab" the search for "aab" fails at the first letter and succeeds at
    // the second, which a search that skips too far after a partial match would miss.
    const Case cases[] = {
        {"Benali", "ben", true},      {"BENALI", "Ali", true}, {"Benali", "", true},
        {"Benali", "benalix", false}, {"Benali", "x", false},  {db::Value(), "a", false},
        {"100% sûr", "%", true},      {"ab_cd", "_", true},    {"abcd", "%", false},
        {"abcd", "_", false},         {"Élodie", "élo", true}, {"ÉLODIE", "élodie", true},
        {"Elodie", "élo", false},     {"Chérif", "CHÉ", true}, {"0555 12 34", "55 1", true},
        {1500, "50", true},           {"aaab", "aab", true},   {"Ab", "b", true},
    };
    db::Connection conn(db::Access::Read);
    // One statement rebound for every case: the cached needle must follow.
    db::Statement st = conn.prepare("SELECT contains_text(?1, ?2)");
    for (const auto& c : cases) {
        // Both parameters change from case to case. A needle kept from the previous binding would
        // give wrong answers, for example for "benalix" right after an empty needle.
        st.bind({c.text, c.needle});
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.column(0).to_int(), c.expected ? 1 : 0)
            << c.text.to_text().toStdString() << " / " << c.needle.toStdString();
        // The C++ function takes text, so a null reaches it as an empty text. An empty needle is
        // found even in that, which is what the second half of the expectation allows for.
        EXPECT_EQ(db::contains_folded(c.text.to_text(), c.needle),
                  c.expected || (c.text.is_null() && c.needle.isEmpty()));
    }
}

} // namespace

namespace {

// Fixes how reals become text, since this form is compared elsewhere in these tests and tells a
// real from an integer.
TEST(RecordValues, RealTextIsTheShortestFormWithAFraction) {
    // Plain notation holds from 0.0001 up to below 1e16 and carries a fraction even for whole
    // values, so 1e15 is written "1000000000000000.0" and 1e16 "1e+16". Exponents have a sign and
    // at least two digits, as in "1e-05". Only the digits needed to read back the same number
    // appear: 0.1 stays "0.1", while 1.2345678901234568e17 needs all seventeen.
    const std::pair<double, const char*> cases[] = {
        {1500.0, "1500.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1500.75, "1500.75"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.2345678901234568e17, "1.2345678901234568e+17"},
        {1e20, "1e+20"},
        {-1e20, "-1e+20"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(db::real_text(value), expected) << value;
    // The stored type decides the text: the real 1500 ends in ".0" and the integer 1500 does not.
    EXPECT_EQ(db::Value(1500.0).to_text(), "1500.0");
    EXPECT_EQ(db::Value(1500).to_text(), "1500");
}

TEST(RecordValues, IntegerReadingFollowsSqlite) {
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, and numbers in text are
    // read the same way, with surrounding spaces ignored. Values beyond the range stop at the
    // largest or smallest 64-bit integer, since converting them directly would be undefined in
    // C++. Not-a-number, text without a number and null give the fallback.
    const std::pair<db::Value, qint64> cases[] = {
        {db::Value(42), 42},
        {db::Value(2.9), 2},
        {db::Value(-2.9), -2},
        {db::Value(" 17 "), 17},
        {db::Value("3.7"), 3},
        {db::Value(1e30), std::numeric_limits<qint64>::max()},
        {db::Value(-1e30), std::numeric_limits<qint64>::min()},
        {db::Value("1e30"), std::numeric_limits<qint64>::max()},
        {db::Value(std::numeric_limits<double>::quiet_NaN()), -1},
        {db::Value("douze"), -1},
        {db::Value(), -1},
    };
    // The fallback passed is -1, which no valid case in the list expects, so a value that could
    // not be read is never mistaken for one that was.
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(value.to_int(-1), expected) << value.to_text().toStdString();
}

} // namespace
