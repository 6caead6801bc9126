#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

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

// Every count of the practice times scale: 4 gives the 200,000-patient one.
PracticeSize practice_size(int scale);

// The scale the benchmarks run at: CALVENOR_BENCH_SIZE, 1 when unset. Any
// other text than a whole number from 1 to 16 ends the run with a message.
int bench_scale();

// Writes the practice into a fresh database under home_root (the data
// folder's parent): the real schema and seeds first (the medication list
// the program ships, whichever binary runs this), then every row in one
// bulk transaction. The file is left as a practice's own file is: no
// ANALYZE statistics (no doctor's file gets them). Raises db::Error on
// failure.
void generate_practice(const QString& home_root, const PracticeSize& size = PracticeSize());

// The cached practice of that scale made today, generated first when the
// cache lacks it (the caches of earlier days then go):
// <kPracticeCacheRoot>/<kPracticeVersion>-size<scale>-<date>/DrCalvenor/calvenor.db.
// Built aside and renamed into place, so that an interrupted run never
// leaves half a practice for the next one.
QString cached_practice(int scale);

// Points the data store at this run's copy of the practice at bench_scale(),
// shared by every benchmark that only reads it. Made once per run; later
// calls only point the data store at it again.
void use_practice_home();

// A private copy of the practice for a benchmark that writes, made when it
// is constructed (outside any timed region) from the shared one, so that no
// later figure runs on what an earlier benchmark wrote. The data store
// points at it while it lives; the previous home comes back when it ends.
class FreshPractice {
public:
    FreshPractice();
    ~FreshPractice();
    FreshPractice(const FreshPractice&) = delete;
    FreshPractice& operator=(const FreshPractice&) = delete;

    // Replaces the copy by a new one, for a write that changes what the
    // next iteration would measure (an import that adds thousands of rows).
    void renew();
    QString home() const;

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_previous_root;
};

inline constexpr const char* kPracticeCacheRoot = "/tmp/calvenor-bench-practice";
// Change it whenever the generator writes something else.
inline constexpr const char* kPracticeVersion = "v6";

} // namespace bench
