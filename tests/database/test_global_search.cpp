/*
 * Tests db::global_search, which looks one text up among patients, medications, consultations and
 * documents and returns rows with a type, a text and a detail. The fixture prepares a database
 * whose medications table is empty, and each test writes its rows in an inner block that commits
 * and closes the connection before the search runs. types_of reduces a result to its list of
 * types, so one comparison covers the kinds found, their number and their order.
 */
#include "support/summary_rows.h"
#include "database/database.h"
#include "support/test_home.h"

namespace {

class GlobalSearchTest : public TestHome {
protected:
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
        db::Connection conn;
        // The counts below, such as the one medicament among 61 hits, hold only if the table has
        // no rows but the test's own.
        conn.exec("DELETE FROM medications");
        conn.commit();
    }
};

QStringList types_of(const db::Records& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << r.text(u"type");
    return out;
}

void add_medication(db::Connection& conn, const char* name, const char* generic, const char* form) {
    conn.execute("INSERT INTO medications (name, generic_name, form) VALUES (?1, ?2, ?3)",
                 {name, generic, form});
}

void add_document(db::Connection& conn, qint64 patient, const char* title, const char* content) {
    conn.execute(
        "INSERT INTO documents (patient_id, document_type, title, content) VALUES (?1, 'courrier', ?2, ?3)",
        {patient, title, content});
}

TEST_F(GlobalSearchTest, FewerThanTwoCharactersFindNothing) {
    {
        db::Connection conn;
        add_patient(conn, {.last_name = "A", .first_name = "B"});
        conn.commit();
    }
    // The emoji is one character but two UTF-16 units, so QString::size() gives 2 for it; the
    // minimum of two goes by characters. The patient A B would match "a" if the search ran.
    for (const QString& q : {QString(), QStringLiteral("a"), QStringLiteral("\U0001F600")})
        EXPECT_TRUE(db::global_search(q).empty()) << q.toStdString();
}

TEST_F(GlobalSearchTest, TwoCharactersSearchEveryKindInOrderWithItsTexts) {
    {
        db::Connection conn;
        const qint64 p =
            add_patient(conn, {.last_name = "Duvizu", .first_name = "Zorid", .phone = "021 22 33"});
        add_patient(conn, {.last_name = "Benali", .first_name = "Amine"}); // "na", not "an"
        add_medication(conn, "Lantus", "insuline glargine", "stylo");
        add_consultation(conn, p, "2025-03-01", "Angine", "Mal de gorge");
        add_document(conn, p, "Courrier", "Cher confrere, angine rouge.");
        conn.commit();
    }
    // The document is found by its content alone, since its title Courrier has no "an".
    const db::Records found = db::global_search(QStringLiteral("an"));
    ASSERT_EQ(types_of(found), (QStringList{"medicament", "consultation", "document"}));
    EXPECT_EQ(found[0].text(u"text"), "Lantus");
    EXPECT_EQ(found[0].text(u"detail"), "insuline glargine - stylo");
    EXPECT_EQ(found[1].text(u"text"), "Duvizu Zorid - Angine");
    EXPECT_EQ(found[1].text(u"detail"), "2025-03-01");
    EXPECT_EQ(found[2].text(u"text"), "Courrier");
    EXPECT_EQ(found[2].text(u"detail"), "courrier");

    const db::Records by_phone = db::global_search(QStringLiteral("22 3"));
    ASSERT_EQ(types_of(by_phone), QStringList{"patient"});
    EXPECT_EQ(by_phone[0].text(u"text"), "Duvizu Zorid");
    EXPECT_EQ(by_phone[0].text(u"detail"), "021 22 33");
    EXPECT_EQ(by_phone[0].keys(), (QStringList{"type", "id", "text", "detail"}));
}

TEST_F(GlobalSearchTest, EachKindStopsAtTheLimitPatientsFirst) {
    {
        db::Connection conn;
        qint64 p = 0;
        for (int i = 0; i < 40; ++i)
            p = add_patient(conn, {.last_name = "Martin"});
        for (int i = 0; i < 35; ++i)
            add_consultation(conn, p, "2025-01-01", "Tendinite", "martingale");
        add_medication(conn, "Martine", "", "");
        conn.commit();
    }
    // The default limit of 30 holds for each kind, not for the total: 30 of 40 patients, 1
    // medication and 30 of 35 consultations make 61. Positions 28 to 31 straddle the passage from
    // patients through the medication to consultations. A limit of 5 gives 5 + 1 + 5 = 11.
    const db::Records found = db::global_search(QStringLiteral("MARTI"));
    ASSERT_EQ(found.size(), 61u);
    EXPECT_EQ(types_of(found).mid(28, 4), (QStringList{"patient", "patient", "medicament", "consultation"}));
    EXPECT_EQ(db::global_search(QStringLiteral("marti"), 5).size(), 11u);
}

TEST_F(GlobalSearchTest, ArchivedPatientHiddenButTheirConsultationFound) {
    {
        db::Connection conn;
        const qint64 p = add_patient(conn, {.last_name = "Oublie", .is_archived = 1});
        add_consultation(conn, p, "2025-01-01", "Oublie de vaccin");
        conn.commit();
    }
    // The patient's name contains the text too, so only the archive flag keeps that row out.
    EXPECT_EQ(types_of(db::global_search(QStringLiteral("oubli"))), QStringList{"consultation"});
}

TEST_F(GlobalSearchTest, MatchesLiterallyWithUnicodeCaseFolding) {
    {
        db::Connection conn;
        add_patient(conn, {.last_name = "ÉLODIE", .first_name = "x"});
        add_patient(conn, {.last_name = "100%_sur", .first_name = "y"});
        add_patient(conn, {.last_name = "1000 sur", .first_name = "z"});
        conn.commit();
    }
    // SQLite's built-in LIKE and lower() fold ASCII letters only, so matching É with é takes
    // folding beyond them.
    EXPECT_EQ(db::global_search(QStringLiteral("élo")).size(), 1u);
    // Read as LIKE wildcards, 0%_ would match "1000 sur" as well.
    const db::Records percent = db::global_search(QStringLiteral("0%_"));
    ASSERT_EQ(percent.size(), 1u);
    EXPECT_EQ(percent[0].text(u"text"), "100%_sur y");
}

} // namespace
