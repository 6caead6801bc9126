/*
 * Checks that db::save_consultation_all stores a consultation, its acts, vital signs and
 * attachments together or not at all. Each test gets a patient from SetUp and builds its input
 * with visit(), which describes a new consultation or, given an id, an update of that one. Row
 * counts taken after a success, a forced failure and a stale update show what was really kept.
 */
#include "support/records_fixture.h"

#include <gtest/gtest.h>

namespace {

class ConsultationSaveTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        m_patient = add_patient("Dupont", "Jean");
    }

    db::ConsultationSave visit(std::optional<qint64> id = std::nullopt) const {
        db::ConsultationSave s;
        s.consultation_id = id;
        s.data = {{"patient_id", m_patient}, {"consultation_date", "2026-06-10"}, {"reason", "toux"}};
        s.acts = {{act_id("C"), 1500.0}, {act_id("ECG"), 2000.0}};
        // The vital signs and the attachment carry no consultation id; the save has to supply it,
        // as the first test's counts confirm.
        s.vitals =
            db::Record{{"patient_id", m_patient}, {"measurement_date", "2026-06-10"}, {"weight", 70.0}};
        s.attachments = {{{"patient_id", m_patient}, {"file_name", "a.pdf"}, {"file_path", "/x/a.pdf"}}};
        return s;
    }

    // A statement that fails inside the save, after the consultation and
    // its acts: this test database only refuses attachment rows.
    static void refuse_attachments() {
        // The trigger is part of the schema, so once committed it also acts on the connection the
        // save opens later. ABORT undoes only the failing statement; the earlier rows vanish only
        // if the save rolls back its whole transaction.
        db::Connection conn;
        conn.exec("CREATE TRIGGER refuse BEFORE INSERT ON attachments BEGIN "
                  "SELECT RAISE(ABORT, 'disque plein'); END");
        conn.commit();
    }

    qint64 m_patient = 0;
};

TEST_F(ConsultationSaveTest, WritesEveryRowUnderTheConsultation) {
    // Makes sure the second act refers to a real catalogue entry before its rows are counted.
    ASSERT_NE(act_id("ECG"), 0);
    const qint64 id = db::save_consultation_all(visit());
    EXPECT_EQ(db::get_consultation(id)->text(u"reason"), "toux");
    EXPECT_EQ(count_rows("consultation_acts", "consultation_id = ?1", {id}), 2);
    EXPECT_EQ(count_rows("vitals", "consultation_id = ?1 AND weight = 70", {id}), 1);
    EXPECT_EQ(count_rows("attachments", "consultation_id = ?1", {id}), 1);

    // An update replaces the acts and adds a vital-signs row.
    db::ConsultationSave again = visit(id);
    again.acts = {{act_id("C"), 1800.0}};
    // Without this the update would bring the same attachment again.
    again.attachments.clear();
    EXPECT_EQ(db::save_consultation_all(again), id);
    const db::Records acts = db::get_consultation_acts(id);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].real(u"price"), 1800.0);
    EXPECT_EQ(count_rows("vitals", "consultation_id = ?1", {id}), 2);
    EXPECT_EQ(count_rows("consultations"), 1);
}

TEST_F(ConsultationSaveTest, AFailureAfterTheActsLeavesNothingStored) {
    const qint64 id = db::save_consultation_all(visit());
    // Installed after one good save, which sets the baseline: one consultation, two acts, one
    // vital-signs row.
    refuse_attachments();

    EXPECT_THROW(db::save_consultation_all(visit()), db::Error);
    EXPECT_EQ(count_rows("consultations"), 1);
    EXPECT_EQ(count_rows("consultation_acts"), 2);
    EXPECT_EQ(count_rows("vitals"), 1);

    db::ConsultationSave update = visit(id);
    update.data.set("reason", "fievre");
    // An empty list would replace the two stored acts with none, so finding both afterwards proves
    // that their removal was undone too.
    update.acts = {};
    EXPECT_THROW(db::save_consultation_all(update), db::Error);
    EXPECT_EQ(db::get_consultation(id)->text(u"reason"), "toux");
    EXPECT_EQ(count_rows("consultation_acts", "consultation_id = ?1", {id}), 2);
    EXPECT_EQ(count_rows("vitals"), 1);
}

TEST_F(ConsultationSaveTest, UpdatingAConsultationDeletedMeanwhileStoresNothing) {
    const qint64 id = db::save_consultation_all(visit());
    db::delete_consultation(id);
    // Caught by hand rather than with EXPECT_THROW, because the id carried by the exception is
    // checked as well.
    try {
        db::save_consultation_all(visit(id));
        FAIL() << "the save succeeded";
    } catch (const db::StaleRecord& e) {
        EXPECT_EQ(e.id(), id);
    }
    EXPECT_EQ(count_rows("consultations"), 0);
    EXPECT_EQ(count_rows("consultation_acts"), 0);
    // The earlier vital signs and attachment stay with the patient,
    // detached; no new ones.
    EXPECT_EQ(count_rows("vitals"), 1);
    // With the total also at 1, this is the earlier row and it has lost its link.
    EXPECT_EQ(count_rows("vitals", "consultation_id IS NULL"), 1);
    EXPECT_EQ(count_rows("attachments"), 1);
}

} // namespace
