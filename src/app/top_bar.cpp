/*
 * Builds the band above the screens and drives its search field and clock. A typed text goes from
 * the AutocompleteEntry to global_search_fetch, which stores the records found and returns one
 * display line for each; the line picked comes back to global_search_select, which finds its
 * record again by that text and emits screen_chosen. Both steps depend on search_display_text
 * giving the same line for the same record. An event filter swaps the placeholder in and out on
 * focus changes, and a single-shot timer restarted by update_clock refreshes the time.
 */
#include "app/top_bar.h"

#include "database/global_search.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "views/base/app_context.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/labels.h"
#include "views/base/style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

constexpr int kClockPeriodMs = 30000;
constexpr int kSearchDelayMs = 200;
const QString kSearchPlaceholder = QStringLiteral("Recherche globale...");

} // namespace

QString clock_text(const QDateTime& moment) {
    return moment.toString(QStringLiteral("dd/MM  HH:mm"));
}

QString search_display_text(const db::Record& result) {
    // For type "document", text "Radio" and detail "page 2" the line reads "[document] Radio -
    // page 2".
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
    // An unlisted type gives an empty name, which global_search_select takes as no screen to ask
    // for.
    return it == targets.end() ? QString() : it->second;
}

TopBar::TopBar(QWidget* parent, const ScreenTable& screens)
    : QFrame(parent) {
    setFixedHeight(50);
    set_background(this, QStringLiteral("bg_card"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(0);

    m_page_title = create_text_label(this, QString(), 12, QStringLiteral("text"), true);
    // As wide as the longest title, so that the search box beside it stays
    // in one place whichever screen shows.
    int title_width = 0;
    for (const ScreenEntry& screen : screens)
        title_width = std::max(title_width, m_page_title->fontMetrics().horizontalAdvance(screen.label));
    m_page_title->setFixedWidth(title_width + 1);
    layout->addWidget(m_page_title);
    layout->addSpacing(30);
    layout->addWidget(build_search_box(), 0, Qt::AlignVCenter);
    layout->addStretch(1);

    m_backup_status = create_text_label(this, QStringLiteral("Sauvegarde du jour en cours..."), 9,
                                        QStringLiteral("text_secondary"));
    m_backup_status->hide();
    layout->addWidget(m_backup_status);
    layout->addSpacing(15);

    m_clock_label = create_text_label(this, QString(), 9, QStringLiteral("text_secondary"), true);
    layout->addWidget(m_clock_label);

    m_clock_timer = new QTimer(this);
    // One shot per start: update_clock sets the label and starts the timer again, so the first
    // call below also begins the cycle. The minute shown can lag by about thirty seconds.
    m_clock_timer->setSingleShot(true);
    m_clock_timer->setInterval(kClockPeriodMs);
    connect(m_clock_timer, &QTimer::timeout, this, &TopBar::update_clock);
    update_clock();
}

QWidget* TopBar::build_search_box() {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("search_box"));
    box->setStyleSheet(QStringLiteral("#search_box { background: white; border: 1px solid %1; }")
                           .arg(constants::color("border")));
    auto* box_layout = new QHBoxLayout(box);
    box_layout->setContentsMargins(8, 2, 4, 2);
    box_layout->setSpacing(4);
    QLabel* glyph = create_text_label(box, QStringLiteral("\u2315"), 11, QStringLiteral("text_light"));
    m_global_search = new AutocompleteEntry(
        box, [this](const QString& text) { return global_search_fetch(text); },
        [this](const QString& chosen) { global_search_select(chosen); }, 30);
    // Its queries read whole tables: asked once typing pauses, not at
    // every key.
    m_global_search->set_fetch_delay(kSearchDelayMs);
    m_global_search->setFont(app_font(9));
    m_global_search->setFrame(false);
    m_global_search->installEventFilter(this);
    // Called once by hand: no focus event has arrived yet, and an empty field needs its
    // placeholder.
    on_search_blur();
    // A click anywhere in the box, the glyph included, goes to the field.
    box->setFocusProxy(m_global_search);
    box->setFocusPolicy(Qt::ClickFocus);
    // The label lets clicks fall through to the box, whose focus proxy passes the focus to the
    // field.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    box_layout->addWidget(glyph);
    box_layout->addWidget(m_global_search);
    return box;
}

void TopBar::set_title(const QString& title) {
    m_page_title->setText(title);
}

bool TopBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_global_search) {
        if (event->type() == QEvent::FocusIn)
            on_search_focus();
        else if (event->type() == QEvent::FocusOut)
            on_search_blur();
    }
    // The event is observed, not consumed: returning true would keep the field from handling its
    // own focus change.
    return false;
}

void TopBar::on_search_focus() {
    // The placeholder is real text in the field, so it is recognised by comparison; a query typed
    // earlier stays when the focus returns.
    if (m_global_search->text() == kSearchPlaceholder) {
        m_global_search->clear();
        m_global_search->setStyleSheet(QStringLiteral("color: black;"));
    }
}

void TopBar::on_search_blur() {
    if (m_global_search->text().isEmpty()) {
        m_global_search->setText(kSearchPlaceholder);
        m_global_search->setStyleSheet(QStringLiteral("color: gray;"));
    }
}

void TopBar::update_clock() {
    m_clock_label->setText(clock_text(utils::now()));
    m_clock_timer->start();
}

QStringList TopBar::global_search_fetch(const QString& text) {
    // If the search throws, the assignment never happens and the results of the previous fetch
    // stay in place.
    m_search_results = db::global_search(text);
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_search_results->size()));
    for (const db::Record& result : *m_search_results)
        out << search_display_text(result);
    return out;
}

void TopBar::global_search_select(const QString& chosen) {
    if (!m_search_results)
        return;
    for (const db::Record& result : *m_search_results) {
        // Matching goes by displayed text, and the return after the first hit means that two
        // records with identical lines emit screen_chosen once at most. A line whose type has no
        // screen emits nothing.
        if (search_display_text(result) != chosen)
            continue;
        const QString target = search_target_screen(result.text(u"type"));
        if (!target.isEmpty())
            emit screen_chosen(target);
        return;
    }
}
