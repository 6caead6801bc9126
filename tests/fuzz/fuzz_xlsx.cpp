// The workbook reader on any bytes taken as a file.
#include "fuzz_support.h"

#include "utils/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::write_file(QStringLiteral("input.xlsx"), fuzz::input(data, size));
    try {
        utils::XlsxReader reader(path);
        utils::XlsxRow row;
        while (reader.next_row(row)) {
        }
    } catch (const utils::XlsxError&) {
    }
    return 0;
}
