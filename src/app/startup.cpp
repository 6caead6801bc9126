#include "app/startup.h"

#include "app/login_window.h"
#include "app/main_window.h"
#include "core/error.h"
#include "database/paths.h"
#include "database/schema.h"
#include "database/settings.h"
#include "database/users.h"
#include "database/whatsapp.h"
#include "views/base/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <exception>

namespace startup {

namespace {

QString g_unreachable_shared_file;

SharedFileAtStart::State reach_of(const QString& path) {
    if (db::network_db_path() == path)
        return SharedFileAtStart::State::InUse;
    // A file that came after set_network_db_path refused it is not used by
    // this session either: it was missing when the choice was made.
    return db::shared_file_reach(path) == db::SharedReach::FolderMissing
               ? SharedFileAtStart::State::FolderMissing
               : SharedFileAtStart::State::FileMissing;
}
} // namespace

bool admin_has_default_password(const std::optional<db::Record>& admin) {
    return admin && db::verify_password(db::initial_admin_password(), admin->text(u"password_hash"),
                                        admin->text(u"salt"));
}

SharedFileAtStart apply_local_network_db_path() {
    g_unreachable_shared_file.clear();
    const QString local = db::local_db_path();
    if (!QFileInfo::exists(local))
        return {};
    QString path;
    try {
        path = db::get_setting_in(local, QStringLiteral("network_db_path")).value_or(QString());
    } catch (const std::exception&) {
        return {};
    }
    if (path.isEmpty())
        return {};
    db::set_network_db_path(path);
    const SharedFileAtStart shared{reach_of(path), path};
    if (shared.state != SharedFileAtStart::State::InUse)
        g_unreachable_shared_file = path;
    return shared;
}

QString shared_file_warning(const SharedFileAtStart& shared) {
    using State = SharedFileAtStart::State;
    if (shared.state == State::None || shared.state == State::InUse)
        return {};
    const QFileInfo file(shared.path);
    const QString cause =
        shared.state == State::FolderMissing
            ? QStringLiteral("Le dossier partage %1 est inaccessible (partage reseau non connecte ?).")
                  .arg(QDir::toNativeSeparators(file.absolutePath()))
            : QStringLiteral("Le dossier partage %1 ne contient pas le fichier %2.")
                  .arg(QDir::toNativeSeparators(file.absolutePath()), file.fileName());
    return QStringLiteral("La base de donnees partagee %1 ne peut pas etre utilisee : %2\n\n"
                          "Cette session travaille sur la base de donnees propre a ce poste (%3). Ce qui y "
                          "sera enregistre ne sera pas vu par le secretariat ni par les autres postes.\n\n"
                          "Verifiez la connexion au reseau puis relancez Dr Calvenor pour travailler sur la "
                          "base partagee.")
        .arg(QDir::toNativeSeparators(shared.path), cause, QDir::toNativeSeparators(db::local_db_path()));
}

QString unreachable_shared_file() {
    return g_unreachable_shared_file;
}

} // namespace startup

StartupController::StartupController(ScreenTable screens, QObject* parent)
    : QObject(parent)
    , m_screens(std::move(screens)) {
    // Windows follow each other: the run ends by finished(), never because
    // the window that was just closed happened to be the last one.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

StartupController::~StartupController() {
    delete m_main.data();
    delete m_login.data();
}

// A window whose own handler may still be on the stack goes once the event
// loop is back; from now on it is no longer the current one.
template <class Window> void StartupController::release(QPointer<Window>& window) {
    if (window)
        window->deleteLater();
    window = nullptr;
}

LoginWindow* StartupController::login_window() const {
    return m_login;
}

MainApplication* StartupController::main_window() const {
    return m_main;
}

QTimer* StartupController::welcome_timer() const {
    return m_main && m_welcome && m_welcome->isActive() ? m_welcome.data() : nullptr;
}

void StartupController::start_app() {
    try {
        const startup::SharedFileAtStart shared = startup::apply_local_network_db_path();
        // Said before any window: the secretary will not see what this
        // session stores.
        if (const QString warning = startup::shared_file_warning(shared); !warning.isEmpty())
            prompt::warning(nullptr, startup::kSharedFileTitle, warning);
        db::init_database();
        db::create_default_user();
        // A token left in the file by an earlier version moves to the
        // credential store; when that fails the next start tries again.
        db::migrate_whatsapp_token();
        const auto admin = db::get_admin_user();
        if (!admin) {
            open_login();
            return;
        }
        if (db::get_all_settings().value(QStringLiteral("skip_login")) == QLatin1String("1")) {
            open_main(*admin, false);
            return;
        }
        if (startup::admin_has_default_password(admin)) {
            open_main(*admin, true);
            return;
        }
        open_login();
    } catch (const std::exception& e) {
        fail(db::french_message(e));
    } catch (...) {
        fail(QStringLiteral("erreur inconnue"));
    }
}

void StartupController::open_login() {
    m_login = new LoginWindow;
    connect(m_login, &LoginWindow::logged_in, this, &StartupController::on_logged_in);
    connect(m_login, &LoginWindow::dismissed, this, &StartupController::on_login_dismissed);
    m_login->show();
    m_login->activateWindow();
}

void StartupController::open_main(const db::Record& user, bool welcome) {
    m_main = new MainApplication(db::public_user(user), m_screens);
    // Queued: the window's own handler has returned before it is deleted.
    connect(m_main, &MainApplication::logged_out, this, &StartupController::on_logged_out,
            Qt::QueuedConnection);
    connect(m_main, &MainApplication::quit_confirmed, this, &StartupController::on_quit,
            Qt::QueuedConnection);
    m_main->show();
    // The window that had the keyboard is gone: this one takes it.
    m_main->activateWindow();
    if (welcome) {
        MainApplication* window = m_main;
        m_welcome = new QTimer(window);
        m_welcome->setSingleShot(true);
        m_welcome->setInterval(startup::kWelcomeDelayMs);
        connect(m_welcome, &QTimer::timeout, window, [window] {
            if (window->isVisible())
                prompt::info(window, startup::kWelcomeTitle, startup::kWelcomeText);
        });
        // A confirmed logout or quit cancels a welcome not yet shown: the
        // window may live on for a moment before its deletion.
        connect(window, &MainApplication::logged_out, m_welcome, &QTimer::stop);
        connect(window, &MainApplication::quit_confirmed, m_welcome, &QTimer::stop);
        m_welcome->start();
    }
    emit main_window_opened(m_main);
}

void StartupController::on_logged_in(const db::Record& user) {
    release(m_login);
    try {
        open_main(user, false);
    } catch (const std::exception& e) {
        fail(db::french_message(e));
    } catch (...) {
        fail(QStringLiteral("erreur inconnue"));
    }
}

void StartupController::on_logged_out() {
    release(m_main);
    start_app();
}

void StartupController::on_quit() {
    release(m_main);
    emit finished(0);
}

void StartupController::on_login_dismissed() {
    release(m_login);
    emit finished(0);
}

void StartupController::fail(const QString& message) {
    prompt::error(nullptr, QStringLiteral("Erreur"),
                  QStringLiteral("Le programme ne peut pas demarrer:\n") + message);
    emit finished(1);
}
