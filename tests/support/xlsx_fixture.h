#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Workbooks written by libxlsxwriter, a writer of its own, so that the
// reader is tested on files it did not produce.
namespace fixture {

struct Cell {
    enum class Kind { None, Text, Number, Boolean, Formula, FormulaText, Rich };

    Cell() = default;
    Cell(const char* utf8)
        : kind(Kind::Text)
        , text(QString::fromUtf8(utf8)) {}
    Cell(const QString& t)
        : kind(Kind::Text)
        , text(t) {}
    Cell(int n)
        : kind(Kind::Number)
        , number(n) {}
    Cell(double n)
        : kind(Kind::Number)
        , number(n) {}

    static Cell boolean(bool value);
    // A formula with the result last computed, as a spreadsheet saves it.
    static Cell formula(const QString& formula, double result);
    static Cell formula_text(const QString& formula, const QString& result);
    // A rich-text string: the runs alternate plain and bold.
    static Cell rich(const QStringList& runs);

    Kind kind = Kind::None;
    QString text;
    double number = 0;
    QStringList runs;
};

using Rows = std::vector<std::vector<Cell>>;

struct Sheet {
    QString name;
    // rows[0] is the sheet's row 1; a Cell() leaves the cell out.
    Rows rows;
};

struct Options {
    int active_sheet = 0;
    // libxlsxwriter's constant-memory mode stores strings in the cells
    // (inline) instead of the shared-strings part.
    bool inline_strings = false;
};

void write_xlsx(const QString& path, const std::vector<Sheet>& sheets, Options options = {});
void write_xlsx(const QString& path, const Rows& rows);

// A zip of stored (uncompressed) entries, for workbooks written by hand:
// parts no writer produces, or produces differently.
struct ZipEntry {
    QString name;
    QByteArray content;
};
void write_zip(const QString& path, const std::vector<ZipEntry>& entries);

// The parts of a workbook written by hand the way other writers do it: the
// strict namespaces with prefixes (x: and rel:), an absolute relationship
// target, no package relationships. sheet_data goes inside <x:sheetData>,
// strings inside <x:sst>, sheets inside <x:sheets>.
std::vector<ZipEntry>
hand_written_xlsx(const QByteArray& sheet_data, const QByteArray& strings = {},
                  const QByteArray& sheets = R"(<x:sheet name="Liste" rel:id="rId1"/>)");

} // namespace fixture
