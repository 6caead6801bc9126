// Child rows written as whole sets, cascades, refused deletes, attachments
// and the catalogues.
#include "support/records_fixture.h"

#include <QDir>
#include <QFile>

namespace {

using db::Record;

// Reduces the rows to one integer column in the order they came, so a single comparison checks
// which rows were returned and how they were sorted. The default key is the row's own id; pass
// u"act_id" to compare the acts a row points to.
std::vector<qint64> ids_of(const db::Records& rows, const char16_t* key = u"id") {
    std::vector<qint64> out;
    for (const auto& r : rows)
        out.push_back(r.integer(key));
    return out;
}

// Starts each test with one stored patient, Amine Benali, so that child rows have a parent to
// name. The override replaces the inherited SetUp, which is why it calls that one itself, before
// the patient is inserted.
class ChildRowsTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        m_patient = add_patient(QStringLiteral("Benali"), QStringLiteral("Amine"));
    }
    // Id of that patient. GoogleTest builds a new fixture object for each test, so a value never
    // carries over from one test to the next.
    qint64 m_patient = 0;
};

TEST_F(ChildRowsTest, ConsultationListAndLastReason) {
    // The rows are saved in the order c1, c2, c3 but dated 10 January, 10 February and 20 January.
    // Sorting by id, in either direction, would therefore give a different list from sorting by
    // date.
    const qint64 c1 = add_consultation(m_patient, QStringLiteral("2025-01-10"),
                                       {{QStringLiteral("reason"), QStringLiteral("Toux")}});
    const qint64 c2 = add_consultation(m_patient, QStringLiteral("2025-02-10"));
    const qint64 other = add_patient(QStringLiteral("Kaci"), QStringLiteral("Nadia"));
    const qint64 c3 = add_consultation(other, QStringLiteral("2025-01-20"));

    // Newest date first across patients: 02-10, 01-20, 01-10, hence c2, c3, c1.
    EXPECT_EQ(ids_of(db::get_consultations()), (std::vector<qint64>{c2, c3, c1}));
    EXPECT_EQ(ids_of(db::get_consultations(m_patient)), (std::vector<qint64>{c2, c1}));
    // The limit applies after the sort, so a limit of 1 gives the newest row and not the first one
    // saved.
    EXPECT_EQ(ids_of(db::get_consultations(m_patient, 1)), (std::vector<qint64>{c2}));
    // This list writes the first name before the last name; the list of standalone acts does it
    // the other way round.
    EXPECT_EQ(db::get_consultations(other).front().text(u"patient_name"), u"Nadia Kaci");
    // The newest consultation has no reason: the one before it gives it.
    EXPECT_EQ(db::get_patient_last_motif(m_patient), u"Toux");
    // Nadia's one consultation has no reason. The answer is an empty text, and "Toux" from the
    // other patient must not leak in.
    EXPECT_EQ(db::get_patient_last_motif(other), u"");
}

TEST_F(ChildRowsTest, ConsultationActsAreReplacedAsAWholeSet) {
    const qint64 c = add_consultation(m_patient);
    // The acts are found by their code in the seeded catalogue, so the test does not depend on
    // their row numbers.
    const qint64 consult = act_id(QStringLiteral("C")), ecg = act_id(QStringLiteral("ECG"));
    db::save_consultation_acts(c, {{consult, 1500.0}, {ecg, 2000.0}});
    // The second set leaves out the consultation act and changes the ECG price from 2000 to 1800.
    // Adding to the old set would leave two rows, and skipping an act already present would keep
    // the old price; replacing gives one row at 1800.
    db::save_consultation_acts(c, {{ecg, 1800.0}});
    const db::Records acts = db::get_consultation_acts(c);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].integer(u"act_id"), ecg);
    EXPECT_EQ(acts[0].real(u"price"), 1800.0);
    // A consultation_acts row holds the act's id and price but no name or code, so these two texts
    // have to come from the catalogue.
    EXPECT_EQ(acts[0].text(u"act_name"), u"ECG");
    EXPECT_EQ(acts[0].text(u"code"), u"ECG");

    // An empty set is a valid one: it removes the existing rows.
    db::save_consultation_acts(c, {});
    EXPECT_TRUE(db::get_consultation_acts(c).empty());

    // A failing pair leaves the previous set whole.
    db::save_consultation_acts(c, {{consult, 1500.0}});
    // The catalogue holds ten seeded acts, so 9999 names none and the reference to medical_acts
    // refuses it. The first pair is valid, which means that the removal of the old set and that
    // first insert both have to be undone.
    EXPECT_THROW(db::save_consultation_acts(c, {{ecg, 1.0}, {9999, 1.0}}), db::Error);
    EXPECT_EQ(ids_of(db::get_consultation_acts(c), u"act_id"), std::vector<qint64>{consult});
}

// The table of acts cascades from the consultation, but vitals and attachments hold plain
// references that would block the delete. The deletion therefore has to clear those two links
// before it removes the consultation.
TEST_F(ChildRowsTest, DeletingAConsultationTakesItsActsAndKeepsItsVitalsAndAttachments) {
    const qint64 c = add_consultation(m_patient);
    // A second consultation acts as the control: its vitals must come through the deletion with
    // their link intact.
    const qint64 other = add_consultation(m_patient);
    db::save_consultation_acts(c, {{act_id(QStringLiteral("C")), 1500.0}});
    const qint64 vitals = db::save_vitals({{QStringLiteral("patient_id"), m_patient},
                                           {QStringLiteral("consultation_id"), c},
                                           {QStringLiteral("measurement_date"), QStringLiteral("2025-01-10")},
                                           {QStringLiteral("weight"), 70.0},
                                           {QStringLiteral("systolic_bp"), 13}});
    // Dated a month later than the first measurement, so in the newest-first history this row is
    // at index 0 and the one under test at index 1.
    const qint64 other_vitals =
        db::save_vitals({{QStringLiteral("patient_id"), m_patient},
                         {QStringLiteral("consultation_id"), other},
                         {QStringLiteral("measurement_date"), QStringLiteral("2025-02-10")},
                         {QStringLiteral("weight"), 71.0}});
    // No file exists at this path. The test looks at the attachment row alone.
    const qint64 att =
        db::save_attachment({{QStringLiteral("patient_id"), m_patient},
                             {QStringLiteral("consultation_id"), c},
                             {QStringLiteral("file_name"), QStringLiteral("radio.png")},
                             {QStringLiteral("file_path"), QStringLiteral("/nowhere/radio.png")}});

    db::delete_consultation(c);
    EXPECT_FALSE(db::get_consultation(c));
    // The whole table is counted, which works because only the deleted consultation had been given
    // acts.
    EXPECT_EQ(count_rows("consultation_acts"), 0);
    // The weight and pressure stay in the patient's history, measured on
    // the same day; only the link to the deleted consultation goes.
    const db::Records history = db::get_vitals(m_patient);
    // This check has to be fatal: the lines below index the list, and a shorter one would be read
    // past its end.
    ASSERT_EQ(ids_of(history), (std::vector<qint64>{other_vitals, vitals}));
    EXPECT_TRUE(history[1][u"consultation_id"].is_null());
    EXPECT_EQ(history[1].text(u"measurement_date"), u"2025-01-10");
    EXPECT_EQ(history[1][u"weight"].to_double(), 70.0);
    EXPECT_EQ(history[1].integer(u"systolic_bp"), 13);
    EXPECT_EQ(history[0].integer(u"consultation_id"), other) << "another consultation's row keeps its link";
    const db::Records kept = db::get_attachments(m_patient);
    // The attachment is still found through its patient, since its patient_id is untouched by the
    // deletion.
    ASSERT_EQ(ids_of(kept), std::vector<qint64>{att});
    EXPECT_TRUE(kept[0][u"consultation_id"].is_null());
}

// A prescription also refers to its consultation without a cascade, but here the link is not
// cleared, so the reference refuses the delete. Work already done on the acts and vitals before
// that point must be undone as well.
TEST_F(ChildRowsTest, DeletingAConsultationThatAPrescriptionNamesChangesNothing) {
    const qint64 c = add_consultation(m_patient);
    db::save_consultation_acts(c, {{act_id(QStringLiteral("C")), 1500.0}});
    db::save_vitals({{QStringLiteral("patient_id"), m_patient},
                     {QStringLiteral("consultation_id"), c},
                     {QStringLiteral("measurement_date"), QStringLiteral("2025-01-10")}});
    // The prescription has no lines; its header alone is enough to hold the consultation.
    db::save_prescription({{QStringLiteral("patient_id"), m_patient},
                           {QStringLiteral("consultation_id"), c},
                           {QStringLiteral("prescription_date"), QStringLiteral("2025-01-10")}},
                          {});
    EXPECT_THROW(db::delete_consultation(c), db::Error);
    EXPECT_TRUE(db::get_consultation(c));
    // The act would have gone with the consultation through the cascade, so finding it shows that
    // the refusal left the set in place.
    EXPECT_EQ(db::get_consultation_acts(c).size(), 1u);
    EXPECT_EQ(count_rows("vitals"), 1);
}

TEST_F(ChildRowsTest, VitalsNewestFirst) {
    // Saved as January, March, February, so neither the saving order nor its reverse passes for
    // newest first.
    for (const char* date : {"2025-01-01", "2025-03-01", "2025-02-01"})
        db::save_vitals(
            {{QStringLiteral("patient_id"), m_patient}, {QStringLiteral("measurement_date"), date}});
    // With a limit of 2 the January row is the one left out.
    const db::Records rows = db::get_vitals(m_patient, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(u"measurement_date"), u"2025-03-01");
    EXPECT_EQ(rows[1].text(u"measurement_date"), u"2025-02-01");
    // The saved record names no created_at, so the stamp was filled in on the way to the table.
    EXPECT_FALSE(rows[0].text(u"created_at").isEmpty());
}

TEST_F(ChildRowsTest, PrescriptionLinesAreNumberedAndReplacedAsAWholeSet) {
    // A line with a medication name and nothing else, which leaves the other columns to their
    // defaults.
    const auto line = [](const char* name) { return Record{{QStringLiteral("medication_name"), name}}; };
    // Kept apart because the failing save further down uses the same valid header again.
    const Record header = {{QStringLiteral("patient_id"), m_patient},
                           {QStringLiteral("prescription_date"), QStringLiteral("2025-01-10")}};
    const qint64 id = db::save_prescription(header, {line("Doliprane"), line("Augmentin"), line("Smecta")});
    // Writes each line as "name@position", for example "Augmentin@1", so one list comparison
    // covers the names, their order and the stored numbers.
    const auto names = [](const db::Records& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.text(u"medication_name") + u'@' + r.text(u"sort_order");
        return out;
    };
    // Positions count from 0 in the order the lines were passed; the caller gives no numbers.
    EXPECT_EQ(names(db::get_prescription_items(id)), (QStringList{"Doliprane@0", "Augmentin@1", "Smecta@2"}));
    // No route was given, so the column default shows.
    EXPECT_EQ(db::get_prescription_items(id)[0].text(u"route"), u"oral");

    // A given id turns the save into an update that returns the same id. The header holds notes
    // alone, so the prescription date must keep its stored value.
    EXPECT_EQ(db::save_prescription({{QStringLiteral("notes"), QStringLiteral("revu")}},
                                    {line("Smecta"), line("Doliprane")}, id),
              id);
    // Smecta moves from position 2 to 0: the new set is numbered afresh and does not keep its old
    // places.
    EXPECT_EQ(names(db::get_prescription_items(id)), (QStringList{"Smecta@0", "Doliprane@1"}));
    const Record stored = db::get_prescriptions(m_patient).front();
    EXPECT_EQ(stored.text(u"notes"), u"revu");
    EXPECT_EQ(stored.text(u"prescription_date"), u"2025-01-10");
    EXPECT_EQ(stored.text(u"patient_name"), u"Amine Benali");

    // An empty header with no lines empties the prescription but leaves its row, which the count
    // of 1 below confirms.
    db::save_prescription({}, {}, id);
    EXPECT_TRUE(db::get_prescription_items(id).empty());

    // A bad line undoes its header too.
    EXPECT_THROW(db::save_prescription(header, {line("Doliprane"), {{QStringLiteral("dose"), 1}}}),
                 db::Error);
    // The failed save had no id, so it was creating a second header. Its second line lacks the
    // required medication_name, and the count of 1 shows that the new header did not outlive the
    // failure.
    EXPECT_EQ(count_rows("prescriptions"), 1);

    // The lines were emptied above. One is put back so that the final count of 0 proves the
    // deletion took it along.
    db::save_prescription({}, {line("Doliprane")}, id);
    db::delete_prescription(id);
    EXPECT_EQ(count_rows("prescriptions"), 0);
    EXPECT_EQ(count_rows("prescription_items"), 0);
}

// --- Attachments -------------------------------------------------------------

class AttachmentsTest : public ChildRowsTest {
protected:
    // Creates the folder and a one-byte file and returns its path; the QFile closes when it goes
    // out of scope. The open is checked with EXPECT because GoogleTest's ASSERT macros need a
    // function that returns void.
    QString make_file(const QString& folder, const QString& name) {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }
    // Stores an attachment row for the fixture's patient without touching the disk, so the path
    // may name nothing. Without a consultation the link is stored as null.
    qint64 attach(const QString& path, std::optional<qint64> consultation = std::nullopt) {
        return db::save_attachment({{QStringLiteral("patient_id"), m_patient},
                                    {QStringLiteral("consultation_id"), consultation},
                                    {QStringLiteral("file_name"), QFileInfo(path).fileName()},
                                    {QStringLiteral("file_path"), path}});
    }
};

TEST_F(AttachmentsTest, ListUsesTheConsultationAloneWhenGiven) {
    const qint64 c = add_consultation(m_patient);
    const qint64 c_empty = add_consultation(m_patient);
    // The two saves fall on different days of the test clock, so the newest-first order does not
    // depend on a tie between stamps.
    set_time(2025, 1, 1);
    const qint64 loose = attach(QStringLiteral("/x/a.pdf"));
    set_time(2025, 1, 2);
    const qint64 linked = attach(QStringLiteral("/x/b.pdf"), c);
    EXPECT_EQ(ids_of(db::get_attachments(m_patient)), (std::vector<qint64>{linked, loose}));
    // The row without a consultation belongs to the same patient but is left out once a
    // consultation is given.
    EXPECT_EQ(ids_of(db::get_attachments(m_patient, c)), std::vector<qint64>{linked});
    // A consultation without attachments gives an empty list; it does not fall back to the
    // patient's whole list.
    EXPECT_TRUE(db::get_attachments(m_patient, c_empty).empty());
    // With neither a patient nor a consultation the answer is no rows, not the whole table.
    EXPECT_TRUE(db::get_attachments().empty());
}

TEST_F(AttachmentsTest, FileIsRemovedOnlyInsideTheAttachmentsFolder) {
    EXPECT_EQ(db::attachments_dir(), QDir(db::data_dir()).filePath(QStringLiteral("attachments")));
    const QString inside = make_file(db::attachments_dir() + QStringLiteral("/1"), QStringLiteral("a.png"));
    // The folder name begins with "attachments" too, so comparing the start of the path without a
    // separator would wrongly accept it.
    const QString sibling =
        make_file(db::data_dir() + QStringLiteral("/attachments_old/1"), QStringLiteral("b.png"));
    // The text of this path starts with the attachments folder, yet the ".." leads to the
    // sibling's file. Only a comparison of resolved paths can refuse it.
    const QString dotted = db::attachments_dir() + QStringLiteral("/../attachments_old/1/b.png");
    const QString outside = make_file(home() + QStringLiteral("/Documents"), QStringLiteral("c.png"));

    struct Case {
        QString stored_path;
        bool file_removed;
    };
    // The order matters. The sibling and dotted cases name the same file, so the first must leave
    // it for the second, and the inside case comes last so that the call after the loop finds its
    // file already gone.
    const Case cases[] = {{sibling, false}, {dotted, false}, {outside, false}, {inside, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored_path.toStdString());
        const qint64 id = attach(c.stored_path);
        db::delete_attachment(id);
        // The row goes in every case, whether or not the file does, which also gives the next case
        // an empty list to start from.
        EXPECT_TRUE(db::get_attachments(m_patient).empty());
        EXPECT_EQ(QFileInfo::exists(c.stored_path), !c.file_removed);
    }
    // A file already gone, or a path that was never a file: the row still goes.
    db::delete_attachment(attach(inside));
    db::delete_attachment(attach(QString()));
    EXPECT_EQ(count_rows("attachments"), 0);
}

TEST_F(AttachmentsTest, InsideMeansBelowTheFolderAtASeparator) {
    const QString root = db::attachments_dir();
    const QString file = make_file(root + QStringLiteral("/7"), QStringLiteral("scan.pdf"));
    // A real file in the folder with the longer name, so its refusal below comes from where it
    // lies and not from its absence.
    make_file(root + QStringLiteral("_old"), QStringLiteral("scan.pdf"));
    EXPECT_TRUE(db::file_inside_folder(file, root));
    // "/7/../7" resolves to "/7", so the detour must not hide that the file is inside.
    EXPECT_TRUE(db::file_inside_folder(root + QStringLiteral("/7/../7/scan.pdf"), root));
    EXPECT_FALSE(db::file_inside_folder(root + QStringLiteral("_old/scan.pdf"), root));
    EXPECT_FALSE(db::file_inside_folder(root, root));
    EXPECT_FALSE(db::file_inside_folder(root + QStringLiteral("/7"), root)); // a folder, not a file
    // The file exists but the folder does not, and a missing folder contains nothing.
    EXPECT_FALSE(db::file_inside_folder(file, root + QStringLiteral("/missing")));
#ifdef Q_OS_WIN
    // Windows file names ignore case, so differing case in the file and the folder must still
    // match there.
    EXPECT_TRUE(db::file_inside_folder(file.toUpper(), root.toLower()));
#endif
}

// --- Catalogues ----------------------------------------------------------------

TEST_F(RecordsTest, ActCodeLookupIgnoresDeactivatedActs) {
    const qint64 ecg = act_id(QStringLiteral("ECG"));
    // Nothing makes the code unique, so a second act may share "ECG" with the seeded one.
    const qint64 second = db::save_medical_act({{QStringLiteral("name"), QStringLiteral("ECG bis")},
                                                {QStringLiteral("code"), QStringLiteral("ECG")}});
    EXPECT_EQ(act_id(QStringLiteral("ECG")), ecg); // the first one found
    // Deleting an act only switches it off: the row stays, as the unfiltered count below shows,
    // and the lookup moves on to the next active act with that code.
    db::delete_medical_act(ecg);
    EXPECT_EQ(act_id(QStringLiteral("ECG")), second);
    db::delete_medical_act(second);
    EXPECT_FALSE(db::get_act_by_code(QStringLiteral("ECG")));
    EXPECT_FALSE(db::get_act_by_code(QStringLiteral("ecg")));
    // Ten seeded acts and one added make 11 rows; with both ECG acts switched off, 9 are active.
    EXPECT_EQ(db::get_medical_acts().size(), 9u);
    EXPECT_EQ(db::get_medical_acts(false).size(), 11u);
    // The seeds begin with an act of category "Consultation", so a first row of category "Acte"
    // shows that the list is not in insertion order.
    EXPECT_EQ(db::get_medical_acts().front().text(u"category"), u"Acte");
}

TEST_F(RecordsTest, PresetPrescriptionKeepsItsFlagsAndRenumbersItsLines) {
    // A key that is not a column of the table is skipped and does not make the save fail.
    const qint64 id = db::save_flash_prescription(
        QStringLiteral("Angine"), {{{QStringLiteral("medication_name"), QStringLiteral("Amoxicilline")},
                                    {QStringLiteral("dosage"), QStringLiteral("1 g")},
                                    {QStringLiteral("not_a_column"), QStringLiteral("ignored")}}});
    {
        // The description and the active flag are written straight to the table, since the save
        // takes a name and lines but neither of these.
        db::Connection conn(db::Access::Write);
        conn.execute("UPDATE flash_prescriptions SET description = 'ORL', is_active = 0 WHERE id = ?1", {id});
        conn.commit();
    }
    EXPECT_TRUE(db::get_flash_prescriptions().empty());
    // Saving under the existing id renames the preset and replaces its line. The two fields set by
    // hand are not passed, so they must survive.
    db::save_flash_prescription(QStringLiteral("Angine adulte"),
                                {{{QStringLiteral("medication_name"), QStringLiteral("Paracetamol")}},
                                 {{QStringLiteral("medication_name"), QStringLiteral("Amoxicilline")},
                                  {QStringLiteral("route"), QStringLiteral("IV")}}},
                                id);
    // Reading by id finds the preset although it is inactive and absent from the default list.
    const Record header = *db::get_flash_prescription(id);
    EXPECT_EQ(header.text(u"name"), u"Angine adulte");
    EXPECT_EQ(header.text(u"description"), u"ORL");
    EXPECT_EQ(header.integer(u"is_active"), 0);
    const db::Records lines = db::get_flash_prescription_items(id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text(u"medication_name"), u"Paracetamol");
    EXPECT_EQ(lines[0].integer(u"sort_order"), 0);
    EXPECT_EQ(lines[0].text(u"route"), u"oral");
    // The "1 g" of the replaced line must not reappear in the line that took its position.
    EXPECT_EQ(lines[0].text(u"dosage"), u"");
    EXPECT_EQ(lines[1].text(u"route"), u"IV");
    EXPECT_EQ(lines[1].integer(u"sort_order"), 1);
    // Still one preset, so the second save updated the row and did not add another.
    EXPECT_EQ(db::get_flash_prescriptions(false).size(), 1u);

    db::delete_flash_prescription(id);
    EXPECT_EQ(count_rows("flash_prescriptions"), 0);
    EXPECT_EQ(count_rows("flash_prescription_items"), 0);
}

TEST_F(RecordsTest, DeletedConventionLeavesPatientsNamingNothing) {
    const qint64 conv =
        db::save_convention({{QStringLiteral("entity_name"), QStringLiteral("CNAS")},
                             {QStringLiteral("discount_type"), QStringLiteral("fixed_prices")}});
    // Catalogue ids of the two acts that get a negotiated price.
    const qint64 c = act_id(QStringLiteral("C")), v = act_id(QStringLiteral("V"));
    db::save_convention_act_prices(conv, {{c, 1000.0}, {v, 1800.0}});
    // The second set omits the consultation act, so that price disappears, and the visit goes from
    // 1800 to 1700.
    db::save_convention_act_prices(conv, {{v, 1700.0}});
    const db::Records prices = db::get_convention_act_prices(conv);
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices[0].text(u"act_name"), u"Visite a domicile");
    EXPECT_EQ(prices[0].real(u"custom_price"), 1700.0);

    // The patient's convention_id is a plain number with no declared reference, so the database
    // neither refuses the convention's deletion nor clears the value.
    const qint64 p = add_patient(QStringLiteral("Kaci"), QStringLiteral("Nadia"),
                                 {{QStringLiteral("convention_id"), conv}});
    EXPECT_TRUE(db::get_patient_convention(p));
    db::delete_convention(conv);
    EXPECT_EQ(count_rows("convention_act_prices"), 0);
    // The old id stays in the patient row. Looking up the convention then finds nothing and must
    // return an empty result, not an error.
    EXPECT_EQ(db::get_patient(p)->integer(u"convention_id"), conv);
    EXPECT_FALSE(db::get_patient_convention(p));
    EXPECT_TRUE(db::get_conventions(false).empty());
}

TEST_F(RecordsTest, CatalogueListsFilterOnActiveAndSortByName) {
    // Saved last and inactive, with a name that sorts first: it tests the filter and the order
    // together.
    db::save_whatsapp_template({{QStringLiteral("name"), QStringLiteral("Anniversaire")},
                                {QStringLiteral("message"), QStringLiteral("Bonne fete")},
                                {QStringLiteral("is_active"), 0}});
    EXPECT_EQ(db::get_whatsapp_templates().size(), 3u); // the seeded three
    const db::Records all = db::get_whatsapp_templates(false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.front().text(u"name"), u"Anniversaire");
    // Templates are really deleted, unlike medical acts, so even the unfiltered count drops back
    // to 3.
    db::delete_whatsapp_template(all.front().integer(u"id"));
    EXPECT_EQ(db::get_whatsapp_templates(false).size(), 3u);

    // "Zona" is saved before "Aptitude" but must be listed after it.
    const qint64 t1 = db::save_custom_template({{QStringLiteral("name"), QStringLiteral("Zona")},
                                                {QStringLiteral("category"), QStringLiteral("certificat")}});
    const qint64 t2 = db::save_custom_template({{QStringLiteral("name"), QStringLiteral("Aptitude")}});
    EXPECT_EQ(ids_of(db::get_custom_templates()), (std::vector<qint64>{t2, t1}));
    // The second template was saved without a category, so the filter leaves it out.
    EXPECT_EQ(ids_of(db::get_custom_templates(QStringLiteral("certificat"))), std::vector<qint64>{t1});
    db::delete_custom_template(t1);
    EXPECT_FALSE(db::get_custom_template(t1));
}

TEST_F(ChildRowsTest, StandaloneActsNameThePatientLastNameFirst) {
    // Saves one injection for the fixture's patient, with the date as the one thing that varies.
    const auto add = [this](const char* date) {
        return db::save_standalone_act({{QStringLiteral("patient_id"), m_patient},
                                        {QStringLiteral("act_id"), act_id(QStringLiteral("INJ"))},
                                        {QStringLiteral("price"), 500.0},
                                        {QStringLiteral("act_date"), date}});
    };
    const qint64 s1 = add("2025-01-05");
    const qint64 s2 = add("2025-02-05");
    const db::Records rows = db::get_standalone_acts(m_patient);
    EXPECT_EQ(ids_of(rows), (std::vector<qint64>{s2, s1}));
    EXPECT_EQ(rows[0].text(u"patient_name"), u"Benali Amine");
    EXPECT_EQ(rows[0].text(u"act_code"), u"INJ");
    // The record names nobody, so the column default "Secretaire" shows.
    EXPECT_EQ(rows[0].text(u"performed_by"), u"Secretaire");
    // The empty first argument means no patient filter; the two dates then keep January and drop
    // the act of 5 February.
    EXPECT_EQ(ids_of(db::get_standalone_acts({}, QStringLiteral("2025-01-01"), QStringLiteral("2025-01-31"))),
              std::vector<qint64>{s1});
    db::delete_standalone_act(s1);
    // Without arguments the list covers all patients and dates, unlike the attachments list.
    EXPECT_EQ(db::get_standalone_acts().size(), 1u);

    const qint64 v = db::save_vaccination({{QStringLiteral("patient_id"), m_patient},
                                           {QStringLiteral("vaccine_name"), QStringLiteral("DTP")},
                                           {QStringLiteral("injection_date"), QStringLiteral("2025-01-01")}});
    EXPECT_EQ(ids_of(db::get_vaccinations(m_patient)), std::vector<qint64>{v});
}

} // namespace
