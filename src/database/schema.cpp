/*
 * Brings a database file to the layout the program works with: tables, added columns, indexes, and
 * first rows for catalogues and settings. init_database first checks the file with reads alone and
 * returns when nothing is left to do; otherwise prepare runs every step on one write connection,
 * committed once at the end. Both paths use the same SQL texts and upgrade lists, the check taking
 * its table and index names from the very statements that prepare executes. The steps are ordered,
 * since columns and indexes need their tables and the seeds need them all.
 */
#include "database/schema.h"

#include "core/error.h"
#include "database/bilan.h"
#include "database/connection.h"
#include "database/medications.h"
#include "database/seeds.h"

#include <QRegularExpression>
#include <QSet>

namespace db {
namespace {

// Tables are created in this order; the upgrade steps sit between them
// where older versions of the file gained their columns.
constexpr std::string_view kCreateCore = R"SQL(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT UNIQUE NOT NULL,
    password_hash TEXT NOT NULL,
    salt TEXT NOT NULL,
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    title TEXT DEFAULT 'Dr',
    specialty TEXT DEFAULT '',
    rpps_number TEXT DEFAULT '',
    adeli_number TEXT DEFAULT '',
    email TEXT DEFAULT '',
    phone TEXT DEFAULT '',
    role TEXT DEFAULT 'practitioner',
    is_active INTEGER DEFAULT 1,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    last_login TIMESTAMP,
    settings_json TEXT DEFAULT '{}'
);
CREATE TABLE IF NOT EXISTS patients (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    birth_name TEXT DEFAULT '',
    gender TEXT DEFAULT '',
    birth_date TEXT DEFAULT '',
    birth_place TEXT DEFAULT '',
    ssn TEXT DEFAULT '',
    blood_group TEXT DEFAULT '',
    rhesus TEXT DEFAULT '',
    address TEXT DEFAULT '',
    postal_code TEXT DEFAULT '',
    city TEXT DEFAULT '',
    wilaya TEXT DEFAULT '',
    country TEXT DEFAULT 'Algerie',
    phone TEXT DEFAULT '',
    mobile TEXT DEFAULT '',
    email TEXT DEFAULT '',
    emergency_contact TEXT DEFAULT '',
    emergency_phone TEXT DEFAULT '',
    referring_doctor TEXT DEFAULT '',
    occupation TEXT DEFAULT '',
    photo_path TEXT DEFAULT '',
    allergies TEXT DEFAULT '',
    medical_history TEXT DEFAULT '',
    family_history TEXT DEFAULT '',
    notes TEXT DEFAULT '',
    parent_id INTEGER,
    is_minor INTEGER DEFAULT 0,
    insurance_name TEXT DEFAULT '',
    insurance_number TEXT DEFAULT '',
    mutual_name TEXT DEFAULT '',
    mutual_number TEXT DEFAULT '',
    ald_status INTEGER DEFAULT 0,
    ald_details TEXT DEFAULT '',
    is_archived INTEGER DEFAULT 0,
    consent_given INTEGER DEFAULT 0,
    consent_date TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    created_by INTEGER,
    FOREIGN KEY (parent_id) REFERENCES patients(id),
    FOREIGN KEY (created_by) REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS appointments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    practitioner_id INTEGER,
    appointment_date TEXT NOT NULL,
    start_time TEXT NOT NULL,
    end_time TEXT NOT NULL,
    duration INTEGER DEFAULT 15,
    appointment_type TEXT DEFAULT 'consultation',
    reason TEXT DEFAULT '',
    status TEXT DEFAULT 'scheduled',
    color TEXT DEFAULT '#006233',
    notes TEXT DEFAULT '',
    is_teleconsultation INTEGER DEFAULT 0,
    reminder_sent INTEGER DEFAULT 0,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (practitioner_id) REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS consultations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    practitioner_id INTEGER,
    appointment_id INTEGER,
    consultation_date TEXT NOT NULL,
    reason TEXT DEFAULT '',
    symptoms TEXT DEFAULT '',
    clinical_exam TEXT DEFAULT '',
    diagnosis TEXT DEFAULT '',
    diagnosis_code TEXT DEFAULT '',
    treatment TEXT DEFAULT '',
    notes TEXT DEFAULT '',
    follow_up TEXT DEFAULT '',
    weight REAL,
    height REAL,
    bmi REAL,
    systolic_bp INTEGER,
    diastolic_bp INTEGER,
    heart_rate INTEGER,
    temperature REAL,
    spo2 INTEGER,
    blood_glucose REAL,
    respiratory_rate INTEGER,
    consultation_type TEXT DEFAULT 'standard',
    ccam_code TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (practitioner_id) REFERENCES users(id),
    FOREIGN KEY (appointment_id) REFERENCES appointments(id)
);
CREATE TABLE IF NOT EXISTS prescriptions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    practitioner_id INTEGER,
    consultation_id INTEGER,
    prescription_date TEXT NOT NULL,
    prescription_type TEXT DEFAULT 'standard',
    is_ald INTEGER DEFAULT 0,
    is_renewable INTEGER DEFAULT 0,
    renewal_count INTEGER DEFAULT 0,
    max_renewals INTEGER DEFAULT 0,
    notes TEXT DEFAULT '',
    status TEXT DEFAULT 'active',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (practitioner_id) REFERENCES users(id),
    FOREIGN KEY (consultation_id) REFERENCES consultations(id)
);
CREATE TABLE IF NOT EXISTS prescription_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    prescription_id INTEGER NOT NULL,
    medication_name TEXT NOT NULL,
    dosage TEXT DEFAULT '',
    form TEXT DEFAULT '',
    route TEXT DEFAULT 'oral',
    frequency TEXT DEFAULT '',
    duration TEXT DEFAULT '',
    quantity TEXT DEFAULT '',
    instructions TEXT DEFAULT '',
    is_generic INTEGER DEFAULT 0,
    is_narcotic INTEGER DEFAULT 0,
    sort_order INTEGER DEFAULT 0,
    FOREIGN KEY (prescription_id) REFERENCES prescriptions(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS medications (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    generic_name TEXT DEFAULT '',
    category TEXT DEFAULT '',
    form TEXT DEFAULT '',
    dosages TEXT DEFAULT '',
    conditionnement TEXT DEFAULT '',
    contraindications TEXT DEFAULT '',
    interactions TEXT DEFAULT '',
    side_effects TEXT DEFAULT '',
    pregnancy_risk TEXT DEFAULT '',
    is_generic INTEGER DEFAULT 0,
    is_narcotic INTEGER DEFAULT 0,
    atc_code TEXT DEFAULT ''
);
)SQL";

// Dates are TEXT, so their indexes and sorts follow time only when dates are written year first
// with padded months and days. invoice_number is unique yet may be NULL: SQLite accepts many rows
// with NULL there, but refuses a second row with the same text, the empty text included. Only
// consultation_acts follows its consultation when that is deleted; the other references name no
// action, so with foreign keys enforced they make the database refuse to delete a row still
// referred to.
constexpr std::string_view kCreateRecords = R"SQL(
CREATE TABLE IF NOT EXISTS documents (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    practitioner_id INTEGER,
    consultation_id INTEGER,
    document_type TEXT NOT NULL,
    title TEXT NOT NULL,
    content TEXT DEFAULT '',
    file_path TEXT DEFAULT '',
    template_used TEXT DEFAULT '',
    is_signed INTEGER DEFAULT 0,
    signed_date TEXT DEFAULT '',
    sent_date TEXT DEFAULT '',
    sent_to TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (practitioner_id) REFERENCES users(id),
    FOREIGN KEY (consultation_id) REFERENCES consultations(id)
);
CREATE TABLE IF NOT EXISTS invoices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_number TEXT UNIQUE,
    patient_id INTEGER NOT NULL,
    practitioner_id INTEGER,
    consultation_id INTEGER,
    invoice_date TEXT NOT NULL,
    act_code TEXT DEFAULT '',
    act_description TEXT DEFAULT '',
    base_amount REAL DEFAULT 0,
    surcharge REAL DEFAULT 0,
    total_amount REAL DEFAULT 0,
    patient_share REAL DEFAULT 0,
    insurance_share REAL DEFAULT 0,
    mutual_share REAL DEFAULT 0,
    payment_method TEXT DEFAULT '',
    payment_status TEXT DEFAULT 'pending',
    payment_date TEXT DEFAULT '',
    fse_status TEXT DEFAULT 'none',
    third_party TEXT DEFAULT 'none',
    notes TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (practitioner_id) REFERENCES users(id),
    FOREIGN KEY (consultation_id) REFERENCES consultations(id)
);
CREATE TABLE IF NOT EXISTS vaccinations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    vaccine_name TEXT NOT NULL,
    vaccine_brand TEXT DEFAULT '',
    lot_number TEXT DEFAULT '',
    injection_date TEXT NOT NULL,
    injection_site TEXT DEFAULT '',
    dose_number INTEGER DEFAULT 1,
    next_dose_date TEXT DEFAULT '',
    practitioner_id INTEGER,
    notes TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (practitioner_id) REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS vitals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    consultation_id INTEGER,
    measurement_date TEXT NOT NULL,
    weight REAL,
    height REAL,
    bmi REAL,
    systolic_bp INTEGER,
    diastolic_bp INTEGER,
    heart_rate INTEGER,
    temperature REAL,
    spo2 INTEGER,
    blood_glucose REAL,
    respiratory_rate INTEGER,
    waist_circumference REAL,
    notes TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (consultation_id) REFERENCES consultations(id)
);
CREATE TABLE IF NOT EXISTS lab_results (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    consultation_id INTEGER,
    exam_type TEXT NOT NULL,
    exam_name TEXT NOT NULL,
    result_date TEXT DEFAULT '',
    result_value TEXT DEFAULT '',
    reference_range TEXT DEFAULT '',
    unit TEXT DEFAULT '',
    is_abnormal INTEGER DEFAULT 0,
    file_path TEXT DEFAULT '',
    notes TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (consultation_id) REFERENCES consultations(id)
);
CREATE TABLE IF NOT EXISTS audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER,
    action TEXT NOT NULL,
    entity_type TEXT,
    entity_id INTEGER,
    details TEXT DEFAULT '',
    ip_address TEXT DEFAULT '',
    timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (user_id) REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS document_templates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    category TEXT DEFAULT '',
    content TEXT DEFAULT '',
    variables TEXT DEFAULT '[]',
    created_by INTEGER,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (created_by) REFERENCES users(id)
);
CREATE TABLE IF NOT EXISTS cabinet_settings (
    key TEXT PRIMARY KEY,
    value TEXT DEFAULT '',
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS appointment_types (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    duration INTEGER DEFAULT 15,
    color TEXT DEFAULT '#006233',
    is_active INTEGER DEFAULT 1
);
CREATE TABLE IF NOT EXISTS medical_acts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    code TEXT DEFAULT '',
    description TEXT DEFAULT '',
    default_price REAL DEFAULT 0,
    category TEXT DEFAULT '',
    is_active INTEGER DEFAULT 1,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS consultation_acts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    consultation_id INTEGER NOT NULL,
    act_id INTEGER NOT NULL,
    price REAL DEFAULT 0,
    notes TEXT DEFAULT '',
    FOREIGN KEY (consultation_id) REFERENCES consultations(id) ON DELETE CASCADE,
    FOREIGN KEY (act_id) REFERENCES medical_acts(id)
);
)SQL";

// Deleting a flash prescription or a convention takes its child rows along where foreign keys are
// enforced. An act priced by a convention, by contrast, cannot be deleted while that price
// remains, as act_id has no cascade. Both discount columns also stand in kCatalogueColumns: CREATE
// TABLE IF NOT EXISTS leaves an existing table as it is, so a column written only here would not
// reach older files.
constexpr std::string_view kCreateCatalogues = R"SQL(
CREATE TABLE IF NOT EXISTS flash_prescriptions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    description TEXT DEFAULT '',
    is_active INTEGER DEFAULT 1,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS flash_prescription_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    flash_id INTEGER NOT NULL,
    medication_name TEXT NOT NULL,
    dosage TEXT DEFAULT '',
    form TEXT DEFAULT '',
    route TEXT DEFAULT 'oral',
    frequency TEXT DEFAULT '',
    duration TEXT DEFAULT '',
    quantity TEXT DEFAULT '',
    instructions TEXT DEFAULT '',
    sort_order INTEGER DEFAULT 0,
    FOREIGN KEY (flash_id) REFERENCES flash_prescriptions(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS conventions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entity_name TEXT NOT NULL,
    entity_type TEXT DEFAULT 'Mutuelle',
    discount_type TEXT DEFAULT 'percentage',
    discount_percent REAL DEFAULT 0,
    notes TEXT DEFAULT '',
    is_active INTEGER DEFAULT 1,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS convention_act_prices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    convention_id INTEGER NOT NULL,
    act_id INTEGER NOT NULL,
    custom_price REAL DEFAULT 0,
    FOREIGN KEY (convention_id) REFERENCES conventions(id) ON DELETE CASCADE,
    FOREIGN KEY (act_id) REFERENCES medical_acts(id)
);
)SQL";

// An attachment must have a patient, while its consultation may stay NULL. The label column is
// repeated in kAttachmentColumns for files whose table was created without it.
constexpr std::string_view kCreateAttachments = R"SQL(
CREATE TABLE IF NOT EXISTS attachments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    consultation_id INTEGER,
    file_name TEXT NOT NULL,
    file_path TEXT NOT NULL,
    file_type TEXT DEFAULT '',
    description TEXT DEFAULT '',
    label TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (consultation_id) REFERENCES consultations(id)
)
)SQL";

// Leaving message out of an insert stores an empty text, but an explicit NULL is refused: the
// default applies only to an omitted column.
constexpr std::string_view kCreateWhatsappTemplates = R"SQL(
CREATE TABLE IF NOT EXISTS whatsapp_alert_templates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    message TEXT NOT NULL DEFAULT '',
    is_active INTEGER DEFAULT 1,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
)
)SQL";

// Items are removed with their category where foreign keys are enforced. Only bilan_categories is
// listed in kSeededTables, so emptying the items alone does not cause the catalogue to be seeded
// again.
constexpr std::string_view kCreateBilan = R"SQL(
CREATE TABLE IF NOT EXISTS bilan_categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_name TEXT NOT NULL,
    sort_order INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS bilan_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER NOT NULL,
    item_name TEXT NOT NULL,
    sort_order INTEGER DEFAULT 0,
    is_active INTEGER DEFAULT 1,
    FOREIGN KEY (category_id) REFERENCES bilan_categories(id) ON DELETE CASCADE
);
)SQL";

// Acts recorded for a patient without a consultation, hence no consultation_id here, unlike
// consultation_acts. act_date has no default, so an insert must give it; performed_by falls back
// to 'Secretaire' when omitted.
constexpr std::string_view kCreateStandaloneActs = R"SQL(
CREATE TABLE IF NOT EXISTS standalone_acts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id INTEGER NOT NULL,
    act_id INTEGER NOT NULL,
    price REAL DEFAULT 0,
    act_date TEXT NOT NULL,
    performed_by TEXT DEFAULT 'Secretaire',
    notes TEXT DEFAULT '',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (patient_id) REFERENCES patients(id),
    FOREIGN KEY (act_id) REFERENCES medical_acts(id)
)
)SQL";

// The lists' indexes. The last two hold what the searches match (the
// global search, the register's search, the pickers), ordered by the row's
// identifier (the patients' within each archive state), so that a scan
// reads none of the wide rows and, in identifier order, stops at the limit.
// Plain indexes only: the matching functions are the data store's own,
// unknown to the secretary's program.
constexpr std::string_view kCreateIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_patients_name ON patients(last_name, first_name);
CREATE INDEX IF NOT EXISTS idx_patients_ssn ON patients(ssn);
CREATE INDEX IF NOT EXISTS idx_appointments_date ON appointments(appointment_date);
CREATE INDEX IF NOT EXISTS idx_consultations_date ON consultations(consultation_date);
CREATE INDEX IF NOT EXISTS idx_invoices_date ON invoices(invoice_date);
CREATE INDEX IF NOT EXISTS idx_prescriptions_date ON prescriptions(prescription_date);
CREATE INDEX IF NOT EXISTS idx_prescription_items_prescription ON prescription_items(prescription_id);
CREATE INDEX IF NOT EXISTS idx_standalone_acts_date ON standalone_acts(act_date);
CREATE INDEX IF NOT EXISTS idx_documents_created ON documents(created_at);
CREATE INDEX IF NOT EXISTS idx_documents_type_created ON documents(document_type, created_at);
CREATE INDEX IF NOT EXISTS idx_audit_log_timestamp ON audit_log(timestamp);
CREATE INDEX IF NOT EXISTS idx_audit_log_action_timestamp ON audit_log(action, timestamp);
CREATE INDEX IF NOT EXISTS idx_patients_search ON patients(is_archived, id, last_name, first_name, phone, mobile, ssn);
CREATE INDEX IF NOT EXISTS idx_consultations_search ON consultations(id, patient_id, consultation_date, diagnosis, reason);
)SQL";

// The dashboard's: the month's new patients are counted along the creation
// times, without touching the table; the acts, the pathologies and the lost
// patients along the others.
constexpr std::string_view kCreateDashboardIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_patients_created ON patients(created_at, is_archived);
CREATE INDEX IF NOT EXISTS idx_consultations_diagnosis ON consultations(diagnosis);
CREATE INDEX IF NOT EXISTS idx_consultations_patient_date ON consultations(patient_id, consultation_date);
CREATE INDEX IF NOT EXISTS idx_consultation_acts_act ON consultation_acts(act_id, consultation_id);
CREATE INDEX IF NOT EXISTS idx_consultation_acts_consultation ON consultation_acts(consultation_id);
)SQL";

// Indexes that earlier versions created and that nothing reads any more:
// the preparation drops them, so that every write stops maintaining them.
constexpr const char* kRetiredIndexes[] = {"idx_patients_active_created"};

// Lookups and joins by patient, and the parent ids of child rows: without
// them one patient's list, timeline or a deletion (its reference checks)
// reads whole tables. Plain indexes only: the secretary's program writes
// the same file with its own SQLite. One column each: a patient's few rows
// sort at once, and an older file has every one of these columns. (The
// consultations' patient index, the lines' and the acts' parent indexes
// come with the dashboard's above.)
constexpr std::string_view kCreateLookupIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_patients_parent ON patients(parent_id);
CREATE INDEX IF NOT EXISTS idx_appointments_patient ON appointments(patient_id);
CREATE INDEX IF NOT EXISTS idx_consultations_appointment ON consultations(appointment_id);
CREATE INDEX IF NOT EXISTS idx_prescriptions_patient ON prescriptions(patient_id);
CREATE INDEX IF NOT EXISTS idx_prescriptions_consultation ON prescriptions(consultation_id);
CREATE INDEX IF NOT EXISTS idx_documents_patient ON documents(patient_id);
CREATE INDEX IF NOT EXISTS idx_documents_consultation ON documents(consultation_id);
CREATE INDEX IF NOT EXISTS idx_invoices_patient ON invoices(patient_id);
CREATE INDEX IF NOT EXISTS idx_invoices_consultation ON invoices(consultation_id);
CREATE INDEX IF NOT EXISTS idx_vaccinations_patient ON vaccinations(patient_id);
CREATE INDEX IF NOT EXISTS idx_vitals_patient ON vitals(patient_id);
CREATE INDEX IF NOT EXISTS idx_vitals_consultation ON vitals(consultation_id);
CREATE INDEX IF NOT EXISTS idx_lab_results_patient ON lab_results(patient_id);
CREATE INDEX IF NOT EXISTS idx_lab_results_consultation ON lab_results(consultation_id);
CREATE INDEX IF NOT EXISTS idx_flash_prescription_items_flash ON flash_prescription_items(flash_id);
CREATE INDEX IF NOT EXISTS idx_convention_act_prices_convention ON convention_act_prices(convention_id);
CREATE INDEX IF NOT EXISTS idx_attachments_patient ON attachments(patient_id);
CREATE INDEX IF NOT EXISTS idx_attachments_consultation ON attachments(consultation_id);
CREATE INDEX IF NOT EXISTS idx_bilan_items_category ON bilan_items(category_id);
CREATE INDEX IF NOT EXISTS idx_standalone_acts_patient ON standalone_acts(patient_id);
)SQL";

// A column that older files lack, added right after its table's step of
// the preparation.
struct ColumnUpgrade {
    // The table must already exist when its upgrade list is run, since ALTER TABLE cannot create
    // it.
    const char* table;
    const char* column;
    // Everything that follows the column name in ALTER TABLE. Rows already in the table read the
    // default given here, so SQLite refuses NOT NULL without a default other than NULL.
    const char* definition;
};
// Both columns are in the CREATE TABLE text too. Keep type and default the same in the two places,
// or new and upgraded files will differ.
constexpr ColumnUpgrade kMedicationColumns[] = {
    {"medications", "is_narcotic", "INTEGER DEFAULT 0"},
    {"medications", "conditionnement", "TEXT DEFAULT ''"},
};
// The patients table itself comes from kCreateCore, so it is there well before this list is run.
constexpr ColumnUpgrade kRecordColumns[] = {{"patients", "wilaya", "TEXT DEFAULT ''"}};
// convention_id stands in no CREATE TABLE text, so new files depend on this entry as much as older
// ones. It is a plain number without a foreign key: the database does not check that it names an
// existing convention, nor clear it when the convention is deleted.
constexpr ColumnUpgrade kCatalogueColumns[] = {
    {"patients", "convention_id", "INTEGER DEFAULT NULL"},
    {"conventions", "discount_type", "TEXT DEFAULT 'percentage'"},
    {"conventions", "discount_percent", "REAL DEFAULT 0"},
};
constexpr ColumnUpgrade kAttachmentColumns[] = {{"attachments", "label", "TEXT DEFAULT ''"}};

// The catalogues seeded whenever they are empty, in this order, once every
// table is there.
struct SeededTable {
    // Its emptiness alone decides whether the seed runs; a single row of any kind is enough to
    // prevent it.
    const char* table;
    // Receives the connection of the preparation, so the rows it writes there belong to the same
    // transaction as the tables.
    void (*seed)(Connection&);
};
// A catalogue that users empty completely is filled again the next time init_database runs,
// whereas one with even a single row left is not touched. A table added here must be created by
// one of the texts above, because both the check and the preparation query it directly.
constexpr SeededTable kSeededTables[] = {
    {"whatsapp_alert_templates", seed_whatsapp_templates},
    {"bilan_categories", seed_bilan_catalogue},
    {"appointment_types", seed_appointment_types},
    {"medications", seed_medications},
    {"medical_acts", seed_medical_acts},
};

// Adds a column that older files lack. The probe reads the column; only
// when it fails is the column added. An addition refused because the
// column is there after all is done; any other refusal (a read-only file,
// a table that cannot take the column) stops the preparation, which rolls
// back: the program must not run on a file that lacks what it writes.
void upgrade_column(Connection& conn, const ColumnUpgrade& upgrade) {
    try {
        conn.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" LIMIT 1")
                         .arg(upgrade.column, upgrade.table)
                         .toStdString());
        return;
    } catch (const Error&) {
    }
    try {
        conn.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3")
                      .arg(upgrade.table, upgrade.column, upgrade.definition)
                      .toStdString());
    } catch (const Error& e) {
        // Recognised by its wording, because SQLite reports a duplicate column under its general
        // error code, which many other failures share.
        if (e.message().startsWith(u"duplicate column name"))
            return;
        // The new error names the table and column for the user and keeps the database's own
        // message and code, so that a caller can still tell the causes apart by code.
        Error refused(QStringLiteral("La colonne %1 de la table %2 n'a pas pu etre ajoutee au fichier : %3")
                          .arg(upgrade.column, upgrade.table, e.message()),
                      e.code());
        // Copied separately, since the error is built from text and code alone and would otherwise
        // lose what the first one recorded about the rollback.
        refused.set_rolled_back(e.rolled_back());
        throw refused;
    }
}

// N is deduced from the array, so a list can grow without a count to maintain. Columns are handled
// in list order, and the first refusal leaves the loop by its exception.
template <std::size_t N> void upgrade_columns(Connection& conn, const ColumnUpgrade (&upgrades)[N]) {
    for (const ColumnUpgrade& upgrade : upgrades)
        upgrade_column(conn, upgrade);
}

// The reading counterpart of upgrade_columns: it compares names only, so a column of the right
// name but another type or default counts as present. It stops at the first one missing.
template <std::size_t N> bool columns_present(Connection& conn, const ColumnUpgrade (&upgrades)[N]) {
    for (const ColumnUpgrade& upgrade : upgrades)
        if (!conn.table_columns(QString::fromUtf8(upgrade.table)).contains(QString::fromUtf8(upgrade.column)))
            return false;
    return true;
}

bool table_is_empty(Connection& conn, const char* table) {
    // One row settles the question, so the cost does not grow with the table. SQLite refuses the
    // statement when the table does not exist, which is why both callers come here only once the
    // tables are known to be there.
    return !conn.query_one(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(table).toStdString());
}

// Every table and index that the preparation creates, by name.
const QStringList& schema_names() {
    // Built by the first call and kept for the life of the process, as the texts it is drawn from
    // are constants.
    static const QStringList names = [] {
        // Captures the word after the fixed opening: "CREATE TABLE IF NOT EXISTS users (" gives
        // "users". The wording must match exactly, so a CREATE UNIQUE INDEX, a quoted name or a
        // second space between the words would go unseen, and the check would not notice that
        // object missing.
        static const QRegularExpression kCreate(
            QStringLiteral("CREATE (?:TABLE|INDEX) IF NOT EXISTS (\\w+)"));
        QStringList out;
        // Every CREATE text that prepare executes has to be listed here as well. With one left
        // out, a file lacking only its tables or indexes would pass for up to date and would not
        // receive them.
        for (const std::string_view sql : {kCreateCore, kCreateRecords, kCreateCatalogues, kCreateAttachments,
                                           kCreateWhatsappTemplates, kCreateBilan, kCreateStandaloneActs,
                                           kCreateIndexes, kCreateDashboardIndexes, kCreateLookupIndexes}) {
            // The length is passed along with the pointer because a string_view does not promise a
            // terminating zero.
            auto it = kCreate.globalMatch(QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size())));
            while (it.hasNext())
                out << it.next().captured(1);
        }
        return out;
    }();
    return names;
}

// True when the preparation would change nothing in the file: every table,
// index and added column is there, every catalogue seeded when empty has
// rows and every top-up settings key has its row. Reads only.
bool is_up_to_date(Connection& conn) {
    // One set serves both kinds, since SQLite does not let a table and an index share a name.
    QSet<QString> present;
    for (const Record& row : conn.query("SELECT name FROM sqlite_master WHERE type IN ('table', 'index')"))
        present.insert(row.text(u"name"));
    // A new, empty file already fails at the first name, before the queries below could run
    // against tables that do not exist.
    for (const QString& name : schema_names())
        if (!present.contains(name))
            return false;
    // An index still to be dropped is work to do: without this test, a file complete in all else
    // would keep it and go on maintaining it at every write.
    for (const char* name : kRetiredIndexes)
        if (present.contains(QString::fromUtf8(name)))
            return false;
    // The names checked above say nothing about the columns inside the tables, so an older file
    // can pass that test and still stop here.
    if (!columns_present(conn, kMedicationColumns) || !columns_present(conn, kRecordColumns) ||
        !columns_present(conn, kCatalogueColumns) || !columns_present(conn, kAttachmentColumns))
        return false;
    // The same emptiness test as in prepare, so that the two agree on when a catalogue is to be
    // filled.
    for (const SeededTable& seeded : kSeededTables)
        if (table_is_empty(conn, seeded.table))
            return false;
    QSet<QString> keys;
    for (const Record& row : conn.query("SELECT key FROM cabinet_settings"))
        keys.insert(row.text(u"key"));
    // A settings table without any row needs seeding whatever the top-up list holds; were that
    // list empty, the loop below would find nothing missing.
    if (keys.isEmpty())
        return false;
    // Only the keys are compared. A setting whose value was changed counts as present, so a user's
    // choice does not send the file through the preparation again.
    for (const auto& [key, value] : settings_topup_list())
        if (!keys.contains(QString::fromUtf8(key)))
            return false;
    return true;
}

// Creates, upgrades and seeds, under the write lock.
void prepare(Connection& conn) {
    // Where a table exists already, its statement does nothing: IF NOT EXISTS goes by the name and
    // does not compare columns. That is why column upgrades follow as steps of their own.
    conn.exec(kCreateCore);
    upgrade_columns(conn, kMedicationColumns);
    conn.exec(kCreateRecords);
    upgrade_columns(conn, kRecordColumns);
    conn.exec(kCreateCatalogues);
    // Has to come after the catalogues' text, which creates conventions on files that lack it;
    // altering a table not yet there would stop the whole preparation.
    upgrade_columns(conn, kCatalogueColumns);
    conn.exec(kCreateAttachments);
    upgrade_columns(conn, kAttachmentColumns);

    conn.exec(kCreateWhatsappTemplates);
    conn.exec(kCreateBilan);
    conn.exec(kCreateStandaloneActs);
    // Indexes come after all tables and column upgrades, because SQLite refuses an index on a
    // missing table or column. idx_standalone_acts_date, for example, needs the table created by
    // the line just above.
    conn.exec(kCreateIndexes);
    // IF EXISTS lets this pass on files that never had the index. A name listed here must not also
    // be in a CREATE text, or the check would both require it and reject it, and every start would
    // take the write path.
    for (const char* name : kRetiredIndexes)
        conn.exec(std::string("DROP INDEX IF EXISTS ") + name);
    conn.exec(kCreateDashboardIndexes);
    // Reaches across nearly all the groups, from patients to attachments, bilan items and
    // standalone acts, so it belongs after the last table is created.
    conn.exec(kCreateLookupIndexes);

    // Emptiness is judged just before each seed runs, within the write transaction, so rows stored
    // meanwhile by another workstation are seen and not doubled.
    for (const SeededTable& seeded : kSeededTables)
        if (table_is_empty(conn, seeded.table))
            seeded.seed(conn);
    // Called without an emptiness test, unlike the catalogues: a file with settings may still lack
    // some keys of the top-up list, which is_up_to_date looks for one by one.
    seed_settings(conn);
}

} // namespace

// Can be called on a new, an older or a current file, and again on the same one. It either returns
// with the preparation committed or found unnecessary, or lets the error through with nothing
// committed.
void init_database() {
    // A file already up to date opens with reads alone: the start then
    // never waits for the write lock that another workstation may hold.
    {
        // The inner block ends this use of the connection before the write one begins, so the
        // function does not hold a read open while it waits for the write lock.
        Connection conn(Access::Read);
        if (is_up_to_date(conn))
            return;
    }
    // Another workstation may have prepared the file since the check. The steps run all the same:
    // the creations and drops skip what is already done, and the catalogues are tested for
    // emptiness again.
    Connection conn(Access::Write);
    prepare(conn);
    // The only commit of the whole preparation. Tables, columns, indexes and seeds become visible
    // to other connections together, so none of them meets a half-prepared file.
    conn.commit();
}

} // namespace db
