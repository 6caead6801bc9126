#pragma once

#include "app/screens.h"
#include "database/record.h"
#include "views/base/app_context.h"

#include <QDateTime>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class AutocompleteEntry;
class BaseView;
class StartupChores;
class QGridLayout;
class QLabel;
class QTimer;

// Clock of the top bar: "05/03  14:07".
QString clock_text(const QDateTime& moment);
// Upper-case first letters of first and last name; an empty name adds none.
QString user_initials(const db::Record& user);
// The sidebar's name for the user: the doctor in charge, else title and
// last name.
QString sidebar_display_name(const QString& active_doctor_name, const db::Record& user);
// "[type] text - detail" of one global search result; "[type] text" when
// it has no detail.
QString search_display_text(const db::Record& result);
// The screen that shows results of that type; empty for the others.
QString search_target_screen(const QString& type);

// Takes the place of a screen whose construction failed, until the screen's
// next display or F5 builds it again.
class ErrorPanel : public QFrame {
    Q_OBJECT
public:
    ErrorPanel(QWidget* parent, const QString& name, const QString& failure);
    QString name() const { return m_name; }
    QString failure() const { return m_failure; }
    QString text() const;

private:
    QString m_name;
    QString m_failure;
    QLabel* m_label;
};

// The working window of one account: sidebar, top bar with page title,
// global search and clock, and the screen area. It is the application
// object every screen receives.
class MainApplication : public QWidget, public AppContext {
    Q_OBJECT
public:
    struct NavButton {
        QFrame* frame = nullptr;
        QLabel* label = nullptr;
        QFrame* indicator = nullptr;
    };

    // Raises when a data-store read that the sidebar needs fails.
    explicit MainApplication(db::Record user, ScreenTable screens = default_screens(),
                             QWidget* parent = nullptr);
    ~MainApplication() override;

    // Shared with the screens: a rename made by one is seen by all.
    db::Record& current_user() override { return m_current_user; }
    const db::Record& current_user() const { return m_current_user; }
    // Screen name to the screen, or to its error panel.
    const std::map<QString, QWidget*>& views() const { return m_views; }
    // The built screen under name, or nullptr (absent, or its panel).
    BaseView* view(const QString& name) const override;
    QString current_view_name() const { return m_current_view_name; }
    // Raises what the screen's refresh raises.
    void show_view(const QString& name) override;
    // F5: the current screen's reload.
    void refresh_view();
    // Shows the screen and opens its empty form for the patient. A failure
    // is shown in an "Erreur" box; false then.
    bool hand_off(const QString& name, qint64 patient_id) override;
    void logout();
    void quit_app();

    QStringList global_search_fetch(const QString& text);
    void global_search_select(const QString& chosen);

    const std::map<QString, NavButton>& nav_buttons() const { return m_nav_buttons; }
    QLabel* page_title() const { return m_page_title; }
    AutocompleteEntry* global_search() const { return m_global_search; }
    QLabel* clock_label() const { return m_clock_label; }
    // "Sauvegarde du jour en cours...", shown while the daily copy runs.
    QLabel* backup_status() const { return m_backup_status; }
    // The sweep and the daily copy, read when the window is built and run
    // after its first paint; nullptr when the file in use was out of reach.
    const StartupChores* startup_chores() const { return m_chores.get(); }
    QLabel* user_name_label() const { return m_user_name; }
    QLabel* logout_link() const { return m_logout_link; }
    QWidget* view_container() const { return m_view_container; }
    const QTimer* clock_timer() const { return m_clock_timer; }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup_style();
    void build_ui();
    QWidget* build_sidebar();
    QWidget* build_top_bar();
    void on_search_focus();
    void on_search_blur();
    void update_clock();
    void create_view(const QString& name);
    void drop_error_panel(const QString& name);
    void prepare_chores();
    void start_chores();
    void stop_chores();
    void restyle_nav(const QString& current);
    void set_nav_hover(const QString& name, bool hover);
    const ScreenEntry* entry(const QString& name) const;

    db::Record m_current_user;
    ScreenTable m_screens;
    std::map<QString, QWidget*> m_views;
    QString m_current_view_name;
    std::map<QString, NavButton> m_nav_buttons;
    std::optional<db::Records> m_search_results;
    QLabel* m_page_title = nullptr;
    AutocompleteEntry* m_global_search = nullptr;
    QLabel* m_clock_label = nullptr;
    QLabel* m_user_name = nullptr;
    QLabel* m_logout_link = nullptr;
    QWidget* m_view_container = nullptr;
    QGridLayout* m_view_layout = nullptr;
    QTimer* m_clock_timer = nullptr;
    QLabel* m_backup_status = nullptr;
    std::unique_ptr<StartupChores> m_chores;
    bool m_closing = false;
    bool m_backup_due = true;
};
