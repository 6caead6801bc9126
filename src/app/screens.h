#pragma once

#include <QString>

#include <functional>
#include <vector>

class BaseView;
class AppContext;
class QWidget;

// Builds one screen inside the container for the application; raises when
// the screen cannot be built.
using ScreenFactory = std::function<BaseView*(QWidget* container, AppContext* app)>;

// One screen of the sidebar: its name (the key of show_view and views), its
// sidebar label (also the page title) and how it is built. An empty factory
// stands for a screen not written yet: a placeholder says so.
struct ScreenEntry {
    QString name;
    QString label;
    ScreenFactory factory;
};
using ScreenTable = std::vector<ScreenEntry>;

template <class View> BaseView* make_screen(QWidget* container, AppContext* app) {
    return new View(container, app);
}

// The nine screens of the program, in sidebar order.
const ScreenTable& default_screens();
