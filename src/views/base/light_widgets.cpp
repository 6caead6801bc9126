/*
 * Provides a clickable area, palette colouring, plain tooltips and a vertical scroll area. Mouse
 * and keyboard both lead a ClickArea to the same stored command, run through run_guarded; events
 * it does not use go on to QFrame.
 */
#include "views/base/light_widgets.h"

#include "views/base/base_view.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTextDocument>

ClickArea::ClickArea(QWidget* parent, const QString& accessible_name, std::function<void()> command)
    : QFrame(parent)
    , m_command(std::move(command)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    make_accessible_button(this, accessible_name);
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event) {
    // The release still arrives here when the pointer has left the area since the press, so the
    // position is tested: dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        run_guarded(this, m_command);
    else
        QFrame::mouseReleaseEvent(event);
}

void ClickArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        run_guarded(this, m_command);
    else
        QFrame::keyPressEvent(event);
}

void paint_colors(QWidget* widget, const QString& color, const QString& background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(style_color(color)));
    // Qt does not paint a child's Window colour unless it fills its background. With no background
    // given, both that colour and the fill setting stay as they were.
    if (!background.isEmpty()) {
        palette.setColor(QPalette::Window, QColor(style_color(background)));
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

void set_plain_tooltip(QWidget* widget, const QString& text) {
    // On one line, as Qt shows a plain tooltip: it wraps rich ones narrowly.
    widget->setToolTip(Qt::mightBeRichText(text) ? QStringLiteral("<p style='white-space:pre'>") +
                                                       text.toHtmlEscaped() + QStringLiteral("</p>")
                                                 : text);
}

QScrollArea* vertical_scroll_area(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // The page follows the viewport's width but not below its own minimum, and no horizontal bar
    // appears for what exceeds it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    bind_mousewheel(scroll);
    return scroll;
}
