/*
 * Holds the default settings and writes the first rows of several tables. Settings come from two
 * lists: one fills an empty table, the other adds whichever of its keys are missing on every run,
 * and a lookup by key searches both. The remaining seeders insert their rows without looking for
 * existing ones, so their caller decides when they may run. Seeders work on the caller's
 * connection, while the reader of appointment types opens its own.
 */
#include "database/seeds.h"

#include "database/connection.h"

namespace db {

namespace {
// The adjacent raw literals join into a single JSON object, so the comma closing the first part is
// required. It is stored as plain text, like the other setting values.
constexpr const char* kPrescriptionFields =
    R"({"date":{"x":400,"y":80},"nom":{"x":150,"y":120},"prenom":{"x":400,"y":120},)"
    R"("age":{"x":150,"y":155},"sexe":{"x":300,"y":155},"adresse":{"x":150,"y":190}})";
// Flags are 1 for granted and 0 for refused: by default deleting a patient and cancelling an
// appointment are the two refused.
constexpr const char* kSecretaryPermissions =
    R"({"view_patients":1,"add_patient":1,"edit_patient":1,"delete_patient":0,)"
    R"("view_agenda":1,"add_rdv":1,"edit_rdv":1,"cancel_rdv":0})";
} // namespace

// Written only when the settings table has no row at all. A key added here alone never reaches a
// database that already has settings; it must go in the top-up list as well. The list holds
// pointers to string literals and is built once, so the returned reference stays valid.
const std::vector<SettingDefault>& settings_creation_list() {
    static const std::vector<SettingDefault> keys = {
        {"cabinet_name", "Cabinet Medical"},
        {"cabinet_address", ""},
        {"cabinet_phone", ""},
        {"cabinet_email", ""},
        {"cabinet_nif", ""},
        {"cabinet_nis", ""},
        {"cabinet_ai", ""},
        {"consultation_fee", "1500"},
        {"slot_duration", "15"},
        {"work_start", "08:00"},
        {"work_end", "17:00"},
        {"lunch_start", "12:00"},
        {"lunch_end", "13:00"},
        {"work_days", "1,2,3,4,5"},
        {"prescription_template_path", ""},
        {"prescription_fields", kPrescriptionFields},
        {"prescription_font_size", "11"},
        {"prescription_start_y", "250"},
        {"auto_backup_path", ""},
        {"auto_backup_enabled", "0"},
        {"prescription_preprinted", "0"},
        {"document_template_path", ""},
        {"document_preprinted", "0"},
        {"document_font_size", "11"},
        {"document_title_y", "80"},
        {"document_content_y", "140"},
        {"document_margin_x", "60"},
        {"prescription_paper_size", "A4"},
        {"prescription_orientation", "portrait"},
        {"document_paper_size", "A4"},
        {"document_orientation", "portrait"},
        {"network_db_path", ""},
        {"doctor_display_name", ""},
        {"destinataires", "[]"},
    };
    return keys;
}

// Checked key by key on every run, so this is where a new setting reaches existing databases. Keys
// found in both lists carry the same default in each; if they differed, a new database would get
// the creation value and an older one the value from here. Keys found only here, such as
// secretary_permissions, reach a new database through the second pass of seed_settings().
const std::vector<SettingDefault>& settings_topup_list() {
    static const std::vector<SettingDefault> keys = {
        {"cabinet_city", ""},
        {"cabinet_wilaya", ""},
        {"doctor_display_name", ""},
        {"prescription_field_options", "{}"},
        {"prescription_preprinted", "0"},
        {"prescription_paper_size", "A4"},
        {"prescription_orientation", "portrait"},
        {"prescription_font_family", "Arial"},
        {"prescription_font_color", "Noir"},
        {"prescription_line_spacing", "5"},
        {"prescription_margin_x", "60"},
        {"prescription_margin_top", "40"},
        {"prescription_margin_bottom", "50"},
        {"prescription_font_name", "Arial"},
        {"document_template_path", ""},
        {"document_preprinted", "0"},
        {"document_font_size", "11"},
        {"document_title_y", "80"},
        {"document_content_y", "140"},
        {"document_margin_x", "60"},
        {"document_paper_size", "A4"},
        {"document_orientation", "portrait"},
        {"document_font_name", "Arial"},
        {"document_text_color", "Noir"},
        {"document_line_spacing", "5"},
        {"document_margin_top", "40"},
        {"document_margin_bottom", "50"},
        {"print_text_color", "Noir"},
        {"print_margin_top", "40"},
        {"print_margin_bottom", "50"},
        {"print_line_spacing", "5"},
        {"destinataires", "[]"},
        {"wa_api_token", ""},
        {"wa_phone_number_id", ""},
        {"secretary_password_hash", ""},
        {"secretary_password_salt", ""},
        {"secretary_permissions", kSecretaryPermissions},
        {"secretary_allowed_acts", "[]"},
        {"network_db_path", ""},
    };
    return keys;
}

// Searches the creation list first and stops at the first match: "consultation_fee" gives "1500"
// from there, "print_margin_top" gives "40" from the top-up list. An unknown key gives an empty
// string, as does a known key whose default is empty, so isEmpty() cannot tell them apart.
QString setting_default(const QString& key) {
    for (const auto* list : {&settings_creation_list(), &settings_topup_list()})
        for (const auto& [k, v] : *list)
            if (key == QLatin1String(k))
                return QString::fromUtf8(v);
    return {};
}

void seed_settings(Connection& conn) {
    constexpr std::string_view insert_sql = "INSERT INTO cabinet_settings (key, value) VALUES (?1, ?2)";
    // Read once, before any insert. A single existing row is enough to skip the creation list,
    // whatever its key.
    const bool empty = !conn.query_one("SELECT 1 FROM cabinet_settings LIMIT 1");
    if (empty) {
        Statement insert = conn.prepare(insert_sql);
        for (const auto& [key, value] : settings_creation_list())
            insert.bind({key, value}).run();
    }
    // This pass comes after the first fill and sees its rows, so a key in both lists, such as
    // "destinataires", is not inserted twice on a new database. Only the presence of the key
    // counts: a value the user changed, or cleared to an empty string, is left alone.
    Statement exists = conn.prepare("SELECT 1 FROM cabinet_settings WHERE key = ?1");
    Statement insert = conn.prepare(insert_sql);
    for (const auto& [key, value] : settings_topup_list()) {
        exists.bind({key});
        if (!exists.step())
            insert.bind({key, value}).run();
    }
}

// Inserts its rows with no test for existing ones, so a second call would attempt them all again.
// is_active is not set here; since get_appointment_types() keeps only rows where it is 1, the
// seeded types depend on the column's own default to be listed.
void seed_appointment_types(Connection& conn) {
    struct Type {
        const char* name;
        int duration;
        const char* color;
    };
    static constexpr Type types[] = {
        {"Consultation", 15, "#006233"},   {"Suivi", 15, "#50C878"},       {"Urgence", 10, "#FF4444"},
        {"Bilan", 30, "#FF8C00"},          {"Vaccination", 10, "#9B59B6"}, {"Certificat", 10, "#795548"},
        {"Acte technique", 30, "#607D8B"},
    };
    Statement insert =
        conn.prepare("INSERT INTO appointment_types (name, duration, color) VALUES (?1, ?2, ?3)");
    for (const auto& t : types)
        insert.bind({t.name, t.duration, t.color}).run();
}

void seed_medical_acts(Connection& conn) {
    struct Act {
        const char* name;
        const char* code;
        double price;
        const char* category;
    };
    // The first price equals the "consultation_fee" default of 1500, but the two are separate
    // values: changing one does not change the other.
    static constexpr Act acts[] = {
        {"Consultation", "C", 1500, "Consultation"}, {"Visite a domicile", "V", 2000, "Consultation"},
        {"Radiographie", "RAD", 3000, "Imagerie"},   {"Echographie", "ECH", 4000, "Imagerie"},
        {"ECG", "ECG", 2000, "Exploration"},         {"Glycemie capillaire", "GLY", 500, "Biologie"},
        {"Injection IM/SC", "INJ", 500, "Acte"},     {"Suture", "SUT", 3000, "Acte"},
        {"Pansement", "PAN", 1000, "Acte"},          {"Certificat medical", "CERT", 1000, "Administratif"},
    };
    // The description is a fixed empty string in the SQL, so ?3 is the price although it goes into
    // the fourth column listed. The bind order below follows the parameters, not the columns.
    Statement insert = conn.prepare("INSERT INTO medical_acts (name, code, description, default_price, "
                                    "category) VALUES (?1, ?2, '', ?3, ?4)");
    for (const auto& a : acts)
        insert.bind({a.name, a.code, a.price, a.category}).run();
}

void seed_whatsapp_templates(Connection& conn) {
    // The bracketed words are stored as they stand; nothing here replaces them. Whatever fills in
    // a message must use exactly these spellings.
    static constexpr std::pair<const char*, const char*> templates[] = {
        {"Rappel RDV", "Bonjour [PATIENT_PRENOM], rappel pour votre RDV du [DATE_RDV] a [HEURE_RDV]. "
                       "Dr [NOM_MEDECIN], cabinet [CABINET]."},
        {"Renouvellement ordonnance", "Bonjour [PATIENT_PRENOM], votre ordonnance arrive a echeance. "
                                      "Prenez RDV pour le renouvellement. Dr [NOM_MEDECIN]."},
        {"Resultat disponible",
         "Bonjour [PATIENT_PRENOM], vos resultats sont disponibles au cabinet. Dr [NOM_MEDECIN]."},
    };
    Statement insert = conn.prepare("INSERT INTO whatsapp_alert_templates (name, message) VALUES (?1, ?2)");
    for (const auto& [name, message] : templates)
        insert.bind({name, message}).run();
}

// Inactive types are left out and the rest come sorted by name. The read connection is local to
// the call, so no caller has to supply one.
Records get_appointment_types() {
    constexpr std::string_view sql = "SELECT id, name, duration, color, is_active FROM appointment_types "
                                     "WHERE is_active = 1 ORDER BY name";
    Connection conn(Access::Read);
    return conn.query(sql);
}

} // namespace db
