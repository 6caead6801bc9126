// The patient CSV import on any bytes taken as a file: a refused file
// stores nothing, and no stored name holds a NUL.
#include "fuzz_support.h"

#include "core/error.h"
#include "database/connection.h"
#include "database/patient_import.h"
#include "database/patients.h"

#include <cstdlib>

namespace {

qint64 names_with_nul() {
    static constexpr std::string_view kWithNul =
        "SELECT COUNT(*) FROM patients "
        "WHERE instr(CAST(last_name AS BLOB), x'00') > 0 OR instr(CAST(first_name AS BLOB), x'00') > 0";
    db::Connection conn(db::Access::Read);
    return conn.scalar(kWithNul).to_int();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_database();
    const QString path = fuzz::write_file(QStringLiteral("patients.csv"), fuzz::input(data, size));
    const qint64 before = db::count_patients();
    try {
        db::import_patients_csv(path);
    } catch (const db::Error&) {
        if (db::count_patients() != before)
            std::abort();
    }
    if (names_with_nul() != 0)
        std::abort();
    return 0;
}
