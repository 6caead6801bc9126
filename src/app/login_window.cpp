/*
 * Shows a fixed-size login form and checks what is typed against the stored accounts. The
 * constructor lays out the widgets once; after that everything goes through login(), reached from
 * the button or from Return in the password field. An attempt that fails leaves the window open
 * for another try, while a successful one writes the audit entry, closes the window and hands the
 * account on by signal. The m_logged_in flag links login() to closeEvent(), which uses it to tell
 * a successful login from a user who gave up.
 */
#include "app/login_window.h"

#include "core/error.h"
#include "database/users.h"
#include "utils/constants.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

using constants::color;

namespace {

// These sizes serve both the fixed window size and the centring arithmetic, so the two stay in
// step.
constexpr int kWidth = 450;
constexpr int kHeight = 520;

QLineEdit* field(QWidget* parent) {
    auto* out = new QLineEdit(parent);
    out->setFont(app_font(12));
    return out;
}

} // namespace

LoginWindow::LoginWindow(QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(constants::APP_NAME + QStringLiteral(" - Connexion"));
    setFixedSize(kWidth, kHeight);
    set_background(this, QStringLiteral("bg"));
    // primaryScreen() is null when no screen is available; the window then keeps its default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added because it need not be 0,0 on a desktop with several
        // screens. On a 1920 x 1080 screen at the origin this gives x = (1920 - 450) / 2 = 735 and
        // y = (1080 - 520) / 2 = 280.
        move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
    build_ui();
}

void LoginWindow::build_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QFrame(this);
    header->setFixedHeight(120);
    set_background(header, QStringLiteral("primary"));
    auto* header_layout = new QVBoxLayout(header);
    header_layout->setSpacing(2);
    // This stretch and the one after the subtitle share the spare height, which centres both
    // labels vertically in the 120 pixels.
    header_layout->addStretch();
    header_layout->addWidget(
        create_text_label(header, constants::APP_NAME, 24, QStringLiteral("#FFFFFF"), true), 0,
        Qt::AlignHCenter);
    header_layout->addWidget(create_text_label(header, constants::APP_SUBTITLE, 9, QStringLiteral("#B8E6C8")),
                             0, Qt::AlignHCenter);
    header_layout->addStretch();
    layout->addWidget(header);

    // The card: two one-pixel shadow lines around a white face.
    auto* card_area = new QWidget(this);
    auto* card_area_layout = new QVBoxLayout(card_area);
    // The header leaves 520 - 120 = 400 pixels of height. These margins reduce the area to 380 x
    // 360, and the two one-pixel borders leave a white face of 376 x 356.
    card_area_layout->setContentsMargins(35, 20, 35, 20);
    auto* outer = new QFrame(card_area);
    set_background(outer, QStringLiteral("shadow_light"));
    auto* outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(1, 1, 1, 1);
    auto* inner = new QFrame(outer);
    set_background(inner, QStringLiteral("shadow"));
    auto* inner_layout = new QVBoxLayout(inner);
    inner_layout->setContentsMargins(1, 1, 1, 1);
    auto* card = new QFrame(inner);
    set_background(card, QStringLiteral("#FFFFFF"));
    inner_layout->addWidget(card);
    outer_layout->addWidget(inner);
    card_area_layout->addWidget(outer);
    layout->addWidget(card_area, 1);

    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(30, 25, 30, 20);
    form->setSpacing(0);
    form->addWidget(create_text_label(card, QStringLiteral("Connexion"), 16, QStringLiteral("text"), true));
    form->addSpacing(20);
    form->addWidget(
        create_text_label(card, QStringLiteral("Identifiant"), 10, QStringLiteral("text_secondary")));
    form->addSpacing(5);
    m_username_entry = field(card);
    form->addWidget(m_username_entry);
    form->addSpacing(15);
    form->addWidget(
        create_text_label(card, QStringLiteral("Mot de passe"), 10, QStringLiteral("text_secondary")));
    form->addSpacing(5);
    m_password_entry = field(card);
    set_password_echo(m_password_entry);
    form->addWidget(m_password_entry);
    form->addSpacing(25);

    const RoundedButton::Colors colors{QColor(color("primary")), QColor(Qt::white),
                                       QColor(color("primary_hover")), QColor(0x00, 0x3D, 0x20),
                                       QColor(0x00, 0x4D, 0x28)};
    m_login_button = new RoundedButton(
        card, QStringLiteral("Se connecter"), [this] { login(); }, colors, app_font(12, true));
    form->addWidget(m_login_button, 0, Qt::AlignHCenter);
    form->addSpacing(10);
    // Empty until login() has something to report.
    m_error_label = create_text_label(card, QString(), 9, QStringLiteral("danger"));
    form->addWidget(m_error_label);
    form->addStretch();

    connect(m_password_entry, &QLineEdit::returnPressed, this, &LoginWindow::login);
    setTabOrder(m_username_entry, m_password_entry);
    // The window is not shown yet; Qt keeps this choice and gives the field the focus once the
    // window becomes active.
    m_username_entry->setFocus();
}

void LoginWindow::login() {
    // Spaces around the identifier are dropped, but the password is taken exactly as typed, since
    // a space may belong to it.
    const QString username = m_username_entry->text().trimmed();
    const QString password = m_password_entry->text();
    if (username.isEmpty() || password.isEmpty()) {
        m_error_label->setText(QStringLiteral("Veuillez remplir tous les champs."));
        return;
    }
    std::optional<db::Record> user;
    bool accepted = false;
    try {
        user = db::get_user(0, username);
        // The test of user comes first: for an unknown identifier there is no record to read the
        // digest and salt from, and accepted stays false.
        accepted = user && db::verify_password(password, user->text(u"password_hash"), user->text(u"salt"));
    } catch (const std::exception& e) {
        // The store could not be read: the cause is shown, the attempt
        // dropped and the window stays as it was.
        prompt::error(this, QStringLiteral("Erreur"),
                      QStringLiteral("La base de donnees ne peut pas etre lue : connexion impossible.\n\n") +
                          db::french_message(e));
        return;
    }
    if (accepted) {
        db::log_audit(user->integer(u"id"), QStringLiteral("LOGIN"), QString(), std::nullopt,
                      QStringLiteral("Connexion de ") + username);
        // Must be set before close(), which runs closeEvent() at once; otherwise a successful
        // login would also emit dismissed().
        m_logged_in = true;
        close();
        emit logged_in(db::public_user(*user));
        return;
    }
    // An unknown identifier and a wrong password get the same message, so the window does not
    // reveal which accounts exist.
    m_error_label->setText(QStringLiteral("Identifiant ou mot de passe incorrect."));
    // The identifier stays, so only the password has to be typed again.
    m_password_entry->clear();
}

void LoginWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!m_logged_in)
        emit dismissed();
}
