/*
 * Saves prescriptions through a small helper, then reads them back in two ways: as line counts for
 * a chosen set of ids, and as one header row fetched by id.
 */
#include "support/records_fixture.h"

namespace {

class PrescriptionReads : public RecordsTest {
protected:
    static qint64 add_prescription(qint64 patient, int lines) {
        db::Records items;
        for (int i = 0; i < lines; ++i)
            items.push_back({{"medication_name", QStringLiteral("M%1").arg(i)}});
        return db::save_prescription({{"patient_id", patient}, {"prescription_date", "2026-06-10"}}, items);
    }
};

TEST_F(PrescriptionReads, CountsLinesOfTheGivenPrescriptionsOnly) {
    const qint64 p = add_patient("Duvizu", "Amel");
    const qint64 three = add_prescription(p, 3);
    const qint64 none = add_prescription(p, 0);
    const qint64 one = add_prescription(p, 1);
    const qint64 other = add_prescription(p, 2);

    // A prescription without lines is absent from the map rather than counted as 0, so a caller
    // must read a missing key as zero.
    const auto counts = db::count_prescription_items({three, none, one});
    EXPECT_EQ(counts, (std::map<qint64, int>{{three, 3}, {one, 1}}));
    EXPECT_TRUE(db::count_prescription_items({}).empty());
    // The unknown id 999 is left out in the same way and raises nothing.
    EXPECT_EQ(db::count_prescription_items({other, 999}), (std::map<qint64, int>{{other, 2}}));
}

TEST_F(PrescriptionReads, GetsTheHeaderRowAlone) {
    const qint64 p = add_patient("Duvizu", "Amel");
    const qint64 id = add_prescription(p, 1);
    const auto header = db::get_prescription(id);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->integer(u"patient_id"), p);
    EXPECT_EQ(header->text(u"prescription_date"), "2026-06-10");
    // The row carries no joined patient name.
    EXPECT_FALSE(header->contains(u"patient_name"));
    EXPECT_FALSE(db::get_prescription(id + 1).has_value());
}

} // namespace
