/*
 * Drives the real main window against a prepared test database and checks its screens, sidebar,
 * search, clock and daily backup. Many tests give the window a small table of counting screens,
 * which write their builds, refreshes and hand-offs into records that the fixture keeps by screen
 * name; a test acts on the window, then reads the records, or sets a flag in one beforehand to
 * make that screen fail or refuse. Prompts are recorded by the base fixture and read back with
 * prompts(). The daily copy tests add a second SQLite connection that locks the shared file, so
 * that the copy can be observed while it waits. The database has to be prepared before a window is
 * built, and the window has to go before the records its screens refer to.
 */
#include "app/main_window.h"
#include "app/screen_host.h"
#include "app/startup_chores.h"
#include "app/top_bar.h"
#include "database/database.h"
#include "support/ui_fixture.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/base_view.h"
#include "views/base/placeholder_view.h"
#include "views/base/rounded_button.h"
#include "views/base/styled_buttons.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

using prompt::Answer;

// What the registry did with one screen.
struct Counts {
    // The defaults matter: a test may reach a record through counts[name] before its screen
    // exists, and the entry made then describes a screen that works and accepts hand-offs.
    int built = 0;
    int refreshed = 0;
    // The window's current screen name as read from inside refresh(), one entry per call, which
    // shows whether the name was set before or after the reload.
    QStringList current_at_refresh;
    // The patient ids passed to open_patient_form(), in order of arrival; it stays empty when a
    // hand-off stops before the form.
    std::vector<qint64> handed;
    // Makes refresh() throw after it has counted the call. Building the screen still succeeds, so
    // this is how a test separates a failed refresh from a failed build.
    bool fail_refresh = false;
    bool takes_hand_off = true;
};

// A screen with no content that reports what the window does to it. It keeps a reference to a
// record in the fixture's map, so the fixture must outlive it.
class CountingView : public BaseView {
public:
    CountingView(QWidget* parent, AppContext* app, Counts& counts)
        : BaseView(parent, app)
        , m_counts(counts) {
        ++m_counts.built;
    }
    // Counts and notes the current name first and throws last, so that a failing refresh still
    // leaves its trace in the record.
    void refresh() override {
        ++m_counts.refreshed;
        // The cast relies on the screen's context being the main window itself; the result is used
        // without a null check, so this view cannot be given another kind of context.
        m_counts.current_at_refresh << dynamic_cast<MainApplication*>(app())->current_view_name();
        if (m_counts.fail_refresh)
            throw std::runtime_error("lecture impossible");
    }
    // Read from the record at each call, so a test can change the answer after the screen has been
    // built.
    bool accepts_patient_hand_off() const override { return m_counts.takes_hand_off; }
    void open_patient_form(qint64 patient_id) override { m_counts.handed.push_back(patient_id); }

private:
    Counts& m_counts;
};

// Returns the new row's id, read on the same connection that made the insert.
qint64 insert_patient(const QString& last_name, const QString& first_name) {
    db::Connection conn(db::Access::Write);
    conn.execute("INSERT INTO patients (last_name, first_name) VALUES (?1, ?2)", {last_name, first_name});
    conn.commit();
    return conn.last_insert_id();
}

// Dereferences the lookup's result directly, so the "admin" account must already exist: call it
// after prepare_database().
db::Record admin_user() {
    return db::public_user(*db::get_user(0, "admin"));
}

class MainWindowTest : public UiTest {
protected:
    // The base fixture is set up first, then the database, which every window opened by the tests
    // needs.
    void SetUp() override {
        UiTest::SetUp();
        prepare_database();
    }

    // Gives a factory that looks its record up when it runs, not when the table is made. The name
    // is captured by value because the factory outlives this call; the fixture is captured by
    // pointer and must still be there when a screen is first shown.
    ScreenFactory counting(const QString& name) {
        return [this, name](QWidget* parent, AppContext* app) -> BaseView* {
            return new CountingView(parent, app, counts[name]);
        };
    }

    // dashboard, patients and billing count; consultations fails to build
    // (until m_consultations_fail is cleared);
    // documents is a placeholder.
    ScreenTable table() {
        // The order counts: one test replaces the factory at index 2, which is consultations here.
        // An empty factory, as for documents, makes the window show a placeholder view.
        return {
            {"dashboard", "Tableau de bord", counting("dashboard")},
            {"patients", "Patients", counting("patients")},
            {"consultations", "Consultations",
             [this](QWidget* parent, AppContext* app) -> BaseView* {
                 // Counted before the throw and whatever the outcome, so failing_calls is the
                 // number of attempts: three failures and then one success give 4.
                 ++failing_calls;
                 if (m_consultations_fail)
                     throw db::Error("base verrouillee");
                 // Reached once m_consultations_fail is cleared; from then on this screen counts
                 // in its own record like the others.
                 return new CountingView(parent, app, counts["consultations"]);
             }},
            {"documents", "Documents", {}},
            {"billing", "Facturation", counting("billing")},
        };
    }

    // Returns the window already shown, with its first screen displayed. The caller owns it, and
    // as a local of the test body it is destroyed before the fixture's records.
    std::unique_ptr<MainApplication> open(ScreenTable screens) {
        auto window = std::make_unique<MainApplication>(admin_user(), std::move(screens));
        window->show();
        return window;
    }
    std::unique_ptr<MainApplication> open() { return open(table()); }

    // Called before a test sends keys to the window or checks the focus, both of which depend on
    // the window being active. A failed ASSERT here leaves this helper but does not stop the
    // calling test.
    static void activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // The style sheet carries the row's background colour, so tests tell resting, hovered and
    // current entries apart by searching it for a colour. An unknown name throws from at().
    static QString nav_style(const MainApplication& window, const QString& name) {
        return window.nav_buttons().at(name).frame->styleSheet();
    }

    // A std::map keeps references to its entries valid when others are added, which the counting
    // views rely on since each holds a reference to its record.
    std::map<QString, Counts> counts;
    int failing_calls = 0;
    bool m_consultations_fail = true;
};

// ---- Construction
// ------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, OpensOnTheDashboardWithTheSidebarOfItsTable) {
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "Dr Calvenor v1.0.0");
    EXPECT_EQ(window->size(), QSize(1200, 750));
    EXPECT_EQ(window->minimumSize(), QSize(1000, 600));
    EXPECT_EQ(window->current_view_name(), "dashboard");
    EXPECT_EQ(window->page_title()->text(), "Tableau de bord");
    // Opening counts as a display: the dashboard is built and also refreshed once, so later totals
    // for the dashboard start from 1.
    EXPECT_EQ(counts["dashboard"].built, 1);
    EXPECT_EQ(counts["dashboard"].refreshed, 1);
    EXPECT_EQ(window->views().size(), 1u) << "the other screens wait for their first display";
    QStringList labels;
    for (const auto& [name, nav] : window->nav_buttons())
        labels << nav.label->text();
    // Sorted so that the comparison does not depend on the order of the map; the order of the
    // screens is checked on the program's own table in the next test.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"  Consultations", "  Documents", "  Facturation", "  Patients",
                                   "  Tableau de bord"}));
}

TEST_F(MainWindowTest, TheProgramsTableHasTheNineScreensInSidebarOrder) {
    QStringList names, labels;
    for (const ScreenEntry& entry : default_screens()) {
        names << entry.name;
        labels << entry.label;
    }
    EXPECT_EQ(names, (QStringList{"dashboard", "patients", "appointments", "consultations", "prescriptions",
                                  "documents", "billing", "besoins", "settings"}));
    EXPECT_EQ(labels, (QStringList{"Tableau de bord", "Patients", "Agenda", "Consultations", "Ordonnances",
                                   "Documents", "Facturation", "Besoins", "Parametres"}));
    // Every screen of the program's table can be shown.
    MainApplication window(admin_user());
    window.show();
    for (const ScreenEntry& entry : default_screens()) {
        window.show_view(entry.name);
        EXPECT_EQ(window.page_title()->text(), entry.label);
        // view() gives null when an error panel stands in for the screen, so this fails for a
        // screen that could not be built. It is an ASSERT because the next line uses the pointer.
        ASSERT_TRUE(window.view(entry.name)) << entry.name.toStdString();
        EXPECT_TRUE(window.view(entry.name)->isVisible());
    }
    EXPECT_TRUE(prompts().empty());
}

// ---- Screen registry
// ---------------------------------------------------------------------------------------

TEST_F(MainWindowTest, AScreenIsBuiltOnceAndRefreshedAtEveryDisplay) {
    auto window = open();
    window->show_view("patients");
    BaseView* patients = window->view("patients");
    ASSERT_NE(patients, nullptr);
    window->show_view("dashboard");
    window->show_view("patients");
    // Showing the screen that is already current still reloads it: the three displays of patients
    // give 3 refreshes for 1 build.
    window->show_view("patients");
    EXPECT_EQ(counts["patients"].built, 1);
    EXPECT_EQ(counts["patients"].refreshed, 3);
    EXPECT_EQ(window->view("patients"), patients);
    EXPECT_EQ(counts["patients"].current_at_refresh, (QStringList{"patients", "patients", "patients"}))
        << "the current name is set before the screen reloads";
    EXPECT_TRUE(patients->isVisible());
    EXPECT_FALSE(window->view("dashboard")->isVisible());
    EXPECT_EQ(patients->parentWidget(), window->view_container());
}

// Follows one screen through four build attempts: its first display, F5, its next display, and F5
// once the cause is gone. While the build fails the window keeps an error panel in the screen's
// place and tries the factory again; after a success it only refreshes.
TEST_F(MainWindowTest, AFailingScreenShowsItsErrorPanelAndIsBuiltAgainOnF5OrItsNextDisplay) {
    auto window = open();
    activate(window.get());
    window->show_view("consultations");
    EXPECT_EQ(failing_calls, 1);
    // The two accessors differ here: view() gives null because no screen was built, while views()
    // holds the panel under the same name.
    EXPECT_EQ(window->view("consultations"), nullptr);
    // A QPointer turns null when its widget is deleted, which is how the end of the test sees that
    // this first panel did not pile up under the later ones.
    QPointer<ErrorPanel> panel = dynamic_cast<ErrorPanel*>(window->views().at("consultations"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->text(), "Erreur: consultations\nbase verrouillee");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(window->current_view_name(), "consultations");
    EXPECT_EQ(window->page_title()->text(), "Consultations");
    EXPECT_TRUE(nav_style(*window, "consultations").contains(constants::color("bg_sidebar_active")));

    // F5 tries again (still failing: a new panel), so does the next display.
    const int dashboard_refreshes = counts["dashboard"].refreshed;
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(failing_calls, 2);
    // F5 concerned the failed screen alone: the dashboard, now hidden, was not refreshed in its
    // stead.
    EXPECT_EQ(counts["dashboard"].refreshed, dashboard_refreshes);
    window->show_view("dashboard");
    window->show_view("consultations");
    EXPECT_EQ(failing_calls, 3);
    ASSERT_TRUE(dynamic_cast<ErrorPanel*>(window->views().at("consultations")));
    EXPECT_TRUE(window->views().at("consultations")->isVisible());
    // Pending events are run first, so that a deletion left to the event loop has taken place
    // before the pointer is checked.
    process_events();
    EXPECT_FALSE(panel) << "the old panel is gone";
    EXPECT_TRUE(prompts().empty());

    // The cause went away: the screen is built and kept.
    m_consultations_fail = false;
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(failing_calls, 4);
    ASSERT_NE(window->view("consultations"), nullptr);
    EXPECT_TRUE(window->view("consultations")->isVisible());
    EXPECT_EQ(counts["consultations"].built, 1);
    // The successful F5 builds the screen and refreshes it once, not twice; the F5 after it adds a
    // refresh without a build.
    EXPECT_EQ(counts["consultations"].refreshed, 1);
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(counts["consultations"].built, 1);
    EXPECT_EQ(counts["consultations"].refreshed, 2);
}

TEST_F(MainWindowTest, AScreenThatCannotBeBuiltForADataStoreFailureSaysWhyInFrench) {
    ScreenTable screens = table();
    // Index 2 is consultations in table(). This error carries an SQLite code, unlike the one
    // thrown by the fixture's factory, whose bare message the panel shows; with the code, the
    // panel opens with a French explanation and puts the raw message after "Detail :".
    screens[2].factory = [](QWidget*, AppContext*) -> BaseView* {
        throw db::Error("database is locked", 5 /* SQLITE_BUSY */);
    };
    auto window = open(std::move(screens));
    window->show_view("consultations");
    auto* panel = dynamic_cast<ErrorPanel*>(window->views().at("consultations"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->text().startsWith("Erreur: consultations\nLa base de donnees est occupee"));
    EXPECT_TRUE(panel->text().endsWith("Detail : database is locked"));
}

TEST_F(MainWindowTest, F5RefreshesTheCurrentScreen) {
    auto window = open();
    activate(window.get());
    window->show_view("patients");
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F5);
    // One refresh from the display and one for each of the two F5 presses, 1 + 2 = 3; the
    // dashboard keeps the single refresh of its opening.
    EXPECT_EQ(counts["patients"].refreshed, 3);
    EXPECT_EQ(counts["dashboard"].refreshed, 1);
}

TEST_F(MainWindowTest, AFailingRefreshFromTheSidebarOrF5ShowsErrorAndKeepsTheScreen) {
    auto window = open();
    activate(window.get());
    // Set before billing is first shown, so the screen is built normally and then fails to load.
    // Such a failure gives a prompt and keeps the built screen, where a failed build gives an
    // error panel.
    counts["billing"].fail_refresh = true;
    QTest::mouseClick(window->nav_buttons().at("billing").frame, Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_F5);
    // One prompt for the click and one for F5: the error is reported at each attempt.
    ASSERT_EQ(prompt_titles(), (QStringList{"Erreur", "Erreur"}));
    EXPECT_EQ(prompts()[0].kind, prompt::Kind::Error);
    EXPECT_EQ(prompts()[0].text, "lecture impossible");
    EXPECT_EQ(window->current_view_name(), "billing");
    EXPECT_TRUE(window->view("billing")->isVisible());
    EXPECT_EQ(counts["billing"].built, 1);
}

TEST_F(MainWindowTest, AnUnknownNameHidesEveryScreenAndEmptiesTheTitle) {
    auto window = open();
    window->show_view("inconnu");
    EXPECT_EQ(window->page_title()->text(), "");
    EXPECT_EQ(window->current_view_name(), "inconnu");
    EXPECT_FALSE(window->view("dashboard")->isVisible());
    EXPECT_EQ(window->views().count("inconnu"), 0u);
    // With no screen behind the current name, a refresh does nothing: it neither throws nor falls
    // back on the dashboard, whose count stays at 1.
    window->refresh_view();
    EXPECT_EQ(counts["dashboard"].refreshed, 1);
}

// ---- Hand-offs
// ---------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, AHandOffShowsTheTargetAndOpensItsFormForThePatient) {
    auto window = open();
    // No patient 42 is inserted: the counting screen only records the id, so the hand-off reaches
    // the form without the window requiring the patient to exist.
    EXPECT_TRUE(window->hand_off("patients", 42));
    EXPECT_EQ(window->current_view_name(), "patients");
    EXPECT_EQ(counts["patients"].handed, std::vector<qint64>{42});
    EXPECT_EQ(counts["patients"].refreshed, 1) << "created, then refreshed once by the display";

    // A real row is needed this time because the placeholder displays the patient's name beside
    // the id.
    const qint64 id = insert_patient("Benali", "Amine");
    EXPECT_TRUE(window->hand_off("documents", id));
    auto* placeholder = dynamic_cast<PlaceholderView*>(window->view("documents"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->handed_patient_id(), id);
    EXPECT_TRUE(placeholder->patient_text().contains(QString("Benali Amine (%1)").arg(id)));
    EXPECT_TRUE(prompts().empty());
}

// Covers three ways a hand-off fails: the target cannot be built, its refresh throws, or it
// refuses patients. In each case the result is false and an "Erreur" prompt gives the reason.
TEST_F(MainWindowTest, AHandOffToAScreenThatFailedOrRefusesSaysSoInErreur) {
    auto window = open();
    EXPECT_FALSE(window->hand_off("consultations", 7));
    ASSERT_EQ(prompt_titles(), QStringList{"Erreur"});
    EXPECT_EQ(prompts()[0].text, "L'ecran Consultations n'a pas pu etre ouvert:\nbase verrouillee");
    EXPECT_EQ(window->current_view_name(), "consultations");

    counts["billing"].fail_refresh = true;
    EXPECT_FALSE(window->hand_off("billing", 7));
    EXPECT_EQ(prompts().back().text, "lecture impossible");
    // The refresh comes before the form, so when it throws the patient is never passed on.
    EXPECT_TRUE(counts["billing"].handed.empty());

    // A screen that says it takes no hand-off is shown but not asked.
    counts["patients"].takes_hand_off = false;
    EXPECT_FALSE(window->hand_off("patients", 7));
    EXPECT_EQ(prompts().back().text, "L'ecran Patients n'ouvre pas de formulaire pour un patient.");
    EXPECT_EQ(window->current_view_name(), "patients");
    EXPECT_TRUE(counts["patients"].handed.empty());
}

// ---- Sidebar
// -----------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, SidebarEntriesAreReachedWithTabAndOpenOnSpaceOrReturn) {
    auto window = open();
    activate(window.get());
    // Puts the focus on the window itself, so that the first Tab lands on the first sidebar entry
    // whatever had the focus before.
    window->setFocus();
    QFrame* dashboard = window->nav_buttons().at("dashboard").frame;
    QFrame* patients = window->nav_buttons().at("patients").frame;
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dashboard);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), patients);
    // Focused, the row's border takes the accent colour.
    EXPECT_TRUE(nav_style(*window, "patients")
                    .contains(":focus { border-color: " + constants::color("sidebar_accent")));

    QTest::keyClick(patients, Qt::Key_Space);
    EXPECT_EQ(window->current_view_name(), "patients");
    QFrame* billing = window->nav_buttons().at("billing").frame;
    QTest::keyClick(billing, Qt::Key_Return);
    EXPECT_EQ(window->current_view_name(), "billing");

    // Screen readers see named buttons, and can press them.
    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(patients);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->role(), QAccessible::Button);
    EXPECT_EQ(entry->text(QAccessible::Name), "Patients");
    // Presses the entry through its accessibility interface, with no mouse or key event. Billing
    // is current at this point, so the change to patients comes from this action.
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window->current_view_name(), "patients");

    // The logout link too: a Tab stop that asks its question on Space.
    EXPECT_EQ(window->logout_link()->focusPolicy(), Qt::TabFocus);
    QTest::keyClick(window->logout_link(), Qt::Key_Space);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Deconnexion");
    EXPECT_TRUE(window->isVisible()) << "answered Non";
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(window->logout_link());
    EXPECT_EQ(link->role(), QAccessible::Button);
    EXPECT_EQ(link->text(QAccessible::Name), "Deconnexion");
}

TEST_F(MainWindowTest, SidebarPressesShowAndHoverMarksOnlyOtherEntries) {
    auto window = open();
    const QString rest = constants::color("bg_sidebar");
    const QString hover = constants::color("bg_sidebar_hover");
    const QString active = constants::color("bg_sidebar_active");
    QFrame* patients = window->nav_buttons().at("patients").frame;

    // The events are sent straight to the row, so the test does not depend on where the real
    // pointer is. sendEvent() does not take ownership, which lets the same two objects be sent
    // again below.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(patients, &enter);
    EXPECT_TRUE(nav_style(*window, "patients").contains(hover));
    QCoreApplication::sendEvent(patients, &leave);
    EXPECT_TRUE(nav_style(*window, "patients").contains(rest));

    QTest::mouseClick(patients, Qt::LeftButton);
    EXPECT_EQ(window->current_view_name(), "patients");
    EXPECT_TRUE(nav_style(*window, "patients").contains(active));
    EXPECT_TRUE(nav_style(*window, "dashboard").contains(rest));
    EXPECT_TRUE(window->nav_buttons()
                    .at("patients")
                    .indicator->styleSheet()
                    .contains(constants::color("sidebar_accent")));
    EXPECT_TRUE(window->nav_buttons().at("patients").label->font().bold());
    EXPECT_FALSE(window->nav_buttons().at("dashboard").label->font().bold());

    // Now that patients is current, entering and leaving must not touch its colour; otherwise the
    // leave event would put back the resting colour and the current entry would lose its mark.
    QCoreApplication::sendEvent(patients, &enter);
    EXPECT_TRUE(nav_style(*window, "patients").contains(active)) << "the current entry ignores hovering";
    QCoreApplication::sendEvent(patients, &leave);
    EXPECT_TRUE(nav_style(*window, "patients").contains(active));

    // A second press on the current entry reloads it.
    QTest::mouseClick(patients, Qt::LeftButton);
    // The first press built and refreshed the screen, the second only refreshed it, which makes 2.
    EXPECT_EQ(counts["patients"].refreshed, 2);
}

// The first window is closed by its block before the setting changes, so the second label shows
// what a newly built window reads.
TEST_F(MainWindowTest, TheSidebarNamesTheDoctorInCharge) {
    {
        auto window = open();
        EXPECT_EQ(window->user_name_label()->text(), "Dr Systeme")
            << "no display name set: title and last name";
    }
    db::set_setting("doctor_display_name", "Dr Amine Benali");
    auto window = open();
    EXPECT_EQ(window->user_name_label()->text(), "Dr Amine Benali");
}

// ---- Clock
// -------------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, TheClockShowsTheInstalledTimeAndIsRearmedEvery30Seconds) {
    // Installed before the window opens, since the label is checked without waiting for a tick.
    // The 30 seconds of 14:07:30 do not appear: the label stops at the minutes.
    utils::set_clock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)); });
    auto window = open();
    EXPECT_EQ(window->clock_label()->text(), "05/03  14:07");
    EXPECT_TRUE(window->clock_timer()->isActive());
    EXPECT_EQ(window->clock_timer()->interval(), 30000);
    // A single-shot timer fires once for each start, so the clock goes on only if it is started
    // again after every tick.
    EXPECT_TRUE(window->clock_timer()->isSingleShot());
}

// ---- Global search
// -----------------------------------------------------------------------------------------

TEST_F(MainWindowTest, GlobalSearchListsEveryKindAndSwitchesToTheChosenKindsScreen) {
    // This last name contains "paracetamol", so the search finds a patient as well as the
    // consultation and the document inserted below. The test inserts no medication: that result
    // has to come from the prepared database.
    insert_patient("Paracetamolo", "Amine");
    const qint64 patient = insert_patient("Benali", "Karim");
    {
        db::Connection conn(db::Access::Write);
        conn.execute("INSERT INTO consultations (patient_id, consultation_date, reason, diagnosis) "
                     "VALUES (?1, '2024-03-05', 'Fievre', 'Paracetamol prescrit')",
                     {static_cast<long long>(patient)});
        conn.execute("INSERT INTO documents (patient_id, document_type, title, content) "
                     "VALUES (?1, 'certificate', 'Certificat paracetamol', '')",
                     {static_cast<long long>(patient)});
        conn.commit();
    }
    auto window = open(default_screens());

    window->top_bar()->global_search_select("[patient] anything - ");
    EXPECT_EQ(window->current_view_name(), "dashboard") << "no fetch yet: nothing";

    // The same search made directly on the database serves as the reference: the text at position
    // i must be the display text of record i.
    const db::Records results = db::global_search("paracetamol");
    const QStringList texts = window->top_bar()->global_search_fetch("paracetamol");
    ASSERT_EQ(texts.size(), static_cast<qsizetype>(results.size()));
    QStringList types;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(texts[static_cast<qsizetype>(i)], search_display_text(results[i]));
        // Keeps each kind at its first appearance, so the comparison below checks the order of the
        // kinds and not just their presence.
        if (!types.contains(results[i].text(u"type")))
            types << results[i].text(u"type");
    }
    ASSERT_EQ(types, (QStringList{"patient", "medicament", "consultation", "document"}));

    for (std::size_t i = 0; i < results.size(); ++i) {
        // Goes back to billing before each choice, so that a choice that did nothing could not
        // pass on the screen left by the previous one.
        window->show_view("billing");
        window->top_bar()->global_search_select(texts[static_cast<qsizetype>(i)]);
        EXPECT_EQ(window->current_view_name(), search_target_screen(results[i].text(u"type")));
    }
    window->show_view("billing");
    window->top_bar()->global_search_select("[patient] Personne");
    EXPECT_EQ(window->current_view_name(), "billing") << "a text not among the results does nothing";
    EXPECT_TRUE(prompts().empty());
}

TEST_F(MainWindowTest, TheSearchBoxStaysInPlaceWhateverTheTitle) {
    auto window = open(default_screens());
    // Events are processed before measuring, so that the layout has taken in the new title;
    // without that the position could still be the previous screen's.
    const auto search_x = [&window] {
        QCoreApplication::processEvents();
        return window->global_search()->mapTo(window.get(), QPoint(0, 0)).x();
    };
    const int on_dashboard = search_x();
    for (const ScreenEntry& screen : default_screens()) {
        window->show_view(screen.name);
        EXPECT_EQ(search_x(), on_dashboard) << screen.name.toStdString();
        // A fixed place for the search box must not be bought by cutting the title: the label has
        // to be at least as wide as its text.
        EXPECT_GE(window->page_title()->width(),
                  window->page_title()->fontMetrics().horizontalAdvance(window->page_title()->text()));
    }
}

TEST_F(MainWindowTest, TypingInTheGlobalSearchAndChoosingKeepsTheChosenText) {
    insert_patient("Benali", "Karim");
    auto window = open(default_screens());
    activate(window.get());
    AutocompleteEntry* field = window->global_search();
    EXPECT_EQ(field->text(), "Recherche globale...");
    field->setFocus();
    EXPECT_EQ(field->text(), "") << "the placeholder goes on focus";

    QTest::keyClicks(field, "b");
    EXPECT_EQ(field->popup(), nullptr) << "one character lists nothing";
    // A single character does not even start the timer, so no search is waiting; the rest of the
    // word below does lead to one.
    EXPECT_FALSE(field->fetch_timer()->isActive());
    QTest::keyClicks(field, "enali");
    EXPECT_EQ(field->popup(), nullptr) << "nothing is asked while typing";
    EXPECT_EQ(field->fetch_timer()->interval(), 200);
    // Stands in for the 200 ms pause in typing, after which the suggestions are fetched.
    fire(field->fetch_timer());
    ASSERT_NE(field->popup(), nullptr);
    const QString first = field->listbox()->item(0)->text();
    EXPECT_TRUE(first.startsWith("[patient] ")) << first.toStdString();
    // Down goes to the first suggestion and Return chooses it: the window changes screen and the
    // field keeps the full suggestion text instead of the typed "benali".
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(window->current_view_name(), "patients");
    EXPECT_EQ(field->text(), first);

    // A click elsewhere while suggestions are listed closes them a moment later.
    if (field->choice_pause_timer()->isActive())
        fire(field->choice_pause_timer());
    // Selects the chosen text so that the next keys replace it; otherwise "benal" would be added
    // to the old suggestion.
    field->selectAll();
    QTest::keyClicks(field, "benal");
    fire(field->fetch_timer());
    ASSERT_NE(field->popup(), nullptr);
    QTest::mouseClick(window->page_title(), Qt::LeftButton);
    // The list closes with a delay after the click, so the test waits up to 5 seconds for it
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->popup() == nullptr; }, 5000));
    field->setFocus();

    // Emptied before the focus leaves, since the placeholder comes back for an empty field.
    field->clear();
    // A click on the sidebar takes the focus from the field.
    QTest::mouseClick(window->nav_buttons().at("billing").frame, Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), "Recherche globale...") << "an empty field shows the placeholder again";
}

// ---- Shared file and backup
// --------------------------------------------------------------------------------

TEST_F(MainWindowTest, TheWindowAppliesTheSharedFileBeforeBuildingTheSidebar) {
    const QString share = QDir(home()).filePath("partage");
    ASSERT_TRUE(QDir().mkpath(share));
    const QString shared = QDir(share).filePath("cabinet.db");
    create_shared_file(shared);
    db::set_network_db_path(shared);
    prepare_database();
    db::set_setting("doctor_display_name", "Dr Partage");
    // The order matters. The doctor's name was written while the shared file was in use; the path
    // is then reset so that the next setting goes into the local database, where the window has to
    // find it. "Dr Partage" can appear only if the window switches files before it reads the name.
    db::reset_network_db_path_for_tests();
    db::set_setting("network_db_path", shared);

    auto window = open();
    EXPECT_EQ(db::network_db_path(), shared);
    EXPECT_EQ(window->user_name_label()->text(), "Dr Partage");
}

TEST_F(MainWindowTest, OpeningTheWindowMakesTheDailyBackup) {
    const QString folder = QDir(home()).filePath("sauvegardes");
    ASSERT_TRUE(QDir().mkpath(folder));
    db::set_setting("auto_backup_enabled", "1");
    db::set_setting("auto_backup_path", folder);
    // Not while the window is built: after its first paint, once.
    auto window = std::make_unique<MainApplication>(admin_user(), table());
    // The window is built here without open(), which would show it at once: the spy has to be
    // listening, and the folder checked as empty, before the first paint can start the backup.
    QSignalSpy done(window.get(), &MainApplication::daily_backup_done);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    window->show();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
    // A second paint must not start a second backup: the signal count stays at 1.
    window->repaint();
    process_events();
    EXPECT_EQ(done.count(), 1);
}

// Another program holds the shared file for itself, so that the copy,
// once begun, waits for it: the window answers meanwhile and says that the
// copy runs.
class DailyCopyTest : public MainWindowTest {
protected:
    // The second prepare_database() follows the switch to the shared file, so the backup settings
    // written after it belong to that file and not to the local database.
    void SetUp() override {
        MainWindowTest::SetUp();
        const QString shared = QDir(home()).filePath("partage/cabinet.db");
        create_shared_file(shared);
        db::set_network_db_path(shared);
        prepare_database();
        m_folder = QDir(home()).filePath("sauvegardes");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        db::set_setting("auto_backup_enabled", "1");
        db::set_setting("auto_backup_path", m_folder);
        // The final name the copy is expected to have, with the day in it: on 5 March 2024 it
        // would be calvenor_auto_20240305.db.
        m_copy = QDir(m_folder).filePath("calvenor_auto_" + utils::today().toString("yyyyMMdd") + ".db");
    }
    // Releases the lock before the base clean-up, even when a test stopped at a failed ASSERT
    // while holding the file.
    void TearDown() override {
        release();
        MainWindowTest::TearDown();
    }
    // BEGIN EXCLUSIVE takes the lock at once, without waiting for a write, and keeps it until
    // release(). The handle is stored in m_other so that release() can also close it if the second
    // step fails.
    void hold_the_file() {
        ASSERT_EQ(sqlite3_open(db::get_db_path().toUtf8().constData(), &m_other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(m_other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Does nothing when no file is held, so a test can release the file itself and TearDown() can
    // call this again.
    void release() {
        if (!m_other)
            return;
        sqlite3_exec(m_other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_other);
        m_other = nullptr;
    }
    // The window built (it reads what it needs), the file held, the window
    // shown and the copy begun.
    std::unique_ptr<MainApplication> open_while_held() {
        auto window = std::make_unique<MainApplication>(admin_user(), table());
        // EXPECT and not ASSERT, since GoogleTest's fatal checks can only be used in functions
        // that return void.
        EXPECT_NE(window->startup_chores(), nullptr);
        hold_the_file();
        window->show();
        // The status label appears when the copy has begun, so on return the copy is waiting on
        // the lock.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->backup_status()->isVisible(); }));
        return window;
    }
    // Lists hidden files too, so that a temporary file left by the copy would show up in the
    // comparison.
    QStringList folder_entries() const {
        return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString m_folder;
    QString m_copy;
    // Null whenever the file is not held; release() relies on this.
    sqlite3* m_other = nullptr;
};

TEST_F(DailyCopyTest, RunsOffTheWindowsThreadWhileTheWindowAnswers) {
    auto window = open_while_held();
    // Connected after the copy began, yet no signal can be missed: the copy cannot finish while
    // the file is held.
    QSignalSpy done(window.get(), &MainApplication::daily_backup_done);
    EXPECT_EQ(window->backup_status()->text(), "Sauvegarde du jour en cours...");
    EXPECT_TRUE(window->startup_chores()->running());

    // The window answers a click and keys while the copy waits.
    QTest::mouseClick(window->nav_buttons().at("documents").frame, Qt::LeftButton);
    EXPECT_EQ(window->current_view_name(), "documents");
    EXPECT_EQ(window->page_title()->text(), "Documents");
    activate(window.get());
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(window->current_view_name(), "documents");
    // The click and the F5 were handled while the copy was still waiting: no end has been
    // signalled and the chores are still running.
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(window->startup_chores()->running());
    EXPECT_FALSE(QFileInfo::exists(m_copy)) << "nothing stands under the final name before the check";

    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 60000));
    EXPECT_FALSE(window->backup_status()->isVisible());
    EXPECT_FALSE(window->startup_chores()->running());
    // The finished copy is the folder's only entry, so any temporary file is gone by the time the
    // end is signalled.
    EXPECT_EQ(folder_entries(), QStringList{QFileInfo(m_copy).fileName()});
    db::Connection copy(m_copy, db::Access::Read);
    EXPECT_EQ(copy.scalar("PRAGMA integrity_check").to_text(), "ok");
    // This setting was written after the switch to the shared file, so finding it shows that the
    // copy holds that file's data and is not merely a valid database.
    EXPECT_EQ(copy.scalar("SELECT value FROM cabinet_settings WHERE key = 'auto_backup_path'").to_text(),
              m_folder);
}

TEST_F(DailyCopyTest, ClosingTheWindowDuringTheCopyLeavesNoFile) {
    auto window = open_while_held();
    // The window goes (a quit, a logout) while the copy waits: its deletion
    // stops the copy and waits for its thread.
    window.reset();
    // Released only after the deletion: the window had to stop a copy that could not have ended by
    // itself, rather than wait for it to finish.
    release();
    EXPECT_EQ(folder_entries(), QStringList()) << "neither the copy nor its temporary file";
}

// ---- Commands that rebuild their own form
// ------------------------------------------------------------------

// A screen whose form's button rebuilds the form that holds it, as the
// screens' save buttons do.
class RebuildingView : public BaseView {
public:
    RebuildingView(QWidget* parent, AppContext* app)
        : BaseView(parent, app) {
        new QVBoxLayout(this);
        build_form();
    }
    // Deletes the old form at once, along with the button inside it, even when that button's click
    // is what led here. On the first call m_form is null and the delete does nothing.
    void build_form() {
        delete m_form;
        m_form = new QWidget(this);
        layout()->addWidget(m_form);
        m_button = create_styled_button(
            m_form, "Enregistrer",
            [this] {
                // Counted before the rebuild, which deletes the button this command belongs to;
                // nothing is done after build_form() returns.
                ++rebuilds;
                build_form();
            },
            "success");
        // Needed on a rebuild: Qt does not show a child added to a parent that is already visible
        // until it is asked to.
        m_form->show();
    }
    // Changes with each rebuild, so callers have to fetch it again after a click.
    RoundedButton* button() const { return m_button; }
    int rebuilds = 0;

private:
    QWidget* m_form = nullptr;
    RoundedButton* m_button = nullptr;
};

TEST_F(MainWindowTest, AButtonThatRebuildsItsOwnFormIsSafe) {
    auto window = open({{"dashboard", "Tableau de bord", make_screen<RebuildingView>}});
    auto* view = dynamic_cast<RebuildingView*>(window->view("dashboard"));
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 3; ++i) {
        // Fetched again in each round, because the previous click replaced the button. The
        // QPointer is read right after the click, with no events processed in between, so the old
        // button must be gone by the time the click returns.
        QPointer<RoundedButton> button = view->button();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(button) << "the old button went with its form";
    }
    EXPECT_EQ(view->rebuilds, 3);
    EXPECT_TRUE(prompts().empty());
}

} // namespace
