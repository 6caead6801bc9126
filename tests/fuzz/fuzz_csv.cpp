// The CSV reader on any bytes: decoding, then parsing; a file that is not
// UTF-8 is refused with the store's error, never a crash.
#include "fuzz_support.h"

#include "database/error.h"
#include "utils/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::input(data, size);
    utils::parse_csv(QString::fromUtf8(bytes));
    try {
        utils::read_csv_file(fuzz::write_file(QStringLiteral("input.csv"), bytes));
    } catch (const db::Error&) {
    }
    return 0;
}
