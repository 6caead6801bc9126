/*
 * Shows appointments as a day, week or month agenda, with a create-or-edit form laid over the
 * right part of it. The date and mode held by the view decide what is drawn: each navigation
 * command changes one or both, then load_view closes the form, queries the database and replaces
 * the whole calendar widget. Clicks in the calendar lead either to another date or to the form. A
 * successful save or delete comes back through load_view too, so what is on screen is rebuilt from
 * stored data rather than patched.
 */
#include "views/appointments/agenda_view.h"

#include "database/appointments.h"
#include "database/settings.h"
#include "utils/clock.h"
#include "views/appointments/appointment_form.h"
#include "views/base/labels.h"
#include "views/base/light_widgets.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace ar = agenda_rules;

namespace {

// Share of the area's width left uncovered by the form: in an area 1000 pixels wide the form
// starts at 550 and takes the remaining 450.
constexpr double kFormLeft = 0.55;
constexpr int kFreeSlotHeight = 28;
constexpr int kMonthCellWidth = 80;
constexpr int kMonthCellHeight = 50;

// A frame on background, with a one-pixel line in border when given.
void fill_frame(QFrame* frame, const QString& background, const QString& border = QString()) {
    // A Plain frame draws its line in the widget's foreground colour, so the border is passed as
    // the foreground. Without a border the foreground equals the background, and no frame shape is
    // set.
    paint_colors(frame, border.isEmpty() ? background : border, background);
    if (!border.isEmpty()) {
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        frame->setLineWidth(1);
    }
}

// The appointments of the dates from first to last, by date.
std::map<QString, db::Records> appointments_by_day(const QDate& first, const QDate& last) {
    // One query covers the whole range, and the records of a day keep the order the query gave
    // them. The key is the stored date text, which callers look up with an ISO date such as
    // "2024-03-05"; a day without appointments has no entry, hence their use of find.
    std::map<QString, db::Records> out;
    for (db::Record& a : db::get_appointments(QString(), std::nullopt, QString(), first.toString(Qt::ISODate),
                                              last.toString(Qt::ISODate)))
        out[a.text(u"appointment_date")].push_back(std::move(a));
    return out;
}

} // namespace

AppointmentsView::AppointmentsView(QWidget* parent, AppContext* app)
    : BaseView(parent, app)
    , m_current_date(utils::today()) {
    build_ui();
    load_view();
    // The shell refreshes a screen as it shows it, which for a new screen
    // is at once: that refresh has nothing newer to show.
    m_just_built = true;
    // Clears the flag at the next turn of the event loop, so only a refresh made in the same turn
    // as the construction is skipped. If none comes then, a later refresh reloads as usual.
    QTimer::singleShot(0, this, [this] { m_just_built = false; });
}

void AppointmentsView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(create_text_label(this, QStringLiteral("Agenda"), app_font(18, true),
                                        QStringLiteral("text"), kClickThrough));
    header->addStretch(1);
    header->addWidget(create_styled_button(
        this, QStringLiteral("+ Nouveau RDV"), [this] { new_appointment(); }, QStringLiteral("primary")));
    layout->addLayout(header);

    auto* nav = new QHBoxLayout;
    nav->setSpacing(8);
    nav->addWidget(create_styled_button(
        this, QStringLiteral("<"), [this] { prev(); }, QStringLiteral("secondary"), 3));
    m_heading = create_text_label(this, QString(), app_font(12, true), QStringLiteral("text"), kClickThrough);
    nav->addWidget(m_heading);
    nav->addWidget(create_styled_button(
        this, QStringLiteral(">"), [this] { next(); }, QStringLiteral("secondary"), 3));
    nav->addWidget(create_styled_button(
        this, QStringLiteral("Aujourd'hui"), [this] { today(); }, QStringLiteral("secondary")));
    nav->addStretch(1);
    for (const auto& [mode, text] : {std::pair(ar::Mode::Month, "Mois"), std::pair(ar::Mode::Week, "Semaine"),
                                     std::pair(ar::Mode::Day, "Jour")}) {
        // A plain copy for the lambda to capture: structured bindings cannot be captured before
        // C++20.
        const ar::Mode m = mode;
        RoundedButton* button = create_styled_button(
            this, QString::fromLatin1(text), [this, m] { set_mode(m); }, QStringLiteral("secondary"));
        m_mode_buttons[m] = button;
        nav->addWidget(button);
    }
    layout->addLayout(nav);

    m_area = new QWidget(this);
    auto* area_layout = new QVBoxLayout(m_area);
    area_layout->setContentsMargins(0, 0, 0, 0);
    // The form floats over this area outside its layout, so nothing would resize it with the
    // window. Watching the area's resize events lets eventFilter place it again.
    m_area->installEventFilter(this);
    layout->addWidget(m_area, 1);
    // The buttons are all created as secondary; this gives the current mode its primary look. It
    // has to come after the layouts are attached, since the swap looks for each button through its
    // parent's layout.
    restyle_mode_buttons();
}

// Changes the look of the mode buttons by building new ones and swapping them into the same
// places. It reads m_mode, so callers set the mode first.
void AppointmentsView::restyle_mode_buttons() {
    for (auto& [mode, button] : m_mode_buttons) {
        const ar::Mode m = mode;
        RoundedButton* fresh = create_styled_button(
            button->parentWidget(), button->text(), [this, m] { set_mode(m); },
            m == m_mode ? QStringLiteral("primary") : QStringLiteral("secondary"));
        // replaceWidget searches nested layouts as well, which is how a button in the navigation
        // row is found from the outer layout. It returns the old layout item, which the caller
        // then owns, so it is deleted here; the button itself is not deleted with it.
        delete button->parentWidget()->layout()->replaceWidget(button, fresh);
        // The replaced button may be the one whose command runs now.
        button->hide();
        // Deferred deletion keeps the button, and the lambda it may be running, alive until
        // control is back in the event loop.
        button->deleteLater();
        // button refers to the map's entry, so this makes the map point to the new widget;
        // otherwise the next call would work on a deleted one.
        button = fresh;
    }
}

void AppointmentsView::refresh() {
    if (m_just_built) {
        m_just_built = false;
        return;
    }
    load_view();
}

void AppointmentsView::set_mode(ar::Mode mode) {
    m_mode = mode;
    restyle_mode_buttons();
    load_view();
}

void AppointmentsView::prev() {
    m_current_date = ar::step(m_current_date, m_mode, -1);
    load_view();
}

void AppointmentsView::next() {
    m_current_date = ar::step(m_current_date, m_mode, 1);
    load_view();
}

void AppointmentsView::today() {
    m_current_date = utils::today();
    load_view();
}

// Opens the day view on a given date, setting date and mode together so that the calendar is
// rebuilt once. The call comes from a month cell or a week's overflow block, which belongs to the
// view being replaced; load_view's deferred deletion lets that click handler finish.
void AppointmentsView::goto_day(const QDate& date) {
    m_current_date = date;
    m_mode = ar::Mode::Day;
    restyle_mode_buttons();
    load_view();
}

void AppointmentsView::load_view() {
    // A save, delete or cancel from the keyboard closes the form under the
    // focus, and a rebuild removes the view under it: the focus goes to the
    // new view rather than to the window's next tab stop (the sidebar).
    const bool had_focus = holds_focus(m_form_panel) || holds_focus(m_calendar);
    // Clears the form's members as well as its panel. Focus is sampled above because this call may
    // already move it to the old calendar, which is about to go.
    hide_form();
    m_heading->setText(ar::heading(m_current_date, m_mode));
    // Built before the old view goes: a failing query leaves it in place.
    QWidget* built = nullptr;
    switch (m_mode) {
    case ar::Mode::Day:
        built = build_day_view();
        break;
    case ar::Mode::Week:
        built = build_week_view();
        break;
    case ar::Mode::Month:
        built = build_month_view();
        break;
    }
    if (m_calendar) {
        // Hidden at once because its deletion is deferred: a hidden widget takes no room in the
        // layout, so the new view gets the whole area meanwhile.
        m_calendar->hide();
        m_calendar->deleteLater();
    }
    m_calendar = built;
    m_area->layout()->addWidget(built);
    if (had_focus) {
        // Shown now, not at the next turn of the event loop: a widget that
        // is not shown takes no focus.
        built->show();
        focus_first_stop(built);
    }
}

// Lays the day out as rows, each with a time and either the appointments of that row, side by
// side, or a free slot that opens a new form at its time. Nothing is returned until the view is
// complete, and load_view puts it in the layout.
QWidget* AppointmentsView::build_day_view() {
    const QString day = m_current_date.toString(Qt::ISODate);
    const db::Records appointments = db::get_appointments(day);
    const QMap<QString, QString> settings = db::get_all_settings();
    // Read again at each build, so changed hours show at the next load. A setting that is absent
    // reaches work_day as an empty string.
    const ar::WorkDay work =
        ar::work_day(settings.value(QStringLiteral("work_start")), settings.value(QStringLiteral("work_end")),
                     settings.value(QStringLiteral("slot_duration")));
    // Groups the appointments by the row they belong to; two that map to the same row share it.
    // The pointers refer to the local list, so they are valid only during this function, and the
    // click handlers below capture copies.
    std::map<QString, std::vector<const db::Record*>> by_row;
    for (const db::Record& a : appointments)
        by_row[ar::day_row_time(a.text(u"start_time"), work)].push_back(&a);
    QStringList taken;
    for (const auto& [row, list] : by_row)
        taken << row;

    auto* scroll = vertical_scroll_area(m_area);
    scroll->setObjectName(QStringLiteral("agenda_day"));
    auto* inner = new QWidget;
    set_background(inner, QStringLiteral("#FFFFFF"));
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(5, 5, 5, 5);
    rows->setSpacing(1);
    const QFont block_font = app_font(9);
    // Row labels are also the lookup keys, so day_rows and day_row_time must write a time the same
    // way. An appointment whose key is not among these rows would get no block, yet would still be
    // counted at the bottom.
    for (const QString& slot : ar::day_rows(work, taken)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        QLabel* time =
            create_text_label(inner, slot, app_font(9), QStringLiteral("text_secondary"), kClickThrough);
        // The same width for each row keeps the blocks aligned; six characters leave room for a
        // time such as "08:00".
        time->setFixedWidth(chars_width(time, 6));
        row->addWidget(time);
        const auto found = by_row.find(slot);
        if (found != by_row.end()) {
            for (const db::Record* a : found->second) {
                const db::Record appointment = *a;
                const QString block_text = ar::day_block_text(appointment);
                auto* block = new ClickArea(inner, block_text.trimmed(),
                                            [this, appointment] { show_inline_form(appointment); });
                block->setObjectName(QStringLiteral("agenda_block"));
                fill_frame(block, appointment.text(u"color"));
                // Blocks sharing a row cut their text: the whole of it on hover.
                set_plain_tooltip(block, block_text.trimmed());
                auto* block_layout = new QHBoxLayout(block);
                block_layout->setContentsMargins(2, 4, 2, 4);
                QLabel* text = (create_text_label(block, block_text, block_font, QStringLiteral("#FFFFFF"),
                                                  kClickThrough));
                // Lets the label shrink below the width of its text. Without it, a few long texts
                // in one row would push the row wider than the visible area instead of being cut.
                text->setMinimumWidth(1);
                block_layout->addWidget(text);
                row->addWidget(block, 1);
            }
        } else {
            // The empty record has no id, so the form opens for a new appointment, with this slot
            // as its starting time.
            auto* free = new ClickArea(inner, QStringLiteral("Creneau libre ") + slot,
                                       [this, slot] { show_inline_form({}, slot); });
            free->setObjectName(QStringLiteral("agenda_free"));
            fill_frame(free, QStringLiteral("bg"));
            free->setFixedHeight(kFreeSlotHeight);
            free->setProperty("slot", slot);
            row->addWidget(free, 1);
        }
        rows->addLayout(row);
    }
    QLabel* count = create_text_label(
        inner, ar::day_count_text(static_cast<qsizetype>(appointments.size())),
        [] {
            QFont f = app_font(9);
            f.setItalic(true);
            return f;
        }(),
        QStringLiteral("text_light"), kClickThrough);
    count->setObjectName(QStringLiteral("agenda_count"));
    rows->addSpacing(6);
    rows->addWidget(count);
    rows->addStretch(1);
    // inner is created without a parent; the scroll area takes ownership of it here, once its
    // layout is filled.
    scroll->setWidget(inner);
    return scroll;
}

QWidget* AppointmentsView::build_week_view() {
    // The first and last dates bound the query, so the list must be in date order and not empty.
    const std::vector<QDate> days = ar::week_days(m_current_date);
    const auto by_day = appointments_by_day(days.front(), days.back());
    // Read once so that all columns are compared with the same day, even if midnight passes during
    // the build.
    const QDate now = utils::today();

    auto* week = new QWidget(m_area);
    week->setObjectName(QStringLiteral("agenda_week"));
    auto* columns = new QHBoxLayout(week);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(2);
    for (const QDate& day : days) {
        auto* column = new QFrame(week);
        column->setObjectName(QStringLiteral("agenda_week_day"));
        fill_frame(column, QStringLiteral("#FFFFFF"), QStringLiteral("border"));
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(1, 1, 1, 1);
        stack->setSpacing(2);
        const bool is_today = day == now;
        QLabel* head = create_text_label(column, ar::weekday_short(day) + u' ' + QString::number(day.day()),
                                         app_font(8, true),
                                         is_today ? QStringLiteral("#FFFFFF") : QStringLiteral("text"),
                                         {is_today ? QStringLiteral("primary") : QStringLiteral("bg"), true});
        head->setAlignment(Qt::AlignCenter);
        head->setContentsMargins(0, 4, 0, 4);
        head->setObjectName(QStringLiteral("agenda_week_head"));
        stack->addWidget(head);
        const auto found = by_day.find(day.toString(Qt::ISODate));
        if (found != by_day.end()) {
            const db::Records& list = found->second;
            // Caps the blocks so that a busy day does not stretch its column. With a limit of 5,
            // for example, a day of 8 would show 5 blocks and a last one standing for the other 3.
            // As shown never exceeds the size, the subtraction below cannot wrap around.
            const std::size_t shown = std::min(list.size(), static_cast<std::size_t>(ar::WEEK_DAY_LIMIT));
            for (std::size_t i = 0; i < shown; ++i) {
                const db::Record appointment = list[i];
                auto* block = new ClickArea(column, ar::week_block_text(appointment),
                                            [this, appointment] { show_inline_form(appointment); });
                block->setObjectName(QStringLiteral("agenda_block"));
                fill_frame(block, appointment.text(u"color"));
                auto* block_layout = new QHBoxLayout(block);
                block_layout->setContentsMargins(3, 2, 3, 2);
                QLabel* text = (create_text_label(block, ar::week_block_text(appointment), app_font(7),
                                                  QStringLiteral("#FFFFFF"), kClickThrough));
                text->setMinimumWidth(1);
                block_layout->addWidget(text);
                stack->addWidget(block);
            }
            if (const auto hidden = static_cast<qsizetype>(list.size() - shown); hidden > 0) {
                // Leads to the day view, where the appointments left out here can be reached.
                auto* more = new ClickArea(column, QStringLiteral("%1 autres rendez-vous").arg(hidden),
                                           [this, day] { goto_day(day); });
                more->setObjectName(QStringLiteral("agenda_week_more"));
                fill_frame(more, QStringLiteral("bg"));
                auto* more_layout = new QHBoxLayout(more);
                more_layout->setContentsMargins(3, 2, 3, 2);
                QLabel* text = create_text_label(more, ar::week_more_text(hidden), app_font(7, true),
                                                 QStringLiteral("primary"), kClickThrough);
                text->setAlignment(Qt::AlignCenter);
                more_layout->addWidget(text);
                stack->addWidget(more);
            }
        }
        stack->addStretch(1);
        columns->addWidget(column, 1);
    }
    return week;
}

QWidget* AppointmentsView::build_month_view() {
    const std::vector<ar::MonthCell> cells = ar::month_cells(m_current_date);
    // Uses the dates of the grid's own first and last cells rather than the bounds of the month,
    // so that counts are available for whatever days the grid displays. The cells must therefore
    // be in date order.
    const auto by_day = appointments_by_day(cells.front().date, cells.back().date);
    const QDate now = utils::today();

    auto* month = new QWidget(m_area);
    month->setObjectName(QStringLiteral("agenda_month"));
    auto* grid = new QGridLayout(month);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const QStringList heads = ar::month_heads();
    for (int c = 0; c < 7; ++c) {
        QLabel* head = create_text_label(month, heads[c], app_font(8, true), QStringLiteral("text"),
                                         {QStringLiteral("bg"), true});
        head->setAlignment(Qt::AlignCenter);
        head->setContentsMargins(0, 4, 0, 4);
        // Row 0 belongs to the heads. Date cells are placed at cell.row as given, so their rows
        // have to start at 1.
        grid->addWidget(head, 0, c);
        grid->setColumnStretch(c, 1);
    }
    for (const ar::MonthCell& cell : cells) {
        const QDate date = cell.date;
        const bool is_today = date == now;
        auto* frame =
            new ClickArea(month, ar::heading(date, ar::Mode::Day), [this, date] { goto_day(date); });
        frame->setObjectName(QStringLiteral("agenda_month_cell"));
        frame->setProperty("date", date);
        frame->setMinimumSize(kMonthCellWidth, kMonthCellHeight);
        fill_frame(frame, is_today ? QStringLiteral("primary_light") : QStringLiteral("#FFFFFF"),
                   QStringLiteral("border"));
        auto* inside = new QVBoxLayout(frame);
        inside->setContentsMargins(4, 2, 4, 2);
        QLabel* number =
            (create_text_label(frame, QString::number(date.day()), app_font(9, is_today),
                               is_today ? QStringLiteral("primary") : QStringLiteral("text"), kClickThrough));
        number->setAlignment(Qt::AlignRight);
        inside->addWidget(number);
        const auto found = by_day.find(date.toString(Qt::ISODate));
        if (found != by_day.end()) {
            QLabel* count =
                (create_text_label(frame, ar::month_count_text(static_cast<qsizetype>(found->second.size())),
                                   app_font(7), QStringLiteral("info"), kClickThrough));
            count->setObjectName(QStringLiteral("agenda_month_count"));
            inside->addWidget(count);
        }
        inside->addStretch(1);
        grid->addWidget(frame, cell.row, cell.column);
        // Repeated for each cell of a row with the same effect. The head row gets no stretch, so
        // spare height goes to the weeks.
        grid->setRowStretch(cell.row, 1);
    }
    return month;
}

void AppointmentsView::new_appointment() {
    show_inline_form();
}

void AppointmentsView::show_inline_form(const db::Record& appointment, const QString& default_time) {
    // Built before the open form goes: an unreadable record leaves it.
    const bool edit = !appointment[u"id"].is_null();
    // A record without an id means a new appointment, dated on the agenda's current date and
    // starting at 08:00 unless a time is given. The panel is a child of the area but not part of
    // its layout, so it covers the calendar without moving it.
    auto* panel = new QFrame(m_area);
    panel->setObjectName(QStringLiteral("agenda_form"));
    fill_frame(panel, QStringLiteral("bg_card"), QStringLiteral("primary"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    QLabel* band = create_text_label(
        panel, edit ? QStringLiteral("Modifier RDV") : QStringLiteral("Nouveau RDV"), app_font(10, true),
        QStringLiteral("#FFFFFF"), {edit ? QStringLiteral("warning") : QStringLiteral("success"), true});
    band->setFixedHeight(35);
    band->setContentsMargins(10, 0, 10, 0);
    band->setObjectName(QStringLiteral("agenda_form_band"));
    layout->addWidget(band);

    auto* scroll = vertical_scroll_area(panel);
    auto* inner = new QWidget;
    set_background(inner, QStringLiteral("bg_card"));
    auto* inner_layout = new QVBoxLayout(inner);
    inner_layout->setContentsMargins(0, 0, 0, 0);
    auto* fields = new AppointmentFields(inner, appointment, m_current_date.toString(Qt::ISODate),
                                         default_time.isEmpty() ? QStringLiteral("08:00") : default_time, {});
    inner_layout->addWidget(fields);
    // Stays empty for a new appointment, which has nothing stored to delete.
    std::function<void()> remove;
    if (edit)
        remove = [this] { delete_form(); };
    inner_layout->addLayout(form_buttons(inner, {[this] { save_form(); }, [this] { hide_form(); }, remove}));
    inner_layout->addStretch(1);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    // Must come before the members are set: hide_form acts on m_form_panel and resets all three,
    // so called later it would close the new form.
    hide_form();
    m_form_panel = panel;
    m_fields = fields;
    m_form_id = edit ? std::optional<qint64>(appointment.integer(u"id")) : std::nullopt;
    // Needs m_form_panel, hence its place after the assignments. The panel is then shown
    // explicitly, as a child added to a visible parent stays hidden, and raised above the
    // calendar.
    place_form();
    panel->show();
    panel->raise();
}

// Closes the form if one is open, dropping what was typed, and does nothing otherwise. Focus is
// read before hiding, since a hidden widget loses it, and is then handed to the calendar.
void AppointmentsView::hide_form() {
    if (!m_form_panel)
        return;
    const bool had_focus = holds_focus(m_form_panel);
    // The panel may hold the button whose command runs now.
    m_form_panel->hide();
    m_form_panel->deleteLater();
    m_form_panel = nullptr;
    m_fields = nullptr;
    m_form_id.reset();
    if (had_focus)
        focus_first_stop(m_calendar);
}

void AppointmentsView::place_form() {
    if (!m_form_panel)
        return;
    const int left = static_cast<int>(m_area->width() * kFormLeft);
    m_form_panel->setGeometry(left, 0, m_area->width() - left, m_area->height());
}

// Moves the form along with the area and passes the event on, so the area still handles its own
// resize.
bool AppointmentsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area && event->type() == QEvent::Resize)
        place_form();
    return BaseView::eventFilter(watched, event);
}

// When save returns false the form stays open with its input. On success the reload closes it
// through load_view. The id is empty for a new appointment and set for an existing one.
void AppointmentsView::save_form() {
    if (!m_fields)
        return;
    if (appointment_actions::save(this, *m_fields, m_form_id))
        after_commit([this] { load_view(); });
}

void AppointmentsView::delete_form() {
    // A form for a new appointment has no id, so there is nothing to remove and the form is left
    // as it is.
    if (!m_fields || !m_form_id)
        return;
    if (appointment_actions::remove(this, *m_form_id))
        after_commit([this] { load_view(); });
}
