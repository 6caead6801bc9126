// The CSV reader on any bytes: decoding, then parsing. A text it cannot
// read (not UTF-8, a NUL, a quote never closed) is refused with the store's
// error, never a crash; what it reads holds no NUL.
#include "fuzz_support.h"

#include "core/error.h"
#include "utils/csv.h"

#include <cstdlib>

namespace {

void expect_no_nul(const std::vector<QStringList>& rows) {
    for (const QStringList& row : rows)
        for (const QString& field : row)
            if (field.contains(QChar(0)))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::input(data, size);
    try {
        expect_no_nul(utils::parse_csv(QString::fromUtf8(bytes)));
    } catch (const db::Error&) {
    }
    try {
        expect_no_nul(utils::read_csv_file(fuzz::write_file(QStringLiteral("input.csv"), bytes)));
    } catch (const db::Error&) {
    }
    return 0;
}
