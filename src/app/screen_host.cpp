/*
 * Builds screens on demand and stacks them in one grid cell, with at most one visible. show_screen
 * hides what m_views holds, discards a leftover error panel, calls create_view when the name has
 * no widget, then shows and refreshes the result. The map stores screens and panels alike as plain
 * widgets, so view and error_panel tell them apart by dynamic_cast.
 */
#include "app/screen_host.h"

#include "core/error.h"
#include "views/base/base_view.h"
#include "views/base/labels.h"
#include "views/base/placeholder_view.h"
#include "views/base/style.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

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

ScreenHost::ScreenHost(QWidget* parent, ScreenTable screens, AppContext* app)
    : QWidget(parent)
    , m_screens(std::move(screens))
    , m_app(app)
    , m_layout(new QGridLayout(this)) {
    setObjectName(QStringLiteral("view_container"));
    set_background(this, QStringLiteral("bg"));
    m_layout->setContentsMargins(0, 0, 0, 0);
}

const ScreenEntry* ScreenHost::entry(const QString& name) const {
    for (const ScreenEntry& screen : m_screens)
        if (screen.name == name)
            return &screen;
    return nullptr;
}

BaseView* ScreenHost::view(const QString& name) const {
    const auto it = m_views.find(name);
    return it == m_views.end() ? nullptr : dynamic_cast<BaseView*>(it->second);
}

ErrorPanel* ScreenHost::error_panel(const QString& name) const {
    const auto it = m_views.find(name);
    return it == m_views.end() ? nullptr : dynamic_cast<ErrorPanel*>(it->second);
}

void ScreenHost::show_screen(const QString& name) {
    for (auto& [key, widget] : m_views)
        widget->hide();
    // Must come before the lookup below: a panel still in the map would count as a built screen
    // and block the retry.
    drop_error_panel(name);
    if (!m_views.count(name))
        create_view(name);
    // Set even for a name outside the table, and before the refresh, so a refresh that raises
    // leaves this name current.
    m_current_name = name;
    const auto it = m_views.find(name);
    if (it == m_views.end())
        return;
    it->second->show();
    // A panel is not a BaseView, so it is shown without a refresh.
    if (auto* base = dynamic_cast<BaseView*>(it->second))
        base->refresh();
}

void ScreenHost::create_view(const QString& name) {
    const ScreenEntry* screen = entry(name);
    if (!screen)
        return;
    QWidget* created = nullptr;
    try {
        created =
            screen->factory ? screen->factory(this, m_app) : new PlaceholderView(this, m_app, screen->label);
    } catch (const std::exception& e) {
        // The exception stops here: the panel enters the map like a screen, and show_screen
        // displays it the same way.
        created = new ErrorPanel(this, name, db::french_message(e));
    } catch (...) {
        created = new ErrorPanel(this, name, QStringLiteral("erreur inconnue"));
    }
    m_layout->addWidget(created, 0, 0);
    m_views.emplace(name, created);
}

// A screen whose construction failed (a file locked for a moment, a share
// that dropped) is built again at its next display instead of keeping its
// error panel until the logout.
void ScreenHost::drop_error_panel(const QString& name) {
    ErrorPanel* panel = error_panel(name);
    if (!panel)
        return;
    // The entry goes first so that create_view can emplace under this name again; the panel,
    // hidden at once, is deleted when control returns to the event loop.
    m_views.erase(name);
    m_layout->removeWidget(panel);
    panel->hide();
    panel->deleteLater();
}
