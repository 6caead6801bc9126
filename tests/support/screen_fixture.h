#pragma once

#include "app/main_window.h"
#include "app/screens.h"
#include "support/ui_fixture.h"
#include "views/base/file_choice.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

class QTreeWidget;
class QWidget;
class RoundedButton;

// What every screen test shares, apart from the screen itself: the clock,
// the answered file dialogs and the ways a user acts on a screen.
class ScreenTestBase : public UiTest {
protected:
    // The moment the clock shows unless a test sets another.
    static QDateTime fixed_now() { return {QDate(2026, 6, 10), QTime(9, 30)}; }

    void SetUp() override;
    void TearDown() override;

    // The main window of the administrator, shown, on the program's own
    // table of screens (or the table given).
    void open_window(ScreenTable screens = default_screens());
    MainApplication& window() const { return *m_window; }

    // The save dialog answers this path (empty: cancelled) and records what
    // it was asked.
    void answer_save(const QString& path) { m_save_path = path; }
    const std::vector<file_choice::SaveRequest>& save_requests() const { return m_save_requests; }

    // A release on a drawn button, as a user's click.
    static void click(RoundedButton* button);
    // A click on the list's row.
    static void select_row(QTreeWidget* list, int row);
    // The texts of one column of a list's top-level rows.
    static QStringList column(const QTreeWidget* list, int c);
    // What leaving a field with Tab or a click elsewhere sends it.
    static void focus_out(QWidget* widget);

private:
    std::unique_ptr<MainApplication> m_window;
    QString m_save_path;
    std::vector<file_choice::SaveRequest> m_save_requests;
};

// A test of one screen, as the user meets it: a temporary home with a
// prepared database, the administrator's main window showing the screen
// under its name in the program's table, prompts and file dialogs answered
// by the test, the clock at fixed_now(). The screen is view(); data a test
// adds after SetUp shows once it calls view()->refresh().
template <class View> class ScreenTest : public ScreenTestBase {
protected:
    void SetUp() override {
        ScreenTestBase::SetUp();
        open_window();
        const QString name = screen_name();
        ASSERT_FALSE(name.isEmpty()) << "the screen is not in the program's table";
        window().show_view(name);
        m_view = dynamic_cast<View*>(window().view(name));
        ASSERT_TRUE(m_view) << name.toStdString();
    }

    View* view() const { return m_view; }

    // The name under which the program's table builds View.
    static QString screen_name() {
        using Factory = BaseView* (*)(QWidget*, AppContext*);
        for (const ScreenEntry& entry : default_screens()) {
            const Factory* f = entry.factory.template target<Factory>();
            if (f && *f == &make_screen<View>)
                return entry.name;
        }
        return {};
    }

private:
    View* m_view = nullptr;
};
