#pragma once

#include "views/base/style.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// Runs a user command from an event handler: a failure shows "Erreur" with
// its own text over context's window instead of escaping into Qt. The
// command may delete context (it is watched, not touched afterwards).
void run_guarded(QWidget* context, const std::function<void()>& command);

// Makes a painted widget that acts as a button known to accessibility
// tools: role button, the name given, and a press action that sends it a
// Space key press (the widget runs its command on Space). RoundedButton
// does this for itself; the sidebar entries use it.
void make_accessible_button(QWidget* widget, const QString& name);

// A text that acts as a link ("Deconnexion"): accessibility tools see a
// button named by its text (a plain QLabel would show as static text).
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent);
};

// A button that paints its own face: rounded corners, a drop shadow, and a
// face that sinks onto the shadow while pressed. Its command runs on the
// release of the left button that follows a press on it, also when the
// pointer was dragged off meanwhile. Nothing touches the button after its
// command has run, so the command may delete the button or its window.
// Tab reaches it: it then shows a frame in its caption colour inside the
// face, and Space or Return runs its command; a click does not take the
// focus. Accessibility tools see a button named by its caption. A disabled
// button shows a paler face and ignores the mouse and the keyboard.
class RoundedButton : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor bg;    // face at rest
        QColor fg;    // caption
        QColor hover; // face under the pointer
        QColor press; // face while pressed
        QColor shadow{0xB0, 0xB0, 0xB0};
    };

    static constexpr int kRadius = 6;
    static constexpr int kShadowOffset = 2;
    // Pixels per character of a given width.
    static constexpr int kCharPixels = 7;

    // width: the face's width in characters; without it the caption's own.
    RoundedButton(QWidget* parent, const QString& text, std::function<void()> command, const Colors& colors,
                  const QFont& font = app_font(10), std::optional<int> width = std::nullopt);

    const QString& text() const { return m_text; }
    const Colors& colors() const { return m_colors; }
    void set_command(std::function<void()> command) { m_command = std::move(command); }
    // Runs the command as a release of the mouse button would, failures
    // shown in "Erreur". Nothing of the button is touched afterwards.
    void click();

    QSize face_size() const { return {m_btn_w, m_btn_h}; }
    bool is_pressed() const { return m_pressed; }
    // What the face shows now: its fill colour, whether it sits sunk at the
    // shadow's offset (pressed) and whether the shadow is drawn.
    QColor face_color() const;
    int face_offset() const { return m_pressed ? kShadowOffset : 0; }
    bool shadow_shown() const { return !m_pressed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void show_state(bool pressed, bool hovered);

    QString m_text;
    QFont m_font;
    std::function<void()> m_command;
    Colors m_colors;
    int m_btn_w = 0;
    int m_btn_h = 0;
    bool m_pressed = false;
    bool m_hovered = false;
};
