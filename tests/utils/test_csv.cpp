// The CSV form shared by every import and export.
#include "support/test_home.h"
#include "utils/csv.h"

#include "database/error.h"

#include <QFile>

namespace {

TEST(CsvWrite, FieldsAreQuotedOnlyWhenTheyNeedIt) {
    struct Case {
        db::Value value;
        const char* expected;
    };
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
    EXPECT_EQ(doc, QByteArray("\xEF\xBB\xBFnom,montant\r\nZo\xC3\xA9,1500.0\r\n,3\r\n"));

    db::Record a{{QStringLiteral("id"), 1}, {QStringLiteral("city"), QStringLiteral("Oran, centre")}};
    db::Record b{{QStringLiteral("city"), QStringLiteral("Alger")}, {QStringLiteral("id"), 2}};
    EXPECT_EQ(utils::records_csv({a, b}),
              QByteArray("\xEF\xBB\xBFid,city\r\n1,\"Oran, centre\"\r\n2,Alger\r\n"));
}

TEST(CsvRead, QuotedFieldsLineEndsAndBom) {
    struct Case {
        const char* name;
        QString text;
        std::vector<QStringList> rows;
    };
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
        {"unterminated quote", QStringLiteral("\"abc"), {{"abc"}}},
        {"nothing", QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::parse_csv(c.text), c.rows) << c.name;
}

TEST(CsvRead, WhatIsWrittenReadsBack) {
    const std::vector<QStringList> rows = {{"id", "notes"}, {"1", "a, \"b\"\r\nc"}, {"2", ""}};
    std::vector<db::Params> params;
    for (std::size_t i = 1; i < rows.size(); ++i)
        params.push_back({rows[i][0], rows[i][1]});
    const QByteArray doc = utils::csv_document(rows[0], params);
    EXPECT_EQ(utils::parse_csv(QString::fromUtf8(doc)), rows);
}

class CsvFileTest : public TestHome {
protected:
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
    EXPECT_THROW(utils::read_csv_file(write("nom\r\nZo\xE9\r\n")), db::Error); // Latin-1
    EXPECT_THROW(utils::read_csv_file(write("nom\r\nZo\xC3")), db::Error);     // cut in a character
    EXPECT_THROW(utils::read_csv_file(home() + QStringLiteral("/missing.csv")), db::Error);
}

TEST_F(CsvFileTest, WriteReplacesAndFailsLoudly) {
    const QString path = write("old");
    utils::write_file(path, "new");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new"));
    EXPECT_THROW(utils::write_file(home() + QStringLiteral("/no/such/folder/x.csv"), "x"), db::Error);
}

} // namespace
