#pragma once

// Light building blocks for screens that show many items at once (the
// agenda's slots and cells, the dashboard's rows): no style sheet each.

#include <QFrame>
#include <QString>

#include <functional>

class QScrollArea;

// A plain area that acts as a button: a left click anywhere on it (its
// labels included) runs its command, and so does Space or Return once Tab
// has reached it. Accessibility tools see a button with the name given.
// The command may rebuild the screen that holds the area.
class ClickArea : public QFrame {
    Q_OBJECT
public:
    ClickArea(QWidget* parent, const QString& accessible_name, std::function<void()> command);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_command;
};

// Text and background colours (palette names or "#RRGGBB") through the
// widget's palette: screens that hold hundreds of coloured widgets stay
// fast, where a style sheet per widget does not. No background keeps the
// parent's.
void paint_colors(QWidget* widget, const QString& color, const QString& background = QString());
// Shows text as the widget's tooltip as typed: Qt reads a tooltip that
// looks like markup as rich text, so such a text is handed over escaped.
void set_plain_tooltip(QWidget* widget, const QString& text);

// A frameless area that scrolls its page vertically only (the page follows
// its width), the mouse wheel bound; the caller sets the page.
QScrollArea* vertical_scroll_area(QWidget* parent);
