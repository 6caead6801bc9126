#include "support/store_guard.h"

#include <QApplication>

#include <gtest/gtest.h>

// Window tests need one QApplication for the whole run (offscreen).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    fail_tests_on_uncommitted_writes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
