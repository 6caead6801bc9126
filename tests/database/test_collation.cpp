// The French order of names: in C++, in the register's queries, and never
// in the file's schema.
#include "database/catalogues.h"
#include "database/collation.h"
#include "database/connection.h"
#include "database/paths.h"
#include "support/records_fixture.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// What a French reader expects: case and accents do not split the
// alphabet, ligatures read as their letters; equal letters put the plain
// form first, then capitals first.
const QStringList kFrenchOrder = {
    "BELAID", "Belaid", "Bélaïd", "Ben Ali", "Benali", "Ébrard", "Ebro", "emeri",
    "Éméri",  "Ezzine", "Odet",   "Œuvrard", "Ouali",  "Zahra",  "Zoé",  "Zoe2",
};

QStringList shuffled() {
    QStringList names = kFrenchOrder;
    std::reverse(names.begin(), names.end());
    std::rotate(names.begin(), names.begin() + 5, names.end());
    return names;
}

TEST(NameCollation, SortsATableOfNamesInFrenchOrder) {
    QStringList names = shuffled();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return db::compare_names(a, b) < 0; });
    EXPECT_EQ(names, kFrenchOrder);

    // The UTF-8 form the connection compares agrees with the text form,
    // and only identical texts compare equal.
    for (const QString& a : kFrenchOrder)
        for (const QString& b : kFrenchOrder) {
            const QByteArray ua = a.toUtf8();
            const QByteArray ub = b.toUtf8();
            const int bytes = db::compare_names(std::string_view(ua.constData(), ua.size()),
                                                std::string_view(ub.constData(), ub.size()));
            EXPECT_EQ(bytes, db::compare_names(a, b)) << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(bytes == 0, a == b) << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(bytes, -db::compare_names(std::string_view(ub.constData(), ub.size()),
                                                std::string_view(ua.constData(), ua.size())));
        }
}

class NameOrderTest : public RecordsTest {};

TEST_F(NameOrderTest, TheRegisterAndThePickersListNamesInFrenchOrder) {
    for (const QString& name : shuffled())
        add_patient(name, "Amel");
    // First names order within one last name.
    add_patient("Benali", "émilie");
    add_patient("Benali", "Zina");
    add_patient("Benali", "Elias");

    QStringList listed;
    for (const db::Record& p : db::get_patients())
        listed << p.text(u"last_name") + u' ' + p.text(u"first_name");
    QStringList expected;
    for (const QString& name : kFrenchOrder) {
        if (name == "Benali")
            expected << "Benali Amel"
                     << "Benali Elias"
                     << "Benali émilie"
                     << "Benali Zina";
        else
            expected << name + " Amel";
    }
    EXPECT_EQ(listed, expected);

    // A search keeps the same order among its matches.
    QStringList found;
    for (const db::Record& p : db::get_patients("e"))
        found << p.text(u"last_name");
    EXPECT_EQ(found.indexOf("Ebro"), found.indexOf("Ébrard") + 1);
    EXPECT_LT(found.indexOf("Éméri"), found.indexOf("Ezzine"));

    QStringList picked;
    for (const db::Record& p : db::get_patient_names("b", 3))
        picked << p.text(u"last_name");
    EXPECT_EQ(picked, QStringList({"BELAID", "Belaid", "Bélaïd"}));
}

// The register reads the first names of the name index and sifts out the
// archived ones: a page that many archived names push back still fills.
TEST_F(NameOrderTest, ArchivedNamesFirstInOrderDoNotShortenThePage) {
    {
        db::Connection conn(db::Access::Write);
        for (int i = 0; i < 120; ++i)
            conn.execute("INSERT INTO patients (last_name, first_name, is_archived) VALUES (?1, 'Ancien', 1)",
                         {QStringLiteral("Abbas%1").arg(i, 3, 10, QLatin1Char('0'))});
        conn.commit();
    }
    for (const char* name : {"Zahra", "Ézidi", "Yacine", "zouaoui"})
        add_patient(QString::fromUtf8(name), "Actif");
    const auto last_names = [](const db::Records& rows) {
        QStringList out;
        for (const db::Record& p : rows)
            out << p.text(u"last_name");
        return out;
    };
    EXPECT_EQ(last_names(db::get_patients(QString(), false, 3)), QStringList({"Ézidi", "Yacine", "Zahra"}));
    EXPECT_EQ(last_names(db::get_patients(QString(), false, 2, 2)), QStringList({"Zahra", "zouaoui"}));
    EXPECT_EQ(last_names(db::get_patients(QString(), false, 10, 4)), QStringList());
    QStringList picked;
    for (const db::Record& p : db::get_patient_names("a", 2))
        picked << p.text(u"last_name");
    EXPECT_EQ(picked, QStringList({"Ézidi", "Yacine"})) << "first names match too";
    EXPECT_EQ(db::get_patients(QString(), true).size(), 120u);
    EXPECT_EQ(last_names(db::get_patients(QString(), true, 2)), QStringList({"Abbas000", "Abbas001"}));
}

TEST_F(NameOrderTest, ConventionsListInFrenchOrder) {
    for (const char* name : {"Étoile", "ESSOR", "cnas", "CASNOS", "Ecole"})
        db::save_convention({{QStringLiteral("entity_name"), QString::fromUtf8(name)}});
    QStringList listed;
    for (const db::Record& c : db::get_conventions())
        listed << c.text(u"entity_name");
    EXPECT_EQ(listed, QStringList({"CASNOS", "cnas", "Ecole", "ESSOR", "Étoile"}));
}

// The secretary program opens the same file with its own SQLite, which
// knows nothing of the collation: the schema never names it.
TEST_F(NameOrderTest, TheFileStaysUsableWithoutTheCollation) {
    add_patient("Bélaïd", "Amel");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db::get_db_path().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    const auto run = [raw](const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &message);
        const std::string text = message ? message : "";
        sqlite3_free(message);
        return std::make_pair(rc, text);
    };
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%french_name%'", -1,
                                 &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    EXPECT_EQ(run("PRAGMA integrity_check").first, SQLITE_OK);
    EXPECT_EQ(run("INSERT INTO patients (last_name, first_name) VALUES ('Zed', 'Secretaire')").first,
              SQLITE_OK);
    EXPECT_EQ(run("SELECT * FROM patients ORDER BY last_name, first_name").first, SQLITE_OK);
    sqlite3_close(raw);
}

} // namespace
