// The searches, the register and the pickers walk narrow indexes; they
// must give the rows of the plain scans, in the same order, whatever the
// engine walks: patients created in another order than their identifiers
// (the active patients' partial index follows creation), names shared by
// several patients, archived ones among them, pages cut by limits.
#include "support/records_fixture.h"

#include <random>

namespace {

// Seven last names by six first names give 42 pairs, so 150 patients must share full names.
// "Benali" and "BENALI", or "Karim" and "Karima", differ only in case or by a suffix, and the
// accented names put letters beyond ASCII into both the rows and the searches.
const char* const kLastNames[] = {"Benali", "Bélaïd", "BENALI", "Khelifi", "Zitouni", "Ében", "Ouali"};
const char* const kFirstNames[] = {"Karim", "Amel", "Élodie", "Karima", "Ben", "Omar"};
const char* const kTexts[] = {"Grippe", "toux seche", "Angine", "Bronchite", "", "Benign"};

// The fixture gives each test the same mixed rows. A test takes the results of all_reads, changes
// the indexes, calls it again and compares, so the rows themselves must not change between two
// calls.
class SearchPlansTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // The fixed seed repeats the same draws on each run, so a failing row can be found again.
        // An added or removed draw shifts those after it, and with them the row counts the tests
        // below require.
        std::mt19937 rng(11);
        const auto pick = [&rng](const auto& list) {
            return QString::fromUtf8(list[rng() % std::size(list)]);
        };
        db::Connection conn(db::Access::Write);
        // Clears the medications already in the file, so that search_medications finds only the
        // forty rows inserted below.
        conn.exec("DELETE FROM medications");
        for (int i = 0; i < 150; ++i) {
            // Creation stamps in another order than the identifiers.
            const QString created =
                QStringLiteral("2024-%1-01T10:00:00.000000").arg(1 + rng() % 12, 2, 10, QLatin1Char('0'));
            // About one phone in three is NULL and about one patient in five is archived. The
            // searches thus meet missing numbers, and both values of the archive filter have rows.
            conn.execute("INSERT INTO patients (last_name, first_name, phone, mobile, ssn, is_archived, "
                         "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                         {pick(kLastNames), pick(kFirstNames),
                          rng() % 3 ? db::Value(QStringLiteral("0555 %1").arg(rng() % 100)) : db::Value(),
                          QStringLiteral("0661 %1").arg(rng() % 1000), QString::number(rng() % 100000),
                          rng() % 5 == 0 ? 1 : 0, created});
        }
        // What another program may leave in the archive flag.
        for (const db::Value& odd : {db::Value(), db::Value(2), db::Value(-1), db::Value(QStringLiteral("x")),
                                     db::Value(0.0), db::Value(QStringLiteral("0")), db::Value(1.5)})
            conn.execute(
                "INSERT INTO patients (last_name, first_name, is_archived) VALUES ('Benali', 'Odd', ?1)",
                {odd});
        // The draws below add 0 to 149 to the smallest identifier, which counts on the patients'
        // identifiers following each other without a gap.
        const qint64 first = conn.scalar("SELECT MIN(id) FROM patients").to_int();
        // With 120 consultations drawn over 150 patients, some patients have several and others
        // none. A diagnosis or a reason may also be the empty text.
        for (int i = 0; i < 120; ++i)
            conn.execute("INSERT INTO consultations (patient_id, consultation_date, diagnosis, reason) "
                         "VALUES (?1, '2025-01-10', ?2, ?3)",
                         {first + static_cast<qint64>(rng() % 150), pick(kTexts), pick(kTexts)});
        // The name in the content is drawn apart from patient_id, so a document can match a search
        // for a name its own patient does not bear.
        for (int i = 0; i < 60; ++i)
            conn.execute("INSERT INTO documents (patient_id, document_type, title, content) "
                         "VALUES (?1, 'certificate', ?2, ?3)",
                         {first + static_cast<qint64>(rng() % 150), pick(kTexts),
                          QStringLiteral("Le patient %1 %2 presente une %3.")
                              .arg(pick(kFirstNames), pick(kLastNames), pick(kTexts))});
        // Six texts by three suffixes make at most 18 names for 40 rows, so names repeat and the
        // order among equal names is tested as well.
        for (int i = 0; i < 40; ++i)
            conn.execute("INSERT INTO medications (name, generic_name, form) VALUES (?1, ?2, 'comprime')",
                         {QStringLiteral("%1 %2").arg(pick(kTexts)).arg(i % 3), pick(kLastNames)});
        // The reads open connections of their own, so the rows must be committed before a test
        // starts.
        conn.commit();
    }

    // Every read these indexes serve, in one list of results.
    static std::vector<db::Records> all_reads() {
        // The order of the pushes matters, since results are compared by position. Each text adds
        // eight lists: "read 17" is 2 * 8 + 1, the third text "é" with the global search limited
        // to 3.
        std::vector<db::Records> out;
        // "xqzw" occurs in none of the texts drawn above, "05" aims at the phone numbers, and "0%"
        // holds a character that LIKE takes as a wildcard.
        for (const char* text : {"be", "BEN", "é", "05", "toux", "grippe", "an", "xqzw", "0%"}) {
            const QString q = QString::fromUtf8(text);
            out.push_back(db::global_search(q));
            out.push_back(db::global_search(q, 3));
            out.push_back(db::get_patients(q));
            // Five rows after skipping four: a page that starts inside the results, where a
            // different order among equal names would show.
            out.push_back(db::get_patients(q, false, 5, 4));
            out.push_back(db::get_patients(q, true));
            out.push_back(db::get_patient_names(q));
            out.push_back(db::get_patient_names(q, -1));
            out.push_back(db::search_medications(q));
        }
        // Several words in either order, in another case, or cut to a single letter each.
        for (const char* words : {"ben kar", "kar BEN", "Khelifi Karim", "é a"})
            out.push_back(db::get_patient_names(QString::fromUtf8(words), 30));
        out.push_back(db::get_patients());
        out.push_back(db::get_patients(QString(), false, 7, 3));
        out.push_back(db::get_patients(QString(), false, -1));
        out.push_back(db::get_patients(QString(), true));
        out.push_back(db::get_patients(QString(), true, 4, 2));
        out.push_back(db::search_medications());
        // The two counts travel as one record with two fields, so they are compared like the other
        // results.
        out.push_back({{{QStringLiteral("active"), db::count_patients()},
                        {QStringLiteral("archived"), db::count_patients(true)}}});
        return out;
    }

    static QStringList added_indexes() {
        QStringList out;
        db::Connection conn(db::Access::Read);
        // The engine keeps no SQL text for the indexes it makes itself for UNIQUE and PRIMARY KEY,
        // and it refuses to drop them, hence the filter. The two names skipped below stay in place
        // when the list is dropped.
        for (const auto& r : conn.query(
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"))
            if (r.text(u"name") != "idx_patients_name" && r.text(u"name") != "idx_patients_ssn")
                out << r.text(u"name");
        return out;
    }
};

TEST_F(SearchPlansTest, PlainAndIndexedSearchesGiveTheSameRowsInTheSameOrder) {
    const std::vector<db::Records> indexed = all_reads();
    {
        db::Connection conn(db::Access::Read);
        // The odd flags from SetUp matter here: NULL, 2 or -1 equals neither 0 nor 1, so such a
        // patient is in neither count and the two need not add up to the whole table.
        EXPECT_EQ(db::count_patients(),
                  conn.scalar("SELECT COUNT(*) FROM patients WHERE is_archived = 0").to_int());
        EXPECT_EQ(db::count_patients(true),
                  conn.scalar("SELECT COUNT(*) FROM patients WHERE is_archived = 1").to_int());
    }
    const QStringList added = added_indexes();
    // Without these checks a renamed or missing index would leave little to drop, and the
    // comparison would pass by setting two like reads side by side.
    ASSERT_TRUE(added.contains("idx_patients_search"));
    ASSERT_TRUE(added.contains("idx_consultations_search"));
    ASSERT_TRUE(added.contains("idx_patients_created"));
    {
        // The block ends this connection before all_reads opens others, and the drops last only if
        // committed.
        db::Connection conn(db::Access::Write);
        for (const QString& name : added)
            conn.exec(QStringLiteral("DROP INDEX %1").arg(name).toStdString());
        conn.commit();
    }
    const std::vector<db::Records> plain = all_reads();
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(plain.size(), indexed.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i], indexed[i]) << "read " << i;
    // Without the name index either, the register's first page is sorted
    // from the table.
    {
        db::Connection conn(db::Access::Write);
        conn.exec("DROP INDEX idx_patients_name");
        conn.commit();
    }
    EXPECT_EQ(all_reads(), indexed);
    // Indexes that hand the sorts each name's patients in the reverse
    // order: the identifier still decides between them.
    {
        db::Connection conn(db::Access::Write);
        // Both statements go in one exec call. With id DESC inside the index, a read that relied
        // on the walk to order patients of one name would now return them reversed.
        conn.exec(
            "CREATE INDEX test_names_reversed ON patients(last_name, first_name, id DESC);"
            "CREATE INDEX test_search_reversed ON patients(is_archived, id DESC, last_name, first_name, "
            "phone, mobile, ssn)");
        conn.commit();
    }
    EXPECT_EQ(all_reads(), indexed);
    // Startup runs on a file that lost its indexes and still holds the two test ones; the reads
    // must agree after it too.
    db::init_database();
    EXPECT_EQ(all_reads(), indexed);
}

// The global search comes in identifier order, kind by kind, stopping at
// the limit: the patients' and consultations' search indexes serve it.
TEST_F(SearchPlansTest, TheGlobalSearchWalksTheSearchIndexesInIdentifierOrder) {
    const db::Records found = db::global_search(QStringLiteral("BEN"));
    // More than 40 rows make the order check below mean something, and show that the default limit
    // is above 40.
    ASSERT_GT(found.size(), 40u);
    qint64 last = 0;
    QString kind;
    for (const db::Record& r : found) {
        // Identifiers restart with each kind, as each kind has its own table. Within a kind they
        // must rise strictly, so a row given twice in a row fails too.
        if (r.text(u"type") != kind) {
            kind = r.text(u"type");
            last = 0;
        }
        EXPECT_GT(r.integer(u"id"), last) << kind.toStdString();
        last = r.integer(u"id");
    }
    db::Connection conn(db::Access::Read);
    const auto plan_of = [&conn](std::string_view sql) {
        QString out;
        // EXPLAIN QUERY PLAN describes the walk without running the query, so the parameters can
        // stay unbound. Column 3 of its rows is the readable detail.
        db::Statement st = conn.prepare(std::string("EXPLAIN QUERY PLAN ") + std::string(sql));
        while (st.step())
            out += st.column(3).to_text() + u'\n';
        return out;
    };
    // COVERING means the index alone supplies the columns, with no visit to the table. A column
    // added to the query but not to the index would break this.
    EXPECT_TRUE(plan_of(db::sql::global_search[0]).contains("COVERING INDEX idx_patients_search"))
        << plan_of(db::sql::global_search[0]).toStdString();
    EXPECT_TRUE(plan_of(db::sql::global_search[2]).contains("COVERING INDEX idx_consultations_search"))
        << plan_of(db::sql::global_search[2]).toStdString();
    // A temporary B-tree in the plan is a sort: the engine would have to gather the matches before
    // giving the first one, and could not stop early at the limit.
    for (const std::string_view sql : db::sql::global_search)
        EXPECT_FALSE(plan_of(sql).contains("TEMP B-TREE")) << sql;
}

// Pages of the register and of its search are slices of one order: patients
// of the same name come by identifier, so that no page repeats or skips one.
TEST_F(SearchPlansTest, PagesAreSlicesOfOneOrder) {
    for (const QString& search : {QString(), QStringLiteral("ben"), QStringLiteral("0661")}) {
        // A limit of -1 lifts the cut and gives the whole list to compare the pages with.
        const db::Records whole = db::get_patients(search, false, -1);
        ASSERT_GT(whole.size(), 20u);
        db::Records paged;
        // Pages of seven: 30 rows would be read at offsets 0, 7, 14, 21 and 28, the last page
        // holding two. More than 20 rows ensure at least three pages.
        for (int offset = 0; offset < static_cast<int>(whole.size()); offset += 7)
            for (const db::Record& r : db::get_patients(search, false, 7, offset))
                paged.push_back(r);
        EXPECT_EQ(paged, whole) << search.toStdString();
        for (std::size_t i = 1; i < whole.size(); ++i) {
            const db::Record& a = whole[i - 1];
            const db::Record& b = whole[i];
            if (a.text(u"last_name") == b.text(u"last_name") &&
                a.text(u"first_name") == b.text(u"first_name")) {
                EXPECT_LT(a.integer(u"id"), b.integer(u"id"));
            }
        }
    }
    const db::Records names = db::get_patient_names(QStringLiteral("ben"), -1);
    ASSERT_GT(names.size(), 10u);
    // Here last_name alone is compared: neighbours with the same one must rise by identifier,
    // whatever their first names.
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i - 1].text(u"last_name") == names[i].text(u"last_name")) {
            EXPECT_LT(names[i - 1].integer(u"id"), names[i].integer(u"id"));
        }
}

} // namespace
