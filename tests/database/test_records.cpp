// The save pattern, the patient register's queries and the plain lists.
#include "support/records_fixture.h"

#include <functional>

namespace {

using db::Record;

class SavePatternTest : public RecordsTest {};

// The clock is set by hand and moved between insert and update, so the two stamps can be told
// apart and compared exactly.
TEST_F(SavePatternTest, InsertStampsBothTimesAndUpdateKeepsEveryOtherColumn) {
    set_time(2025, 3, 4, 10, 20, 30);
    const qint64 id = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"),
                                  {{QStringLiteral("city"), QStringLiteral("Oran")},
                                   {QStringLiteral("phone"), QStringLiteral("0550 11 22 33")},
                                   {QStringLiteral("notes"), QStringLiteral("allergique")}});
    const Record before = *db::get_patient(id);
    EXPECT_EQ(before.text(u"created_at"), u"2025-03-04T10:20:30.000000");
    EXPECT_EQ(before.text(u"updated_at"), u"2025-03-04T10:20:30.000000");
    EXPECT_EQ(before.text(u"country"), u"Algerie"); // the table's default for an unnamed column

    set_time(2025, 3, 5, 8, 0, 0);
    // created_at in the map of an update is not written: an update never changes it.
    EXPECT_EQ(db::save_patient({{QStringLiteral("city"), QStringLiteral("Alger")},
                                {QStringLiteral("phone"), QStringLiteral("021 00 00 00")},
                                {QStringLiteral("mobile"), QStringLiteral("0661 00 00 00")},
                                {QStringLiteral("created_at"), QStringLiteral("1999-01-01")}},
                               id),
              id);

    const Record after = *db::get_patient(id);
    // Walks every column of the earlier record, so a column not named in the branches has to be
    // unchanged. That covers notes, which the update did not mention, and created_at, which it
    // tried to set to 1999-01-01.
    for (const auto& [key, value] : before) {
        if (key == u"city")
            EXPECT_EQ(after.text(key), u"Alger");
        else if (key == u"phone")
            EXPECT_EQ(after.text(key), u"021 00 00 00");
        else if (key == u"mobile")
            EXPECT_EQ(after.text(key), u"0661 00 00 00");
        else if (key == u"updated_at")
            EXPECT_EQ(after.text(key), u"2025-03-05T08:00:00.000000");
        else
            EXPECT_EQ(after[key], value) << key.toStdString();
    }
}

// Keys of the map become column names, which cannot be bound like values, so an unknown one must
// be refused before a statement is run with it.
TEST_F(SavePatternTest, UnknownKeyRaisesAndWritesNothing) {
    const qint64 id = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    const Record before = *db::get_patient(id);
    // The last one would break out of the column list if it were pasted
    // into the statement.
    const QStringList bad_keys = {QStringLiteral("surname"), QStringLiteral("last_name\" = 'x', \"city"),
                                  QStringLiteral("city) VALUES ('x'); DROP TABLE patients; --")};
    for (const QString& bad : bad_keys) {
        SCOPED_TRACE(bad.toStdString());
        // A valid key travels with the bad one, to show that the good half is not written alone.
        const Record data = {{QStringLiteral("city"), QStringLiteral("Oran")}, {bad, QStringLiteral("x")}};
        // Both paths are tried: without an id the call inserts, with one it updates.
        EXPECT_THROW(db::save_patient(data), db::Error);
        EXPECT_THROW(db::save_patient(data, id), db::Error);
        EXPECT_EQ(count_rows("patients"), 1);
        // The whole record is compared, so not even updated_at may have moved.
        EXPECT_EQ(*db::get_patient(id), before);
    }
}

// Values may hold quotes, semicolons and SQL text, and must come back character for character.
// Types survive as well: a null stays null and a real stays real.
TEST_F(SavePatternTest, ValuesTravelBoundAndKeepTheirTypes) {
    const QString tricky = QStringLiteral("O'Brien \"le grand\"; DROP TABLE patients; --");
    const qint64 id = add_patient(tricky, QStringLiteral("Zoé"), {{QStringLiteral("parent_id"), nullptr}});
    const Record p = *db::get_patient(id);
    EXPECT_EQ(p.text(u"last_name"), tricky);
    EXPECT_EQ(p.text(u"first_name"), u"Zoé");
    EXPECT_TRUE(p[u"parent_id"].is_null());

    const qint64 c = add_consultation(id, QStringLiteral("2025-01-10"), {{QStringLiteral("weight"), 72.5}});
    const Record consultation = *db::get_consultation(c);
    EXPECT_TRUE(consultation[u"weight"].is_real());
    // 72.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(consultation.real(u"weight"), 72.5);
}

// An update that finds no row must raise StaleRecord rather than pass silently or insert a new
// row. A new kind of record with a save function belongs in this table too.
TEST_F(SavePatternTest, UpdateOfAMissingRowRaisesForEveryKindOfRecordAndWritesNothing) {
    const qint64 patient = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    const qint64 gone = 987654;
    const Record note = {{QStringLiteral("notes"), QStringLiteral("x")}};
    const Record name = {{QStringLiteral("name"), QStringLiteral("x")}};
    // The table name serves twice: to count the rows before and after, and as the value the
    // exception must report. The lambdas capture by reference and run within this test, while the
    // maps and the id are still alive.
    const struct {
        const char* table;
        std::function<void()> save;
    } cases[] = {
        {"patients",
         [&] {
             db::save_patient({{QStringLiteral("city"), QStringLiteral("Oran")}}, gone);
         }},
        {"appointments",
         [&] {
             db::save_appointment({{QStringLiteral("status"), QStringLiteral("done")}}, gone);
         }},
        {"consultations", [&] { db::save_consultation(note, gone); }},
        {"prescriptions",
         [&] {
             db::save_prescription(note, {{{QStringLiteral("medication_name"), "A"}}}, gone);
         }},
        {"documents", [&] { db::save_document({}, gone); }},
        {"invoices", [&] { db::save_invoice(note, gone); }},
        {"vaccinations", [&] { db::save_vaccination(note, gone); }},
        {"medical_acts", [&] { db::save_medical_act(name, gone); }},
        {"document_templates", [&] { db::save_custom_template(name, gone); }},
        {"flash_prescriptions", [&] { db::save_flash_prescription(QStringLiteral("x"), {}, gone); }},
        {"conventions",
         [&] {
             db::save_convention({{QStringLiteral("entity_name"), "x"}}, gone);
         }},
        {"whatsapp_alert_templates", [&] { db::save_whatsapp_template(name, gone); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Counted for each case because the tables do not all start empty: patients already holds
        // one row.
        const qint64 before = count_rows(c.table);
        // Written as try and catch because the exception's table, id and French message are
        // examined, which EXPECT_THROW does not allow.
        try {
            c.save();
            ADD_FAILURE() << "no error";
        } catch (const db::StaleRecord& e) {
            EXPECT_EQ(e.table(), QString::fromLatin1(c.table));
            EXPECT_EQ(e.id(), gone);
            EXPECT_TRUE(db::french_message(e).startsWith(
                QStringLiteral("Cet enregistrement a ete supprime ou modifie sur un autre poste")));
        }
        EXPECT_EQ(count_rows(c.table), before);
    }
    // The lines of a prescription that vanished are not written either.
    EXPECT_EQ(count_rows("prescription_items"), 0);

    // A row that exists is updated, also with an empty map.
    const qint64 doc = db::save_document({{QStringLiteral("patient_id"), patient},
                                          {QStringLiteral("document_type"), QStringLiteral("certificat")},
                                          {QStringLiteral("title"), QStringLiteral("Certificat")}});
    // An empty map names no column, yet the call succeeds and returns the id. What decides is
    // whether the row exists, not whether there is something to change, as the next id shows by
    // raising.
    EXPECT_EQ(db::save_document({}, doc), doc);
    EXPECT_THROW(db::save_document({}, doc + 1), db::StaleRecord);
}

// What the database itself refuses must surface as db::Error: here a patient without a first name,
// then a consultation for patient 999, who does not exist.
TEST_F(SavePatternTest, DatabaseRefusalsReachTheCallerAndRollBack) {
    // NOT NULL without a value, a broken reference, a duplicate unique value.
    EXPECT_THROW(db::save_patient({{QStringLiteral("last_name"), QStringLiteral("Seul")}}), db::Error);
    EXPECT_THROW(db::save_consultation({{QStringLiteral("patient_id"), 999},
                                        {QStringLiteral("consultation_date"), QStringLiteral("2025-01-01")}}),
                 db::Error);
    EXPECT_EQ(count_rows("patients"), 0);
    EXPECT_EQ(count_rows("consultations"), 0);
}

// The first patient is saved before the column exists. A column list remembered from that save
// would refuse nickname, so the check has to notice a table that changed in the meantime.
TEST_F(SavePatternTest, ColumnAddedToTheFileWhileRunningIsAccepted) {
    add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    {
        // The block ends the connection before the next save. The commit is explicit, ahead of
        // that.
        db::Connection conn(db::Access::Write);
        conn.exec("ALTER TABLE patients ADD COLUMN nickname TEXT DEFAULT ''");
        conn.commit();
    }
    const qint64 id = add_patient(QStringLiteral("Haddad"), QStringLiteral("Lina"),
                                  {{QStringLiteral("nickname"), QStringLiteral("Lili")}});
    EXPECT_EQ(db::get_patient(id)->text(u"nickname"), u"Lili");
}

// --- Patients --------------------------------------------------------------

class PatientsTest : public RecordsTest {
protected:
    // Five active patients and one archived, inserted out of alphabetical order so that the
    // sorting tests prove something. Counts and expected lists below depend on these rows. The
    // override hides the base version, so that one has to be called by hand.
    void SetUp() override {
        RecordsTest::SetUp();
        add_patient(QStringLiteral("Zerrouki"), QStringLiteral("Amel"),
                    {{QStringLiteral("ssn"), QStringLiteral("1850312")}});
        add_patient(QStringLiteral("Benali"), QStringLiteral("Yacine"),
                    {{QStringLiteral("phone"), QStringLiteral("0550 12 34 56")}});
        add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"),
                    {{QStringLiteral("mobile"), QStringLiteral("0661 98 76 54")}});
        add_patient(QStringLiteral("Élodie"), QStringLiteral("Martin"));
        // The name contains both SQL wildcards, for the searches on "%" and "_".
        add_patient(QStringLiteral("Taux_100%"), QStringLiteral("Karim"));
        m_archived = add_patient(QStringLiteral("Benaissa"), QStringLiteral("Omar"));
        db::delete_patient(m_archived);
    }

    // Last name first, the reverse of the patient_name that appointments and documents carry. It
    // works on full records and on picker rows, since both hold the two names.
    static QStringList names(const db::Records& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.text(u"last_name") + u' ' + r.text(u"first_name");
        return out;
    }

    // Id of the archived patient, filled in by SetUp for each test.
    qint64 m_archived = 0;
};

// The text may stand anywhere in the last name, first name, ssn, phone or mobile. Case is ignored
// for accented letters too, and an empty text lists every active patient.
TEST_F(PatientsTest, SearchMatchesLiterallyWithoutRegardToCase) {
    struct Case {
        const char* search;
        QStringList expected;
    };
    // "b%i" is the telling case: as a pattern it would match Benali, but taken literally it
    // matches nobody. Likewise "_" as a wildcard would return everyone instead of the one name
    // containing it.
    const Case cases[] = {
        // French order: "Élodie" among the E, not after Z.
        {"", {"Benali Amine", "Benali Yacine", "Élodie Martin", "Taux_100% Karim", "Zerrouki Amel"}},
        {"BEN", {"Benali Amine", "Benali Yacine"}},
        {"amine", {"Benali Amine"}},
        {"élo", {"Élodie Martin"}},
        {"ÉLO", {"Élodie Martin"}},
        {"1850", {"Zerrouki Amel"}},  // ssn
        {"12 34", {"Benali Yacine"}}, // phone
        {"98 76", {"Benali Amine"}},  // mobile
        {"%", {"Taux_100% Karim"}},   // not a wildcard
        {"_", {"Taux_100% Karim"}},   // not a wildcard
        {"b%i", {}},
        {"omar", {}}, // archived
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(names(db::get_patients(QString::fromUtf8(c.search))), c.expected);
    }
    // With true the list holds the archived patients instead of the active ones, not both
    // together.
    EXPECT_EQ(names(db::get_patients(QString(), true)), QStringList{"Benaissa Omar"});
    // A limit of 2 and an offset of 1: Benali Amine is passed over and the next two names in
    // sorted order follow.
    EXPECT_EQ(names(db::get_patients(QString(), false, 2, 1)),
              (QStringList{"Benali Yacine", "Élodie Martin"}));
}

// Archiving is a flag on the row. The patient can still be read by id, while the default list
// count and the picker leave the row out: five are counted, not six.
TEST_F(PatientsTest, ArchivingKeepsTheRecordOutOfListsAndCounts) {
    const Record p = *db::get_patient(m_archived);
    EXPECT_EQ(p.integer(u"is_archived"), 1);
    EXPECT_EQ(db::count_patients(), 5);
    EXPECT_EQ(db::count_patients(true), 1);
    EXPECT_TRUE(db::get_patient_names(QStringLiteral("omar")).empty());
}

// Archiving is a change like another: updated_at moves to the second day and created_at stays on
// the first.
TEST_F(PatientsTest, ArchivingStampsUpdatedAt) {
    set_time(2025, 6, 1);
    const qint64 id = add_patient(QStringLiteral("Kaci"), QStringLiteral("Nadia"));
    set_time(2025, 6, 2);
    db::delete_patient(id);
    const Record p = *db::get_patient(id);
    EXPECT_EQ(p.text(u"updated_at"), u"2025-06-02T10:00:00.000000");
    EXPECT_EQ(p.text(u"created_at"), u"2025-06-01T10:00:00.000000");
}

// Unlike get_patients, the picker returns nothing for an empty search instead of listing everyone.
// Two patients with the same last name are not sorted by first name here: Yacine comes before
// Amine.
TEST_F(PatientsTest, PickerFeedIsEmptyWithoutSearchAndLimited) {
    EXPECT_TRUE(db::get_patient_names().empty());
    // All five active names contain an a, so the limit is what cuts the list to three.
    const db::Records rows = db::get_patient_names(QStringLiteral("a"), 3);
    ASSERT_EQ(rows.size(), 3u);
    // Just these three columns, in this order; phone numbers and the rest are not loaded.
    EXPECT_EQ(rows[0].keys(), (QStringList{"id", "first_name", "last_name"}));
    EXPECT_EQ(rows[0].text(u"last_name"), u"Benali");
    EXPECT_EQ(rows[2].text(u"last_name"), u"Élodie");
    // Only names count here, not the numbers.
    EXPECT_TRUE(db::get_patient_names(QStringLiteral("1850")).empty());
    // Every word counts, each in the last or the first name; blanks alone
    // are no search.
    EXPECT_EQ(names(db::get_patient_names(QStringLiteral("benali a"))),
              (QStringList{"Benali Yacine", "Benali Amine"}));
    // The order of the words is free: "am" is found in Amine and "BENALI" in the last name. Yacine
    // has no "am" and drops out.
    EXPECT_EQ(names(db::get_patient_names(QStringLiteral("am BENALI"))), QStringList{"Benali Amine"});
    // These words fit the archived Benaissa Omar and no one else, so the result is empty.
    EXPECT_EQ(names(db::get_patient_names(QStringLiteral("ben om"))), QStringList());
    EXPECT_TRUE(db::get_patient_names(QStringLiteral("  \t ")).empty());
}

// Passing true removes the row for good. The consultation still refers to the patient, so the
// first attempt raises and the patient stays; once the consultation is deleted, the same call
// succeeds.
TEST_F(PatientsTest, HardDeleteIsRefusedWhileARecordNamesThePatient) {
    const qint64 id = add_patient(QStringLiteral("Kaci"), QStringLiteral("Nadia"));
    const qint64 c = add_consultation(id);
    EXPECT_THROW(db::delete_patient(id, true), db::Error);
    EXPECT_TRUE(db::get_patient(id));
    db::delete_consultation(c);
    db::delete_patient(id, true);
    EXPECT_FALSE(db::get_patient(id));
}

// --- Appointments and documents ---------------------------------------------

TEST_F(RecordsTest, AppointmentFiltersApplyTogether) {
    const qint64 a = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"),
                                 {{QStringLiteral("phone"), QStringLiteral("021")},
                                  {QStringLiteral("mobile"), QStringLiteral("0661")}});
    const qint64 b = add_patient(QStringLiteral("Kaci"), QStringLiteral("Nadia"));
    // Uses the start time as end time too, since no check here depends on the duration.
    const auto add = [](qint64 patient, const char* date, const char* start, const char* status) {
        return db::save_appointment({{QStringLiteral("patient_id"), patient},
                                     {QStringLiteral("appointment_date"), date},
                                     {QStringLiteral("start_time"), start},
                                     {QStringLiteral("end_time"), start},
                                     {QStringLiteral("status"), status}});
    };
    // Saved out of order on purpose. Sorted by date, then start time, they read a3, a2, a1, a4.
    const qint64 a1 = add(a, "2025-03-02", "09:00", "scheduled");
    const qint64 a2 = add(b, "2025-03-01", "11:00", "completed");
    const qint64 a3 = add(a, "2025-03-01", "08:30", "scheduled");
    const qint64 a4 = add(b, "2025-03-05", "10:00", "cancelled");
    db::delete_patient(b); // archived patients keep their appointments listed

    // The queries run while this table is built, so the rows show the state before the status
    // change and the deletion further down.
    struct Case {
        const char* name;
        db::Records rows;
        std::vector<qint64> expected;
    };
    // The arguments are day, patient, status, first day and last day; an empty one does not
    // filter. Both ends of the range are included: a1 on 2 March and a4 on 5 March are returned.
    // The last case is empty because the cancelled appointment is on another day.
    const Case cases[] = {
        {"all", db::get_appointments(), {a3, a2, a1, a4}},
        {"day", db::get_appointments(QStringLiteral("2025-03-01")), {a3, a2}},
        {"patient", db::get_appointments({}, a), {a3, a1}},
        {"status", db::get_appointments({}, {}, QStringLiteral("scheduled")), {a3, a1}},
        {"range",
         db::get_appointments({}, {}, {}, QStringLiteral("2025-03-02"), QStringLiteral("2025-03-05")),
         {a1, a4}},
        {"day and patient", db::get_appointments(QStringLiteral("2025-03-01"), b), {a2}},
        {"nothing", db::get_appointments(QStringLiteral("2025-03-01"), {}, QStringLiteral("cancelled")), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qint64> ids;
        for (const auto& r : c.rows)
            ids.push_back(r.integer(u"id"));
        EXPECT_EQ(ids, c.expected);
    }
    const Record first = db::get_appointments(QStringLiteral("2025-03-02")).front();
    // Name and numbers are joined in from the patient, with the first name in front.
    EXPECT_EQ(first.text(u"patient_name"), u"Amine Benali");
    EXPECT_EQ(first.text(u"patient_phone"), u"021");
    EXPECT_EQ(first.text(u"patient_mobile"), u"0661");

    // The dashboard's status change: one key, the rest stays.
    db::save_appointment({{QStringLiteral("status"), QStringLiteral("arrived")}}, a1);
    // back() is a1: in date order the patient's other appointment, a3, comes a day earlier.
    const Record moved = db::get_appointments({}, a).back();
    EXPECT_EQ(moved.text(u"status"), u"arrived");
    EXPECT_EQ(moved.text(u"start_time"), u"09:00");

    set_time(2025, 3, 1);
    // Today follows the clock set above. a2 and a3 fall on 1 March, and both count although a2 is
    // completed and its patient archived.
    EXPECT_EQ(db::count_appointments_today(), 2);
    db::delete_appointment(a3);
    EXPECT_EQ(db::count_appointments_today(), 1);
}

TEST_F(RecordsTest, DocumentsCarryTheirPatientName) {
    const qint64 p = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    const auto add = [p](const char* type) {
        return db::save_document({{QStringLiteral("patient_id"), p},
                                  {QStringLiteral("document_type"), type},
                                  {QStringLiteral("title"), QStringLiteral("T")}});
    };
    // The two documents get different creation days, so which one is newest does not depend on how
    // fast the test runs.
    set_time(2025, 1, 1);
    const qint64 d1 = add("certificat");
    set_time(2025, 1, 2);
    const qint64 d2 = add("arret_travail");
    EXPECT_EQ(db::get_document(d1)->text(u"patient_name"), u"Amine Benali");
    // The newest document comes first when no filter is given.
    EXPECT_EQ(db::get_documents().front().integer(u"id"), d2);
    EXPECT_EQ(db::get_documents(p, QStringLiteral("certificat")).size(), 1u);
    // No patient has this id; the result is an empty list, not an error.
    EXPECT_EQ(db::get_documents(p + 1).size(), 0u);
    db::delete_document(d1);
    // Deleting a document really removes it, while a patient is archived by default.
    EXPECT_FALSE(db::get_document(d1));
}

} // namespace
