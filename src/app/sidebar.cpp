/*
 * Builds the sidebar and turns mouse and keyboard events on its rows into screen_chosen and
 * logout_requested. The constructor adds one entry per table row, then the user row; the sidebar
 * installs itself as event filter on the entry frames and the logout link, so eventFilter serves
 * them all. A press on an entry only emits the signal: the highlight moves when set_current is
 * called. set_current and set_hover restyle through m_nav_buttons, and m_current keeps hovering
 * from touching the current entry.
 */
#include "app/sidebar.h"

#include "database/users.h"
#include "utils/constants.h"
#include "views/base/frames.h"
#include "views/base/labels.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using constants::color;

namespace {

// Key of the dynamic property that carries the screen name on an entry's frame; add_entry writes
// it and eventFilter reads it back.
const char* const kNavName = "calvenor_nav_name";

QString background(const QString& colour_name) {
    return QStringLiteral("background-color: %1;").arg(color(colour_name));
}

// A sidebar row in one colour. Its one-pixel border takes the accent colour
// while the row holds the keyboard focus.
QString nav_row_style(const QFrame* frame, const QString& colour_name) {
    // The #name selector keeps the border off the label and indicator inside the frame. Without
    // focus the border has the row's own colour, so gaining focus changes a colour and not the
    // size. A screen named agenda would give #nav_agenda.
    return QStringLiteral(
               "#%1 { background-color: %2; border: 1px solid %2; } #%1:focus { border-color: %3; }")
        .arg(frame->objectName(), color(colour_name), color(QStringLiteral("sidebar_accent")));
}

// The first character of a text, a character outside the BMP included.
QString first_character(const QString& text) {
    if (text.isEmpty())
        return {};
    // A character beyond the BMP takes two UTF-16 units; cutting after one would leave half a
    // surrogate pair.
    return text.left(text.at(0).isHighSurrogate() ? 2 : 1);
}

// The round avatar of the sidebar with the user's initials.
class Avatar : public QWidget {
public:
    Avatar(QWidget* parent, const QString& initials)
        : QWidget(parent)
        , m_initials(initials) {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The corners outside the circle get the sidebar's colour; the disc, 28 wide at offset 2,
        // leaves two pixels free on each side of the 32-pixel square.
        painter.fillRect(rect(), QColor(color("bg_sidebar")));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(color("primary")));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        painter.setPen(Qt::white);
        painter.setFont(app_font(10, true));
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

} // namespace

QString user_initials(const db::Record& user) {
    // For example, first name anne and last name Dupont give AD, and with an empty last name the
    // result is A.
    return (first_character(user.text(u"first_name")) + first_character(user.text(u"last_name"))).toUpper();
}

QString sidebar_display_name(const QString& active_doctor_name, const db::Record& user) {
    if (!active_doctor_name.isEmpty())
        return active_doctor_name;
    return user.text(u"title") + u' ' + user.text(u"last_name");
}

Sidebar::Sidebar(QWidget* parent, const ScreenTable& screens, const db::Record& user)
    : QFrame(parent) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(220);
    set_background(this, QStringLiteral("bg_sidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto separator = [this] {
        QFrame* line =
            colored_frame(this, QStringLiteral("sidebar_separator"), QStringLiteral("sidebar_separator"));
        line->setFixedHeight(1);
        return line;
    };

    QLabel* app_name = create_text_label(this, constants::APP_NAME, 14, QStringLiteral("#FFFFFF"), true);
    app_name->setMargin(20);
    app_name->setAlignment(Qt::AlignCenter);
    layout->addWidget(app_name);
    layout->addWidget(separator());
    layout->addSpacing(10);

    for (const ScreenEntry& screen : screens)
        add_entry(screen);
    // Runs once the entries exist: it gives them their idle colours, since add_entry leaves the
    // frames and indicators unstyled.
    set_current(QString());
    layout->addStretch(1);

    layout->addWidget(separator());
    layout->addWidget(build_user_row(user));
}

void Sidebar::add_entry(const ScreenEntry& screen) {
    NavButton nav;
    nav.frame = new QFrame(this);
    nav.frame->setCursor(Qt::PointingHandCursor);
    // nav_row_style selects by this object name, so it has to be set before the first set_current.
    nav.frame->setObjectName(QStringLiteral("nav_") + screen.name);
    nav.frame->setProperty(kNavName, screen.name);
    // Tab reaches the entry, Space or Return opens its screen.
    nav.frame->setFocusPolicy(Qt::TabFocus);
    make_accessible_button(nav.frame, screen.label);
    nav.frame->installEventFilter(this);
    auto* row = new QHBoxLayout(nav.frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    nav.indicator = new QFrame(nav.frame);
    nav.indicator->setFixedWidth(4);
    // Only the frame carries the event filter, so presses over the label have to get through to
    // it.
    nav.label = create_text_label(nav.frame, QStringLiteral("  ") + screen.label, app_font(10),
                                  QStringLiteral("sidebar_text"), kClickThrough);
    nav.label->setContentsMargins(12, 10, 0, 10);
    row->addWidget(nav.indicator);
    row->addWidget(nav.label, 1);
    // Relies on the constructor having installed the column layout before its loop over the
    // screens.
    layout()->addWidget(nav.frame);
    m_nav_buttons.emplace(screen.name, nav);
}

QWidget* Sidebar::build_user_row(const db::Record& user) {
    auto* user_row = new QWidget(this);
    auto* user_layout = new QHBoxLayout(user_row);
    user_layout->setContentsMargins(15, 12, 15, 12);
    user_layout->setSpacing(10);
    user_layout->addWidget(new Avatar(user_row, user_initials(user)), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_user_name = create_text_label(user_row, sidebar_display_name(db::get_active_doctor_name(user), user), 9,
                                    QStringLiteral("#FFFFFF"), true);
    m_logout_link = new LinkLabel(QStringLiteral("Deconnexion"), user_row);
    QFont link_font = app_font(8);
    link_font.setUnderline(true);
    m_logout_link->setFont(link_font);
    // A one-pixel frame that shows only while Tab has brought the focus here.
    m_logout_link->setStyleSheet(
        QStringLiteral(
            "QLabel { color: #6B8068; border: 1px solid transparent; } QLabel:focus { border-color: %1; }")
            .arg(color("sidebar_accent")));
    m_logout_link->setFocusPolicy(Qt::TabFocus);
    m_logout_link->setCursor(Qt::PointingHandCursor);
    m_logout_link->installEventFilter(this);
    lines->addWidget(m_user_name);
    lines->addWidget(m_logout_link);
    user_layout->addLayout(lines, 1);
    return user_row;
}

void Sidebar::set_current(const QString& name) {
    m_current = name;
    // Every entry is restyled, not just the old and the new one, so a leftover hover colour
    // disappears as well.
    for (auto& [entry, nav] : m_nav_buttons) {
        const bool active = entry == name;
        const QString row = background(active ? "bg_sidebar_active" : "bg_sidebar");
        nav.frame->setStyleSheet(nav_row_style(nav.frame, active ? "bg_sidebar_active" : "bg_sidebar"));
        nav.label->setStyleSheet(
            row + QStringLiteral("color: %1;").arg(active ? QStringLiteral("white") : color("sidebar_text")));
        nav.label->setFont(app_font(10, active));
        // The indicator keeps its four pixels in both states and merely blends into the row when
        // idle, so the label does not shift.
        nav.indicator->setStyleSheet(background(active ? "sidebar_accent" : "bg_sidebar"));
    }
}

void Sidebar::set_hover(const QString& name, bool hover) {
    // The current row keeps its active colours while the pointer crosses it.
    if (name == m_current)
        return;
    const auto it = m_nav_buttons.find(name);
    if (it == m_nav_buttons.end())
        return;
    const QString row = background(hover ? "bg_sidebar_hover" : "bg_sidebar");
    it->second.frame->setStyleSheet(
        nav_row_style(it->second.frame, hover ? "bg_sidebar_hover" : "bg_sidebar"));
    it->second.label->setStyleSheet(row + QStringLiteral("color: %1;").arg(color("sidebar_text")));
}

// Returns true for the activating keys alone, which stops them here; other events go on to the
// widget. It already runs during construction, as children are added to an entry's frame, when
// m_logout_link is still null.
bool Sidebar::eventFilter(QObject* watched, QEvent* event) {
    const bool left_press = event->type() == QEvent::MouseButtonPress &&
                            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    // Space or Return on a focused link or entry acts as a press; held
    // down, it acts once.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool activating =
        key && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    if (watched == m_logout_link) {
        // activating implies that key is not null, so the repeat test may dereference it.
        if (left_press || (activating && !key->isAutoRepeat()))
            emit logout_requested();
        return activating;
    }
    // An object without the property yields an empty string and is left alone.
    const QString nav_name = watched->property(kNavName).toString();
    if (nav_name.isEmpty())
        return false;
    if (activating) {
        // Repeats of a held key are swallowed too, though they emit nothing.
        if (!key->isAutoRepeat())
            emit screen_chosen(nav_name);
        return true;
    }
    if (left_press)
        emit screen_chosen(nav_name);
    else if (event->type() == QEvent::Enter)
        set_hover(nav_name, true);
    else if (event->type() == QEvent::Leave)
        set_hover(nav_name, false);
    return false;
}
