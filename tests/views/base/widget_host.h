#pragma once

#include "support/ui_fixture.h"
#include "utils/constants.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// A colour of COLORS by its name.
inline QColor palette_color(const char* name) {
    return QColor(constants::color(QString::fromLatin1(name)));
}

// Tests of the shared widgets: a 600 by 400 window to build them in, shown
// when the test asks. One fixture for every file, as the tests of one
// suite must share it.
class WidgetsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        host = new QWidget;
        host->resize(600, 400);
    }
    void TearDown() override {
        delete host.data();
        UiTest::TearDown();
    }
    void show() {
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    }

    QPointer<QWidget> host;
};
