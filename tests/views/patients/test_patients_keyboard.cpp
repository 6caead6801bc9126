#include "app/main_window.h"
#include "database/database.h"
#include "database/patients.h"
#include "support/ui_fixture.h"
#include "views/base/rounded_button.h"
#include "views/patients/patient_form.h"
#include "views/patients/patients_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The register and its form driven from the keyboard alone.
class PatientsKeyboard : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        prepare_database();
        m_window = std::make_unique<MainApplication>(db::public_user(*db::get_user(0, "admin")));
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_window->show_view("patients");
        m_view = dynamic_cast<PatientsView*>(m_window->view("patients"));
        ASSERT_TRUE(m_view);
    }
    void TearDown() override {
        m_window.reset();
        UiTest::TearDown();
    }

    static QWidget* tab() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    }
    // A widget that shows it holds the focus: a field, a list, a button.
    static bool shows_focus(const QWidget* w) {
        return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
               qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTreeView*>(w) ||
               qobject_cast<const QAbstractButton*>(w) || qobject_cast<const RoundedButton*>(w);
    }

    std::unique_ptr<MainApplication> m_window;
    PatientsView* m_view = nullptr;
};

TEST_F(PatientsKeyboard, NewPatientOpensFromTheKeyboardAndEveryTabStopIsAField) {
    m_view->search_entry()->setFocus();
    ASSERT_TRUE(m_view->search_entry()->hasFocus());
    // Back from the search bar: "Exporter", then "+ Nouveau Patient".
    QTest::keyClick(m_view->search_entry(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), m_view->export_button());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), m_view->new_button());
    QTest::keyClick(m_view->new_button(), Qt::Key_Space);
    ASSERT_TRUE(m_view->form());

    // From the search field to the form's first field: the search button
    // and the list, nothing invisible.
    m_view->search_entry()->setFocus();
    QStringList stops;
    QWidget* w = nullptr;
    for (int i = 0; i < 5; ++i) {
        w = tab();
        if (w == m_view->form()->field("last_name"))
            break;
        stops << QString::fromLatin1(w->metaObject()->className());
        EXPECT_TRUE(shows_focus(w)) << w->metaObject()->className();
    }
    EXPECT_EQ(w, m_view->form()->field("last_name"));
    EXPECT_EQ(stops, QStringList({"RoundedButton", "QTreeWidget"}));

    // Through the whole form: every stop a field or a button, the text
    // boxes left with Tab, up to "Enregistrer".
    int guard = 0;
    while (!qobject_cast<RoundedButton*>(w) && ++guard < 60) {
        if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            QTest::keyClicks(text, "note");
        w = tab();
        EXPECT_TRUE(shows_focus(w)) << w->metaObject()->className();
    }
    ASSERT_TRUE(qobject_cast<RoundedButton*>(w));
    EXPECT_EQ(static_cast<RoundedButton*>(w)->text(), "Enregistrer");
    const auto* notes = qobject_cast<QPlainTextEdit*>(m_view->form()->field("notes"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->toPlainText(), "note") << "Tab moved on instead of typing a tab";

    // Return on "Enregistrer" saves: here the names are missing.
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].text, "Nom et prenom obligatoires.");
}

} // namespace
