#pragma once

#include "app/screens.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <map>

class AppContext;
class BaseView;
class QGridLayout;
class QLabel;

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

// The screen area of the main window: it builds each screen of the table
// inside itself, for the application, on the screen's first display, keeps
// it for the window's life and shows one at a time. A screen that could not
// be built leaves its error panel until the next display builds it again.
class ScreenHost : public QWidget {
    Q_OBJECT
public:
    ScreenHost(QWidget* parent, ScreenTable screens, AppContext* app);

    // The table's row of that name, or nullptr.
    const ScreenEntry* entry(const QString& name) const;
    // Screen name to the screen, or to its error panel.
    const std::map<QString, QWidget*>& views() const { return m_views; }
    // The built screen under name, or nullptr (absent, or its panel).
    BaseView* view(const QString& name) const;
    // The panel standing for name, or nullptr.
    ErrorPanel* error_panel(const QString& name) const;
    QString current_name() const { return m_current_name; }

    // Hides the others, builds the screen when it has none or only its
    // panel, makes name current, then shows and refreshes what stands
    // under it. Raises what the screen's refresh raises.
    void show_screen(const QString& name);

private:
    void create_view(const QString& name);
    void drop_error_panel(const QString& name);

    ScreenTable m_screens;
    AppContext* m_app;
    std::map<QString, QWidget*> m_views;
    QString m_current_name;
    QGridLayout* m_layout;
};
