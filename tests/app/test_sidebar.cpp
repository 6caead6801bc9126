/*
 * Checks how the sidebar names its user, how it reports what is asked of it, and how it marks the
 * current screen. The naming functions are tested on bare records. The rest runs on a Sidebar
 * without a main window: a click or key goes to one of its frames, and signal spies count what
 * comes out. The database must be prepared before the sidebar is made, since its user is the
 * stored admin account.
 */
#include "app/sidebar.h"
#include "database/users.h"
#include "support/ui_fixture.h"
#include "utils/constants.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

struct NameCase {
    const char* name;
    db::Record user;
    QString active_doctor;
    QString initials;
    QString display;
};

TEST(SidebarUser, InitialsAndDisplayName) {
    // Initials are the capitals of whichever names are present, accents included. For display, a
    // doctor in charge wins over the user; otherwise title, a space and last name are joined even
    // if one is empty, which gives "Pr " and " ôtrant".
    const std::vector<NameCase> cases = {
        {"both names",
         {{"first_name", "amine"}, {"last_name", "benali"}, {"title", "Dr"}},
         "",
         "AB",
         "Dr benali"},
        {"doctor in charge",
         {{"first_name", "Lina"}, {"last_name", "Mansouri"}},
         "Dr Haddad",
         "LM",
         "Dr Haddad"},
        {"no first name",
         {{"first_name", ""}, {"last_name", "Systeme"}, {"title", "Dr"}},
         "",
         "S",
         "Dr Systeme"},
        {"no names", {{"first_name", ""}, {"last_name", ""}, {"title", "Pr"}}, "", "", "Pr "},
        {"null names", {{"first_name", nullptr}, {"title", "Dr"}}, "", "", "Dr "},
        {"accented", {{"first_name", "élise"}, {"last_name", "ôtrant"}}, "", "ÉÔ", " ôtrant"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(user_initials(c.user), c.initials) << c.name;
        EXPECT_EQ(sidebar_display_name(c.active_doctor, c.user), c.display) << c.name;
    }
}

// The sidebar on its own: what the user asks of it leaves through its
// signals, whoever listens.
class SidebarTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        prepare_database();
        const ScreenTable screens = {{"dashboard", "Tableau de bord", {}},
                                     {"patients", "Patients", {}},
                                     {"billing", "Facturation", {}}};
        // The dereference relies on prepare_database having created the admin account.
        m_sidebar = std::make_unique<Sidebar>(nullptr, screens, db::public_user(*db::get_user(0, "admin")));
        m_sidebar->show();
    }
    QFrame* entry(const QString& name) const { return m_sidebar->nav_buttons().at(name).frame; }
    // sendEvent delivers at once, and building the event by hand allows the auto-repeat flag to be
    // set.
    static void send_key(QWidget* widget, Qt::Key key, bool auto_repeat) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), auto_repeat);
        QCoreApplication::sendEvent(widget, &press);
    }

    std::unique_ptr<Sidebar> m_sidebar;
};

TEST_F(SidebarTest, PressesAndKeysOnItsEntriesAndItsLinkSayWhatWasAsked) {
    QSignalSpy chosen(m_sidebar.get(), &Sidebar::screen_chosen);
    QSignalSpy logout(m_sidebar.get(), &Sidebar::logout_requested);
    QTest::mouseClick(entry("patients"), Qt::LeftButton);
    QTest::mouseClick(entry("patients"), Qt::RightButton);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        send_key(entry("billing"), key, false);
        // Held down, a key acts once: its repeats do nothing.
        send_key(entry("billing"), key, true);
    }
    send_key(entry("dashboard"), Qt::Key_A, false);
    // One left click on patients plus the first press of three keys on billing makes 4. The right
    // click, the repeats and the letter A add nothing.
    ASSERT_EQ(chosen.count(), 4);
    EXPECT_EQ(chosen[0][0].toString(), "patients");
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(chosen[i][0].toString(), "billing");
    EXPECT_EQ(logout.count(), 0);

    QTest::mouseClick(m_sidebar->logout_link(), Qt::LeftButton);
    send_key(m_sidebar->logout_link(), Qt::Key_Space, false);
    send_key(m_sidebar->logout_link(), Qt::Key_Space, true);
    // The click and the first Space count, the repeated Space does not.
    EXPECT_EQ(logout.count(), 2);
    EXPECT_EQ(chosen.count(), 4);
    EXPECT_TRUE(prompts().empty()) << "the question is the listener's";
}

TEST_F(SidebarTest, ANameOutsideTheTableLeavesEveryEntryAtRest) {
    m_sidebar->set_current("patients");
    m_sidebar->set_current("inconnu");
    for (const auto& [name, nav] : m_sidebar->nav_buttons()) {
        // The semicolon ties the match to the whole colour value, so a longer value that begins
        // alike does not pass for it.
        EXPECT_TRUE(nav.frame->styleSheet().contains(constants::color("bg_sidebar") + ";"))
            << name.toStdString();
        EXPECT_FALSE(nav.label->font().bold()) << name.toStdString();
    }
    // Every entry then answers the pointer, the last current one included.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // An entry that still counted as current would not take the hover colour, so this shows that
    // the unknown name cleared the state behind the look too.
    QCoreApplication::sendEvent(entry("patients"), &enter);
    EXPECT_TRUE(m_sidebar->nav_buttons()
                    .at("patients")
                    .frame->styleSheet()
                    .contains(constants::color("bg_sidebar_hover")));
}

} // namespace
