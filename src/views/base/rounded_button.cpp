#include "views/base/rounded_button.h"

#include "core/error.h"
#include "views/base/prompt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <exception>

void run_guarded(QWidget* context, const std::function<void()>& command) {
    if (!command)
        return;
    const QPointer<QWidget> guard(context);
    QString failure;
    try {
        command();
        return;
    } catch (const std::exception& e) {
        failure = db::french_message(e);
    } catch (...) {
        failure = QStringLiteral("Erreur inattendue.");
    }
    prompt::error(guard ? guard->window() : nullptr, QStringLiteral("Erreur"), failure);
}

namespace {

constexpr const char* kAccessibleButton = "calvenor_accessible_button";

// What accessibility tools (and tests driving the program from outside)
// see of a painted button: its name, the button role and a press action.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (auto* button = qobject_cast<RoundedButton*>(widget()))
                return button->text();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (!widget()->isEnabled())
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
};

QAccessibleInterface* button_accessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && (qobject_cast<RoundedButton*>(widget) || widget->property(kAccessibleButton).toBool()))
        return new ButtonAccessible(widget);
    return nullptr;
}

void install_accessible_factory() {
    static const bool installed = [] {
        QAccessible::installFactory(button_accessible);
        return true;
    }();
    Q_UNUSED(installed);
}

// What a plain label showing the caption asks for: the text plus its
// border and padding of 3 pixels on every side.
constexpr int kLabelPadding = 3;
constexpr int kSideMargin = 12;
constexpr int kTopMargin = 4;
// Room for the shadow's offset and one pixel more.
constexpr int kCanvasExtra = 3;

QColor paler(const QColor& c) {
    // Halfway to white: still the style's colour, plainly not clickable.
    return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
}

void fill_round_rect(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x1, y1, x2 - x1, y2 - y1), RoundedButton::kRadius, RoundedButton::kRadius);
    painter.fillPath(path, color);
}

} // namespace

RoundedButton::RoundedButton(QWidget* parent, const QString& text, std::function<void()> command,
                             const Colors& colors, const QFont& font, std::optional<int> width)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_command(std::move(command))
    , m_colors(colors) {
    // Measured once: the caption never changes.
    const QRect caption = QFontMetrics(m_font).boundingRect(QRect(), Qt::AlignCenter, m_text);
    const int caption_w = caption.width() + 2 * kLabelPadding;
    const int caption_h = caption.height() + 2 * kLabelPadding;
    m_btn_w = width ? *width * kCharPixels + 2 * kSideMargin : caption_w + 2 * kSideMargin;
    m_btn_h = caption_h + 2 * kTopMargin;
    setFixedSize(m_btn_w + kCanvasExtra, m_btn_h + kCanvasExtra);
    // Tab reaches the button, a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    install_accessible_factory();
}

void make_accessible_button(QWidget* widget, const QString& name) {
    install_accessible_factory();
    widget->setProperty(kAccessibleButton, true);
    widget->setAccessibleName(name);
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(parent) {
    // Named a button before its text is set, so that accessibility tools
    // never meet it as static text.
    make_accessible_button(this, text);
    setTextFormat(Qt::PlainText);
    setText(text);
}

QSize RoundedButton::sizeHint() const {
    return {m_btn_w + kCanvasExtra, m_btn_h + kCanvasExtra};
}

QColor RoundedButton::face_color() const {
    if (!isEnabled())
        return paler(m_colors.bg);
    if (m_pressed)
        return m_colors.press;
    return m_hovered ? m_colors.hover : m_colors.bg;
}

void RoundedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int offset = face_offset();
    if (shadow_shown())
        fill_round_rect(painter, kShadowOffset, kShadowOffset, m_btn_w + kShadowOffset,
                        m_btn_h + kShadowOffset, isEnabled() ? m_colors.shadow : paler(m_colors.shadow));
    fill_round_rect(painter, offset, offset, m_btn_w + offset, m_btn_h + offset, face_color());
    painter.setFont(m_font);
    painter.setPen(m_colors.fg);
    // Centred on the face; the caption may overflow a face narrower than it.
    const QPoint centre(m_btn_w / 2 + offset, m_btn_h / 2 + offset);
    QRect box(0, 0, qMax(width(), m_btn_w) * 2, m_btn_h * 2);
    box.moveCenter(centre);
    painter.drawText(box, Qt::AlignCenter, m_text);
    if (hasFocus()) {
        // One pixel in the caption's colour, 3 pixels inside the face: it
        // stands out on every style's face, as the caption does.
        QPainterPath ring;
        ring.addRoundedRect(QRectF(offset + 3.5, offset + 3.5, m_btn_w - 7, m_btn_h - 7), kRadius - 2,
                            kRadius - 2);
        painter.strokePath(ring, QPen(m_colors.fg, 1));
    }
}

void RoundedButton::show_state(bool pressed, bool hovered) {
    m_pressed = pressed;
    m_hovered = hovered;
    update();
}

void RoundedButton::enterEvent(QEnterEvent*) {
    if (!m_pressed)
        show_state(false, true);
}

// Leaving ends a press: the resting face shows at once.
void RoundedButton::leaveEvent(QEvent*) {
    show_state(false, false);
}

void RoundedButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    show_state(true, true);
}

void RoundedButton::mouseMoveEvent(QMouseEvent* event) {
    // While the button is held Qt delivers no enter or leave; crossing the
    // edge is seen here instead.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_hovered)
        show_state(false, inside);
}

void RoundedButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    show_state(false, true);
    // The command may delete this button: it runs from a copy, and nothing
    // of the button is touched after it. The event stays accepted so that
    // Qt does not pass it on to the (maybe deleted) parents.
    click();
}

void RoundedButton::click() {
    const std::function<void()> command = m_command;
    run_guarded(this, command);
}

void RoundedButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) ||
        event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted also when held down: the command runs once per press.
    event->accept();
    if (!event->isAutoRepeat() && isEnabled())
        click();
}

void RoundedButton::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void RoundedButton::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void RoundedButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            show_state(false, false);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::changeEvent(event);
}
