/*
 * Writes small workbooks into a temporary folder, reads them back through XlsxReader, and checks
 * the rows or the French error message that come out. write_xlsx builds a workbook from cell
 * values, while hand_written_xlsx takes raw row XML and yields zip parts for write_zip, so a test
 * can choose the exact markup or alter a part first. Errors can come from opening the reader as
 * well as from asking for a row, which is why read_all and read_error cover both steps. Tests
 * overwrite one book at the same path, so each new reader sees what was written last.
 */
#include "support/xlsx_fixture.h"
#include "utils/xlsx_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixture::Cell;
using utils::XlsxCell;
using utils::XlsxReader;
using utils::XlsxRow;

// GoogleTest builds a new fixture for each test, so no workbook is carried over from one test to
// another.
class XlsxTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("book.xlsx")) const { return m_dir.filePath(name); }

    // Opens a new reader on every call and drains it. An XlsxError from the constructor or from
    // any row passes through to the caller, and the rows gathered so far are lost with it.
    std::vector<XlsxRow> read_all(const QString& file, utils::XlsxLimits limits = {}) {
        XlsxReader reader(file, limits);
        std::vector<XlsxRow> rows;
        XlsxRow row;
        while (reader.next_row(row))
            rows.push_back(row);
        return rows;
    }

    // Owns the folder holding the workbooks. It is deleted with its content when the fixture goes
    // away, so paths from path() are good for one test only.
    QTemporaryDir m_dir;
};

// Texts of a row's cells, "" for the empty ones.
QStringList texts(const XlsxRow& row) {
    // The list is as long as the row's stored cells, so comparing it also checks that no extra
    // cell was added at the end. row.cell(n), in contrast, may be asked past that end.
    QStringList out;
    for (const XlsxCell& c : row.cells)
        out << c.text;
    return out;
}

TEST_F(XlsxTest, ReadsEveryKindOfCell) {
    // Both ways of storing strings must give identical rows, so one set of expectations serves the
    // two passes.
    for (const bool inline_strings : {false, true}) {
        SCOPED_TRACE(inline_strings ? "inline strings" : "shared strings");
        // In the last argument, the first value is the index of the active sheet and the second
        // selects inline strings instead of shared ones.
        fixture::write_xlsx(path(),
                            {{QStringLiteral("Feuil1"),
                              {
                                  {"Doliprane", 500, 2.5, Cell::boolean(true), Cell::boolean(false)},
                                  {},
                                  {Cell(), "  Spasfon ", Cell(), Cell::formula("=2*40", 80),
                                   Cell::formula_text("=\"Gel\"&\"ule\"", "Gelule")},
                                  {Cell::rich({"Amoxi", "cilline", " 1g"}), -0.25, 1e20, 0},
                              }}},
                            {0, inline_strings});
        const auto rows = read_all(path());
        // Four rows were written and three come back. The test must stop here on a mismatch,
        // because the lines below index into the vector.
        ASSERT_EQ(rows.size(), 3u);
        // The number is the row's place in the sheet counted from 1, not its place in the vector:
        // rows[1] below carries number 3.
        EXPECT_EQ(rows[0].number, 1);
        EXPECT_EQ(texts(rows[0]), (QStringList{"Doliprane", "500", "2.5", "TRUE", "FALSE"}));
        EXPECT_EQ(rows[0].cell(0).kind, XlsxCell::Kind::Text);
        EXPECT_EQ(rows[0].cell(1).kind, XlsxCell::Kind::Number);
        EXPECT_EQ(rows[0].cell(1).number, 500);
        EXPECT_EQ(rows[0].cell(3).kind, XlsxCell::Kind::Boolean);

        // The empty row is not stored; skipped columns come back empty.
        EXPECT_EQ(rows[1].number, 3);
        EXPECT_EQ(texts(rows[1]), (QStringList{"", "  Spasfon ", "", "80", "Gelule"}));
        EXPECT_TRUE(rows[1].cell(0).is_empty());
        EXPECT_TRUE(rows[1].cell(99).is_empty());
        EXPECT_EQ(rows[1].cell(3).kind, XlsxCell::Kind::Number);
        EXPECT_EQ(rows[1].cell(4).kind, XlsxCell::Kind::Text);

        // The three rich text runs join into one text with the blank kept: "Amoxi" + "cilline" + "
        // 1g". Numbers come back in their shortest form, so 1e20 is not spelled out in digits.
        EXPECT_EQ(texts(rows[2]), (QStringList{"Amoxicilline 1g", "-0.25", "1e+20", "0"}));
    }
}

TEST_F(XlsxTest, ReadsTheActiveSheet) {
    fixture::write_xlsx(path(),
                        {{QStringLiteral("Notes"), {{"premiere feuille"}}},
                         {QStringLiteral("Nomenclature"), {{"deuxieme feuille"}, {"suite"}}},
                         {QStringLiteral("Autre"), {{"troisieme feuille"}}}},
                        {1, false});
    // Index 1 was made active above, so neither the first sheet nor the last may supply the name
    // or the rows.
    XlsxReader reader(path());
    EXPECT_EQ(reader.sheet_name(), "Nomenclature");
    XlsxRow row;
    ASSERT_TRUE(reader.next_row(row));
    EXPECT_EQ(row.cell(0).text, "deuxieme feuille");
    ASSERT_TRUE(reader.next_row(row));
    EXPECT_EQ(row.cell(0).text, "suite");
    // Asked twice on purpose: once the rows have run out, a further call must go on returning
    // false rather than throw or start again.
    EXPECT_FALSE(reader.next_row(row));
    EXPECT_FALSE(reader.next_row(row));
}

TEST_F(XlsxTest, EnforcesItsLimits) {
    fixture::write_xlsx(path(), fixture::Rows{{"a"}, {"b"}, {"c"}});
    // The row limit is inclusive. Three rows under a limit of 3 are read to the end, and the final
    // call that finds no more rows does not count as a fourth.
    EXPECT_EQ(read_all(path(), {100LL * 1024 * 1024, 3}).size(), 3u);

    // With a limit of 2 the reader still opens and hands out two rows. The error comes only when
    // the third is reached, so a caller may already have used rows by then.
    XlsxReader reader(path(), {100LL * 1024 * 1024, 2});
    XlsxRow row;
    EXPECT_TRUE(reader.next_row(row));
    EXPECT_TRUE(reader.next_row(row));
    try {
        reader.next_row(row);
        FAIL() << "a third row was read";
    } catch (const utils::XlsxError& e) {
        EXPECT_TRUE(e.message().contains("plus de 2 lignes")) << e.message().toStdString();
    }

    try {
        // The size limit, here 200 bytes, acts while the workbook is being opened: the constructor
        // throws before any row is asked for.
        XlsxReader small(path(), {200, 1'000'000});
        FAIL() << "a part larger than the limit was opened";
    } catch (const utils::XlsxError& e) {
        EXPECT_TRUE(e.message().startsWith("Classeur trop volumineux")) << e.message().toStdString();
    }

    // Rows each filled up to a far column count every cell up to it.
    fixture::write_zip(path(),
                       fixture::hand_written_xlsx(
                           QByteArray(R"(<x:row><x:c r="J1"><x:v>1</x:v></x:c></x:row>)").repeated(3)));
    // Column J is the tenth, so a row with a single value at J1 counts as 10 cells and the three
    // rows as 30. A limit of 30 is just enough, and 29 fails.
    EXPECT_EQ(read_all(path(), {100LL * 1024 * 1024, 1'000'000, 30}).size(), 3u);
    try {
        read_all(path(), {100LL * 1024 * 1024, 1'000'000, 29});
        FAIL() << "more cells than the limit were held";
    } catch (const utils::XlsxError& e) {
        EXPECT_TRUE(e.message().contains("plus de 29 cellules")) << e.message().toStdString();
    }
}

// Damaged and foreign files: each gives a clear error, none crashes.
TEST_F(XlsxTest, RefusesDamagedAndForeignFiles) {
    // One sound workbook is kept in memory as raw bytes. The cases below damage copies of it, so
    // no case inherits the damage of another.
    fixture::write_xlsx(path("good.xlsx"), fixture::Rows{{"NOM", "DCI"}, {"Doliprane", "Paracetamol"}});
    QFile good_file(path("good.xlsx"));
    ASSERT_TRUE(good_file.open(QIODevice::ReadOnly));
    const QByteArray good = good_file.readAll();

    // The central directory entry of a part: its declared sizes follow.
    const auto patch_central_size = [&](const QByteArray& part, quint32 size) {
        QByteArray bytes = good;
        // A part's name stands in its local header and again in the central directory at the end
        // of the zip, so the last occurrence is the one in the directory.
        const qsizetype at = bytes.lastIndexOf(part);
        // A central directory entry has 46 fixed bytes before the name. Stepping back that far
        // reaches its start.
        const qsizetype header = at - 46;
        // Confirms the step back landed on an entry's signature. It is EXPECT because ASSERT
        // returns without a value, which does not compile in a lambda returning bytes.
        EXPECT_EQ(bytes.mid(header, 4), QByteArray("PK\x01\x02", 4));
        // The uncompressed size sits at offset 24 as four bytes, lowest first: 10 becomes 0a 00 00
        // 00.
        for (int i = 0; i < 4; ++i)
            bytes[header + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
        return bytes;
    };

    // The bytes are built when the case runs, not when the table is. The error is a fragment
    // looked for anywhere in the message.
    struct Case {
        const char* what;
        std::function<QByteArray()> bytes; // nothing written when null
        const char* error;
    };
    const std::vector<Case> cases = {
        {"missing file", nullptr, "Classeur introuvable"},
        {"empty file", [] { return QByteArray(); }, "n'est pas un classeur XLSX lisible"},
        {"text file", [] { return QByteArray("NOM;DCI\nDoliprane;Paracetamol\n"); },
         "n'est pas un classeur XLSX lisible"},
        {"truncated workbook", [&] { return good.left(good.size() / 2); },
         "n'est pas un classeur XLSX lisible"},
        {"workbook part missing",
         [&] {
             // Both names have the same length, so every offset and size in the zip stays right
             // and the absent part is the sole difference.
             QByteArray b = good;
             return b.replace("xl/workbook.xml", "xl/workbooX.xml");
         },
         "la partie xl/workbook.xml est absente"},
        {"damaged sheet data",
         [&] {
             // The compressed bytes of the first part, overwritten.
             QByteArray b = good;
             // The name is 24 characters long, so the overwriting starts just past its first
             // occurrence, the one in the local header, and leaves the name itself readable.
             const qsizetype data = b.indexOf("xl/worksheets/sheet1.xml") + 24;
             for (qsizetype i = data; i < data + 40 && i < b.size(); ++i)
                 b[i] = '\xff';
             return b;
         },
         "Classeur endommage"},
        // A part claiming fewer bytes than it holds is cut there, never
        // inflated past the claim: the truncated XML is damage.
        {"sheet claiming a small size", [&] { return patch_central_size("xl/worksheets/sheet1.xml", 10); },
         "Classeur endommage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("case.xlsx"));
        // Without this, a case that writes nothing would read the workbook left by the case before
        // it and not meet a missing file.
        QFile::remove(file);
        if (c.bytes) {
            // The file object ends with this block, which flushes and closes it before the reader
            // opens the same path.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes());
        }
        try {
            read_all(file);
            // ADD_FAILURE records the failure and lets the loop go on, where FAIL would leave the
            // test and skip the remaining cases.
            ADD_FAILURE() << "read without error";
        } catch (const utils::XlsxError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << e.message().toStdString();
        }
    }
}

// Two shared strings for the hand-written sheets: index 0 is "Doliprane", and index 1 joins its
// two runs into "Paracetamol". The phonetic text in the second must stay out of the result. Index
// 2 is thus the first one out of range.
const QByteArray kStrings =
    "<x:si><x:t>Doliprane</x:t></x:si>"
    "<x:si><x:r><x:rPr><x:b/></x:rPr><x:t>Para</x:t></x:r><x:r><x:t>cetamol</x:t></x:r>"
    "<x:rPh sb=\"0\" eb=\"4\"><x:t>PHONETIQUE</x:t></x:rPh></x:si>";

TEST_F(XlsxTest, ReadsHandWrittenParts) {
    // Rows and cells without a reference take the place after the one before. The first row is
    // therefore number 1, the cells after C4 fall in D and E, and the row after number 4 is number
    // 5.
    fixture::write_zip(path(), fixture::hand_written_xlsx(
                                   R"(<x:row><x:c t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c>)"
                                   R"(<x:c t="inlineStr"><x:is><x:t>Gelule</x:t></x:is></x:c></x:row>)"
                                   R"(<x:row r="4"><x:c r="C4" t="e"><x:v>#N/A</x:v></x:c>)"
                                   R"(<x:c t="str"><x:f>A1</x:f><x:v>Doliprane</x:v></x:c>)"
                                   R"(<x:c><x:v>1.50</x:v></x:c></x:row>)"
                                   R"(<x:row><x:c r="B5" t="b"><x:v>1</x:v></x:c></x:row>)",
                                   kStrings));
    XlsxReader reader(path());
    // An active tab past the last sheet falls back to the first.
    EXPECT_EQ(reader.sheet_name(), "Liste");
    std::vector<XlsxRow> rows;
    XlsxRow row;
    while (reader.next_row(row))
        rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(texts(rows[0]), (QStringList{"Doliprane", "Paracetamol", "Gelule"}));
    EXPECT_EQ(rows[1].number, 4);
    // Columns A and B are filled with empty cells because the row starts at C4. "1.50" comes back
    // as "1.5", since a number's text is made from its value and not copied from the file.
    EXPECT_EQ(texts(rows[1]), (QStringList{"", "", "#N/A", "Doliprane", "1.5"}));
    EXPECT_EQ(rows[1].cell(2).kind, XlsxCell::Kind::Error);
    EXPECT_EQ(rows[1].cell(4).kind, XlsxCell::Kind::Number);
    EXPECT_EQ(rows[2].number, 5);
    EXPECT_EQ(texts(rows[2]), (QStringList{"", "TRUE"}));
}

TEST_F(XlsxTest, RowNumbersAreReadWithLeadingZerosAndBlanks) {
    // 1048576 is the last row a sheet can have and must still be accepted. The jump from row 2 to
    // it yields no rows in between.
    fixture::write_zip(path(),
                       fixture::hand_written_xlsx(R"(<x:row r=" 00000002 "><x:c><x:v>2</x:v></x:c></x:row>)"
                                                  R"(<x:row r="1048576"><x:c><x:v>9</x:v></x:c></x:row>)",
                                                  kStrings));
    const auto rows = read_all(path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, 2);
    EXPECT_EQ(rows[1].number, 1048576);
}

TEST_F(XlsxTest, SurvivesHostileParts) {
    // Nesting deep enough to overflow any recursive descent.
    const QByteArray deep = "<x:si>" + QByteArray("<x:r>").repeated(200000) + "<x:t>x</x:t>" +
                            QByteArray("</x:r>").repeated(200000) + "</x:si>";
    fixture::write_zip(path(),
                       fixture::hand_written_xlsx(R"(<x:row><x:c t="s"><x:v>0</x:v></x:c></x:row>)", deep));
    // Checked before the next line indexes the result. The text must come out whole from under
    // 200,000 open elements, so merely refusing the workbook would fail the test.
    ASSERT_EQ(read_all(path()).size(), 1u);
    EXPECT_EQ(read_all(path())[0].cell(0).text, "x");

    // Each entry is just outside what is allowed: kStrings ends at index 1, so 2 is out of range,
    // and XFE is the column right after XFD, the last one.
    const std::vector<std::pair<const char*, std::vector<fixture::ZipEntry>>> cases = {
        {"shared string out of range",
         fixture::hand_written_xlsx(R"(<x:row><x:c t="s"><x:v>2</x:v></x:c></x:row>)", kStrings)},
        {"column past XFD",
         fixture::hand_written_xlsx(R"(<x:row><x:c r="XFE1"><x:v>1</x:v></x:c></x:row>)", kStrings)},
        {"number that is not one",
         fixture::hand_written_xlsx(R"(<x:row><x:c><x:v>douze</x:v></x:c></x:row>)", kStrings)},
        {"unclosed cell", fixture::hand_written_xlsx(R"(<x:row><x:c t="s"><x:v>0</x:v></x:row>)", kStrings)},
        {"sheet of another relationship",
         fixture::hand_written_xlsx("", kStrings, R"(<x:sheet name="A" rel:id="rId9"/>)")},
        {"no sheet", fixture::hand_written_xlsx("", kStrings, "")},
    };
    for (const auto& [what, entries] : cases) {
        SCOPED_TRACE(what);
        fixture::write_zip(path(), entries);
        try {
            read_all(path());
            ADD_FAILURE() << "read without error";
        } catch (const utils::XlsxError& e) {
            // Either message will do, because a workbook without a usable sheet may be reported as
            // having none rather than as damaged.
            EXPECT_TRUE(e.message().startsWith("Classeur endommage") ||
                        e.message().contains("aucune feuille"))
                << e.message().toStdString();
        }
    }
}

TEST(XlsxText, NumbersAndReferences) {
    // Texts are the shortest that read back as the same double, hence 16 digits for a third and
    // just "0.1" for a tenth. Negative zero loses its sign.
    const std::vector<std::pair<double, const char*>> numbers = {{500, "500"},
                                                                 {2.5, "2.5"},
                                                                 {0, "0"},
                                                                 {-0.0, "0"},
                                                                 {0.1, "0.1"},
                                                                 {-12, "-12"},
                                                                 {1e20, "1e+20"},
                                                                 {123456789012, "123456789012"},
                                                                 {1.0 / 3, "0.3333333333333333"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(utils::xlsx_number_text(value), text) << value;

    // Letters count in base 26 with A as 1, and the result is one less. AA gives 26 + 1 - 1 = 26,
    // and XFD gives 24*676 + 6*26 + 4 - 1 = 16383. Lower case is accepted, but letters must come
    // first, digits must follow, and nothing may come after them; otherwise the result is -1.
    const std::vector<std::pair<const char*, int>> references = {
        {"A1", 0}, {"B3", 1},    {"Z9", 25},    {"AA10", 26}, {"XFD1048576", 16383},
        {"c2", 2}, {"XFE1", -1}, {"AAAA1", -1}, {"A", -1},    {"12", -1},
        {"", -1},  {"A1B", -1}};
    for (const auto& [reference, column] : references)
        EXPECT_EQ(utils::xlsx_column_index(QString::fromUtf8(reference)), column) << reference;
}

} // namespace

namespace {

// The reader's message for a read of that workbook, or "<read>".
QString read_error(const QString& file) {
    // Opening is inside the try as well, so a refusal in the constructor is reported the same way
    // as one met while reading.
    try {
        XlsxReader reader(file);
        XlsxRow row;
        // The rows are drained although none is used, because damage further down the sheet shows
        // only once that row is reached.
        while (reader.next_row(row)) {
        }
    } catch (const utils::XlsxError& e) {
        return e.message();
    }
    return QStringLiteral("<read>");
}

} // namespace

// openpyxl leaves <v></v> after every formula it never computed; an empty
// value is an empty cell, never damage.
TEST_F(XlsxTest, EmptyValuesAreEmptyCells) {
    // Four ways of having no value stand between two real ones: a self-closed element, an empty
    // one after a formula, an empty string result, and a boolean holding just a blank. They must
    // keep their columns, so that 7 stays at index 5.
    fixture::write_zip(path(),
                       fixture::hand_written_xlsx(R"(<x:row><x:c t="s"><x:v>0</x:v></x:c><x:c><x:v/></x:c>)"
                                                  R"(<x:c><x:f>A1*2</x:f><x:v></x:v></x:c>)"
                                                  R"(<x:c t="str"><x:f>A1</x:f><x:v/></x:c>)"
                                                  R"(<x:c t="b"><x:v> </x:v></x:c>)"
                                                  R"(<x:c><x:v>7</x:v></x:c></x:row>)",
                                                  kStrings));
    const auto rows = read_all(path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(texts(rows[0]), (QStringList{"Doliprane", "", "", "", "", "7"}));
    for (int column = 1; column <= 4; ++column)
        EXPECT_TRUE(rows[0].cell(column).is_empty()) << column;
}

// Workbooks made to exhaust time or memory are refused at once with the
// reader's own French error.
TEST_F(XlsxTest, RefusesWorkbooksMadeToExhaustTheReader) {
    // The entity stands for 4,000 characters and is used 200,000 times below, so a small part
    // would expand to 800 million characters.
    const QByteArray entity = "<!DOCTYPE x:sst [<!ENTITY e \"" + QByteArray(4000, 'a') + "\">]>";
    QByteArray attributes;
    // The names differ, a0 to a79999, because XML forbids repeating an attribute on an element. A
    // repeated name would be refused for that reason and not for the flood.
    for (int i = 0; i < 80000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    const QByteArray rows = R"(<x:row><x:c t="s"><x:v>0</x:v></x:c></x:row>)";

    struct Case {
        const char* what;
        std::vector<fixture::ZipEntry> entries;
        const char* error;
    };
    // The row numbers probe both ends: 0 and 1048577 are the nearest values outside the range.
    // 9223372036854775807 is the largest signed 64-bit integer, so counting one further for the
    // row after it would overflow.
    std::vector<Case> cases = {
        {"entity expansion in the strings", fixture::hand_written_xlsx(rows, {}), "declaration de type"},
        {"an attribute flood on one cell",
         fixture::hand_written_xlsx("<x:row><x:c" + attributes + "><x:v>1</x:v></x:c></x:row>", kStrings),
         "element demesure"},
        {"a row numbered past the sheet's last",
         fixture::hand_written_xlsx(R"(<x:row r="1048577"/>)", kStrings), "Classeur endommage"},
        {"a row after the largest number there is",
         fixture::hand_written_xlsx(R"(<x:row r="9223372036854775807"/><x:row/>)", kStrings),
         "Classeur endommage"},
        {"a row numbered past 64 bits",
         fixture::hand_written_xlsx(
             R"(<x:row r="99999999999999999999"><x:c t="s"><x:v>0</x:v></x:c></x:row>)", kStrings),
         "Classeur endommage"},
        {"a row numbered 0", fixture::hand_written_xlsx(R"(<x:row r="0"/>)", kStrings), "Classeur endommage"},
        {"a row numbered with a sign", fixture::hand_written_xlsx(R"(<x:row r="-3"/>)", kStrings),
         "Classeur endommage"},
        {"a row numbered in words", fixture::hand_written_xlsx(R"(<x:row r="deux"/>)", kStrings),
         "Classeur endommage"},
    };
    // The strings part starts with a DTD whose entity is used 200,000 times.
    QByteArray& strings = cases[0].entries[2].content;
    strings = entity + "<x:sst xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><x:si><x:t>" +
              QByteArray("&e;").repeated(200000) + "</x:t></x:si></x:sst>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::write_zip(path(), c.entries);
        EXPECT_TRUE(read_error(path()).contains(QString::fromUtf8(c.error)))
            << read_error(path()).toStdString();
    }
}

// A workbook that names its shared strings thousands of times reads them
// once, and reads right.
TEST_F(XlsxTest, ReadsTheSharedStringsOnce) {
    // The cell asks for string 1, so a wrong order or a shifted list would show up as another
    // text.
    auto entries = fixture::hand_written_xlsx(R"(<x:row><x:c t="s"><x:v>1</x:v></x:c></x:row>)", kStrings);
    // Entry 1 holds the workbook's relationships, again by its position in the list of parts.
    QByteArray& rels = entries[1].content;
    QByteArray extra;
    // The 4,000 relationships have distinct Ids but the same target, so each one leads to the same
    // strings part.
    for (int i = 0; i < 4000; ++i)
        extra += "<Relationship Id=\"rS" + QByteArray::number(i) +
                 "\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/sharedStrings\""
                 " Target=\"chaines.xml\"/>";
    rels.replace("</Relationships>", extra + "</Relationships>");
    fixture::write_zip(path(), entries);
    const auto rows = read_all(path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cell(0).text, "Paracetamol");
}

// A byte changed in a part after the zip was written still reads as XML;
// only the zip's checksum tells, and it must be checked.
TEST_F(XlsxTest, RefusesAPartWhoseChecksumIsWrong) {
    fixture::write_zip(path(), fixture::hand_written_xlsx(R"(<x:row><x:c t="s"><x:v>0</x:v></x:c></x:row>)"
                                                          R"(<x:row><x:c><x:v>12</x:v></x:c></x:row>)",
                                                          kStrings));
    // Shows that the workbook reads before anything is changed, so the errors below can only come
    // from the altered bytes.
    ASSERT_EQ(read_error(path()), "<read>");
    // Swaps text inside the zip file itself. The replacement must be as long as the original, or
    // the sizes and offsets recorded in the zip would be wrong too and the checksum would not be
    // what is tested. An ASSERT in here leaves the lambda, not the test.
    const auto damage = [&](const QByteArray& from, const QByteArray& to) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(from);
        ASSERT_GE(at, 0);
        bytes.replace(at, from.size(), to);
        // Reading everything left the position at the end of the file, so without this the changed
        // copy would be appended after the old one.
        file.seek(0);
        file.write(bytes);
    };
    damage("Doliprane", "Doliprbne"); // the shared strings
    EXPECT_TRUE(read_error(path()).startsWith("Classeur endommage")) << read_error(path()).toStdString();
    // Undoes the first change, so that the next error can come from the sheet alone.
    damage("Doliprbne", "Doliprane");
    damage("<x:v>12<", "<x:v>13<"); // the sheet
    EXPECT_TRUE(read_error(path()).startsWith("Classeur endommage")) << read_error(path()).toStdString();
}

TEST_F(XlsxTest, LimitsTheColumnsKept) {
    fixture::write_zip(
        path(), fixture::hand_written_xlsx(R"(<x:row><x:c><x:v>1</x:v></x:c><x:c r="C1"><x:v>3</x:v></x:c>)"
                                           R"(<x:c r="XFD1"><x:v>9</x:v></x:c></x:row>)",
                                           kStrings));
    XlsxReader reader(path());
    // Set before the first row is asked for. With two columns kept, C1 and XFD1 are dropped, and
    // the row is not padded up to them: it ends after its first cell.
    reader.set_max_columns(2);
    XlsxRow row;
    ASSERT_TRUE(reader.next_row(row));
    EXPECT_EQ(texts(row), (QStringList{"1"}));
    EXPECT_FALSE(reader.next_row(row));
}
