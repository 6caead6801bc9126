#include "app/main_window.h"

#include "app/startup.h"
#include "app/startup_chores.h"
#include "database/backup.h"
#include "database/consultations.h"
#include "database/error.h"
#include "database/global_search.h"
#include "database/leftovers.h"
#include "database/paths.h"
#include "database/settings.h"
#include "database/users.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/base_view.h"
#include "views/base/labels.h"
#include "views/base/placeholder_view.h"
#include "views/base/prompt.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using constants::color;

namespace {

constexpr int kClockPeriodMs = 30000;
constexpr int kSearchDelayMs = 200;
const QString kSearchPlaceholder = QStringLiteral("Recherche globale...");
const char* const kNavName = "calvenor_nav_name";

QString background(const QString& colour_name) {
    return QStringLiteral("background-color: %1;").arg(color(colour_name));
}

// A sidebar row in one colour. Its one-pixel border takes the accent colour
// while the row holds the keyboard focus.
QString nav_row_style(const QFrame* frame, const QString& colour_name) {
    return QStringLiteral(
               "#%1 { background-color: %2; border: 1px solid %2; } #%1:focus { border-color: %3; }")
        .arg(frame->objectName(), color(colour_name), color(QStringLiteral("sidebar_accent")));
}

QFrame* line(QWidget* parent, const QString& colour_name, int thickness) {
    auto* frame = new QFrame(parent);
    frame->setFixedHeight(thickness);
    set_background(frame, colour_name);
    return frame;
}

// The first character of a text, a character outside the BMP included.
QString first_character(const QString& text) {
    if (text.isEmpty())
        return {};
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

QString clock_text(const QDateTime& moment) {
    return moment.toString(QStringLiteral("dd/MM  HH:mm"));
}

QString user_initials(const db::Record& user) {
    return (first_character(user.text(u"first_name")) + first_character(user.text(u"last_name"))).toUpper();
}

QString sidebar_display_name(const QString& active_doctor_name, const db::Record& user) {
    if (!active_doctor_name.isEmpty())
        return active_doctor_name;
    return user.text(u"title") + u' ' + user.text(u"last_name");
}

QString search_display_text(const db::Record& result) {
    const QString shown = u'[' + result.text(u"type") + QStringLiteral("] ") + result.text(u"text");
    // A result without detail (a patient without telephone) ends with its text.
    const QString detail = result.text(u"detail");
    return detail.isEmpty() ? shown : shown + QStringLiteral(" - ") + detail;
}

QString search_target_screen(const QString& type) {
    static const std::map<QString, QString> targets = {
        {QStringLiteral("patient"), screen::patients},
        {QStringLiteral("medicament"), screen::prescriptions},
        {QStringLiteral("consultation"), screen::consultations},
        {QStringLiteral("document"), screen::documents},
    };
    const auto it = targets.find(type);
    return it == targets.end() ? QString() : it->second;
}

ErrorPanel::ErrorPanel(QWidget* parent, const QString& name, const QString& failure)
    : QFrame(parent)
    , m_name(name)
    , m_failure(failure)
    , m_label(create_text_label(this, QStringLiteral("Erreur: ") + name + u'\n' + failure, 10,
                                QStringLiteral("danger"))) {
    set_background(this, QStringLiteral("bg"));
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->addWidget(m_label, 0, Qt::AlignTop | Qt::AlignHCenter);
    layout->addStretch();
}

QString ErrorPanel::text() const {
    return m_label->text();
}

MainApplication::MainApplication(db::Record user, ScreenTable screens, QWidget* parent)
    : QWidget(parent)
    , m_current_user(std::move(user))
    , m_screens(std::move(screens)) {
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
    build_ui();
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
    connect(m_chores.get(), &StartupChores::copying, this, [this] { m_backup_status->show(); });
    connect(m_chores.get(), &StartupChores::finished, this, [this] {
        m_backup_status->hide();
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

void MainApplication::build_ui() {
    auto* main_container = new QHBoxLayout(this);
    main_container->setContentsMargins(0, 0, 0, 0);
    main_container->setSpacing(0);
    main_container->addWidget(build_sidebar());

    auto* content = new QWidget(this);
    set_background(content, QStringLiteral("bg"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(0);
    content_layout->addWidget(build_top_bar());
    content_layout->addWidget(line(content, QStringLiteral("shadow_light"), 2));

    m_view_container = new QWidget(content);
    m_view_container->setObjectName(QStringLiteral("view_container"));
    set_background(m_view_container, QStringLiteral("bg"));
    m_view_layout = new QGridLayout(m_view_container);
    m_view_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->addWidget(m_view_container, 1);
    main_container->addWidget(content, 1);
}

QWidget* MainApplication::build_sidebar() {
    auto* sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(220);
    set_background(sidebar, QStringLiteral("bg_sidebar"));
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QLabel* app_name = create_text_label(sidebar, constants::APP_NAME, 14, QStringLiteral("#FFFFFF"), true);
    app_name->setMargin(20);
    app_name->setAlignment(Qt::AlignCenter);
    layout->addWidget(app_name);
    layout->addWidget(line(sidebar, QStringLiteral("sidebar_separator"), 1));
    layout->addSpacing(10);

    for (const ScreenEntry& screen : m_screens) {
        NavButton nav;
        nav.frame = new QFrame(sidebar);
        nav.frame->setCursor(Qt::PointingHandCursor);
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
        // Presses and hovering on the label count as the row's.
        nav.label = create_text_label(nav.frame, QStringLiteral("  ") + screen.label, app_font(10),
                                      QStringLiteral("sidebar_text"), {QString(), true});
        nav.label->setContentsMargins(12, 10, 0, 10);
        row->addWidget(nav.indicator);
        row->addWidget(nav.label, 1);
        layout->addWidget(nav.frame);
        m_nav_buttons.emplace(screen.name, nav);
    }
    restyle_nav(QString());
    layout->addStretch(1);

    layout->addWidget(line(sidebar, QStringLiteral("sidebar_separator"), 1));
    auto* user_row = new QWidget(sidebar);
    auto* user_layout = new QHBoxLayout(user_row);
    user_layout->setContentsMargins(15, 12, 15, 12);
    user_layout->setSpacing(10);
    user_layout->addWidget(new Avatar(user_row, user_initials(m_current_user)), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_user_name = create_text_label(
        user_row, sidebar_display_name(db::get_active_doctor_name(m_current_user), m_current_user), 9,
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
    layout->addWidget(user_row);
    return sidebar;
}

QWidget* MainApplication::build_top_bar() {
    auto* top_bar = new QFrame(this);
    top_bar->setFixedHeight(50);
    set_background(top_bar, QStringLiteral("bg_card"));
    auto* layout = new QHBoxLayout(top_bar);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(0);

    m_page_title = create_text_label(top_bar, QString(), 12, QStringLiteral("text"), true);
    // As wide as the longest title, so that the search box beside it stays
    // in one place whichever screen shows.
    int title_width = 0;
    for (const ScreenEntry& screen : m_screens)
        title_width = std::max(title_width, m_page_title->fontMetrics().horizontalAdvance(screen.label));
    m_page_title->setFixedWidth(title_width + 1);
    layout->addWidget(m_page_title);
    layout->addSpacing(30);

    auto* box = new QFrame(top_bar);
    box->setObjectName(QStringLiteral("search_box"));
    box->setStyleSheet(
        QStringLiteral("#search_box { background: white; border: 1px solid %1; }").arg(color("border")));
    auto* box_layout = new QHBoxLayout(box);
    box_layout->setContentsMargins(8, 2, 4, 2);
    box_layout->setSpacing(4);
    QLabel* glyph = create_text_label(box, QStringLiteral("\u2315"), 11, QStringLiteral("text_light"));
    m_global_search = new AutocompleteEntry(
        box, [this](const QString& text) { return global_search_fetch(text); },
        [this](const QString& chosen) {
            run_guarded(this, [this, chosen] { global_search_select(chosen); });
        },
        30);
    // Its queries read whole tables: asked once typing pauses, not at
    // every key.
    m_global_search->set_fetch_delay(kSearchDelayMs);
    m_global_search->setFont(app_font(9));
    m_global_search->setFrame(false);
    m_global_search->installEventFilter(this);
    on_search_blur();
    // A click anywhere in the box, the glyph included, goes to the field.
    box->setFocusProxy(m_global_search);
    box->setFocusPolicy(Qt::ClickFocus);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    box_layout->addWidget(glyph);
    box_layout->addWidget(m_global_search);
    layout->addWidget(box, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    m_backup_status = create_text_label(top_bar, QStringLiteral("Sauvegarde du jour en cours..."), 9,
                                        QStringLiteral("text_secondary"));
    m_backup_status->hide();
    layout->addWidget(m_backup_status);
    layout->addSpacing(15);

    m_clock_label = create_text_label(top_bar, QString(), 9, QStringLiteral("text_secondary"), true);
    layout->addWidget(m_clock_label);

    m_clock_timer = new QTimer(this);
    m_clock_timer->setSingleShot(true);
    m_clock_timer->setInterval(kClockPeriodMs);
    connect(m_clock_timer, &QTimer::timeout, this, &MainApplication::update_clock);
    update_clock();
    return top_bar;
}

void MainApplication::on_search_focus() {
    if (m_global_search->text() == kSearchPlaceholder) {
        m_global_search->clear();
        m_global_search->setStyleSheet(QStringLiteral("color: black;"));
    }
}

void MainApplication::on_search_blur() {
    if (m_global_search->text().isEmpty()) {
        m_global_search->setText(kSearchPlaceholder);
        m_global_search->setStyleSheet(QStringLiteral("color: gray;"));
    }
}

void MainApplication::update_clock() {
    m_clock_label->setText(clock_text(utils::now()));
    m_clock_timer->start();
}

const ScreenEntry* MainApplication::entry(const QString& name) const {
    for (const ScreenEntry& screen : m_screens)
        if (screen.name == name)
            return &screen;
    return nullptr;
}

BaseView* MainApplication::view(const QString& name) const {
    const auto it = m_views.find(name);
    return it == m_views.end() ? nullptr : dynamic_cast<BaseView*>(it->second);
}

void MainApplication::restyle_nav(const QString& current) {
    for (auto& [name, nav] : m_nav_buttons) {
        const bool active = name == current;
        const QString row = background(active ? "bg_sidebar_active" : "bg_sidebar");
        nav.frame->setStyleSheet(nav_row_style(nav.frame, active ? "bg_sidebar_active" : "bg_sidebar"));
        nav.label->setStyleSheet(
            row + QStringLiteral("color: %1;").arg(active ? QStringLiteral("white") : color("sidebar_text")));
        nav.label->setFont(app_font(10, active));
        nav.indicator->setStyleSheet(background(active ? "sidebar_accent" : "bg_sidebar"));
    }
}

void MainApplication::set_nav_hover(const QString& name, bool hover) {
    if (name == m_current_view_name)
        return;
    const auto it = m_nav_buttons.find(name);
    if (it == m_nav_buttons.end())
        return;
    const QString row = background(hover ? "bg_sidebar_hover" : "bg_sidebar");
    it->second.frame->setStyleSheet(
        nav_row_style(it->second.frame, hover ? "bg_sidebar_hover" : "bg_sidebar"));
    it->second.label->setStyleSheet(row + QStringLiteral("color: %1;").arg(color("sidebar_text")));
}

void MainApplication::show_view(const QString& name) {
    restyle_nav(name);
    const ScreenEntry* screen = entry(name);
    m_page_title->setText(screen ? screen->label : QString());
    for (auto& [key, widget] : m_views)
        widget->hide();
    drop_error_panel(name);
    if (!m_views.count(name))
        create_view(name);
    m_current_view_name = name;
    const auto it = m_views.find(name);
    if (it == m_views.end())
        return;
    it->second->show();
    if (auto* base = dynamic_cast<BaseView*>(it->second))
        base->refresh();
}

void MainApplication::create_view(const QString& name) {
    const ScreenEntry* screen = entry(name);
    if (!screen)
        return;
    QWidget* created = nullptr;
    try {
        created = screen->factory ? screen->factory(m_view_container, this)
                                  : new PlaceholderView(m_view_container, this, screen->label);
    } catch (const std::exception& e) {
        created = new ErrorPanel(m_view_container, name, db::french_message(e));
    } catch (...) {
        created = new ErrorPanel(m_view_container, name, QStringLiteral("erreur inconnue"));
    }
    m_view_layout->addWidget(created, 0, 0);
    m_views.emplace(name, created);
}

// A screen whose construction failed (a file locked for a moment, a share
// that dropped) is built again at its next display instead of keeping its
// error panel until the logout.
void MainApplication::drop_error_panel(const QString& name) {
    const auto it = m_views.find(name);
    if (it == m_views.end() || !dynamic_cast<ErrorPanel*>(it->second))
        return;
    QWidget* panel = it->second;
    m_views.erase(it);
    m_view_layout->removeWidget(panel);
    panel->hide();
    panel->deleteLater();
}

void MainApplication::refresh_view() {
    const auto it = m_views.find(m_current_view_name);
    if (it != m_views.end() && dynamic_cast<ErrorPanel*>(it->second)) {
        show_view(m_current_view_name);
        return;
    }
    if (BaseView* current = view(m_current_view_name))
        current->reload();
}

bool MainApplication::hand_off(const QString& name, qint64 patient_id) {
    bool opened = false;
    run_guarded(this, [&] {
        show_view(name);
        const auto it = m_views.find(name);
        if (it == m_views.end())
            throw std::runtime_error(QStringLiteral("Ecran inconnu: %1").arg(name).toStdString());
        if (auto* panel = dynamic_cast<ErrorPanel*>(it->second))
            throw std::runtime_error(QStringLiteral("L'ecran %1 n'a pas pu etre ouvert:\n%2")
                                         .arg(entry(name)->label, panel->failure())
                                         .toStdString());
        auto* target = static_cast<BaseView*>(it->second);
        if (!target->accepts_patient_hand_off())
            throw std::runtime_error(QStringLiteral("L'ecran %1 n'ouvre pas de formulaire pour un patient.")
                                         .arg(entry(name)->label)
                                         .toStdString());
        target->open_patient_form(patient_id);
        opened = true;
    });
    return opened;
}

QStringList MainApplication::global_search_fetch(const QString& text) {
    m_search_results = db::global_search(text);
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_search_results->size()));
    for (const db::Record& result : *m_search_results)
        out << search_display_text(result);
    return out;
}

void MainApplication::global_search_select(const QString& chosen) {
    if (!m_search_results)
        return;
    for (const db::Record& result : *m_search_results) {
        if (search_display_text(result) != chosen)
            continue;
        const QString target = search_target_screen(result.text(u"type"));
        if (!target.isEmpty())
            show_view(target);
        return;
    }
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

bool MainApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_global_search) {
        if (event->type() == QEvent::FocusIn)
            on_search_focus();
        else if (event->type() == QEvent::FocusOut)
            on_search_blur();
        return false;
    }
    const bool left_press = event->type() == QEvent::MouseButtonPress &&
                            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    // Space or Return on a focused link or entry acts as a press; held
    // down, it acts once.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool activating =
        key && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    if (watched == m_logout_link) {
        if (left_press || (activating && !key->isAutoRepeat()))
            run_guarded(this, [this] { logout(); });
        return activating;
    }
    const QString nav_name = watched->property(kNavName).toString();
    if (nav_name.isEmpty())
        return false;
    if (activating) {
        if (!key->isAutoRepeat())
            run_guarded(this, [this, nav_name] { show_view(nav_name); });
        return true;
    }
    if (left_press)
        run_guarded(this, [this, nav_name] { show_view(nav_name); });
    else if (event->type() == QEvent::Enter)
        set_nav_hover(nav_name, true);
    else if (event->type() == QEvent::Leave)
        set_nav_hover(nav_name, false);
    return false;
}
