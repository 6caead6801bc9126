// The workbook reader on a sound zip whose sheet data and shared strings
// are the input (split at its first NUL byte).
#include "fuzz_support.h"

#include "utils/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [sheet, strings] = fuzz::split_at_nul(fuzz::input(data, size));
    const QString path =
        fuzz::write_file(QStringLiteral("parts.xlsx"), fuzz::workbook_around(sheet, strings));
    try {
        utils::XlsxReader reader(path);
        reader.set_max_columns(static_cast<int>(size % 64));
        utils::XlsxRow row;
        while (reader.next_row(row)) {
        }
    } catch (const utils::XlsxError&) {
    }
    return 0;
}
