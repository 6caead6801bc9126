// The CSV form shared by every import and export.
#include "support/test_home.h"
#include "utils/csv.h"

#include "core/error.h"

#include <QDir>
#include <QFile>

namespace {

TEST(CsvWrite, FieldsAreQuotedOnlyWhenTheyNeedIt) {
    struct Case {
        db::Value value;
        const char* expected;
    };
    // A comma, a quote, a line feed or a carriage return calls for quotes, and quotes inside are
    // doubled. Semicolons and outer blanks do not. Null and empty text both write nothing, so the
    // file cannot tell them apart. A whole real keeps its ".0", which sets 1500.0 apart from an
    // integer such as 42.
    const Case cases[] = {
        {QStringLiteral("Benali"), "Benali"},
        {QStringLiteral("Oran, Algerie"), "\"Oran, Algerie\""},
        {QStringLiteral("dit \"le grand\""), "\"dit \"\"le grand\"\"\""},
        {QStringLiteral("ligne 1\nligne 2"), "\"ligne 1\nligne 2\""},
        {QStringLiteral("a\rb"), "\"a\rb\""},
        {QStringLiteral("  blancs ; point-virgule "), "  blancs ; point-virgule "},
        {QString(), ""},
        {nullptr, ""},
        {42, "42"},
        {1500.0, "1500.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::csv_field(c.value), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(CsvWrite, DocumentHasBomHeaderAndCrlfLines) {
    const QByteArray doc = utils::csv_document({QStringLiteral("nom"), QStringLiteral("montant")},
                                               {{QStringLiteral("Zoé"), 1500.0}, {nullptr, 3}});
    // The last line ends in CRLF too, and the null becomes an empty field before the comma. In
    // these literals a hex escape runs on through every hex digit, so the text right after \xBF
    // must not begin with 0-9 or a-f.
    EXPECT_EQ(doc, QByteArray("\xEF\xBB\xBFnom,montant\r\nZo\xC3\xA9,1500.0\r\n,3\r\n"));

    // The two records list their keys in different orders. The first one sets the columns and
    // values are placed by name, so the second row reads 2,Alger.
    db::Record a{{QStringLiteral("id"), 1}, {QStringLiteral("city"), QStringLiteral("Oran, centre")}};
    db::Record b{{QStringLiteral("city"), QStringLiteral("Alger")}, {QStringLiteral("id"), 2}};
    EXPECT_EQ(utils::records_csv({a, b}),
              QByteArray("\xEF\xBB\xBFid,city\r\n1,\"Oran, centre\"\r\n2,Alger\r\n"));
}

TEST(CsvWrite, AmountsAreWrittenToTheCentime) {
    // Rounding needs both an amount column and a real value: 2000.4499999999998 becomes 2000.45,
    // and -0.125 goes to the even cent, -0.12. The weight keeps its six decimals, the text
    // 1500.755 its three, and the integer 1500 gains no ".0".
    const QByteArray doc = utils::csv_document(
        {QStringLiteral("weight"), QStringLiteral("total_amount"), QStringLiteral("price"),
         QStringLiteral("default_price"), QStringLiteral("custom_price")},
        {{70.123456, 2000.4499999999998, 1500.0, 1500, QStringLiteral("1500.755")},
         {nullptr, 1500.75, -0.125, 1e23, 0.1}});
    // Reals elsewhere and other storage classes are written as they are.
    EXPECT_EQ(doc, QByteArray("\xEF\xBB\xBFweight,total_amount,price,default_price,custom_price\r\n"
                              "70.123456,2000.45,1500.0,1500,1500.755\r\n"
                              ",1500.75,-0.12,1e+23,0.1\r\n"));
}

TEST(CsvRead, QuotedFieldsLineEndsAndBom) {
    struct Case {
        // Printed when a row fails, since the texts themselves are hard to recognise with their
        // line breaks.
        const char* name;
        QString text;
        std::vector<QStringList> rows;
    };
    // LF, CRLF and a lone CR all end a row, and a final line end adds no extra one. An empty line
    // is a row with no fields, whereas two commas make three empty fields. A quote is special only
    // at the start of a field, so 5"3 is plain text. Line breaks inside quotes are kept as
    // written.
    const Case cases[] = {
        {"plain LF", QStringLiteral("a,b\n1,2\n"), {{"a", "b"}, {"1", "2"}}},
        {"CRLF, no final end", QStringLiteral("a,b\r\n1,2"), {{"a", "b"}, {"1", "2"}}},
        {"lone CR", QStringLiteral("a\r1"), {{"a"}, {"1"}}},
        {"bom", QStringLiteral("\uFEFFnom,prenom\n"), {{"nom", "prenom"}}},
        {"a second U+FEFF is text", QStringLiteral("\uFEFF\uFEFFnom\n"), {{QStringLiteral("\uFEFFnom")}}},
        {"comma inside quotes", QStringLiteral("\"Oran, centre\",x"), {{"Oran, centre", "x"}}},
        {"doubled quotes", QStringLiteral("\"dit \"\"le grand\"\"\""), {{"dit \"le grand\""}}},
        {"line break inside quotes", QStringLiteral("\"l1\r\nl2\",z\n"), {{"l1\r\nl2", "z"}}},
        {"empty fields", QStringLiteral(",,\n"), {{"", "", ""}}},
        {"empty quoted field", QStringLiteral("\"\",a"), {{"", "a"}}},
        {"empty line", QStringLiteral("a\n\nb\n"), {{"a"}, {}, {"b"}}},
        {"quote inside a bare field", QStringLiteral("5\"3,x"), {{"5\"3", "x"}}},
        {"nothing", QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::parse_csv(c.text), c.rows) << c.name;
}

// Returns the refusal's message, or a marker when the text was read, so both outcomes can be
// compared as strings. Another type of exception is not caught and fails the test.
QString parse_error(const QString& text) {
    try {
        utils::parse_csv(text);
    } catch (const db::Error& e) {
        return e.message();
    }
    return QStringLiteral("<read>");
}

// A quote never closed would swallow the rest of the file as one field,
// and a NUL is no text: both are refused, naming the line (the quote's
// opening one), line breaks inside quoted fields counted.
TEST(CsvRead, UnclosedQuotesAndNulsAreRefusedNamingTheLine) {
    const QString unclosed = QStringLiteral(" : un guillemet ouvert n'est jamais referme.");
    const QString nul =
        QStringLiteral(" : un caractere nul (octet 0) s'y trouve, ce n'est pas un texte CSV.");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("\"abc"), "ligne 1" + unclosed},
        {QStringLiteral("nom,prenom\r\nBenali,Amine\r\n\"Kaci,Lina\r\nHaddad,Sami\r\n"),
         "ligne 3" + unclosed},
        {QStringLiteral("nom\n\"a\nb\",\"c\r\nd\n"), "ligne 3" + unclosed},
        {QStringLiteral("nom\r\r\"x"), "ligne 3" + unclosed},
        {QStringLiteral("nom,prenom\nBen") + QChar(0) + QStringLiteral("ali,Amine\n"), "ligne 2" + nul},
        {QStringLiteral("nom\n\"a\nb") + QChar(0) + QStringLiteral("\"\n"), "ligne 3" + nul},
        {QString(3, QChar(0)), "ligne 1" + nul},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(parse_error(text), error) << text.toStdString();
    // A quote inside a bare field opens nothing.
    EXPECT_EQ(parse_error(QStringLiteral("5\"3,x\n")), "<read>");
}

TEST(CsvRead, TheSeparatorIsASemicolonOnlyForAHeaderWithoutComma) {
    // The first line that is not blank decides, after any byte-order mark. Later lines have no
    // say: "a,b;c" does not change a header split by semicolons. One comma in the header is enough
    // to keep the comma, as is the absence of both characters.
    const std::pair<const char*, char> cases[] = {
        {"nom;prenom\na,b;c", ';'},
        {"\xEF\xBB\xBFnom;prenom", ';'},
        {"\n  \r\nnom;prenom", ';'},
        {"nom,prenom\na;b", ','},
        {"nom,prenom;x", ','},
        {"nom", ','},
        {"", ','},
    };
    for (const auto& [text, separator] : cases)
        EXPECT_EQ(utils::csv_separator(QString::fromUtf8(text)), QChar::fromLatin1(separator)) << text;
}

TEST(CsvRead, WhatIsWrittenReadsBack) {
    // The notes value combines a comma, quotes and a CRLF, so it survives only if writer and
    // parser agree on quoting.
    const std::vector<QStringList> rows = {{"id", "notes"}, {"1", "a, \"b\"\r\nc"}, {"2", ""}};
    std::vector<db::Params> params;
    // Starts at 1 because row 0 is the header, which csv_document takes separately.
    for (std::size_t i = 1; i < rows.size(); ++i)
        params.push_back({rows[i][0], rows[i][1]});
    const QByteArray doc = utils::csv_document(rows[0], params);
    EXPECT_EQ(utils::parse_csv(QString::fromUtf8(doc)), rows);
}

class CsvFileTest : public TestHome {
protected:
    // Every call writes to the same name in the temporary home, so a new write replaces the
    // previous content and the returned path stays the same.
    QString write(const QByteArray& bytes) {
        const QString path = home() + QStringLiteral("/f.csv");
        utils::write_file(path, bytes);
        return path;
    }
};

TEST_F(CsvFileTest, FileIsDecodedWholeAndRefusedWhenNotUtf8) {
    EXPECT_EQ(utils::read_csv_file(write("\xEF\xBB\xBFnom\r\nZo\xC3\xA9\r\n")),
              (std::vector<QStringList>{{"nom"}, {"Zoé"}}));
    // Only the first U+FEFF is the byte-order mark.
    EXPECT_EQ(utils::read_csv_file(write("\xEF\xBB\xBF\xEF\xBB\xBFnom\r\n")),
              (std::vector<QStringList>{{QStringLiteral("\uFEFFnom")}}));
    // In UTF-8 the byte E9 announces two continuation bytes, and a carriage return is not one, so
    // the text is refused instead of being read with a replacement character.
    EXPECT_THROW(utils::read_csv_file(write("nom\r\nZo\xE9\r\n")), db::Error); // Latin-1
    EXPECT_THROW(utils::read_csv_file(write("nom\r\nZo\xC3")), db::Error);     // cut in a character
    // A missing file raises the same error type as bad content, so callers need one handler only.
    EXPECT_THROW(utils::read_csv_file(home() + QStringLiteral("/missing.csv")), db::Error);
}

TEST_F(CsvFileTest, RefusalsNameTheFileAndTellTheCure) {
    const auto error = [](const QString& path) {
        try {
            utils::read_csv_file(path);
        } catch (const db::Error& e) {
            return e.message();
        }
        return QStringLiteral("<read>");
    };
    // This path also serves the unclosed-quote check below, because the later write goes to the
    // same file.
    const QString path = write("nom\r\nZo\xE9\r\n");
    EXPECT_EQ(error(path), "Le fichier " + QDir::toNativeSeparators(path) +
                               " n'est pas un texte UTF-8 valide : ouvrez-le dans votre tableur et "
                               "enregistrez-le au format CSV UTF-8.");
    EXPECT_EQ(error(write("nom,prenom\r\n\"Ben,Amine\r\n")),
              "Le fichier " + QDir::toNativeSeparators(path) +
                  " ne peut pas etre lu, ligne 2 : un guillemet ouvert n'est jamais referme.");
    // A semicolon file is read with its own separator.
    EXPECT_EQ(utils::read_csv_file(write("nom;prenom\r\nBen,ali;Amine\r\n")),
              (std::vector<QStringList>{{"nom", "prenom"}, {"Ben,ali", "Amine"}}));
}

TEST_F(CsvFileTest, WriteReplacesAndFailsLoudly) {
    const QString path = write("old");
    utils::write_file(path, "new");
    QFile f(path);
    // Stops here if the file cannot be opened, as the content check would then say nothing about
    // the write.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Appending would have left "oldnew".
    EXPECT_EQ(f.readAll(), QByteArray("new"));
    // Missing parent folders are not created; the write throws.
    EXPECT_THROW(utils::write_file(home() + QStringLiteral("/no/such/folder/x.csv"), "x"), db::Error);
}

} // namespace
