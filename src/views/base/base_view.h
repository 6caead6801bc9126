#pragma once

#include "core/record.h"

#include <QFrame>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class AppContext;
class QAbstractScrollArea;

// Every screen derives from BaseView. The contract the shell relies on:
// the constructor takes (container, application) and builds the widgets
// and loads the data itself, a failure anywhere in it raising; the screen
// never places itself; refresh() reloads what the screen lists and runs at
// every display, reload() on F5; a screen that takes hand-offs overrides
// open_patient_form.
class BaseView : public QFrame {
    Q_OBJECT
public:
    BaseView(QWidget* parent, AppContext* app);

    AppContext* app() const { return m_app; }
    // The application's own current-user record (shared, not a copy), or
    // nullptr without an application.
    db::Record* current_user() const;
    // The current user's identifier, as the audit log records it: nothing
    // without a user or an id.
    std::optional<qint64> current_user_id() const;

    virtual void refresh() {}
    // F5: reloads what the screen shows. A screen that keeps what it read
    // between displays reads it all again here; the others just refresh.
    virtual void reload() { refresh(); }
    // Whether the screen takes hand-offs: the shell asks before handing a
    // patient on. A screen that answers true overrides open_patient_form.
    virtual bool accepts_patient_hand_off() const { return false; }
    // Opens an empty form for that patient (the target of a hand-off). A
    // screen that takes no hand-off raises.
    virtual void open_patient_form(qint64 patient_id);

    void show_info(const QString& message);
    void show_error(const QString& message);
    // "Erreur" with the failure's sentence: for a data-store failure the
    // French cause (busy, referenced, disk full...) and the engine's text;
    // during after_commit, the sentence of reload_failure_message.
    void show_failure(const std::exception& failure);
    void show_warning(const QString& message);
    bool confirm(const QString& message);

    // Runs action; a failure it raises is shown in an "Erreur" box with its
    // own text instead of leaving the slot. True when it ran through.
    bool guarded(const std::function<void()>& action);
    // run_after_commit over the screen. While it runs, a failure that the
    // screen shows itself (show_failure) reads the same way.
    bool after_commit(const std::function<void()>& follow_up);

private:
    AppContext* m_app;
    int m_following_commit = 0;
};

// The sentence for a failure of what follows a commit: what was saved stays
// saved, only what the screen shows could not be read again.
QString reload_failure_message(const std::exception& failure);

// Runs what follows a save's commit (reloading a list, rebuilding the form
// on the stored record). A failure there is shown over parent in an
// "Erreur" box that says the data are saved and the display could not be
// reloaded, never as a failed save; false then.
bool run_after_commit(QWidget* parent, const std::function<void()>& follow_up);

// True when the keyboard focus is on widget or on a widget inside it.
bool holds_focus(const QWidget* widget);
// Gives the focus to the first widget inside area that Tab reaches; false
// when area holds none.
bool focus_first_stop(QWidget* area);

// While the pointer is over area, every wheel event of the application
// scrolls area vertically, one scroll step (three lines of its font) per
// 120 units of delta; leaving any bound area ends the routing. Only the
// last area entered scrolls. Open popups and floating lists, and the page
// under them, are left alone. The area itself is no Tab stop.
void bind_mousewheel(QAbstractScrollArea* area);
