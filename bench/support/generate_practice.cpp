// Writes the large benchmark practice into a folder of the user's choice:
//   generate_practice <home folder>
// The database lands in <home folder>/DrCalvenor/calvenor.db.
#include "support/practice_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_practice <home folder>\n");
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (QDir(home).exists(QStringLiteral("DrCalvenor/calvenor.db"))) {
        std::fprintf(stderr, "%s already holds a database\n", qPrintable(home));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        QDir().mkpath(home);
        bench::generate_practice(home);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generation failed: %s\n", e.what());
        return 1;
    }
    std::printf("practice written to %s in %.1f s\n", qPrintable(home), timer.elapsed() / 1000.0);
    return 0;
}
