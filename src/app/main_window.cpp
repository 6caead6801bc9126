#include "app/main_window.h"

#include "app/startup.h"
#include "app/startup_chores.h"
#include "database/backup.h"
#include "database/consultations.h"
#include "database/leftovers.h"
#include "database/paths.h"
#include "database/settings.h"
#include "database/users.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "views/base/base_view.h"
#include "views/base/frames.h"
#include "views/base/prompt.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

MainApplication::MainApplication(db::Record user, ScreenTable screens, QWidget* parent)
    : QWidget(parent)
    , m_current_user(std::move(user)) {
    setWindowTitle(constants::APP_NAME + QStringLiteral(" v") + constants::APP_VERSION);
    resize(1200, 750);
    setMinimumSize(1000, 600);
    setObjectName(QStringLiteral("main_window"));

    // A shared file named in the settings replaces the local one; a failure
    // here leaves the file in force as it was. One that the start could not
    // reach stays out of this session, as the start said.
    try {
        const QString network_path = db::get_setting(QStringLiteral("network_db_path"));
        if (!network_path.isEmpty() && network_path != startup::unreachable_shared_file())
            db::set_network_db_path(network_path);
    } catch (const std::exception&) {
    }

    setup_style();
    build_ui(std::move(screens));
    show_view(screen::dashboard);
    // The window itself holds the focus at first, so that the search field
    // keeps its placeholder, and takes it back from the field on a click
    // anywhere that takes no focus of its own.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - 1200) / 2, area.y() + (area.height() - 750) / 2);
    }

    auto* refresh_key = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refresh_key, &QShortcut::activated, this,
            [this] { run_guarded(this, [this] { refresh_view(); }); });
    auto* quit_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit_key, &QShortcut::activated, this, [this] { run_guarded(this, [this] { quit_app(); }); });
    prepare_chores();
    // The daily copy waits for the first paint (see event()): the first
    // start of a day shows the window at once instead of after the copy.
}

bool MainApplication::event(QEvent* event) {
    if (event->type() == QEvent::Paint && m_backup_due) {
        m_backup_due = false;
        // Queued: the paint finishes and reaches the screen first.
        QTimer::singleShot(0, this, &MainApplication::start_chores);
    }
    return QWidget::event(event);
}

// What the thread needs is read here, on the window's thread, with the
// window's other reads; the sweep, the copy of the file and its check run
// on their own once the window has been painted.
void MainApplication::prepare_chores() {
    db::AttachmentSweep sweep;
    try {
        sweep = {db::attachments_dir(), db::get_db_path(), db::local_db_path(), utils::process_start()};
    } catch (const std::exception&) {
        // The file in use is out of reach: nothing can be swept or copied.
        return;
    }
    m_chores = std::make_unique<StartupChores>(std::move(sweep), db::daily_backup());
    connect(m_chores.get(), &StartupChores::copying, this, [this] { m_top_bar->backup_status()->show(); });
    connect(m_chores.get(), &StartupChores::finished, this, [this] {
        m_top_bar->backup_status()->hide();
        emit daily_backup_done();
    });
}

void MainApplication::start_chores() {
    if (!m_chores) {
        emit daily_backup_done();
        return;
    }
    if (!m_closing)
        m_chores->start();
}

// Logging out or quitting drops a copy under way; the window's deletion
// waits for the thread to end.
void MainApplication::stop_chores() {
    if (m_chores)
        m_chores->cancel();
}

MainApplication::~MainApplication() {
    // Before the widgets go: nothing is left to report to them.
    m_chores.reset();
}

void MainApplication::setup_style() {
    // The application's look (style and stylesheet) is installed once for
    // the whole run; only the window's own background is set here.
    set_background(this, QStringLiteral("bg"));
}

void MainApplication::build_ui(ScreenTable screens) {
    auto* main_container = new QHBoxLayout(this);
    main_container->setContentsMargins(0, 0, 0, 0);
    main_container->setSpacing(0);
    m_sidebar = new Sidebar(this, screens, m_current_user);
    main_container->addWidget(m_sidebar);

    auto* content = new QWidget(this);
    set_background(content, QStringLiteral("bg"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(0);
    m_top_bar = new TopBar(content, screens);
    content_layout->addWidget(m_top_bar);
    QFrame* shadow = colored_frame(content, QStringLiteral("top_bar_shadow"), QStringLiteral("shadow_light"));
    shadow->setFixedHeight(2);
    content_layout->addWidget(shadow);
    m_screen_host = new ScreenHost(content, std::move(screens), this);
    content_layout->addWidget(m_screen_host, 1);
    main_container->addWidget(content, 1);

    connect(m_sidebar, &Sidebar::screen_chosen, this, &MainApplication::open_screen);
    connect(m_top_bar, &TopBar::screen_chosen, this, &MainApplication::open_screen);
    connect(m_sidebar, &Sidebar::logout_requested, this, [this] { run_guarded(this, [this] { logout(); }); });
}

void MainApplication::show_view(const QString& name) {
    m_sidebar->set_current(name);
    const ScreenEntry* screen = m_screen_host->entry(name);
    m_top_bar->set_title(screen ? screen->label : QString());
    m_screen_host->show_screen(name);
}

// What the sidebar and the search ask for; a failing refresh is told in
// an "Erreur" box and the screen stays shown.
void MainApplication::open_screen(const QString& name) {
    run_guarded(this, [this, &name] { show_view(name); });
}

void MainApplication::refresh_view() {
    const QString current = current_view_name();
    // A screen that could not be built is tried again, as at its next
    // display.
    if (m_screen_host->error_panel(current)) {
        show_view(current);
        return;
    }
    if (BaseView* shown = view(current))
        shown->reload();
}

bool MainApplication::hand_off(const QString& name, qint64 patient_id) {
    bool opened = false;
    run_guarded(this, [&] {
        show_view(name);
        if (const ErrorPanel* panel = m_screen_host->error_panel(name))
            throw std::runtime_error(QStringLiteral("L'ecran %1 n'a pas pu etre ouvert:\n%2")
                                         .arg(m_screen_host->entry(name)->label, panel->failure())
                                         .toStdString());
        BaseView* target = view(name);
        if (!target)
            throw std::runtime_error(QStringLiteral("Ecran inconnu: %1").arg(name).toStdString());
        if (!target->accepts_patient_hand_off())
            throw std::runtime_error(QStringLiteral("L'ecran %1 n'ouvre pas de formulaire pour un patient.")
                                         .arg(m_screen_host->entry(name)->label)
                                         .toStdString());
        target->open_patient_form(patient_id);
        opened = true;
    });
    return opened;
}

void MainApplication::logout() {
    if (!prompt::yes_no(this, QStringLiteral("Deconnexion"),
                        QStringLiteral("Voulez-vous vous deconnecter ?")))
        return;
    db::log_audit(m_current_user.integer(u"id"), QStringLiteral("LOGOUT"));
    m_closing = true;
    stop_chores();
    close();
    emit logged_out();
}

void MainApplication::quit_app() {
    if (!prompt::yes_no(this, QStringLiteral("Quitter"),
                        QStringLiteral("Voulez-vous quitter ") + constants::APP_NAME + QStringLiteral(" ?")))
        return;
    db::log_audit(m_current_user.integer(u"id"), QStringLiteral("LOGOUT"));
    m_closing = true;
    stop_chores();
    close();
    emit quit_confirmed();
}

void MainApplication::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    run_guarded(this, [this] { quit_app(); });
}
