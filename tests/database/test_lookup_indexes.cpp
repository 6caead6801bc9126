// The indexes on patient and parent ids change how rows are found, never
// which rows come back nor their order, even for rows that tie on their
// sort keys and lists cut by a limit.
#include "support/records_fixture.h"

#include <functional>
#include <random>

namespace {

// Fills the tables with rows that tie on their sort keys, then offers one function that runs the
// reads under test, so a test can compare its results before and after the indexes are dropped.
class LookupIndexesTest : public RecordsTest {
protected:
    // Several patients whose rows interleave in the tables, every stamp and
    // date shared so that only the tie-breaks tell rows apart.
    void SetUp() override {
        RecordsTest::SetUp();
        // A clock standing still gives rows stamped from it the same time, so a stamp cannot
        // settle their order.
        set_time(2025, 3, 4, 10, 0, 0);
        for (int i = 0; i < 4; ++i)
            m_patients.push_back(add_patient(QStringLiteral("Benali"), QStringLiteral("Amine")));
        // The fixed seed and the plain modulo below pick the same patients on every run and
        // platform, because the standard fixes the output of mt19937.
        std::mt19937 rng(7);
        const qint64 act = act_id(QStringLiteral("C"));
        const qint64 convention = db::save_convention({{QStringLiteral("entity_name"), "CNAS"}});
        const qint64 flash = db::save_flash_prescription(QStringLiteral("Grippe"), {});
        for (int round = 0; round < 30; ++round) {
            const qint64 p = m_patients[rng() % m_patients.size()];
            // Thirty rounds share three days: round 4 gives 2025-01-11, as do rounds 1 and 7. Rows
            // of one patient therefore often fall on the same date.
            const QString day = QStringLiteral("2025-01-%1").arg(10 + round % 3);
            const qint64 c =
                add_consultation(p, day, {{QStringLiteral("reason"), QString::number(round % 2)}});
            m_consultations.push_back(c);
            // The same act appears twice with different prices, so the act id alone cannot order
            // the two rows and a swap would show.
            db::save_consultation_acts(c, {{act, 1500.0}, {act, 500.0}});
            db::save_vitals({{QStringLiteral("patient_id"), p},
                             {QStringLiteral("consultation_id"), c},
                             {QStringLiteral("measurement_date"), day}});
            const qint64 pr = db::save_prescription(
                {{QStringLiteral("patient_id"), p}, {QStringLiteral("prescription_date"), day}},
                {{{QStringLiteral("medication_name"), "A"}}, {{QStringLiteral("medication_name"), "B"}}});
            m_prescriptions.push_back(pr);
            db::save_document({{QStringLiteral("patient_id"), p},
                               {QStringLiteral("document_type"), round % 2 ? "certificate" : "referral"},
                               {QStringLiteral("title"), QStringLiteral("Doc %1").arg(round)}});
            db::save_invoice({{QStringLiteral("patient_id"), p},
                              {QStringLiteral("invoice_date"), day},
                              {QStringLiteral("total_amount"), 1500.0}});
            // Appointments of one day also share their start and end times, leaving the times no
            // help as a tie-break.
            db::save_appointment({{QStringLiteral("patient_id"), p},
                                  {QStringLiteral("appointment_date"), day},
                                  {QStringLiteral("start_time"), "09:00"},
                                  {QStringLiteral("end_time"), "09:15"}});
            db::save_attachment({{QStringLiteral("patient_id"), p},
                                 {QStringLiteral("consultation_id"), c},
                                 {QStringLiteral("file_name"), "f"},
                                 {QStringLiteral("file_path"), "f"}});
            db::save_vaccination({{QStringLiteral("patient_id"), p},
                                  {QStringLiteral("vaccine_name"), "BCG"},
                                  {QStringLiteral("injection_date"), day}});
            db::save_standalone_act({{QStringLiteral("patient_id"), p},
                                     {QStringLiteral("act_id"), act},
                                     {QStringLiteral("act_date"), day}});
        }
        db::save_convention_act_prices(convention, {{act, 1000.0}, {act, 900.0}, {act, 800.0}});
        // Passing the id updates the set that was saved without items before the loop, so its two
        // items are written after the other rows.
        db::save_flash_prescription(
            QStringLiteral("Grippe"),
            {{{QStringLiteral("medication_name"), "X"}}, {{QStringLiteral("medication_name"), "Y"}}}, flash);
        m_convention = convention;
        m_flash = flash;
    }

    // Every per-patient and per-parent read, in one list of results.
    std::vector<db::Records> all_reads() const {
        // The order of the entries is fixed, so position i means the same read in every call. Each
        // of the 4 patients takes 16 entries, 0 to 63; the 30 consultations take two each, 64 to
        // 123; the prescriptions follow at 124 to 153, then the convention at 154 and the flash
        // prescription at 155. A failure at read 17 is thus the second patient's consultations
        // with a limit of 2. A read added here shifts the later positions.
        std::vector<db::Records> out;
        for (const qint64 p : m_patients) {
            out.push_back(db::get_consultations(p));
            out.push_back(db::get_consultations(p, 2));
            out.push_back(db::get_prescriptions(p));
            out.push_back(db::get_prescriptions(p, 1));
            out.push_back(db::get_documents(p));
            out.push_back(db::get_documents(p, QStringLiteral("certificate"), 2));
            out.push_back(db::get_invoices(p));
            out.push_back(db::get_invoices(p, QString(), QString(), QString(), 1));
            out.push_back(db::get_appointments(QString(), p));
            out.push_back(db::get_attachments(p));
            out.push_back(db::get_vitals(p, 2));
            out.push_back(db::get_vaccinations(p));
            out.push_back(db::get_standalone_acts(p));
            out.push_back(db::get_patient_timeline(p));
            out.push_back(db::get_patient_timeline(p, 2));
            // This read returns a single value, wrapped as a list of one row so that it can be
            // compared like the others.
            out.push_back({{{QStringLiteral("motif"), db::get_patient_last_motif(p)}}});
        }
        for (const qint64 c : m_consultations) {
            out.push_back(db::get_consultation_acts(c));
            // Without a patient the lookup goes by the consultation id alone, a different path
            // from the per-patient read above.
            out.push_back(db::get_attachments(std::nullopt, c));
        }
        for (const qint64 pr : m_prescriptions)
            out.push_back(db::get_prescription_items(pr));
        out.push_back(db::get_convention_act_prices(m_convention));
        out.push_back(db::get_flash_prescription_items(m_flash));
        return out;
    }

    // Ids in order of creation, filled by SetUp and unchanged afterwards, so repeated calls of
    // all_reads visit the same parents in the same sequence.
    std::vector<qint64> m_patients, m_consultations, m_prescriptions;
    qint64 m_convention = 0, m_flash = 0;
};

TEST_F(LookupIndexesTest, PlainAndIndexedReadsGiveTheSameRowsInTheSameOrder) {
    const std::vector<db::Records> indexed = all_reads();
    // Every list is non-trivial: ties exist and limits cut.
    EXPECT_GT(indexed[0].size(), 2u);

    QStringList added;
    {
        db::Connection conn(db::Access::Write);
        // The indexes SQLite makes itself for UNIQUE and PRIMARY KEY have no sql text and cannot
        // be dropped, so the query leaves them out. The five names listed stay in place as well,
        // and the rest are collected before the first drop.
        for (const auto& r :
             conn.query("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
            if (!QStringList{"idx_patients_name", "idx_patients_ssn", "idx_appointments_date",
                             "idx_consultations_date", "idx_invoices_date"}
                     .contains(r.text(u"name")))
                added << r.text(u"name");
        // An index name cannot be a bound parameter, so it goes into the statement as text.
        for (const QString& name : added)
            conn.exec(QStringLiteral("DROP INDEX %1").arg(name).toStdString());
        // The reads below take no connection from here, so the drops must be committed before they
        // run.
        conn.commit();
    }
    // If few or no indexes had been dropped, the comparison would pass without showing anything.
    ASSERT_GE(added.size(), 20);
    const std::vector<db::Records> plain = all_reads();
    // Must stop the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(plain.size(), indexed.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i], indexed[i]) << "read " << i;

    // The next start puts them back.
    db::init_database();
    EXPECT_EQ(all_reads(), indexed);
}

} // namespace
