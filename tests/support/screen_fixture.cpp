/*
 * Runs the main window against a prepared database and acts on its widgets with synthetic mouse
 * and focus events. The save chooser set here logs each request and returns the path held at that
 * moment, so a test may change the answer between two saves. The window is created by open_window,
 * which needs the admin account in the database, and goes first in TearDown.
 */
#include "support/screen_fixture.h"

#include "database/users.h"
#include "utils/clock.h"
#include "views/base/rounded_button.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QTreeWidget>

void ScreenTestBase::SetUp() {
    UiTest::SetUp();
    prepare_database();
    // Set after UiTest::SetUp, which puts the clock back to the system's.
    utils::set_clock([] { return fixed_now(); });
    file_choice::set_save_chooser([this](QWidget*, const file_choice::SaveRequest& request) {
        m_save_requests.push_back(request);
        return m_save_path;
    });
}

void ScreenTestBase::TearDown() {
    // The window is destroyed while the chooser, the prompts and the home are still in place.
    m_window.reset();
    file_choice::set_save_chooser({});
    UiTest::TearDown();
}

void ScreenTestBase::open_window(ScreenTable screens) {
    m_window =
        std::make_unique<MainApplication>(db::public_user(*db::get_user(0, "admin")), std::move(screens));
    m_window->show();
}

void ScreenTestBase::click(RoundedButton* button) {
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void ScreenTestBase::select_row(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_TRUE(item) << "no row " << row;
    // In the part of the row in view: a row wider than a narrowed list
    // scrolls sideways past its right edge.
    const QRect shown = list->visualItemRect(item).intersected(list->viewport()->rect());
    // Item rectangles are in viewport coordinates, so the viewport gets the click. A row 900 wide
    // in a viewport 400 wide is clicked near x 200, not at 450.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shown.center());
}

QStringList ScreenTestBase::column(const QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

void ScreenTestBase::focus_out(QWidget* widget) {
    QFocusEvent event(QEvent::FocusOut);
    QApplication::sendEvent(widget, &event);
}
