// The patient CSV import on any bytes taken as a file.
#include "fuzz_support.h"

#include "database/error.h"
#include "database/patient_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_database();
    const QString path = fuzz::write_file(QStringLiteral("patients.csv"), fuzz::input(data, size));
    try {
        db::import_patients_csv(path);
    } catch (const db::Error&) {
    }
    return 0;
}
