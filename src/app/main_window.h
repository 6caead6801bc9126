#pragma once

#include "app/screen_host.h"
#include "app/screens.h"
#include "app/sidebar.h"
#include "app/top_bar.h"
#include "core/record.h"
#include "views/base/app_context.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>

class AutocompleteEntry;
class BaseView;
class StartupChores;
class QLabel;
class QTimer;

// The working window of one account: the sidebar at its left, the top bar
// over the screen area. It is the application object every screen
// receives, and it owns the account's session: F5, Ctrl+Q and the close
// button, logout and quit, and the daily copy after its first paint.
class MainApplication : public QWidget, public AppContext {
    Q_OBJECT
public:
    // Raises when a data-store read that the sidebar needs fails.
    explicit MainApplication(db::Record user, ScreenTable screens = default_screens(),
                             QWidget* parent = nullptr);
    ~MainApplication() override;

    // Shared with the screens: a rename made by one is seen by all.
    db::Record& current_user() override { return m_current_user; }
    const db::Record& current_user() const { return m_current_user; }
    // Screen name to the screen, or to its error panel.
    const std::map<QString, QWidget*>& views() const { return m_screen_host->views(); }
    // The built screen under name, or nullptr (absent, or its panel).
    BaseView* view(const QString& name) const override { return m_screen_host->view(name); }
    QString current_view_name() const { return m_screen_host->current_name(); }
    // Raises what the screen's refresh raises.
    void show_view(const QString& name) override;
    // F5: the current screen's reload.
    void refresh_view();
    // Shows the screen and opens its empty form for the patient. A failure
    // is shown in an "Erreur" box; false then.
    bool hand_off(const QString& name, qint64 patient_id) override;
    void logout();
    void quit_app();

    TopBar* top_bar() const { return m_top_bar; }
    // The parts' widgets, reached from the window.
    const std::map<QString, Sidebar::NavButton>& nav_buttons() const { return m_sidebar->nav_buttons(); }
    QLabel* user_name_label() const { return m_sidebar->user_name_label(); }
    QLabel* logout_link() const { return m_sidebar->logout_link(); }
    QLabel* page_title() const { return m_top_bar->page_title(); }
    AutocompleteEntry* global_search() const { return m_top_bar->global_search(); }
    QLabel* clock_label() const { return m_top_bar->clock_label(); }
    const QTimer* clock_timer() const { return m_top_bar->clock_timer(); }
    // "Sauvegarde du jour en cours...", shown while the daily copy runs.
    QLabel* backup_status() const { return m_top_bar->backup_status(); }
    // The sweep and the daily copy, read when the window is built and run
    // after its first paint; nullptr when the file in use was out of reach.
    const StartupChores* startup_chores() const { return m_chores.get(); }
    QWidget* view_container() const { return m_screen_host; }

signals:
    // Emitted after a confirmed logout or quit, once the window is closed;
    // whoever started the window takes it from there.
    void logged_out();
    void quit_confirmed();
    // The daily automatic copy has run (or found nothing to do, or was
    // stopped), once, after the window's first paint. It runs off the
    // window's thread: the window answers meanwhile.
    void daily_backup_done();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setup_style();
    void build_ui(ScreenTable screens);
    void open_screen(const QString& name);
    void prepare_chores();
    void start_chores();
    void stop_chores();

    db::Record m_current_user;
    Sidebar* m_sidebar = nullptr;
    TopBar* m_top_bar = nullptr;
    ScreenHost* m_screen_host = nullptr;
    std::unique_ptr<StartupChores> m_chores;
    bool m_closing = false;
    bool m_backup_due = true;
};
