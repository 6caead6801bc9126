/*
 * Sits in front of Qt's previous message handler and turns the store's critical messages into test
 * failures, or into a count while an UncommittedWrites lives.
 */
#include "support/store_guard.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstring>

namespace {
QtMessageHandler g_previous = nullptr;
// Points to the living object's counter; null means that messages fail the test.
std::atomic<std::atomic<int>*> g_counted{nullptr};

void guard(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg && context.category && std::strcmp(context.category, "calvenor.db") == 0) {
        if (std::atomic<int>* counted = g_counted.load()) {
            ++*counted;
            return;
        }
        ADD_FAILURE() << message.toStdString();
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

void fail_tests_on_uncommitted_writes() {
    // Install once: a second call would save guard as its own predecessor, and it would call
    // itself without end.
    g_previous = qInstallMessageHandler(guard);
}

UncommittedWrites::UncommittedWrites() {
    g_counted = &m_count;
}

UncommittedWrites::~UncommittedWrites() {
    g_counted = nullptr;
}
