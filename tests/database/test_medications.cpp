/*
 * Exercises the medication catalogue of the database layer from end to end: seeding, XLSX import
 * and replacement, search and interaction warnings. A typical case prepares a database under the
 * home folder given by the fixture, builds a workbook or seed file there, calls a db function, and
 * reads the table back as one line of text per row. The built-in list of 19 medications is usually
 * the starting content, so rows added by a case are expected from position 19 on. Cases that
 * expect a failure also read the table before and after, because a refused import must leave it as
 * it was.
 */
#include "database/database.h"
#include "support/test_home.h"
#include "support/xlsx_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <functional>

namespace {

using fixture::Cell;
using fixture::Rows;

// Same column order as the lines built by catalogue(), so a row literal can be compared with its
// expected text from left to right.
const fixture::Rows::value_type kHeader = {"NOM DE MARQUE", "DCI", "FORME", "DOSAGE", "CONDITIONNEMENT"};

class MedicationsTest : public TestHome {
protected:
    // Calls that keep the default name share one path, so a path kept from an earlier call then
    // leads to the latest workbook. Pass distinct names when two workbooks must exist together.
    QString workbook(const Rows& rows, const QString& name = QStringLiteral("nomenclature.xlsx")) {
        const QString file = QDir(home()).filePath(name);
        fixture::write_xlsx(file, rows);
        return file;
    }

    // Returns void because the ASSERT macros need it; a failed ASSERT leaves this helper only, not
    // the calling test. The file is closed when the QFile goes out of scope, so its content is on
    // disk before the seeding reads it.
    void write_seed(const QString& dir, const QByteArray& content) {
        QDir().mkpath(dir);
        QFile file(QDir(dir).filePath("nomenclature_data.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // name | generic_name | form | dosages | conditionnement, in id order.
    QStringList catalogue() {
        QStringList out;
        db::Connection conn(db::Access::Read);
        // Id order is insertion order here, which is what gives meaning to positions such as
        // mid(19), first() and last() in the expectations.
        for (const auto& r : conn.query("SELECT * FROM medications ORDER BY id"))
            out << QStringList{r.text(u"name"), r.text(u"generic_name"), r.text(u"form"), r.text(u"dosages"),
                               r.text(u"conditionnement")}
                       .join(" | ");
        return out;
    }

    // Writes straight to the table without the matching done by an import, so it can also create
    // two medications that differ only by case. Columns not named here keep the defaults of the
    // table.
    void add_medication(const QString& name, const QString& form = {}, const QString& interactions = {}) {
        db::Connection conn;
        conn.execute("INSERT INTO medications (name, form, interactions) VALUES (?1, ?2, ?3)",
                     {name, form, interactions});
        // The functions under test and catalogue() open connections of their own, which see only
        // committed rows.
        conn.commit();
    }

    // Raises for rows whose name starts with the prefix, aborting the row
    // only or, with ROLLBACK, the whole transaction.
    void fail_inserts(const char* prefix, const char* action) {
        // The prefix and the action are spliced into the SQL text because SQLite allows no bound
        // parameters in a trigger, and the action is a keyword of RAISE. With "Refuse" the
        // condition becomes LIKE 'Refuse%'. Only inserts are watched: an import that updates an
        // existing row does not set it off.
        db::Connection conn;
        conn.exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON medications WHEN NEW.name LIKE '%1%' "
                           "BEGIN SELECT RAISE(%2, 'ligne refusee'); END")
                .arg(prefix, action)
                .toStdString());
        conn.commit();
    }

    // Turns the outcome into text so that a missing error shows up as a readable mismatch. Only
    // db::Error is caught: an exception of another type goes through and fails the test.
    template <typename F> QString error_of(F&& f) {
        try {
            f();
        } catch (const db::Error& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }
};

// Three folders are given: one that does not exist, the one expected to win, and the home folder
// with a valid file that must be ignored.
TEST_F(MedicationsTest, SeedsFromTheFileInOrder) {
    const QString dir = QDir(home()).filePath("programme");
    write_seed(dir, R"([["Doliprane", "Paracetamol", "Comprime", "1000mg", "Boite de 8 comprimes"],
                        ["Clamoxyl", "Amoxicilline", "Gelule", "500mg", "Boite de 12 gelules"]])");
    // The first folder holding a file wins, even over a valid later one.
    db::set_medication_seed_dirs({QDir(home()).filePath("absent"), dir, home()});
    write_seed(home(), R"([["Autre", "", "", "", ""]])");
    // The seeding happens in this call, so the folders and their files have to be in place before
    // it.
    prepare_database();
    EXPECT_EQ(catalogue(), (QStringList{"Doliprane | Paracetamol | Comprime | 1000mg | Boite de 8 comprimes",
                                        "Clamoxyl | Amoxicilline | Gelule | 500mg | Boite de 12 gelules"}));
    db::Connection conn(db::Access::Read);
    // A seed row carries five values, and these four columns are not among them. The comparisons
    // are not true for NULL, so a count of 2 proves that both rows hold real empty texts and
    // zeros.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM medications WHERE category = '' AND interactions = '' "
                          "AND is_generic = 0 AND is_narcotic = 0")
                  .to_int(),
              2);
}

// Each unusable seed file must still leave the 19 built-in medications, placed after whatever
// valid rows came before the fault.
TEST_F(MedicationsTest, FallsBackToTheBuiltInList) {
    struct Case {
        const char* what;
        const char* file; // none when null
        // Rows expected ahead of the built-in list, in the form given by catalogue().
        QStringList first_rows;
    };
    const std::vector<Case> cases = {
        {"no file", nullptr, {}},
        {"invalid JSON", R"([["Doliprane", "Paracetamol", )", {}},
        {"not an array", R"({"Doliprane": "Paracetamol"})", {}},
        // Rows before the bad one stay, the built-in list follows.
        {"row of four values",
         R"([["Spasfon", "Phloroglucinol", "Comprime", "80mg", "Boite de 30"], ["Smecta", "Diosmectite", "Sachet", "3g"],
             ["Jamais", "", "", "", ""]])",
         {"Spasfon | Phloroglucinol | Comprime | 80mg | Boite de 30"}},
        {"row that is not an array",
         R"([["Spasfon", "Phloroglucinol", "Comprime", "80mg", ""], "Smecta"])",
         {"Spasfon | Phloroglucinol | Comprime | 80mg | "}},
        {"value that is an object", R"([["Spasfon", {"a": 1}, "Comprime", "80mg", ""]])", {}},
    };
    // Creates the database once; each case below then empties the table and runs the start-up
    // again to seed it.
    prepare_database();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, removed at the end of the iteration, so no case finds the
        // file of the one before.
        QTemporaryDir seed_dir;
        if (c.file)
            write_seed(seed_dir.path(), c.file);
        // Naming this folder alone keeps the search away from the catalogue installed beside the
        // program, which would otherwise be found in the "no file" case.
        db::set_medication_seed_dirs({seed_dir.path()});
        db::clear_medications();
        db::init_database();
        const QStringList rows = catalogue();
        // Stops here if the count is wrong, since the lines below index into the list. For "row of
        // four values" it is 1 + 19 = 20: Spasfon at 0, then the built-in Paracetamol at 1. The
        // built-in list has a Spasfon too, so the fallback adds its rows without matching them to
        // those already read.
        ASSERT_EQ(rows.size(), c.first_rows.size() + 19);
        EXPECT_EQ(rows.mid(0, c.first_rows.size()), c.first_rows);
        EXPECT_EQ(rows[c.first_rows.size()], "Paracetamol | Paracetamol | Comprime | 500mg,1000mg | ");
        EXPECT_EQ(rows.last(), "Voltarene | Diclofenac | Comprime | 25mg,50mg,75mg | ");
    }
    // The last case kept no row of its file, so the table now holds the built-in list alone. It
    // fills columns that a seed file has no place for.
    db::Connection conn(db::Access::Read);
    const auto tramadol = conn.query_one("SELECT * FROM medications WHERE name = 'Tramadol'");
    // Guards the dereferences below, which need a row to have been found.
    ASSERT_TRUE(tramadol);
    EXPECT_EQ(tramadol->text(u"interactions"), "IMAO, ISRS");
    EXPECT_EQ(tramadol->integer(u"is_narcotic"), 1);
    EXPECT_EQ(tramadol->text(u"atc_code"), "N02AX02");
}

// Clearing leaves the table empty until the next start-up; nothing refills it in between.
TEST_F(MedicationsTest, AnEmptiedCatalogueIsSeededAgainAtTheNextStart) {
    prepare_database();
    db::clear_medications();
    EXPECT_EQ(db::get_medications_count(), 0);
    db::init_database();
    EXPECT_EQ(db::get_medications_count(), 19);
}

// The file installed beside the program: the default folders find it.
TEST_F(MedicationsTest, ShippedCatalogueIsWellFormedAndSeeded) {
    QFile file(QDir(QCoreApplication::applicationDirPath()).filePath("nomenclature_data.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(doc.isArray());
    const QJsonArray rows = doc.array();
    // A lower bound rather than the exact size, so the catalogue can grow without a change here
    // while a badly cut file is still noticed.
    EXPECT_GE(rows.size(), 300);
    QSet<QString> keys;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // toArray() gives an empty array for a value that is not one, so the size check also
        // catches a row of the wrong type.
        const QJsonArray row = rows[i].toArray();
        ASSERT_EQ(row.size(), 5);
        for (const QJsonValue& v : row) {
            // Checked before toString(), which gives an empty text for other types and would let
            // them pass the ASCII loop.
            ASSERT_TRUE(v.isString());
            // Texts are plain ASCII, like the rest of the seeds.
            for (const QChar c : v.toString())
                ASSERT_LT(c.unicode(), 0x80) << v.toString().toStdString();
        }
        EXPECT_FALSE(row[0].toString().trimmed().isEmpty());
        EXPECT_FALSE(row[2].toString().isEmpty());
        // An import matches by name, dosages and form: no two rows alike.
        const QString key =
            db::fold_case(row[0].toString() + '|' + row[3].toString() + '|' + row[2].toString());
        // Folding makes "1g" and "1G" the same key, as they are for an import, where the second
        // row would update the first instead of adding a medication.
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
    }

    // An empty list brings back the default folders, among them the one of the program.
    db::set_medication_seed_dirs({});
    prepare_database();
    // Equality shows that the whole file was accepted: one bad row would have brought in the 19
    // built-in medications as well.
    EXPECT_EQ(db::get_medications_count(), rows.size());
}

// Covers how cell values become text, and which rows are passed over without being reported.
TEST_F(MedicationsTest, ImportsAPlainHeader) {
    prepare_database();
    const auto result = db::import_medications_from_xlsx(workbook({
        kHeader,
        {"Doliprane", "Paracetamol", "Comprime", "1000mg", "Boite de 8 comprimes"},
        // Numbers as decimal text, cached formula results, trimmed texts, a
        // zero as empty, a missing cell as empty.
        {"  Spasfon  ", Cell::rich({"Phloro", "glucinol"}), "Comprime", 80, 0},
        {"Clamoxyl", "Amoxicilline", Cell::formula_text("=\"Gel\"&\"ule\"", "Gelule"),
         Cell::formula("=1/2", 0.5)},
        // Neither name: skipped, counted nowhere.
        {Cell(), Cell(), "Sirop", "5ml"},
        {"", "  ", "Sirop"},
    }));
    // Five rows follow the header. The last two have neither a brand name nor a generic name, so
    // three are inserted and no error is recorded for the others.
    EXPECT_EQ(result.inserted, 3);
    EXPECT_EQ(result.updated, 0);
    EXPECT_TRUE(result.errors.isEmpty());
    // Skips the 19 built-in rows. The number 80 is stored as "80" and the cached result of =1/2 as
    // "0.5", while the 0 in the last column becomes an empty text.
    EXPECT_EQ(catalogue().mid(19),
              (QStringList{"Doliprane | Paracetamol | Comprime | 1000mg | Boite de 8 comprimes",
                           "Spasfon | Phloroglucinol | Comprime | 80 | ",
                           "Clamoxyl | Amoxicilline | Gelule | 0.5 | "}));
    db::Connection conn(db::Access::Read);
    EXPECT_EQ(conn.scalar("SELECT category FROM medications WHERE name = 'Doliprane' AND dosages = '1000mg'")
                  .to_text(),
              "");
}

// Shows which row is taken as the header and how its titles are tied to columns. Titles are
// recognised by aliases and in any order, and a medication without a brand name takes its generic
// name as name.
TEST_F(MedicationsTest, HeaderSearch) {
    struct Case {
        const char* what;
        Rows rows;
        QStringList imported;
    };
    const std::vector<Case> cases = {
        // "Liste des noms" matches the name only: the search goes on, and
        // the real header further down replaces that column.
        {"title row above the header",
         {{"Liste des noms"}, {}, kHeader, {"Doliprane", "Paracetamol", "Comprime", "500mg", "Boite de 16"}},
         {"Doliprane | Paracetamol | Comprime | 500mg | Boite de 16"}},
        {"header with only DCI and FORME",
         {{"DCI", "FORME"}, {"Paracetamol", "Comprime"}, {"Ibuprofene", "Gelule", "ignored"}},
         {"Paracetamol | Paracetamol | Comprime |  | ", "Ibuprofene | Ibuprofene | Gelule |  | "}},
        {"columns in another order, aliases",
         {{"Presentation", "Forme pharmaceutique", "Denomination commune internationale", "Nom commercial",
           "Dose"},
          {"Flacon de 125 ml", "Sirop", "Paracetamol", "Doliprane", "2.4%"}},
         {"Doliprane | Paracetamol | Sirop | 2.4% | Flacon de 125 ml"}},
        // A lone match stays the header when nothing better comes by row 10.
        {"one field only, within ten rows",
         {{"Specialites"}, {"Doliprane"}, {"Aspegic"}},
         {"Doliprane |  |  |  | ", "Aspegic |  |  |  | "}},
    };
    prepare_database();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the imported rows are the whole catalogue and need no offset.
        db::clear_medications();
        const auto result = db::import_medications_from_xlsx(workbook(c.rows));
        EXPECT_EQ(result.inserted, c.imported.size());
        EXPECT_EQ(catalogue(), c.imported);
    }
}

TEST_F(MedicationsTest, RefusesWorkbooksWithoutHeaderBeforeWritingAnything) {
    const QString no_header =
        QStringLiteral("Colonnes introuvables (NOM DE MARQUE, DCI, FORME, DOSAGE, CONDITIONNEMENT)");
    // Eleven rows that match no title push the real header down to row 12, past the ten rows
    // searched.
    Rows late_header(11, Rows::value_type{"x"});
    late_header.push_back(kHeader);
    late_header.push_back({"Doliprane", "Paracetamol", "Comprime", "500mg", ""});
    // A form and a dosage do not make a header: without a column for either name, no medication
    // could be identified.
    const std::vector<std::pair<const char*, Rows>> cases = {
        {"no recognisable header", {{"Produit", "Prix"}, {"Doliprane", 195}}},
        {"form and dosage only", {{"FORME", "DOSAGE"}, {"Comprime", "500mg"}}},
        {"header below row 10", late_header},
        {"empty sheet", {}},
    };
    prepare_database();
    const QStringList before = catalogue();
    for (const auto& [what, rows] : cases) {
        SCOPED_TRACE(what);
        const QString file = workbook(rows);
        // Both entry points are tried because a replacement also has the old rows to lose: the
        // header must be found before they are removed.
        EXPECT_EQ(error_of([&] { db::import_medications_from_xlsx(file); }), no_header);
        EXPECT_EQ(error_of([&] { db::replace_medications_from_xlsx(file); }), no_header);
        EXPECT_EQ(catalogue(), before);
    }

    // A file that is no workbook at all: a clear error, the catalogue whole.
    const QString text_file = QDir(home()).filePath("liste.xlsx");
    QFile out(text_file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("NOM;DCI\nDoliprane;Paracetamol\n");
    // Closing flushes the text to disk; the import opens the file by its path.
    out.close();
    EXPECT_TRUE(error_of([&] {
                    db::replace_medications_from_xlsx(text_file);
                }).contains("n'est pas un classeur XLSX"));
    EXPECT_TRUE(error_of([&] {
                    db::import_medications_from_xlsx(QDir(home()).filePath("absent.xlsx"));
                }).startsWith("Classeur introuvable"));
    EXPECT_EQ(catalogue(), before);
}

// An import matches on name, dosages and form, without regard to case. A match updates the row in
// place and anything else is inserted.
TEST_F(MedicationsTest, ImportTwiceInsertsThenUpdates) {
    prepare_database();
    const QString first = workbook({kHeader,
                                    {"Doliprane", "Paracetamol", "Comprime", "1000mg", "Boite de 8"},
                                    {"Doliprane", "Paracetamol", "Comprime", "500mg", "Boite de 16"},
                                    {"Doliprane", "Paracetamol", "Sirop", "2.4%", "Flacon"}},
                                   "a.xlsx");
    auto result = db::import_medications_from_xlsx(first);
    EXPECT_EQ(result.inserted, 3);
    EXPECT_EQ(result.updated, 0);

    // Same rows whatever the case: they update, the stored name stays, the
    // other four columns take the row's values, empty ones included.
    const QString second = workbook({kHeader,
                                     {"DOLIPRANE", "PARACETAMOL", "COMPRIME", "1000MG", "Boite de 100"},
                                     {"doliprane", "", "comprime", "500mg", ""},
                                     {"Doliprane", "Paracetamol", "Sirop", "3%", "Flacon"}},
                                    "b.xlsx");
    result = db::import_medications_from_xlsx(second);
    // The Sirop at 3% is new because its dosage differs from the stored 2.4%. The two tablets
    // differ from stored rows only by case, so they are the two updates.
    EXPECT_EQ(result.inserted, 1);
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(catalogue().mid(19), (QStringList{"Doliprane | PARACETAMOL | COMPRIME | 1000MG | Boite de 100",
                                                "Doliprane |  | comprime | 500mg | ",
                                                "Doliprane | Paracetamol | Sirop | 2.4% | Flacon",
                                                "Doliprane | Paracetamol | Sirop | 3% | Flacon"}));
    // The built-in Paracetamol is matched too: name, dosages and form.
    result = db::import_medications_from_xlsx(
        workbook({kHeader, {"paracetamol", "", "comprime", "500MG,1000MG"}}));
    EXPECT_EQ(result.updated, 1);
    // Still in first position: an update keeps the id, and with it the place in the list.
    EXPECT_EQ(catalogue().first(), "Paracetamol |  | comprime | 500MG,1000MG | ");

    // Of two equal medications, the first one is updated.
    add_medication("Doublon", "Sirop");
    // Inserted directly, since an import would have updated "Doublon" instead of adding a second
    // row.
    add_medication("DOUBLON", "SIROP");
    result = db::import_medications_from_xlsx(workbook({kHeader, {"doublon", "Un", "sirop", "", ""}}));
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(catalogue().mid(catalogue().size() - 2),
              (QStringList{"Doublon | Un | sirop |  | ", "DOUBLON |  | SIROP |  | "}));
}

// The old rows go first, then the sheet is imported by the same matching rules. The second row
// differs from the first by the case of "1G" only, so it updates the row just inserted and its
// spelling of the dosage stays.
TEST_F(MedicationsTest, ReplacingTheCatalogue) {
    prepare_database();
    const auto result =
        db::replace_medications_from_xlsx(workbook({kHeader,
                                                    {"Doliprane", "Paracetamol", "Comprime", "1g", ""},
                                                    {"Doliprane", "Paracetamol", "Comprime", "1G", ""}}));
    EXPECT_EQ(result.inserted, 1);
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(catalogue(), (QStringList{"Doliprane | Paracetamol | Comprime | 1G | "}));
}

TEST_F(MedicationsTest, RejectedRowsAreCollectedUpToFifty) {
    prepare_database();
    // ABORT undoes the failing statement alone, so the transaction goes on and each refusal can be
    // recorded against its line.
    fail_inserts("Refuse", "ABORT");
    Rows rows = {kHeader, {"Doliprane", "Paracetamol", "Comprime", "1g", ""}};
    for (int i = 0; i < 60; ++i)
        rows.push_back({QStringLiteral("Refuse %1").arg(i), "", "", "", ""});
    // Sheet rows count from 1: header 1, Doliprane 2, "Refuse 0" to "Refuse 59" on 3 to 62,
    // Spasfon on 63. The 51st error falls on row 53, so Spasfon is not reached the first time.
    rows.push_back({"Spasfon", "Phloroglucinol", "Comprime", "80mg", ""});
    const auto result = db::import_medications_from_xlsx(workbook(rows));
    // The 51st error stops the reading; what came before is kept.
    EXPECT_EQ(result.inserted, 1);
    // Fifty errors are tolerated and the one that ends the reading is listed too. The check must
    // hold before first() is used.
    ASSERT_EQ(result.errors.size(), 51);
    EXPECT_EQ(result.errors.first(), "Ligne 3: ligne refusee");
    // The 19 built-in rows and Doliprane, which was written before the first refusal.
    EXPECT_EQ(db::get_medications_count(), 20);

    // Fewer than 51 errors: the reading goes on to the end.
    rows.erase(rows.begin() + 2, rows.begin() + 52);
    // Fifty refused rows were taken out, which leaves "Refuse 50" to "Refuse 59". Without
    // clearing, Doliprane would count as an update and the built-in rows would still be listed.
    // The trigger stays, as only rows are deleted.
    db::clear_medications();
    const auto partial = db::import_medications_from_xlsx(workbook(rows));
    EXPECT_EQ(partial.errors.size(), 10);
    EXPECT_EQ(catalogue(), (QStringList{"Doliprane | Paracetamol | Comprime | 1g | ",
                                        "Spasfon | Phloroglucinol | Comprime | 80mg | "}));
}

// When a failure ends the transaction itself, nothing of the import is
// kept, and the rows after it are not written one by one.
TEST_F(MedicationsTest, ALostTransactionFailsTheWholeImport) {
    prepare_database();
    // After such a rollback SQLite is back in autocommit mode, where any further insert would be
    // permanent by itself. The import therefore has to stop at this row instead of going on to
    // Spasfon.
    fail_inserts("Perdu", "ROLLBACK");
    const QString file = workbook({kHeader,
                                   {"Doliprane", "Paracetamol", "Comprime", "1g", ""},
                                   {"Perdu", "", "", "", ""},
                                   {"Spasfon", "Phloroglucinol", "Comprime", "80mg", ""}});
    const QStringList before = catalogue();
    // The bare message, without "Ligne 3: ", shows that the error was thrown and not collected
    // with the rejected rows.
    EXPECT_EQ(error_of([&] { db::import_medications_from_xlsx(file); }), "ligne refusee");
    EXPECT_EQ(catalogue(), before);
    // The removal of the old rows belongs to the same transaction, so it is undone together with
    // the inserts.
    EXPECT_EQ(error_of([&] { db::replace_medications_from_xlsx(file); }), "ligne refusee");
    EXPECT_EQ(catalogue(), before);
}

// Damage found after some rows were written: the import keeps none.
TEST_F(MedicationsTest, AWorkbookDamagedAfterItsHeaderChangesNothing) {
    prepare_database();
    // Builds a cell without a reference, so its column comes from its place in the row. The text
    // is stored in the cell itself and needs no shared string table.
    const auto text = [](const char* t) {
        return "<x:c t=\"inlineStr\"><x:is><x:t>" + QByteArray(t) + "</x:t></x:is></x:c>";
    };
    const QString file = QDir(home()).filePath("abime.xlsx");
    // The row of Spasfon is never closed, so the XML breaks only after the header and Doliprane
    // have been read.
    fixture::write_zip(file,
                       fixture::hand_written_xlsx("<x:row>" + text("NOM") + text("DCI") + "</x:row><x:row>" +
                                                  text("Doliprane") + "</x:row><x:row>" + text("Spasfon")));
    const QStringList before = catalogue();
    EXPECT_TRUE(error_of([&] { db::import_medications_from_xlsx(file); }).startsWith("Classeur endommage"));
    EXPECT_TRUE(error_of([&] { db::replace_medications_from_xlsx(file); }).startsWith("Classeur endommage"));
    EXPECT_EQ(catalogue(), before);

    // A row numbered past 64 bits is such damage, not a row without number.
    fixture::write_zip(file, fixture::hand_written_xlsx("<x:row>" + text("NOM") + text("DCI") +
                                                        "</x:row><x:row r=\"99999999999999999999\">" +
                                                        text("Doliprane") + "</x:row>"));
    // The number has 20 digits, about 10^20, while an unsigned 64-bit integer ends near 1.8 x
    // 10^19.
    EXPECT_TRUE(error_of([&] { db::import_medications_from_xlsx(file); }).startsWith("Classeur endommage"));
    EXPECT_EQ(catalogue(), before);
}

TEST_F(MedicationsTest, ImportsTheActiveSheet) {
    prepare_database();
    const QString file = QDir(home()).filePath("classeur.xlsx");
    // The first sheet is a decoy with a valid header, and index 1 makes the second one active.
    // Reading the first by habit would import "Leurre".
    fixture::write_xlsx(file,
                        {{QStringLiteral("Lisez-moi"), {kHeader, {"Leurre", "", "", "", ""}}},
                         {QStringLiteral("Nomenclature"),
                          {kHeader,
                           {"Aspegic", "Acetylsalicylate de lysine", "Poudre pour solution buvable", "1000mg",
                            "Boite de 20 sachets"}}}},
                        {1, true});
    const auto result = db::replace_medications_from_xlsx(file);
    EXPECT_EQ(result.inserted, 1);
    EXPECT_EQ(catalogue(),
              (QStringList{"Aspegic | Acetylsalicylate de lysine | Poudre pour solution buvable | 1000mg | "
                           "Boite de 20 sachets"}));
}

// The search matches as each column folded and searched on its own does:
// the same rows in the same order, whatever the columns hold (NULL,
// capitals beyond ASCII, wildcards, a byte-order mark, malformed bytes or
// a blob that another program left), cut at the same limit.
TEST_F(MedicationsTest, SearchMatchesEachColumnFoldedOnItsOwn) {
    prepare_database();
    // Hexadecimal literals put exact bytes in the table, including an FF that is not valid UTF-8
    // and that a QString could not carry. CAST changes the type to text and keeps the bytes; the
    // last name has no CAST and stays a blob.
    write_sql("INSERT INTO medications (name, generic_name, form) VALUES "
              "(CAST(X'C389786972' AS TEXT), NULL, 'Sirop'), "                              // Éxir
              "('exir', CAST(X'C3A9584952' AS TEXT), NULL), "                               // éXIR
              "(CAST(X'EFBBBF41737065676963' AS TEXT), NULL, 'Poudre'), "                   // BOM Aspegic
              "(CAST(X'42656CFF' AS TEXT), 'aid', CAST(X'C4B0207374616E62756C' AS TEXT)), " // Bel?, İ stanbul
              "(X'534F4E4F', 'Sans nom', '100%_sur'), "                                     // a blob, "SONO"
              "(CAST(X'E284AA65746F' AS TEXT), '', '')"); // Kelvin sign, eto
    // The reference to compare with: each column folded and searched separately. A NULL column
    // makes its own test NULL, which does not match but does not prevent a match in another column
    // either.
    static constexpr std::string_view kEachColumn =
        "SELECT * FROM medications "
        "WHERE instr(fold(name), fold(?1)) > 0 OR instr(fold(generic_name), fold(?1)) > 0 "
        "OR instr(fold(form), fold(?1)) > 0 "
        "ORDER BY name, id LIMIT ?2";
    db::Connection conn(db::Access::Read);
    // Totals the matches, because two empty results are equal as well and would prove nothing.
    int found = 0;
    for (const char* text :
         {"\xC3\xA9x", "\xC3\x89X", "xir", "ASP", "\xEF\xBB\xBFspeg", "bel", "\xEF\xBF\xBD", "i\xCC\x87",
          "%_", "sans", "sono", "k", "KETO", "comprime", "a", "zzz"}) {
        const QString typed = QString::fromUtf8(text);
        // The limit of 4 cuts the broader searches: "comprime" alone matches 15 built-in rows. The
        // order therefore decides which rows are returned.
        for (const int limit : {30, 4}) {
            const db::Records matched = db::search_medications(typed, limit);
            // Whole records are compared, so a difference in order or in any column fails, not
            // only a different set of names.
            EXPECT_EQ(matched, conn.query(kEachColumn, {typed, limit})) << text << " " << limit;
            found += static_cast<int>(matched.size());
        }
    }
    EXPECT_GT(found, 60);
}

TEST_F(MedicationsTest, Search) {
    prepare_database();
    const auto names = [](const db::Records& records) {
        QStringList out;
        for (const auto& r : records)
            out << r.text(u"name");
        return out;
    };
    EXPECT_EQ(names(db::search_medications("ibu")), (QStringList{"Ibuprofene"}));
    // By generic name, whatever the case.
    EXPECT_EQ(names(db::search_medications("PHLORO")), (QStringList{"Spasfon"}));
    // The form is searched as well as the two names. This has to run before "Comprime
    // effervescent" is added below, which would match too.
    const db::Records tablets = db::search_medications("comprime");
    EXPECT_EQ(tablets.size(), 15u);
    for (const auto& r : tablets)
        EXPECT_EQ(r.text(u"form"), "Comprime");
    // A result carries the full row, not just the columns searched.
    EXPECT_EQ(tablets.front().keys().size(), 14);

    // Wildcards are plain characters; folding covers accented capitals.
    add_medication("Efferalgan 100%", "Comprime effervescent");
    add_medication("Eau_oxygenee");
    add_medication(QString::fromUtf8("Élixir parégorique"));
    // Taken as a LIKE pattern, "%" would match every row instead of the one name that contains it.
    EXPECT_EQ(names(db::search_medications("%")), (QStringList{"Efferalgan 100%"}));
    EXPECT_EQ(names(db::search_medications("_")), (QStringList{"Eau_oxygenee"}));
    EXPECT_EQ(names(db::search_medications(QString::fromUtf8("ÉLIX"))),
              (QStringList{QString::fromUtf8("Élixir parégorique")}));
    EXPECT_TRUE(db::search_medications("introuvable").empty());

    // Empty text: the first by name, 30 by default.
    for (int i = 0; i < 20; ++i)
        add_medication(QStringLiteral("Zinc %1").arg(i, 2, 10, QLatin1Char('0')));
    const QStringList first = names(db::search_medications());
    // The table now holds 19 + 3 + 20 = 42 rows, so exactly 30 shows that the default limit was
    // applied.
    ASSERT_EQ(first.size(), 30);
    EXPECT_EQ(first.front(), "Amlodipine");
    // The expected order is by UTF-8 bytes, as in SQLite's default collation, and not by the rules
    // of a language: "É" starts with byte C3 and comes after "Z".
    QStringList sorted = first;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(first, sorted);
    // The numbers are padded to two digits so that byte order and numeric order agree.
    EXPECT_EQ(names(db::search_medications("zinc", 3)), (QStringList{"Zinc 00", "Zinc 01", "Zinc 02"}));
}

// A warning arises when the interactions text of one medication contains the name of another in
// the list. The medication that holds the text comes first in the warning, with both names as the
// caller typed them.
TEST_F(MedicationsTest, Interactions) {
    prepare_database();
    add_medication("Sintrom", "Comprime", "aspirine, AINS");
    add_medication("Aspirine", "Comprime", "Sintrom");
    // Each pair holds the names given and the warnings expected, in order. "ISRS" is not in the
    // catalogue, but the text of Tramadol is "IMAO, ISRS", which is enough for a warning.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        // Neither interactions text names the other.
        {{"Ramipril", "Ibuprofene"}, {}},
        {{"Tramadol", "ISRS"}, {"Interaction possible: Tramadol / ISRS"}},
        // Looked up and compared without regard to case.
        {{"tramadol", "imao"}, {"Interaction possible: tramadol / imao"}},
        // One warning in each direction when both texts name the other.
        {{"Sintrom", "Aspirine"},
         {"Interaction possible: Sintrom / Aspirine", "Interaction possible: Aspirine / Sintrom"}},
        // A name absent from the catalogue is still named by another.
        {{"Anticoagulants", "Ibuprofene"}, {"Interaction possible: Ibuprofene / Anticoagulants"}},
        // Blank names take no part: "" is in every text.
        {{"Tramadol", "", "  "}, {}},
        {{"", "Ibuprofene", " ", "Anticoagulants"}, {"Interaction possible: Ibuprofene / Anticoagulants"}},
        // The same text twice is not an interaction with itself.
        {{"Tramadol", "Tramadol"}, {}},
        {{}, {}},
    };
    for (const auto& [names, warnings] : cases) {
        SCOPED_TRACE(names.join(", ").toStdString());
        EXPECT_EQ(db::check_interactions(names), warnings);
    }
}

} // namespace

// Rows naming the sheet's last column, all numbered 1: the header search
// keeps ten rows at most, and cells right of the header are never kept.
TEST_F(MedicationsTest, RowsNamingTheLastColumnCostNothing) {
    prepare_database();
    const QString file = QDir(home()).filePath("xfd.xlsx");
    // XFD is column 16384, the last one of a sheet. Filling each row up to that cell would mean
    // 16384 x 20000, over 327 million cells, for a file with one value per row.
    const QByteArray xfd = R"(<x:row r="1"><x:c r="XFD1"><x:v>1</x:v></x:c></x:row>)";
    fixture::write_zip(file, fixture::hand_written_xlsx(xfd.repeated(20000)));
    const QStringList before = catalogue();
    // The value 1 matches no title, so the search ends without a header and the replacement stops
    // before it removes anything.
    EXPECT_TRUE(
        error_of([&] { db::replace_medications_from_xlsx(file); }).startsWith("Colonnes introuvables"));
    EXPECT_EQ(catalogue(), before);

    const auto text = [](const char* t) {
        return "<x:c t=\"inlineStr\"><x:is><x:t>" + QByteArray(t) + "</x:t></x:is></x:c>";
    };
    // These rows follow a valid header of two columns. Their only cell lies to the right of it, so
    // they read as rows without a name and are skipped; the import still has to reach Doliprane
    // after 5000 of them.
    const QByteArray wide = R"(<x:row><x:c r="XFD2"><x:v>1</x:v></x:c></x:row>)";
    fixture::write_zip(file, fixture::hand_written_xlsx("<x:row>" + text("NOM") + text("DCI") + "</x:row>" +
                                                        wide.repeated(5000) + "<x:row>" + text("Doliprane") +
                                                        text("Paracetamol") + "</x:row>"));
    const auto result = db::replace_medications_from_xlsx(file);
    EXPECT_EQ(result.inserted, 1);
    EXPECT_EQ(catalogue(), (QStringList{"Doliprane | Paracetamol |  |  | "}));
}

// A sheet damaged after writing (its checksum no longer matches) is found
// only once it has been read to its end: a replacement keeps the old
// catalogue.
TEST_F(MedicationsTest, AChecksumErrorLeavesTheCatalogueWhole) {
    prepare_database();
    const QString file = workbook({kHeader,
                                   {"Doliprane", "Paracetamol", "Comprime", "1g", ""},
                                   {"Spasfon", "Phloroglucinol", "Comprime", "80mg", ""}});
    // libxlsxwriter deflates its parts: rewrite the sheet stored, then
    // change one byte of it.
    QuaZip zip(file);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    std::vector<fixture::ZipEntry> entries;
    // Copies the parts in their decompressed form and in archive order, names included, so that
    // the workbook can be rebuilt with the same content.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile part(&zip);
        ASSERT_TRUE(part.open(QIODevice::ReadOnly));
        entries.push_back({zip.getCurrentFileName(), part.readAll()});
    }
    // Closed before the same path is written again.
    zip.close();
    fixture::write_zip(file, entries);
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
    QByteArray content = bytes.readAll();
    const qsizetype at = content.indexOf("<row r=\"3\"");
    // The search gives -1 when the text is not there, as would happen if the sheet were still
    // compressed.
    ASSERT_GE(at, 0);
    // Offset 8 is the digit in <row r="3". Changing 3 to 9 keeps the length, the XML well formed
    // and the row numbers ascending, so nothing but the checksum can reveal the damage.
    content[at + 8] = '9';
    // readAll() left the position at the end; without going back, the content would be appended to
    // the old bytes.
    bytes.seek(0);
    bytes.write(content);
    bytes.close();

    const QStringList before = catalogue();
    // Both rows have been read and can be written by the time the checksum is compared, so the
    // error must still undo them, along with the removal of the old catalogue.
    EXPECT_TRUE(error_of([&] { db::replace_medications_from_xlsx(file); }).startsWith("Classeur endommage"));
    EXPECT_TRUE(error_of([&] { db::import_medications_from_xlsx(file); }).startsWith("Classeur endommage"));
    EXPECT_EQ(catalogue(), before);
}
