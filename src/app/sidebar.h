#pragma once

#include "app/screens.h"
#include "core/record.h"

#include <QFrame>
#include <QString>

#include <map>

class QLabel;

// Upper-case first letters of first and last name; an empty name adds none.
QString user_initials(const db::Record& user);
// The sidebar's name for the user: the doctor in charge, else title and
// last name.
QString sidebar_display_name(const QString& active_doctor_name, const db::Record& user);

// The left column of the main window: the program's name, one entry per
// screen of the table, and the user with the logout link. Presses, keys and
// hovering on the entries and the link are handled here; what the user
// asked for leaves through the signals.
class Sidebar : public QFrame {
    Q_OBJECT
public:
    struct NavButton {
        QFrame* frame = nullptr;
        QLabel* label = nullptr;
        QFrame* indicator = nullptr;
    };

    // Raises when the doctor in charge cannot be read.
    Sidebar(QWidget* parent, const ScreenTable& screens, const db::Record& user);

    // Marks the entry of that screen current; none for a name outside the
    // table.
    void set_current(const QString& name);

    const std::map<QString, NavButton>& nav_buttons() const { return m_nav_buttons; }
    QLabel* user_name_label() const { return m_user_name; }
    QLabel* logout_link() const { return m_logout_link; }

signals:
    // A press, Space or Return on the entry of that screen.
    void screen_chosen(const QString& name);
    // The same on the logout link.
    void logout_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add_entry(const ScreenEntry& screen);
    QWidget* build_user_row(const db::Record& user);
    void set_hover(const QString& name, bool hover);

    std::map<QString, NavButton> m_nav_buttons;
    QString m_current;
    QLabel* m_user_name = nullptr;
    QLabel* m_logout_link = nullptr;
};
