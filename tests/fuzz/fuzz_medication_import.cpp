// The medication import, adding and replacing, on a sound workbook around
// the fuzzed sheet data and shared strings.
#include "fuzz_support.h"

#include "core/error.h"
#include "database/medications.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_database();
    const auto [sheet, strings] = fuzz::split_at_nul(fuzz::input(data, size));
    const QString path =
        fuzz::write_file(QStringLiteral("import.xlsx"), fuzz::workbook_around(sheet, strings));
    try {
        if (size % 2)
            db::replace_medications_from_xlsx(path);
        else
            db::import_medications_from_xlsx(path);
    } catch (const db::Error&) {
    }
    return 0;
}
