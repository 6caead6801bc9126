#include "support/store_guard.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Core tests get an event loop for network replies and secret-store jobs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fail_tests_on_uncommitted_writes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
