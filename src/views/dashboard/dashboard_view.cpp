/*
 * Builds the dashboard page and fills its slower parts afterwards. build_content() reads the day's
 * figures and appointments at once, swaps the new page for the old one and waits for its first
 * paint; eventFilter() then starts read_next(), which has the worker read the alerts and after
 * them the charts, one read at a time. Each answer comes back on the view's thread through
 * take_alerts() or take_charts(), which call read_next() again until nothing is left. m_step keeps
 * a single read under way, while m_builds and the serial of m_reading tell late answers from
 * current ones.
 */
#include "views/dashboard/dashboard_view.h"

#include "core/error.h"
#include "database/appointments.h"
#include "database/paths.h"
#include "database/statistics.h"
#include "database/write_count.h"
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

// Has to leave room for the rules' chart coordinates, which the painting uses unscaled.
constexpr int kChartHeight = 180;

// The chart cards, in page order.
enum { kActsChart, kWeekdayChart, kPathologyChart, kChartCount };

QLabel* badge(QWidget* parent, const QString& text, const QString& color) {
    QLabel* label =
        create_text_label(parent, text, app_font(8, true), QStringLiteral("#FFFFFF"), {color, true});
    label->setContentsMargins(6, 2, 6, 2);
    return label;
}

// The layout is installed on content itself, which is what lets show_chart(), show_alerts() and
// chart_failure() reach it later through content->layout().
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

// An empty list gives the no-data label instead, so the caller has a widget to place either way.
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
        // A fixed width for the names makes the tracks of the rows start at the same x; the
        // stretch of 1 then gives each track the width left over.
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

QLabel* chart_failure(QWidget* content, const QString& message) {
    QLabel* label = create_text_label(content, QStringLiteral("Erreur: ") + message, app_font(9),
                                      QStringLiteral("danger"), kClickThrough);
    label->setObjectName(QStringLiteral("chart_error"));
    label->setWordWrap(true);
    content->layout()->addWidget(label);
    return label;
}

// The figures read so far with the one of slot read into its place.
db::ChartStats with_chart(db::ChartStats figures, const db::ReadSource& source, int slot) {
    // The slot numbers double as the reading order, since take_charts() counts up through them.
    // figures is this function's own copy, so the slots read earlier pass through unchanged.
    if (slot == kActsChart)
        figures.acts_distribution = db::get_acts_distribution(source);
    else if (slot == kWeekdayChart)
        figures.by_weekday = db::get_consultations_by_weekday(source);
    else
        figures.top_pathologies = db::get_top_pathologies(source);
    return figures;
}

// Runs read on the worker, on the file in use now, then done on the
// receiver's thread with the value read, or with none and the French
// sentence of the failure. The receiver owns the worker: nothing of it
// reaches a receiver that is gone.
template <class T, class Read, class Done>
void read_aside(ReadWorker& worker, QObject* receiver, Read read, Done done) {
    // Both outcomes go through a queued call, even the early failure below, so done runs from the
    // event loop and never inside the call to read_aside(). The inner lambda is mutable so that
    // the value can be moved out of it.
    const auto answer = [receiver, done](std::optional<T> value, const QString& failure) {
        QMetaObject::invokeMethod(
            receiver,
            [done, value = std::move(value), failure]() mutable { done(std::move(value), failure); },
            Qt::QueuedConnection);
    };
    QString path;
    try {
        path = db::get_db_path();
    } catch (const std::exception& e) {
        // Answered like a failed read, so the caller's chain of reads goes on instead of waiting
        // for a job that was not posted.
        answer(std::nullopt, db::french_message(e));
        return;
    }
    worker.post([path, read, answer](const std::atomic<bool>& stop) {
        std::optional<T> value;
        QString failure;
        // An exception has to end in an answer too: without one m_step would stay on Reading, and
        // build_content() would then wait for no paint and start no further read.
        try {
            value = read(db::ReadSource{path, &stop});
        } catch (const std::exception& e) {
            failure = db::french_message(e);
        } catch (...) {
            failure = QStringLiteral("erreur inconnue");
        }
        if (!stop)
            answer(std::move(value), failure);
    });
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
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change as the pointer crosses the badge.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    // The row paints its texts itself, so the accessible name has to carry them. It reads
    // m_content because content has been moved from by now.
    make_accessible_button(this, m_content.time + u' ' + m_content.patient + u' ' + badge_text().trimmed());
}

QString WaitingRow::badge_text() const {
    // The spaces on both sides widen the badge, since badge_rect() measures this same text.
    return u' ' + dr::status_label(m_content.status) + u' ';
}

// Painting, the cursor and the click test all take the badge's place from here, so they agree at
// every width of the row. A text 50 pixels wide in a row of 400 gives a badge 58 wide that starts
// at x = 342, against the right edge.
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
    // Draws one text and moves x past it: by its width, or by min_width if that is larger, plus a
    // gap of 10. With digits 7 pixels wide, a time no wider than 35 puts the name at 14 + 35 + 10
    // = 59, so the names line up from row to row.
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
    // Painted after the texts, so a long name that reaches this far goes under the badge and the
    // status stays readable.
    const QRect badge = badge_rect();
    p.fillRect(badge, status_color);
    p.setFont(app_font(8, true));
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, badge_text());
    if (hasFocus()) {
        // With a pen of 1, drawRect() covers one pixel more than the rectangle's width and height;
        // the -3 therefore leaves the same margin of 2 at the right and bottom as at the left and
        // top.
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

// The keyboard's way to the badge, whatever part of the row the pointer is on. Other keys go to
// the base class, which leaves them for the parent widgets.
void WaitingRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        run_guarded(this, m_on_badge);
    else
        QWidget::keyPressEvent(event);
}

// The geometry is worked out once here and painting only replays it, so new figures need a new
// widget, which show_chart() makes.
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
        // y grows downwards, so a bar runs from its top down to the baseline: a top of 40 over a
        // baseline of 140 would give a height of 100.
        p.fillRect(QRectF(bar.x, bar.top, bar.width, dr::BASELINE - bar.top), bar_color);
        p.setPen(QColor(style_color(QStringLiteral("text_secondary"))));
        // The text is centred in a box of 60 by 16 around its point: a label_x of 100 spans 70 to
        // 130.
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
    // The share is a fraction of the width: 0.25 of a track 200 pixels wide fills 50. Taking
    // width() at each paint keeps the bar in proportion after a resize.
    p.fillRect(QRectF(0, 0, width() * m_share, height()), QColor(m_color));
}

DashboardView::DashboardView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    build_ui();
    // The shell refreshes a screen as it shows it, which for a new screen
    // is at once: that refresh has nothing newer to show.
    m_just_built = true;
    // The timer fires once control is back in the event loop, so only a refresh made before then
    // is skipped. Without it, a screen that got no refresh at once would lose its first real one.
    QTimer::singleShot(0, this, [this] { m_just_built = false; });
}

void DashboardView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = vertical_scroll_area(this);
    layout->addWidget(m_scroll);
    // Each build's page is made inside this holder: a page made apart and
    // then placed would be moved, polished and styled a second time.
    m_holder = new QWidget;
    set_background(m_holder, QStringLiteral("bg"));
    column_of(m_holder)->setSpacing(0);
    m_scroll->setWidget(m_holder);
    // Needs the holder and its layout in place, as the page is made in the one and added to the
    // other.
    build_content(Charts::ReadAgain);
}

// Rebuilds the page but reads the charts again only if their version has changed. The skipped call
// uses up the flag, so the one after it counts.
void DashboardView::refresh() {
    if (m_just_built) {
        m_just_built = false;
        return;
    }
    build_content(Charts::KeepIfCurrent);
}

// Reads the charts again whatever their version. Clearing the flag first keeps the next refresh()
// from being skipped.
void DashboardView::reload() {
    m_just_built = false;
    build_content(Charts::ReadAgain);
}

// Replaces the page as a whole. The figures and appointments are read here, on the calling thread,
// so they are there when the page appears; the alerts and charts start with what was read before.
void DashboardView::build_content(Charts charts) {
    const db::DashboardStats stats = db::get_dashboard_stats();
    // The charts shown, or those being read, stand on that version.
    const db::ChartsVersion now = db::get_charts_version();
    // A reading under way counts before the finished charts: if it has the present version, it
    // goes on from the slot it reached instead of starting over.
    const bool current = m_reading ? m_reading->version == now : m_charts && m_charts_version == now;
    if (charts == Charts::ReadAgain || !current)
        m_reading = ChartReading{.version = now, .serial = ++m_readings};

    // The page is built in full while the old one is still in place, and the two are swapped only
    // further down.
    auto* page = new QWidget(m_holder);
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
    const Card reminders = create_card(page, QStringLiteral("Rappels et alertes"));
    // The card needs its layout before show_alerts() adds to it.
    column_of(reminders.content);
    m_alerts_slot = reminders.content;
    layout->addWidget(reminders.frame);

    // Makes an empty card and points its slot at it. show_chart() and chart_failure() fill the
    // card through that pointer, so each build has to set every slot, or one would go on pointing
    // into the old page.
    const auto chart_card = [&](int slot, const QString& title) {
        const Card card = create_card(page, title);
        column_of(card.content);
        m_chart_slots[static_cast<std::size_t>(slot)] = card.content;
        return card.frame;
    };
    auto* pair = new QHBoxLayout;
    pair->setSpacing(15);
    pair->addWidget(chart_card(kActsChart, QStringLiteral("Repartition des actes")), 1);
    pair->addWidget(chart_card(kWeekdayChart, QStringLiteral("Frequentation par jour")), 1);
    layout->addLayout(pair);
    layout->addWidget(chart_card(kPathologyChart, QStringLiteral("Top pathologies")));
    layout->addSpacing(30);
    layout->addStretch(1);

    // The old page may hold the badge whose click runs now.
    if (m_page) {
        // Out of the layout and hidden at once, so the old page takes no room beside the new one
        // while it waits to be deleted.
        m_holder->layout()->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    // Until the reads after the paint, what the last build read.
    show_alerts();
    for (int slot = 0; slot < kChartCount; ++slot)
        show_chart(slot);
    m_holder->layout()->addWidget(page);
    // A child added to a parent that is already on screen stays hidden until it is shown.
    page->show();
    // eventFilter() compares with this pointer, so a retired page that was never painted and still
    // has its filter starts nothing.
    m_page = page;
    // What stands on the practice's whole history waits for the page to be
    // painted: the doctor sees the figures and the waiting room first.
    m_alerts_due = true;
    ++m_builds;
    // With a read under way no paint is awaited: its answer calls read_next(), which finds
    // m_alerts_due set and carries on for the new page. Starting from the paint as well would put
    // two reads under way.
    if (m_step != Step::Reading) {
        m_step = Step::AfterPaint;
        page->installEventFilter(this);
    }
}

// The newest figure there is for the slot: this reading's when it got that
// far, else the last complete one's; nothing before the first reading.
void DashboardView::show_chart(int slot) {
    // When read is 2, slots 0 and 1 come from the reading and slot 2 still from m_charts; if that
    // is null, the card is left as it is.
    const db::ChartStats* figures =
        m_reading && m_reading->read > slot ? m_reading->figures.get() : m_charts.get();
    QWidget* content = m_chart_slots[static_cast<std::size_t>(slot)];
    if (!figures || !content)
        return;
    // Clears the former chart, no-data label or failure. Only direct children are listed: deleting
    // one deletes its own children too, and a recursive list would then hold dangling pointers.
    for (QWidget* old : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete old;
    QWidget* chart = nullptr;
    if (slot == kActsChart) {
        chart = horizontal_bars(content, dr::chart_items(figures->acts_distribution, u"name", u"count"));
    } else if (slot == kWeekdayChart) {
        const std::vector<qint64> weekdays(figures->by_weekday.begin(), figures->by_weekday.end());
        chart = vertical_bars(content, dr::weekday_items(weekdays), QStringLiteral("info"));
    } else {
        chart = horizontal_bars(content, dr::chart_items(figures->top_pathologies, u"diagnosis", u"count"));
    }
    content->layout()->addWidget(chart);
    chart->show();
}

bool DashboardView::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the paint just before the page does. The read is only posted to the worker
    // and the event is passed on, so the page still paints; removing the filter keeps later paints
    // from coming through here.
    if (watched == m_page && event->type() == QEvent::Paint && m_step == Step::AfterPaint) {
        m_page->removeEventFilter(this);
        read_next();
    }
    return BaseView::eventFilter(watched, event);
}

// Takes the next step of the chain: the alerts if they are due, else the next chart slot. It is
// called from the awaited paint and from each answer, at moments when no other read is under way.
void DashboardView::read_next() {
    m_step = Step::None;
    // Hidden, the screen reads on at its next display.
    if (!isVisible() || !still_reading())
        return;
    m_step = Step::Reading;
    if (m_alerts_due) {
        // The date is fixed here and captured by value, so the job on the worker takes nothing
        // from the view.
        const QDate utc_today = utils::now().toUTC().date();
        read_aside<db::DashboardAlerts>(
            m_worker, this,
            [utc_today](const db::ReadSource& source) { return db::get_dashboard_alerts(source, utc_today); },
            [this, build = m_builds](std::optional<db::DashboardAlerts> alerts, const QString&) {
                take_alerts(build, std::move(alerts));
            });
        return;
    }
    // With no alerts due, m_reading has to be set here. The worker gets copies of the figures and
    // the slot, so a build that replaces m_reading in the meantime changes nothing under it.
    read_aside<db::ChartStats>(
        m_worker, this,
        [figures = *m_reading->figures, slot = m_reading->read](const db::ReadSource& source) {
            return with_chart(figures, source, slot);
        },
        [this, serial = m_reading->serial](std::optional<db::ChartStats> figures, const QString& failure) {
            take_charts(serial, std::move(figures), failure);
        });
}

// Alerts asked for in build 4 and answered after build 5 leave m_alerts_due set, so the
// read_next() at the end fetches them once more.
void DashboardView::take_alerts(quint64 build, std::optional<db::DashboardAlerts> alerts) {
    // Read for an earlier build: shown, then read again for this one.
    if (build == m_builds)
        m_alerts_due = false;
    m_alerts = alerts ? std::move(*alerts) : db::DashboardAlerts{};
    show_alerts();
    read_next();
}

// figures: those of the reading so far, one more read; nothing when that
// read failed.
void DashboardView::take_charts(quint64 serial, std::optional<db::ChartStats> figures,
                                const QString& failure) {
    // A reading that a later build replaced has nothing to give.
    if (m_reading && m_reading->serial == serial) {
        // The serial decides whether an answer still counts: one asked for by reading 3 finds
        // serial 4 here once a build has started a new reading, and its figures are dropped.
        ChartReading& reading = *m_reading;
        // If there are finished charts, the cards keep what they show. If there are none and read
        // is 1, slot 0 keeps its chart while slots 1 and 2 get the message.
        if (!figures) {
            // The cards that have nothing yet say why; the next display
            // tries again.
            if (!m_charts)
                for (int slot = reading.read; slot < kChartCount; ++slot)
                    chart_failure(m_chart_slots[static_cast<std::size_t>(slot)], failure);
            m_reading.reset();
        } else {
            *reading.figures = std::move(*figures);
            // The old value names the slot, but read is already one higher when show_chart() runs:
            // for slot 0 it finds 1 > 0 and takes the new figures. Raising it after the call would
            // show the previous chart, or none.
            show_chart(reading.read++);
            if (reading.read == kChartCount) {
                // The figures and version are taken over before the reset, since reading refers
                // into m_reading.
                m_charts = std::move(reading.figures);
                // This is the version from the start of the reading, so a write made while it ran
                // leaves the charts out of date for the next build.
                m_charts_version = reading.version;
                m_reading.reset();
            }
        }
    }
    // Needed after a dropped answer too: that was the only read under way, and the reading that
    // replaced it has yet to start.
    read_next();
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

    // One clock reading serves the whole list, so the waiting times agree with each other.
    const QDateTime now = utils::now();
    for (const db::Record& a : today) {
        // left(5) keeps the hours and minutes: 08:30:00 becomes 08:30.
        WaitingRow::Content content{.id = a.integer(u"id"),
                                    .time = a.text(u"start_time").left(5),
                                    .patient = a.text(u"patient_name"),
                                    .status = a.text(u"status")};
        // For another status, or when the rule gives no minutes, the waiting text stays unset and
        // paintEvent() leaves it out.
        if (content.status == u"waiting")
            if (const auto minutes = dr::waiting_minutes(a.text(u"start_time"), now))
                content.waiting = dr::waiting_text(*minutes);
        // Copied out first, because content is moved into the row in the same expression that
        // makes the lambda.
        const qint64 id = content.id;
        const QString status = content.status;
        rows->addWidget(
            new WaitingRow(box, std::move(content), [this, id, status] { cycle_status(id, status); }));
    }
    return box;
}

// Moves the appointment on from the status its badge shows, without reading the stored one first.
// A status with no successor changes nothing.
void DashboardView::cycle_status(qint64 appointment_id, const QString& shown_status) {
    const auto next = dr::next_status(shown_status);
    if (!next)
        return;
    // Taken before the save, to tell afterwards whether this write was the only one.
    const quint64 writes_before = db::committed_writes();
    try {
        db::save_appointment(db::Record{{QStringLiteral("status"), *next}}, appointment_id);
    } catch (const std::exception&) {
        // The badge stays as it was; the next build shows what is stored.
        return;
    }
    // A status alters no chart: charts that were current before this one
    // write stay current after it.
    if (db::committed_writes() == writes_before + 1) {
        // With 41 writes before, a version at 41 moves to 42 and the rebuild finds it current. One
        // that was behind 41 stays behind, and if the count rose by two no version moves, so the
        // charts are read again. The second pointer is null when no reading is under way.
        for (db::ChartsVersion* version : {&m_charts_version, m_reading ? &m_reading->version : nullptr})
            if (version && version->writes_here == writes_before)
                version->writes_here = writes_before + 1;
    }
    // Has to come after the versions are moved, as the rebuild compares them with the present one.
    after_commit([this] { build_content(Charts::KeepIfCurrent); });
}

// The reminders last read, in the page's card; nothing before the first
// reading.
void DashboardView::show_alerts() {
    if (!m_alerts || !m_alerts_slot)
        return;
    const db::DashboardAlerts& alerts = *m_alerts;
    for (QWidget* old : m_alerts_slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete old;
    auto* box = new QWidget(m_alerts_slot);
    box->setObjectName(QStringLiteral("alerts"));
    auto* rows = column_of(box);
    // Adds a heading and at most ALERT_LINES lines; records beyond that are left out. line is a
    // plain function pointer, so a formatter of the rules fits but a lambda with captures does
    // not.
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
    // Keeps the card from standing blank when neither section was added.
    if (alerts.lost_patients.empty() && alerts.no_shows.empty())
        rows->addWidget(create_text_label(box, QStringLiteral("Aucune alerte"), app_font(10),
                                          QStringLiteral("text_light"), kClickThrough));
    m_alerts_slot->layout()->addWidget(box);
    box->show();
}
