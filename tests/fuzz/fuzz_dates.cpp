// The date and number texts typed or stored by users.
#include "fuzz_support.h"

#include "utils/constants.h"

// Passes one decoded text through the date, age, currency and BMI helpers and drops the results;
// with no try block, an exception escaping from them ends the run like a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::input(data, size));
    constants::parse_date_input(text);
    constants::format_date_entry(text);
    for (const char* mode : {"short", "long", "datetime"})
        constants::format_date(text, QString::fromLatin1(mode));
    constants::calculate_age(text, QDate(2026, 6, 10));
    constants::format_currency(text);
    constants::calculate_bmi(text, text);
    return 0;
}
