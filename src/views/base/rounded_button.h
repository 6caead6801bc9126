#pragma once

#include "views/base/style.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// Runs a user command from an event handler: a failure shows "Erreur" with
// its own text over context's window instead of escaping into Qt. The
// command may delete context (it is watched, not touched afterwards).
void run_guarded(QWidget* context, const std::function<void()>& command);

// A button that paints its own face: rounded corners, a drop shadow, and a
// face that sinks onto the shadow while pressed. Its command runs on the
// release of the left button that follows a press on it, also when the
// pointer was dragged off meanwhile. Nothing touches the button after its
// command has run, so the command may delete the button or its window.
// It takes no keyboard focus. A disabled button shows a paler face and
// ignores the mouse.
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
