// Duplicates versus homonyms, and the patient CSV import.
#include "support/records_fixture.h"

#include <QFile>

namespace {

using db::Record;

class DuplicatesTest : public RecordsTest {};

// A field takes part in the comparison when both the stored and the given side hold a value. One
// such difference makes a homonyme, even if another field agrees: dates 1979-01-01 and 1980-03-12
// differ, so the shared birth place Oran does not save the match. With nothing to compare, the
// equal names win and the answer is doublon.
TEST_F(DuplicatesTest, SameNamesAreDoublonsUnlessAFilledFieldDiffers) {
    struct Case {
        const char* name;
        Record stored; // besides the names Rudize Darer
        const char* birth_date;
        const char* birth_place;
        const char* blood_group;
        const char* gender;
        const char* expected;
    };
    // Strictness depends on the field: " oran" equals a stored "Oran", but blood group "a+"
    // differs from "A+". The last two rows leave one side empty in turn, so neither side's gap may
    // count as a difference.
    const Case cases[] = {
        {"nothing to compare", {}, "1980-03-12", "", "", "", "doublon"},
        {"other birth date",
         {{"birth_date", "1979-01-01"}, {"birth_place", "Oran"}},
         "1980-03-12",
         "Oran",
         "",
         "",
         "homonyme"},
        {"birth date first, whatever follows",
         {{"birth_date", "1979-01-01"}, {"gender", "M"}},
         "1980-03-12",
         "",
         "",
         "M",
         "homonyme"},
        {"same date", {{"birth_date", "1980-03-12"}}, "1980-03-12", "", "", "", "doublon"},
        {"birth places trimmed and case-folded", {{"birth_place", "Oran"}}, "", " oran", "", "", "doublon"},
        {"other birth place", {{"birth_place", "Oran"}}, "", "Alger", "", "", "homonyme"},
        {"blood groups exact", {{"blood_group", "A+"}}, "", "", "a+", "", "homonyme"},
        {"same blood group", {{"blood_group", "A+"}}, "", "", "A+", "", "doublon"},
        {"other sex", {{"gender", "F"}}, "", "", "", "M", "homonyme"},
        {"stored side empty", {}, "1980-03-12", "Oran", "A+", "M", "doublon"},
        {"given side empty", {{"birth_date", "1979-01-01"}, {"gender", "F"}}, "", "", "", "", "doublon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, so the names are set on a copy. The record is never saved:
        // match_type works on it in memory.
        db::Record stored = c.stored;
        stored.set(QStringLiteral("last_name"), QStringLiteral("Rudize"));
        stored.set(QStringLiteral("first_name"), QStringLiteral("Darer"));
        EXPECT_EQ(db::match_type(stored, c.birth_date, c.birth_place, c.blood_group, c.gender), c.expected);
    }
}

// The names select the candidates, then the birth date classifies each one. The extra rows are
// near misses that must not come back: one archived, one whose first name differs by its ending,
// one with other names.
TEST_F(DuplicatesTest, NamesAreTrimmedAndFoldedAndArchivedPatientsLeftOut) {
    const qint64 same = add_patient(QStringLiteral("Rudize"), QStringLiteral("Darer"));
    const qint64 older = add_patient(QStringLiteral("RUDIZE"), QStringLiteral("darer"),
                                     {{QStringLiteral("birth_date"), QStringLiteral("1979-01-01")}});
    const qint64 archived = add_patient(QStringLiteral("Rudize"), QStringLiteral("Darer"));
    // Without a second argument delete_patient archives, so the row is still in the table and the
    // search itself has to leave it out.
    db::delete_patient(archived);
    add_patient(QStringLiteral("Rudize"), QStringLiteral("Dareen"));
    add_patient(QStringLiteral("Élise"), QStringLiteral("Ülker"));

    const db::Records matches = db::find_duplicates_or_homonyms(
        QStringLiteral("RUDIZE "), QStringLiteral(" darer"), QStringLiteral("1980-03-12"));
    // Fatal on purpose: the lines below index both matches.
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].integer(u"id"), same);
    // The first patient has no birth date to compare with 1980-03-12, hence doublon; the second
    // holds 1979-01-01, hence homonyme.
    EXPECT_EQ(matches[0].text(u"_match_type"), u"doublon");
    EXPECT_EQ(matches[1].integer(u"id"), older);
    EXPECT_EQ(matches[1].text(u"_match_type"), u"homonyme");
    EXPECT_EQ(matches[0].text(u"country"), u"Algerie"); // the whole record comes back

    // Case folding must reach accented letters too: É with é and Ü with ü.
    EXPECT_EQ(db::find_duplicates_or_homonyms(QStringLiteral("élise"), QStringLiteral("ÜLKER")).size(), 1u);
    // The whole name has to match; "Rudiz" is merely the beginning of "Rudize".
    EXPECT_TRUE(db::find_duplicates_or_homonyms(QStringLiteral("Rudiz"), QStringLiteral("Darer")).empty());
    // A percent sign is an ordinary character here. Taken as a wildcard it would return the active
    // patients.
    EXPECT_TRUE(db::find_duplicates_or_homonyms(QStringLiteral("%"), QStringLiteral("%")).empty());
}

// The two functions are tested as a chain, since the lookup expects a header that was already
// normalised. An empty column means that the header maps to no patient field.
TEST(CsvHeaders, AliasesAfterNormalising) {
    struct Case {
        const char* header;
        const char* column;
    };
    // Case and outer blanks do not matter, and a column's own name such as last_name is accepted
    // as well. Accents are not removed: "PRENOM" is known while "Prénom" is not. "Date de
    // naissance" is no alias either, although "Date Naissance" is.
    const Case cases[] = {
        {"Nom", "last_name"},
        {" PRENOM ", "first_name"},
        {"Date Naissance", "birth_date"},
        {"naissance", "birth_date"},
        {"Sexe", "gender"},
        {"genre", "gender"},
        {"Tel", "phone"},
        {"telephone", "phone"},
        {"Portable", "mobile"},
        {"Adresse", "address"},
        {"Ville", "city"},
        {"Wilaya", "wilaya"},
        {"Email", "email"},
        {"Profession", "occupation"},
        {"Num SS", "ssn"},
        {"securite_sociale", "ssn"},
        {"Groupe Sanguin", "blood_group"},
        {"allergies", "allergies"},
        {"Antecedents", "medical_history"},
        {"last_name", "last_name"},
        {"Date de naissance", ""},
        {"Prénom", ""},
        {"Téléphone", ""},
        {"code_postal", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::patient_column_for_header(db::normalise_csv_header(QString::fromUtf8(c.header))),
                  QString::fromUtf8(c.column))
            << c.header;
}

class ImportTest : public RecordsTest {
protected:
    // Writes the bytes unchanged to one fixed path and returns it. A second call in the same test
    // replaces the earlier file, because WriteOnly truncates. The QFile closes when the function
    // returns, so the content is flushed before the import opens it.
    QString file(const QByteArray& bytes) {
        const QString path = home() + QStringLiteral("/patients.csv");
        QFile f(path);
        // EXPECT rather than ASSERT: the fatal macros need a function returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Also asserts that exactly one patient is listed. On an empty list it returns an empty
    // Record, since front() on an empty vector is undefined; the caller's checks then fail
    // normally.
    static Record only_patient() {
        const db::Records all = db::get_patients();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Record() : all.front();
    }
};

// One row covers many rules: a byte order mark before the first header, blanks around a header and
// a value, CRLF line ends, a comma inside quotes and an unknown header. "Date de naissance" maps
// to nothing, so its 1979-01-01 must not replace the birth date. The mark's last hex escape is
// ended by the n of nom; a header starting with a to f would be read as part of it.
TEST_F(ImportTest, RowsAreMappedTrimmedAndStoredAsWritten) {
    set_time(2025, 4, 1);
    const auto r = db::import_patients_csv(
        file("\xEF\xBB\xBFnom, PRENOM ,Date Naissance,Date de naissance,Sexe,Tel,Ville\r\n"
             "  Benali ,Amine,12/03/1980,1979-01-01,Masculin,\"0550, poste 2\",\r\n"));
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_TRUE(r.errors.isEmpty());
    const Record p = only_patient();
    EXPECT_EQ(p.text(u"last_name"), u"Benali");
    EXPECT_EQ(p.text(u"first_name"), u"Amine");
    // The date is not converted to year-month-day, nor is the gender below reduced to a letter.
    EXPECT_EQ(p.text(u"birth_date"), u"12/03/1980");
    EXPECT_EQ(p.text(u"gender"), u"Masculin");
    EXPECT_EQ(p.text(u"phone"), u"0550, poste 2");
    EXPECT_EQ(p.text(u"city"), u""); // empty value: the default stays
    EXPECT_EQ(p.text(u"country"), u"Algerie");
    EXPECT_EQ(p.text(u"created_at"), u"2025-04-01T10:00:00.000000");
    EXPECT_EQ(p.text(u"updated_at"), u"2025-04-01T10:00:00.000000");
}

// telephone and tel both map to phone. In the first row the later 0550 replaces 021; in the second
// the later cell is empty, so 021 stays.
TEST_F(ImportTest, LaterHeaderOfTheSameColumnWinsWhenFilled) {
    const auto r = db::import_patients_csv(file("nom,prenom,telephone,tel\n"
                                                "A,B,021,0550\n"
                                                "C,D,021,\n"));
    EXPECT_EQ(r.inserted, 2);
    const db::Records rows = db::get_patients();
    EXPECT_EQ(rows[0].text(u"phone"), u"0550");
    EXPECT_EQ(rows[1].text(u"phone"), u"021");
}

// A bad row does not stop the others. The two rows lacking a name count as skipped, the blank line
// counts nowhere, and the row with four values for three headers becomes an error. Zerrouki has no
// city cell but has both names, which is enough to be inserted.
TEST_F(ImportTest, RowsWithoutNamesAreSkippedAndFailingRowsReported) {
    const auto r = db::import_patients_csv(file("nom,prenom,ville\n"
                                                ",Amine,Oran\n"              // no last name
                                                "Kaci\n"                     // fewer values: no first name
                                                "\n"                         // blank
                                                "Haddad,Lina,Oran,en trop\n" // more values than headers
                                                "Zerrouki,Amel\n"));
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.skipped, 2);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_EQ(only_patient().text(u"last_name"), u"Zerrouki");
}

// The separator is taken from the header row. The quoted address holds a comma and a semicolon,
// and neither may split it.
TEST_F(ImportTest, AFrenchSpreadsheetsSemicolonFileIsReadWithItsSeparator) {
    const auto r = db::import_patients_csv(file("\xEF\xBB\xBFNom;Prenom;Adresse;Ville\r\n"
                                                "Benali;Amine;\"3, rue des Freres; bis\";Oran\r\n"
                                                "Kaci;Lina;;Alger\r\n"));
    EXPECT_EQ(r.inserted, 2);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_TRUE(r.errors.isEmpty());
    const db::Records rows = db::get_patients();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(u"address"), u"3, rue des Freres; bis");
    EXPECT_EQ(rows[0].text(u"city"), u"Oran");
    EXPECT_EQ(rows[1].text(u"city"), u"Alger");

    // A header row with a comma stays a comma file, semicolons in values or not.
    const auto c = db::import_patients_csv(file("nom,prenom,notes_x\nHaddad,Sami,a;b\n"));
    EXPECT_EQ(c.inserted, 1);
    // The second import adds to the first: 2 + 1 patients.
    EXPECT_EQ(db::count_patients(), 3);
}

// A refusal raises db::Error instead of returning counts, and its text quotes the headers found so
// the user can compare them with the expected ones. The first file has no usable column; in the
// second nom is known, yet no row ends up with both names.
TEST_F(ImportTest, AFileWithoutPatientColumnsOrNamesIsRefusedNamingTheHeaders) {
    const struct {
        const char* bytes;
        const char* why;
        const char* found;
    } cases[] = {
        {"Name;Surname;Town\nBenali;Amine;Oran\n",
         "Aucune colonne du fichier ne correspond a un champ patient", "\"Name\", \"Surname\", \"Town\""},
        // Prénom maps to nothing: every row lacks a first name.
        {"Nom,Prénom\nBenali,Amine\nKaci,Lina\n", "Aucune ligne du fichier n'a de nom et de prenom",
         "\"Nom\", \"Prénom\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        try {
            db::import_patients_csv(file(c.bytes));
            ADD_FAILURE() << "expected a refusal";
        } catch (const db::Error& e) {
            const QString text = e.message();
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.why))) << text.toStdString();
            // The headers are listed one by one, in file order. For the first case this also shows
            // that the semicolon was recognised as the separator.
            EXPECT_TRUE(text.contains(QStringLiteral("En-tetes trouves : ") + QString::fromUtf8(c.found)))
                << text.toStdString();
            EXPECT_TRUE(
                text.contains(QStringLiteral("En-tetes attendus : nom, prenom, last_name, first_name, "
                                             "date_naissance")))
                << text.toStdString();
        }
        EXPECT_EQ(db::count_patients(), 0);
    }
}

// The callback runs while the import's transaction is still open, which lets the test look at the
// table from outside in the middle of it.
TEST_F(ImportTest, PatientsAreStoredInOneTransactionWithProgress) {
    QByteArray csv = "nom,prenom\n";
    for (int i = 0; i < 50; ++i)
        csv += "Patient" + QByteArray::number(i) + ",Test\n";
    // This row lacks a first name. It is skipped and left out of the total, which stays 50 in the
    // progress calls.
    csv += "SansPrenom\n";
    std::vector<std::pair<int, int>> calls;
    std::vector<qint64> seen_elsewhere;
    const auto r = db::import_patients_csv(file(csv), [&](int done, int total) {
        calls.emplace_back(done, total);
        if (done % 10 == 0)
            seen_elsewhere.push_back(db::count_patients()); // another connection
    });
    EXPECT_EQ(r.inserted, 50);
    EXPECT_EQ(r.skipped, 1);
    ASSERT_EQ(calls.size(), 50u);
    EXPECT_EQ(calls.front(), std::make_pair(1, 50));
    EXPECT_EQ(calls.back(), std::make_pair(50, 50));
    // The reads happen at 10, 20, 30, 40 and 50 patients, hence five zeros. Even the call for the
    // last patient comes before the commit.
    EXPECT_EQ(seen_elsewhere, std::vector<qint64>(5, 0)) << "nothing is visible before the end";
    EXPECT_EQ(db::count_patients(), 50);

    // A callback that fails stops the import and stores nothing.
    EXPECT_THROW(db::import_patients_csv(file(csv),
                                         [](int done, int) {
                                             // Thrown at the 20th patient, after progress on
                                             // earlier ones. The exception must reach the caller
                                             // with its own type, and the count stays at the 50 of
                                             // the first import.
                                             if (done == 20)
                                                 throw std::runtime_error("annule");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(db::count_patients(), 50);
}

// No bytes, a byte order mark alone and a header without rows are all accepted with zero counts.
// This differs from a file that has rows but no usable names, which is refused.
TEST_F(ImportTest, EmptyFilesImportNothing) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("nom,prenom\r\n")}) {
        const auto r = db::import_patients_csv(file(bytes));
        EXPECT_EQ(r.inserted, 0);
        EXPECT_EQ(r.skipped, 0);
        EXPECT_TRUE(r.errors.isEmpty());
    }
}

// The byte E9 followed by m is not valid UTF-8. The file is refused as a whole, whereas a row with
// too many values is merely reported.
TEST_F(ImportTest, UnreadableFileRaisesBeforeAnyInsert) {
    // Valid rows come first: nothing of them may be stored either.
    EXPECT_THROW(db::import_patients_csv(file("nom,prenom\nBenali,Amine\nKaci,N\xE9mo\n")), db::Error);
    EXPECT_THROW(db::import_patients_csv(home() + QStringLiteral("/absent.csv")), db::Error);
    EXPECT_EQ(db::count_patients(), 0);
}

// A NUL byte, a quote never closed and a Windows-1252 file each stop the
// import with a French refusal naming the line (the quote's opening one)
// or telling the cure; valid rows before the fault are not stored.
TEST_F(ImportTest, NulsUnclosedQuotesAndOtherEncodingsAreRefusedStoringNothing) {
    const struct {
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {QByteArray("nom,prenom\nBenali,Amine\nBen\0ali,Karim\n", 38), "ligne 3 : un caractere nul"},
        {QByteArray("nom,prenom\n\0\0\0,\0\0\0\n", 19), "ligne 2 : un caractere nul"},
        {"nom,prenom,adresse\r\nBenali,Amine,\"3 rue\r\nKaci,Lina,Alger\r\nHaddad,Sami,Oran\r\n",
         "ligne 2 : un guillemet ouvert n'est jamais referme."},
        {"nom;prenom\nBenali;Amine\nKaci;\"Lina\n", "ligne 3 : un guillemet ouvert n'est jamais referme."},
        {"nom,prenom\nBenali,Amine\nKaci,N\xE9mo\n", "enregistrez-le au format CSV UTF-8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // An empty file imports without complaint, so a case that lost its bytes would test
        // nothing here.
        ASSERT_GT(c.bytes.size(), 0);
        try {
            db::import_patients_csv(file(c.bytes));
            ADD_FAILURE() << "expected a refusal";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith("\nAucun patient n'a ete importe."))
                << e.message().toStdString();
        }
        EXPECT_EQ(db::count_patients(), 0);
    }
}

} // namespace
