#pragma once

#include <QString>

namespace bench {

// Size of the generated practice: a doctor's ten years of work.
struct PracticeSize {
    int patients = 50000;
    int consultations = 250000;
    int prescriptions = 60000; // three lines each
    int invoices = 100000;
    int appointments = 20000;
    int documents = 20000;  // about 2 kB of text each
    int medications = 5000; // the catalogue's total, seeds included
};

// Writes the practice into a fresh database under home_root (the data
// folder's parent): the real schema and seeds first, then every row in
// one bulk transaction. The file is left as a practice's own file is: no
// ANALYZE statistics (no doctor's file gets them). Raises db::Error on
// failure.
void generate_practice(const QString& home_root, const PracticeSize& size = PracticeSize());

// Points the data store at a private copy of the large practice. The
// practice is generated once and kept under kPracticeCacheRoot, keyed by
// kPracticeVersion, so that later runs only copy it. Idempotent.
void use_practice_home();

inline constexpr const char* kPracticeCacheRoot = "/tmp/calvenor-bench-practice";
// Change it whenever the generator writes something else.
inline constexpr const char* kPracticeVersion = "v2";

} // namespace bench
