#include "views/base/autocomplete_entry.h"

#include "utils/constants.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMinPopupWidth = 350;
constexpr int kMaxPopupWidth = 800;
constexpr int kPixelsPerChar = 7;
constexpr int kTextExtra = 20;
constexpr int kRowHeight = 20;
constexpr int kMaxRows = 8;
constexpr int kHeightExtra = 6;

bool ignored_release(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

QSize suggestion_popup_size(int field_width, const QStringList& texts) {
    int width = std::max(field_width, kMinPopupWidth);
    for (const QString& text : texts)
        width = std::max<int>(width, text.size() * kPixelsPerChar + kTextExtra);
    const int rows = std::min<int>(texts.size(), kMaxRows);
    return {std::min(width, kMaxPopupWidth), rows * kRowHeight + kHeightExtra};
}

AutocompleteEntry::AutocompleteEntry(QWidget* parent, SuggestionSource fetch_suggestions,
                                     SelectHandler on_select, int width)
    : QLineEdit(parent)
    , m_fetch(std::move(fetch_suggestions))
    , m_on_select(std::move(on_select))
    , m_width_chars(width)
    , m_fetch_timer(new QTimer(this))
    , m_focus_timer(new QTimer(this))
    , m_pause_timer(new QTimer(this)) {
    m_fetch_timer->setSingleShot(true);
    connect(m_fetch_timer, &QTimer::timeout, this, &AutocompleteEntry::fetch_pending);
    m_focus_timer->setSingleShot(true);
    m_focus_timer->setInterval(kFocusCheckMs);
    connect(m_focus_timer, &QTimer::timeout, this, &AutocompleteEntry::maybe_close);
    m_pause_timer->setSingleShot(true);
    m_pause_timer->setInterval(kChoicePauseMs);
    connect(m_pause_timer, &QTimer::timeout, this, [this] { m_suppress_key = false; });
}

void AutocompleteEntry::set_fetch_delay(int delay_ms) {
    m_fetch_timer->setInterval(delay_ms);
}

AutocompleteEntry::~AutocompleteEntry() = default;

QSize AutocompleteEntry::sizeHint() const {
    // QLineEdit's own hint is 17 "x" wide plus its frame and margins: the
    // same frame and margins around the given number of characters.
    QSize hint = QLineEdit::sizeHint();
    hint.rwidth() +=
        chars_width(this, m_width_chars) - fontMetrics().horizontalAdvance(QLatin1Char('x')) * 17;
    return hint;
}

void AutocompleteEntry::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down:
        move_selection(+1);
        event->accept();
        return;
    case Qt::Key_Up:
        move_selection(-1);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A choice consumes Return; otherwise the field and its window
        // (a form's default action, for example) see it as usual.
        if (choose_selected()) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape closes the open list and nothing else; without a list it
        // goes on to the window (a dialog closes).
        if (m_popup) {
            close_popup();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

bool AutocompleteEntry::event(QEvent* event) {
    // A window's Escape shortcut would take the key before the field sees
    // it: while the list is open, the field claims it.
    if (event->type() == QEvent::ShortcutOverride && m_popup &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void AutocompleteEntry::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (!ignored_release(event->key()))
        on_key();
}

void AutocompleteEntry::on_key() {
    if (m_updating || m_suppress_key)
        return;
    const QString text = this->text().trimmed();
    if (text.size() < kMinChars) {
        m_fetch_timer->stop();
        m_fetched_text.clear();
        close_popup();
        return;
    }
    if (m_fetch_timer->interval() <= 0) {
        fetch(text);
        return;
    }
    // A key that changed nothing (an arrow, Home) asks nothing; a change
    // waits for the pause in typing.
    if (text == m_fetched_text)
        m_fetch_timer->stop();
    else
        m_fetch_timer->start();
}

void AutocompleteEntry::fetch_pending() {
    const QString text = this->text().trimmed();
    if (m_suppress_key || text.size() < kMinChars)
        return;
    m_fetched_text = text;
    fetch(text);
}

void AutocompleteEntry::fetch(const QString& text) {
    QStringList suggestions;
    m_updating = true;
    try {
        if (m_fetch)
            suggestions = m_fetch(text);
    } catch (...) {
        // A failing source is one that found nothing: the user keeps
        // typing undisturbed, without a box at every keystroke.
        suggestions.clear();
    }
    m_updating = false;
    if (suggestions.isEmpty())
        close_popup();
    else
        show_popup(suggestions);
}

void AutocompleteEntry::show_popup(const QStringList& texts) {
    if (m_popup) {
        m_listbox->clear();
    } else {
        // A child of the field (it goes with it), but a window of its own
        // that never takes the activation or the keyboard focus.
        m_popup = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_popup->setAttribute(Qt::WA_ShowWithoutActivating);
        m_popup->setFocusPolicy(Qt::NoFocus);
        m_popup->setObjectName(QStringLiteral("autocomplete_popup"));
        m_popup->setStyleSheet(
            QStringLiteral("#autocomplete_popup { background-color: white; border: 1px solid %1; }")
                .arg(constants::color(QStringLiteral("border"))));
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_listbox = new QListWidget(m_popup);
        m_listbox->setFocusPolicy(Qt::NoFocus);
        m_listbox->setFrameShape(QFrame::NoFrame);
        m_listbox->setFont(app_font(9));
        m_listbox->setUniformItemSizes(true);
        m_listbox->setSelectionMode(QAbstractItemView::SingleSelection);
        m_listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_listbox->setStyleSheet(
            QStringLiteral("QListWidget { background-color: white; color: %1; outline: 0; }"
                           " QListWidget::item { height: %4px; padding: 0px 2px; }"
                           " QListWidget::item:selected { background-color: %2; color: %3; }")
                .arg(constants::color(QStringLiteral("text")),
                     constants::color(QStringLiteral("primary_light")),
                     constants::color(QStringLiteral("primary")))
                .arg(kRowHeight));
        m_listbox->viewport()->installEventFilter(this);
        layout->addWidget(m_listbox);
    }
    m_listbox->addItems(texts);
    // Placed again at every refill: the list does not follow a moved window.
    m_popup->setFixedSize(suggestion_popup_size(width(), texts));
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_popup->raise();
    setFocus(Qt::OtherFocusReason);
}

void AutocompleteEntry::close_popup() {
    if (!m_popup)
        return;
    QFrame* popup = m_popup;
    m_popup = nullptr;
    m_listbox = nullptr;
    popup->hide();
    // Deferred: the list may be in the middle of delivering its own click.
    popup->deleteLater();
}

void AutocompleteEntry::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Nothing is listed for a field that was left before typing paused.
    m_fetch_timer->stop();
    m_focus_timer->start();
}

void AutocompleteEntry::maybe_close() {
    const QWidget* focus = QApplication::focusWidget();
    const bool kept =
        focus && (focus == this || (m_popup && (focus == m_popup || m_popup->isAncestorOf(focus))));
    if (!kept)
        close_popup();
}

void AutocompleteEntry::move_selection(int step) {
    if (!m_popup || m_listbox->count() == 0)
        return;
    const QList<QListWidgetItem*> selected = m_listbox->selectedItems();
    int row = 0;
    if (!selected.isEmpty())
        row = std::clamp(m_listbox->row(selected.first()) + step, 0, m_listbox->count() - 1);
    m_listbox->clearSelection();
    m_listbox->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    m_listbox->scrollToItem(m_listbox->item(row));
}

bool AutocompleteEntry::choose_selected() {
    if (!m_popup || m_listbox->count() == 0)
        return false;
    const QList<QListWidgetItem*> selected = m_listbox->selectedItems();
    const QListWidgetItem* item = selected.isEmpty() ? m_listbox->item(0) : selected.first();
    select_item(item->text());
    return true;
}

bool AutocompleteEntry::eventFilter(QObject* watched, QEvent* event) {
    if (m_listbox && watched == m_listbox->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QList<QListWidgetItem*> selected = m_listbox->selectedItems();
        if (!selected.isEmpty()) {
            // Chosen once the list has finished with its click: the
            // selection handler may delete this field, and the list with it.
            const QString text = selected.first()->text();
            const QPointer<QFrame> from = m_popup;
            QTimer::singleShot(0, this, [this, text, from] {
                if (from && from == m_popup)
                    select_item(text);
            });
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void AutocompleteEntry::select_item(const QString& text) {
    m_suppress_key = true;
    m_fetch_timer->stop();
    m_fetched_text = text.trimmed();
    setText(text);
    close_popup();
    setFocus(Qt::OtherFocusReason);
    setCursorPosition(text.size());
    const QPointer<AutocompleteEntry> guard(this);
    if (m_on_select) {
        const SelectHandler handler = m_on_select;
        run_guarded(this, [&handler, &text] { handler(text); });
    }
    if (guard)
        m_pause_timer->start();
}
