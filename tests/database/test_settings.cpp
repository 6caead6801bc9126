/*
 * Checks the settings table from its first filling to later starts, and the list of appointment
 * types. Two lists of keys feed the table: a creation list, inserted into a new file, and a top-up
 * list, whose lacking keys are added at each start. The tests delete or empty rows, run
 * init_database again and look at which keys came back and which values were kept. The expected
 * state comes from the tables below, from which topup_keys derives the second list. The remaining
 * tests cover reading with a fallback, the stamp of a saved setting and the order of the types.
 */
#include "database/database.h"
#include "support/test_home.h"
#include "utils/clock.h"

#include <QRegularExpression>

#include <map>

namespace {

// Compared with the stored text as a whole, so the order of the fields and the absence of blanks
// matter, not only the JSON meaning.
const char* const kPrescriptionFields =
    R"({"date":{"x":400,"y":80},"nom":{"x":150,"y":120},"prenom":{"x":400,"y":120},"age":{"x":150,"y":155},"sexe":{"x":300,"y":155},"adresse":{"x":150,"y":190}})";
const char* const kSecretaryPermissions =
    R"({"view_patients":1,"add_patient":1,"edit_patient":1,"delete_patient":0,"view_agenda":1,"add_rdv":1,"edit_rdv":1,"cancel_rdv":0})";

// The creation list, in its order.
const QStringList kCreationKeys = {"cabinet_name",
                                   "cabinet_address",
                                   "cabinet_phone",
                                   "cabinet_email",
                                   "cabinet_nif",
                                   "cabinet_nis",
                                   "cabinet_ai",
                                   "consultation_fee",
                                   "slot_duration",
                                   "work_start",
                                   "work_end",
                                   "lunch_start",
                                   "lunch_end",
                                   "work_days",
                                   "prescription_template_path",
                                   "prescription_fields",
                                   "prescription_font_size",
                                   "prescription_start_y",
                                   "auto_backup_path",
                                   "auto_backup_enabled",
                                   "prescription_preprinted",
                                   "document_template_path",
                                   "document_preprinted",
                                   "document_font_size",
                                   "document_title_y",
                                   "document_content_y",
                                   "document_margin_x",
                                   "prescription_paper_size",
                                   "prescription_orientation",
                                   "document_paper_size",
                                   "document_orientation",
                                   "network_db_path",
                                   "doctor_display_name",
                                   "destinataires"};

// Top-up keys that the creation list also holds.
const QStringList kBothKeys = {"doctor_display_name",     "prescription_preprinted",
                               "prescription_paper_size", "prescription_orientation",
                               "document_template_path",  "document_preprinted",
                               "document_font_size",      "document_title_y",
                               "document_content_y",      "document_margin_x",
                               "document_paper_size",     "document_orientation",
                               "destinataires",           "network_db_path"};

// Every seeded key with its default text.
const std::map<QString, QString> kDefaults = {
    {"cabinet_name", "Cabinet Medical"},
    {"cabinet_address", ""},
    {"cabinet_phone", ""},
    {"cabinet_email", ""},
    {"cabinet_nif", ""},
    {"cabinet_nis", ""},
    {"cabinet_ai", ""},
    {"cabinet_city", ""},
    {"cabinet_wilaya", ""},
    {"doctor_display_name", ""},
    {"consultation_fee", "1500"},
    {"slot_duration", "15"},
    {"work_start", "08:00"},
    {"work_end", "17:00"},
    {"lunch_start", "12:00"},
    {"lunch_end", "13:00"},
    {"work_days", "1,2,3,4,5"},
    {"prescription_template_path", ""},
    {"prescription_fields", kPrescriptionFields},
    {"prescription_field_options", "{}"},
    {"prescription_font_size", "11"},
    {"prescription_start_y", "250"},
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
    {"auto_backup_enabled", "0"},
    {"auto_backup_path", ""},
    {"network_db_path", ""},
};

// A key is a top-up key unless it is in the creation list alone. "cabinet_city" is in by the first
// condition, "destinataires" by the second, and "cabinet_name" is left out. The map is sorted, so
// the list comes out sorted too.
QStringList topup_keys() {
    QStringList keys;
    for (const auto& [key, value] : kDefaults)
        if (!kCreationKeys.contains(key) || kBothKeys.contains(key))
            keys << key;
    return keys;
}

// Row identifiers rise as rows are inserted into a fresh table, so this order shows the order of
// seeding.
QStringList keys_in_row_order() {
    db::Connection conn(db::Access::Read);
    QStringList out;
    for (const auto& r : conn.query("SELECT key FROM cabinet_settings ORDER BY rowid"))
        out << r.text(u"key");
    return out;
}

// Keeps only the given keys in the settings table.
void keep_only(const QStringList& keys) {
    db::Connection conn(db::Access::Write);
    // The key names are read once, before the first delete, so removing rows does not disturb the
    // loop.
    for (const auto& key : db::get_all_settings().keys())
        if (!keys.contains(key))
            conn.execute("DELETE FROM cabinet_settings WHERE key = ?1", {key});
    // init_database must find the rows gone when the test calls it next, hence the commit.
    conn.commit();
}

class SettingsTest : public TestHome {};

TEST_F(SettingsTest, FreshDatabaseHoldsTheFiftyNineDefaults) {
    prepare_database();
    // These check the test's own tables before the database: 34 creation keys and 39 top-up keys,
    // less the 14 in both, make 59.
    ASSERT_EQ(kDefaults.size(), 59u);
    ASSERT_EQ(kCreationKeys.size(), 34);
    ASSERT_EQ(topup_keys().size(), 39);

    const auto settings = db::get_all_settings();
    EXPECT_EQ(settings.size(), 59);
    for (const auto& [key, value] : kDefaults) {
        // Many defaults are empty, and value() gives an empty text for a lacking key as well, so
        // presence is checked first.
        ASSERT_TRUE(settings.contains(key)) << key.toStdString();
        EXPECT_EQ(settings.value(key), value) << key.toStdString();
    }
    // Both keys can be stored but are not seeded; the reads must do without their rows.
    EXPECT_FALSE(settings.contains("skip_login"));
    EXPECT_FALSE(settings.contains("replace_doctor_name"));
    // The creation list goes in first and in its order.
    EXPECT_EQ(keys_in_row_order().mid(0, 34), kCreationKeys);

    // Seeded rows keep the column default: the database's UTC stamp.
    db::Connection conn(db::Access::Read);
    // The pattern accepts "2025-01-31 08:05:09", with a blank and whole seconds. A stamp written
    // by set_setting has a T and a fraction and would not match, so this also shows that seeding
    // does not go through it.
    const QString stamp =
        conn.scalar("SELECT updated_at FROM cabinet_settings WHERE key = 'cabinet_name'").to_text();
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$").match(stamp).hasMatch())
        << stamp.toStdString();
}

TEST_F(SettingsTest, OnlyTheCreationListGainsTheOtherTopUpKeysAndKeepsItsValues) {
    prepare_database();
    // Imitates a file that knows only the creation list: 34 rows, 14 of which are top-up keys as
    // well.
    keep_only(kCreationKeys);
    db::set_setting("cabinet_name", "");       // emptied by the doctor
    db::set_setting("document_font_size", ""); // a key of both lists, emptied
    db::set_setting("prescription_orientation", "Paysage");
    ASSERT_EQ(db::get_all_settings().size(), 34);

    // A second start adds the 25 top-up keys outside the creation list, 34 + 25 = 59, and must
    // leave the three changed values alone.
    db::init_database();
    const auto settings = db::get_all_settings();
    EXPECT_EQ(settings.size(), 59);
    // The fallback "missing" would appear if the row were gone, so an empty result proves that the
    // emptied row is still there and was not given its default again.
    EXPECT_EQ(settings.value("cabinet_name", "missing"), "");
    EXPECT_EQ(settings.value("document_font_size", "missing"), "");
    EXPECT_EQ(settings.value("prescription_orientation"), "Paysage");
    EXPECT_EQ(settings.value("secretary_permissions"), kSecretaryPermissions);
    EXPECT_EQ(settings.value("prescription_margin_x"), "60");
}

TEST_F(SettingsTest, OnlyCabinetNameGetsNoCreationListButTheThirtyNineTopUpKeys) {
    prepare_database();
    // One remaining row is enough for the start not to treat the table as new, so the creation
    // list stays out.
    keep_only({"cabinet_name"});
    db::set_setting("cabinet_name", "Cabinet El Amel");

    db::init_database();
    const auto settings = db::get_all_settings();
    // cabinet_name is not a top-up key, so it is added by hand: 39 + 1 = 40.
    QStringList expected = topup_keys();
    expected << "cabinet_name";
    // The appended key sits at the end, while the keys read from the database come sorted.
    expected.sort();
    EXPECT_EQ(settings.keys(), expected);
    EXPECT_EQ(settings.size(), 40);
    EXPECT_EQ(settings.value("cabinet_name"), "Cabinet El Amel");
    // A key of the creation list alone stays absent, so readers need a fallback for it. The paper
    // size below is in both lists and comes back.
    EXPECT_FALSE(settings.contains("consultation_fee"));
    EXPECT_EQ(settings.value("prescription_paper_size"), "A4");
}

TEST_F(SettingsTest, DeletedTopUpKeyComesBackButACreationOnlyKeyDoesNot) {
    prepare_database();
    {
        db::Connection conn(db::Access::Write);
        // Two top-up keys and one key of the creation list alone: 59 - 3 = 56 rows remain, and the
        // start brings back two, hence 58.
        conn.exec("DELETE FROM cabinet_settings WHERE key IN ('wa_api_token', 'document_orientation', "
                  "'consultation_fee')");
        conn.commit();
    }
    db::init_database();
    EXPECT_EQ(db::get_setting("wa_api_token", "missing"), "");
    EXPECT_EQ(db::get_setting("document_orientation"), "portrait");
    EXPECT_EQ(db::get_setting("consultation_fee", "missing"), "missing");
    EXPECT_EQ(db::get_all_settings().size(), 58);
}

TEST_F(SettingsTest, GetSettingTellsAStoredEmptyTextFromAMissingKey) {
    prepare_database();
    // The fallback applies only when the row is lacking, not when its text is empty.
    EXPECT_EQ(db::get_setting("cabinet_address", "fallback"), "");
    EXPECT_EQ(db::get_setting("skip_login", "0"), "0");
    // Without a fallback a lacking key reads as empty text, like a stored empty one. A caller that
    // must tell them apart has to pass a fallback.
    EXPECT_EQ(db::get_setting("skip_login"), "");
    EXPECT_EQ(db::get_setting("cabinet_name", "fallback"), "Cabinet Medical");
}

TEST_F(SettingsTest, SetSettingReplacesTheRowWithALocalIsoStamp) {
    prepare_database();
    // A fixed moment with milliseconds lets the stamp be compared as exact text.
    utils::set_clock([] { return QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123)); });
    db::set_setting("cabinet_name", "Cabinet Ibn Sina");
    db::set_setting("skip_login", "1");
    // A second save of the same key must replace its row; the count at the end would be 2 if it
    // added one.
    db::set_setting("cabinet_name", "Cabinet Ibn Rochd");
    EXPECT_EQ(db::get_setting("cabinet_name"), "Cabinet Ibn Rochd");
    EXPECT_EQ(db::get_setting("skip_login"), "1");
    // Any text is stored as given: the value is bound, never spliced.
    const QString odd = "l'Atlas\"; DROP TABLE users; --";
    db::set_setting("cabinet_address", odd);
    EXPECT_EQ(db::get_setting("cabinet_address"), odd);

    db::Connection conn(db::Access::Read);
    // The stamp has six decimals while the clock gives milliseconds, so 123 becomes 123000.
    EXPECT_EQ(conn.scalar("SELECT updated_at FROM cabinet_settings WHERE key = 'cabinet_name'").to_text(),
              "2026-03-01T14:05:09.123000");
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM cabinet_settings WHERE key = 'cabinet_name'").to_int(), 1);
}

TEST_F(SettingsTest, AppointmentTypesAreTheActiveOnesInByteOrder) {
    prepare_database();
    // Each call reads the types again, so the same lambda shows the list before and after the
    // changes.
    const auto names = [] {
        QStringList out;
        for (const auto& t : db::get_appointment_types())
            out << t.text(u"name");
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"Acte technique", "Bilan", "Certificat", "Consultation", "Suivi",
                                    "Urgence", "Vaccination"}));
    const auto first = db::get_appointment_types().front();
    // The order of the fields is part of the check, not only their presence.
    EXPECT_EQ(first.keys(), (QStringList{"id", "name", "duration", "color", "is_active"}));
    EXPECT_EQ(first.integer(u"duration"), 30);
    EXPECT_EQ(first.text(u"color"), "#607D8B");

    {
        db::Connection conn(db::Access::Write);
        // Bilan is switched off, not deleted, and must still leave the list.
        conn.exec("UPDATE appointment_types SET is_active = 0 WHERE name = 'Bilan'");
        // Only the names are given, so the other columns take their defaults, and the three must
        // show up as active. The two escapes are the UTF-8 bytes of É. By bytes, Z (5A) comes
        // before a (61), and both before C3, so "Zona" precedes "acte".
        conn.exec("INSERT INTO appointment_types (name) VALUES ('acte'), ('\xC3\x89valuation'), ('Zona')");
        conn.commit();
    }
    // Byte order: capitals, then small letters, then accented letters.
    EXPECT_EQ(names(), (QStringList{"Acte technique", "Certificat", "Consultation", "Suivi", "Urgence",
                                    "Vaccination", "Zona", "acte", "\xC3\x89valuation"}));
}

} // namespace
