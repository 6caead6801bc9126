#include "views/dashboard/dashboard_view.h"

#include "database/appointments.h"
#include "database/statistics.h"
#include "utils/clock.h"
#include "views/base/cards.h"
#include "views/base/labels.h"
#include "views/base/light_widgets.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace dr = dashboard_rules;

namespace {

constexpr int kChartHeight = 180;
// The screen holds hundreds of labels; presses and hovering on one count as
// the area's it sits on.
const LabelOptions kClickThrough{QString(), true};

QLabel* badge(QWidget* parent, const QString& text, const QString& color) {
    QLabel* label =
        create_text_label(parent, text, app_font(8, true), QStringLiteral("#FFFFFF"), {color, true});
    label->setContentsMargins(6, 2, 6, 2);
    return label;
}

QVBoxLayout* column_of(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

QLabel* no_data(QWidget* parent) {
    QLabel* label = create_text_label(parent, QStringLiteral("Pas de donnees"), app_font(9),
                                      QStringLiteral("text_light"), kClickThrough);
    label->setObjectName(QStringLiteral("chart_empty"));
    return label;
}

QWidget* vertical_bars(QWidget* parent, std::vector<dr::ChartItem> items, const QString& color) {
    if (items.empty())
        return no_data(parent);
    return new BarChartWidget(parent, std::move(items), color);
}

QWidget* horizontal_bars(QWidget* parent, const std::vector<dr::ChartItem>& items) {
    if (items.empty())
        return no_data(parent);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("horizontal_bars"));
    auto* rows = column_of(box);
    for (const dr::BarRow& bar : dr::horizontal_bars(items)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel* label = create_text_label(box, bar.label, app_font(8), QStringLiteral("text"), kClickThrough);
        label->setFixedWidth(chars_width(label, 18));
        row->addWidget(label);
        row->addWidget(new BarTrackWidget(box, bar.share, bar.color), 1);
        QLabel* value =
            create_text_label(box, bar.value, app_font(8, true), QStringLiteral("text"), kClickThrough);
        // Five characters, or more for a larger count: never a clipped figure.
        value->setMinimumWidth(chars_width(value, 5));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        rows->addLayout(row);
    }
    return box;
}

// A card of the page holding one widget under its title.
QFrame* card_with(QWidget* parent, const QString& title, const std::function<QWidget*(QWidget*)>& fill) {
    const Card card = create_card(parent, title);
    column_of(card.content)->addWidget(fill(card.content));
    return card.frame;
}

} // namespace

WaitingRow::WaitingRow(QWidget* parent, Content content, std::function<void()> on_badge)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_on_badge(std::move(on_badge)) {
    setObjectName(QStringLiteral("waiting_row"));
    setFixedHeight(HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    make_accessible_button(this, m_content.time + u' ' + m_content.patient + u' ' + badge_text().trimmed());
}

QString WaitingRow::badge_text() const {
    return u' ' + dr::status_label(m_content.status) + u' ';
}

QRect WaitingRow::badge_rect() const {
    const QFontMetrics fm(app_font(8, true));
    const QSize size(fm.horizontalAdvance(badge_text()) + 8, fm.height() + 4);
    return {width() - size.width(), (height() - size.height()) / 2, size.width(), size.height()};
}

QSize WaitingRow::sizeHint() const {
    return {400, HEIGHT};
}

void WaitingRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor status_color(dr::status_color(m_content.status));
    p.fillRect(QRect(0, 0, 4, HEIGHT), status_color);
    int x = 14;
    const auto draw = [&](const QString& text, const QFont& font, const QColor& color, int min_width) {
        p.setFont(font);
        p.setPen(color);
        const int w = std::max(min_width, QFontMetrics(font).horizontalAdvance(text));
        p.drawText(QRect(x, 0, w, HEIGHT), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += w + 10;
    };
    const QColor text(style_color(QStringLiteral("text")));
    const QFont time_font = app_font(10, true);
    draw(m_content.time, time_font, text, QFontMetrics(time_font).horizontalAdvance(QLatin1Char('0')) * 5);
    draw(m_content.patient, app_font(10), text, 0);
    if (m_content.waiting)
        draw(m_content.waiting->text, app_font(8), QColor(m_content.waiting->color), 0);
    const QRect badge = badge_rect();
    p.fillRect(badge, status_color);
    p.setFont(app_font(8, true));
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, badge_text());
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(badge.adjusted(2, 2, -3, -3));
    }
}

void WaitingRow::mouseMoveEvent(QMouseEvent* event) {
    setCursor(badge_rect().contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void WaitingRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && badge_rect().contains(event->position().toPoint()))
        run_guarded(this, m_on_badge);
}

void WaitingRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        run_guarded(this, m_on_badge);
    else
        QWidget::keyPressEvent(event);
}

BarChartWidget::BarChartWidget(QWidget* parent, std::vector<dr::ChartItem> items, const QString& color)
    : QWidget(parent)
    , m_chart(dr::vertical_chart(items))
    , m_color(color) {
    setObjectName(QStringLiteral("bar_chart"));
    setFixedHeight(kChartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarChartWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), QColor(style_color(QStringLiteral("bg_card"))));
    QPen grid(QColor(QStringLiteral("#F1F5F9")));
    grid.setDashPattern({2, 2});
    p.setFont(app_font(6));
    for (const dr::GridLine& line : m_chart.grid) {
        p.setPen(grid);
        p.drawLine(QPointF(dr::CHART_LEFT, line.y), QPointF(dr::CHART_RIGHT, line.y));
        p.setPen(QColor(style_color(QStringLiteral("text_light"))));
        p.drawText(QRectF(0, line.y - 8, dr::GRID_LABEL_X, 16), Qt::AlignRight | Qt::AlignVCenter,
                   line.label);
    }
    const QColor bar_color(style_color(m_color));
    for (const dr::Bar& bar : m_chart.bars) {
        p.fillRect(QRectF(bar.x, bar.top, bar.width, dr::BASELINE - bar.top), bar_color);
        p.setPen(QColor(style_color(QStringLiteral("text_secondary"))));
        p.drawText(QRectF(bar.label_x - 30, dr::LABEL_Y - 8, 60, 16), Qt::AlignCenter, bar.label);
    }
}

BarTrackWidget::BarTrackWidget(QWidget* parent, double share, const QString& color)
    : QWidget(parent)
    , m_share(share)
    , m_color(color) {
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarTrackWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(QStringLiteral("#F1F5F9")));
    p.fillRect(QRectF(0, 0, width() * m_share, height()), QColor(m_color));
}

DashboardView::DashboardView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    build_ui();
    // The shell refreshes a screen as it shows it, which for a new screen
    // is at once: that refresh has nothing newer to show.
    m_just_built = true;
    QTimer::singleShot(0, this, [this] { m_just_built = false; });
}

void DashboardView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = vertical_scroll_area(this);
    layout->addWidget(m_scroll);
    build_content();
}

void DashboardView::refresh() {
    if (m_just_built) {
        m_just_built = false;
        return;
    }
    build_content();
}

void DashboardView::build_content() {
    const db::DashboardStats stats = db::get_dashboard_stats();
    const db::ChartStats charts = db::get_chart_stats();

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dashboard_page"));
    set_background(page, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 15, 20, 0);
    layout->setSpacing(15);
    layout->addWidget(create_text_label(page, QStringLiteral("Tableau de bord"), app_font(20, true),
                                        QStringLiteral("text"), kClickThrough));

    auto* cards = new QGridLayout;
    cards->setHorizontalSpacing(15);
    const struct {
        const char* title;
        qint64 value;
        const char* subtitle;
        const char* color;
    } figures[] = {
        {"Patients actifs", stats.total_patients, "", "primary"},
        {"RDV aujourd'hui", stats.appointments_today, "", "info"},
        {"Consultations (mois)", stats.consultations_month, "", "success"},
        {"Nouveaux patients", stats.new_patients_month, "Ce mois", "primary"},
    };
    for (int i = 0; i < 4; ++i) {
        cards->addWidget(create_stat_card(page, QString::fromUtf8(figures[i].title), figures[i].value,
                                          QString::fromLatin1(figures[i].subtitle),
                                          QString::fromLatin1(figures[i].color)),
                         0, i);
        cards->setColumnStretch(i, 1);
    }
    layout->addLayout(cards);

    layout->addWidget(card_with(page, QStringLiteral("Patients en attente aujourd'hui"),
                                [this](QWidget* p) { return build_waiting_patients(p); }));
    layout->addWidget(card_with(page, QStringLiteral("Rappels et alertes"),
                                [this](QWidget* p) { return build_alerts(p); }));

    auto* pair = new QHBoxLayout;
    pair->setSpacing(15);
    const auto acts = dr::chart_items(charts.acts_distribution, u"name", u"count");
    pair->addWidget(card_with(page, QStringLiteral("Repartition des actes"),
                              [&](QWidget* p) { return horizontal_bars(p, acts); }),
                    1);
    const std::vector<qint64> weekdays(charts.by_weekday.begin(), charts.by_weekday.end());
    pair->addWidget(card_with(page, QStringLiteral("Frequentation par jour"),
                              [&](QWidget* p) {
                                  return vertical_bars(p, dr::weekday_items(weekdays),
                                                       QStringLiteral("info"));
                              }),
                    1);
    layout->addLayout(pair);
    const auto pathologies = dr::chart_items(charts.top_pathologies, u"diagnosis", u"count");
    layout->addWidget(card_with(page, QStringLiteral("Top pathologies"),
                                [&](QWidget* p) { return horizontal_bars(p, pathologies); }));
    layout->addSpacing(30);
    layout->addStretch(1);

    // The old page may hold the badge whose click runs now.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(page);
    m_page = page;
}

QWidget* DashboardView::build_waiting_patients(QWidget* parent) {
    const db::Records today = db::get_appointments(utils::today().toString(Qt::ISODate));
    if (today.empty())
        return create_text_label(parent, QStringLiteral("Aucun rendez-vous aujourd'hui"), app_font(10),
                                 QStringLiteral("text_light"), kClickThrough);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("waiting_room"));
    auto* rows = column_of(box);
    auto* counters = new QHBoxLayout;
    counters->setSpacing(8);
    for (const dr::Counter& c : dr::counters(today)) {
        QLabel* b = badge(box, c.text, c.color);
        b->setObjectName(QStringLiteral("waiting_counter"));
        counters->addWidget(b);
    }
    counters->addStretch(1);
    rows->addLayout(counters);

    const QDateTime now = utils::now();
    for (const db::Record& a : today) {
        WaitingRow::Content content{.id = a.integer(u"id"),
                                    .time = a.text(u"start_time").left(5),
                                    .patient = a.text(u"patient_name"),
                                    .status = a.text(u"status")};
        if (content.status == u"waiting")
            if (const auto minutes = dr::waiting_minutes(a.text(u"start_time"), now))
                content.waiting = dr::waiting_text(*minutes);
        const qint64 id = content.id;
        const QString status = content.status;
        rows->addWidget(
            new WaitingRow(box, std::move(content), [this, id, status] { cycle_status(id, status); }));
    }
    return box;
}

void DashboardView::cycle_status(qint64 appointment_id, const QString& shown_status) {
    const auto next = dr::next_status(shown_status);
    if (!next)
        return;
    try {
        db::save_appointment(db::Record{{QStringLiteral("status"), *next}}, appointment_id);
    } catch (const std::exception&) {
        // The badge stays as it was; the next build shows what is stored.
        return;
    }
    after_commit([this] { build_content(); });
}

QWidget* DashboardView::build_alerts(QWidget* parent) {
    db::DashboardAlerts alerts;
    try {
        alerts = db::get_dashboard_alerts();
    } catch (const std::exception&) {
        alerts = {};
    }
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("alerts"));
    auto* rows = column_of(box);
    const auto section = [&](const QString& heading, const QString& color, const db::Records& list,
                             QString (*line)(const db::Record&)) {
        rows->addWidget(create_text_label(box, heading, app_font(9, true), color, kClickThrough));
        for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(dr::ALERT_LINES); ++i) {
            QLabel* l = create_text_label(box, line(list[i]), app_font(8), QStringLiteral("text_secondary"),
                                          kClickThrough);
            l->setObjectName(QStringLiteral("alert_line"));
            rows->addWidget(l);
        }
    };
    if (!alerts.lost_patients.empty()) {
        section(QStringLiteral("Patients perdus de vue (> 6 mois)"), QStringLiteral("#DC2626"),
                alerts.lost_patients, dr::lost_patient_line);
        auto* separator = new QFrame(box);
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
        rows->addWidget(separator);
    }
    if (!alerts.no_shows.empty())
        section(QStringLiteral("RDV non honores cette semaine"), QStringLiteral("#7C3AED"), alerts.no_shows,
                dr::no_show_line);
    if (alerts.lost_patients.empty() && alerts.no_shows.empty())
        rows->addWidget(create_text_label(box, QStringLiteral("Aucune alerte"), app_font(10),
                                          QStringLiteral("text_light"), kClickThrough));
    return box;
}
