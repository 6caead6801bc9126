// Writes the benchmark practice, either into the cache the benchmarks use
// or into a folder of the user's choice.
#include "support/practice_fixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <exception>

namespace {

// A printf format: usage() fills the two %s with the cache root and the practice version, in that
// order, so a literal percent sign added here has to be doubled.
const char* const kUsage =
    "usage: generate_practice [--size N] [<home folder>]\n"
    "\n"
    "Writes the benchmark practice: 50,000 patients and ten years of work, every count\n"
    "times N with --size N (1 to 16, default 1; 4 gives 200,000 patients).\n"
    "Without a folder it fills the benchmarks' cache, %s/%s-size<N>-<today>,\n"
    "unless the cache already holds today's practice. With a folder, the database\n"
    "lands in <home folder>/DrCalvenor/calvenor.db, which must not exist yet.\n";

// Hands back the status it is given, so main can print and exit in one statement: 0 on stdout when
// help was asked for, 2 on stderr for a bad command line.
int usage(FILE* out, int status) {
    std::fprintf(out, kUsage, bench::kPracticeCacheRoot, bench::kPracticeVersion);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption size(QStringLiteral("size"), QString(), QStringLiteral("N"),
                                  QStringLiteral("1"));
    parser.addOption(help);
    parser.addOption(size);
    parser.addPositionalArgument(QStringLiteral("home"), QString());
    // parse() only reports errors, where process() would print its own text and exit; the messages
    // and the status 2 stay under main's control.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "generate_practice: %s\n", qPrintable(parser.errorText()));
        return usage(stderr, 2);
    }
    // Help comes before the value checks, so --help --size 99 still prints the text and returns 0.
    if (parser.isSet(help))
        return usage(stdout, 0);
    bool number = false;
    const int scale = parser.value(size).toInt(&number);
    const QStringList folders = parser.positionalArguments();
    if (!number || scale < 1 || scale > 16) {
        std::fprintf(stderr, "generate_practice: --size takes a whole number from 1 to 16\n");
        return usage(stderr, 2);
    }
    if (folders.size() > 1) {
        std::fprintf(stderr, "generate_practice: one home folder at most\n");
        return usage(stderr, 2);
    }

    QElapsedTimer timer;
    timer.start();
    try {
        if (folders.isEmpty()) {
            // Returns without generating when today's database exists, so the printed time can be
            // close to zero.
            const QString cached = bench::cached_practice(scale);
            std::printf("practice of size %d in %s (%.1f s)\n", scale, qPrintable(cached),
                        timer.elapsed() / 1000.0);
            return 0;
        }
        const QString home = QDir(folders.front()).absolutePath();
        // Refuses before anything is created. The folder itself may exist; only the database file
        // inside it counts, because generation expects a catalogue that is still to be seeded.
        if (QDir(home).exists(QStringLiteral("DrCalvenor/calvenor.db"))) {
            std::fprintf(stderr, "%s already holds a database\n", qPrintable(home));
            return 1;
        }
        QDir().mkpath(home);
        bench::generate_practice(home, bench::practice_size(scale));
        std::printf("practice of size %d written to %s in %.1f s\n", scale, qPrintable(home),
                    timer.elapsed() / 1000.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generation failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
