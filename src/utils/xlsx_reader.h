#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace utils {

// A workbook that cannot be read; the text is French, fit for an "Erreur" box.
class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Bounds that keep a hostile or absurd file from exhausting memory.
struct XlsxLimits {
    qint64 max_entry_bytes = 100LL * 1024 * 1024;
    qint64 max_rows = 1'000'000;
    // Cells held in rows over the whole sheet, the empty ones that fill a
    // row up to its last cell included: a sheet of rows each naming the last
    // column would otherwise cost seconds per thousand rows.
    qint64 max_cell_slots = 10'000'000;
};

struct XlsxCell {
    enum class Kind { Empty, Text, Number, Boolean, Error };
    Kind kind = Kind::Empty;
    // Text of every kind: numbers in decimal ("500", "2.5"), booleans
    // "TRUE"/"FALSE", errors as stored ("#N/A").
    QString text;
    // Numbers and booleans (1 or 0).
    double number = 0;

    bool is_empty() const { return kind == Kind::Empty; }
};

struct XlsxRow {
    qint64 number = 0; // 1-based, as in the sheet
    // By column from A; columns the sheet skips are empty cells.
    std::vector<XlsxCell> cells;

    const XlsxCell& cell(int column) const;
};

// Reads the active sheet of an xlsx workbook (the one selected when it was
// saved) row by row, read-only, taking the values last computed for formula
// cells. Rows the sheet does not store are not returned. Every failure
// raises XlsxError; nothing here crashes on a damaged or foreign file.
class XlsxReader {
public:
    explicit XlsxReader(const QString& path, XlsxLimits limits = {});
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    QString sheet_name() const;
    // Fills row with the next stored row; false after the last one, once
    // the sheet's checksum has been checked.
    bool next_row(XlsxRow& row);
    // Cells from this column (zero-based) on are passed over, so that a row
    // naming the sheet's last column costs nothing.
    void set_max_columns(int columns);
    // Reads what is left of the sheet and checks its checksum, for a caller
    // that stops before the last row; raises on damage.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Decimal text of a cell number: integers without a fractional part
// ("500"), others in their shortest round-trip form ("2.5").
QString xlsx_number_text(double value);
// Zero-based column of a cell reference ("B3" -> 1), -1 when it is not one.
int xlsx_column_index(QStringView reference);

} // namespace utils
