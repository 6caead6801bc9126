#include "views/base/list_panel.h"

#include "views/base/base_view.h"
#include "views/base/form_builder.h"
#include "views/base/labels.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSashWidth = 4;
// Where a row keeps its record's identifier.
constexpr int kIdRole = Qt::UserRole;

} // namespace

ListPanel::ListPanel(QWidget* parent, ListPanelLayout layout)
    : QSplitter(Qt::Horizontal, parent)
    , m_hint_text(std::move(layout.hint))
    , m_panel_width(layout.panel_width) {
    setHandleWidth(kSashWidth);
    setChildrenCollapsible(false);
    setStyleSheet(
        QStringLiteral("QSplitter::handle { background: %1; }").arg(style_color(QStringLiteral("border"))));

    const StripedList striped = create_treeview(this, headings_of(layout.columns), layout.list_rows);
    m_list = striped.tree;
    // The scroll bar's room is kept whether the rows fill the list or not:
    // the columns never move when rows come or go.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    set_column_widths(m_list, layout.columns);
    // The last column fills what the others leave (the header stretches
    // it), and gives up its extra room before the list scrolls sideways.
    if (!layout.columns.empty()) {
        const int last = static_cast<int>(layout.columns.size()) - 1;
        m_list->setColumnWidth(last, least_column_width(m_list, last, layout.columns.back()));
    }
    striped.frame->setMinimumWidth(layout.list_minimum);

    m_panel = new QFrame(this);
    m_panel->setMinimumWidth(layout.panel_minimum);
    set_background(m_panel, QStringLiteral("bg_card"));
    m_panel_layout = new QVBoxLayout(m_panel);
    m_panel_layout->setContentsMargins(0, 0, 0, 0);

    addWidget(striped.frame);
    addWidget(m_panel);
    // The list opens wide enough for all its columns, and keeps its width
    // while the window grows or shrinks: the panel takes the difference,
    // down to its minimum.
    setSizes({std::max(layout.list_width, columns_width(layout.columns)), layout.panel_width});
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    show_hint();
}

int ListPanel::columns_width(const std::vector<ListColumn>& columns) const {
    int width = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        width += column_width(m_list, c, columns[static_cast<std::size_t>(c)]);
    return width;
}

void ListPanel::make_room(int wanted) {
    const QList<int> now = sizes();
    const int total = now.value(0) + now.value(1);
    if (total <= 0 || now.value(1) >= wanted)
        return;
    const int panel = std::min(wanted, total - widget(0)->minimumWidth());
    if (panel > now.value(1))
        setSizes({total - panel, panel});
}

void ListPanel::set_rows(const std::vector<ListRow>& rows) {
    m_list->clear();
    // Rows go in while the list does not repaint; one repaint follows.
    m_list->setUpdatesEnabled(false);
    for (const ListRow& row : rows)
        insert_row(m_list, row.values, row.tags)->setData(0, kIdRole, row.id);
    m_list->setUpdatesEnabled(true);
}

int ListPanel::row_count() const {
    return m_list->topLevelItemCount();
}

std::optional<qint64> ListPanel::selected_id() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 id = selected.first()->data(0, kIdRole).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

void ListPanel::on_select(std::function<void(qint64 id)> handler) {
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this, handler = std::move(handler)] {
        if (const auto id = selected_id())
            run_guarded(this, [&] { handler(*id); });
    });
}

void ListPanel::show_hint() {
    QLabel* label = create_text_label(m_panel, m_hint_text, 11, QStringLiteral("text_light"));
    label->setAlignment(Qt::AlignCenter);
    place(label);
    m_hint = label;
}

void ListPanel::show_content(QWidget* content) {
    place(content);
    // What the panel shows opens with at least the panel's own width, and a
    // form with the room its fields need; the list keeps at least its
    // minimum. The hint (show_hint) leaves the sash where it is.
    const auto* form = qobject_cast<TableForm*>(content);
    make_room(std::max(m_panel_width, form ? form->sizeHint().width() : 0));
}

void ListPanel::place(QWidget* content) {
    // Hiding the widget that holds the focus sends it to the window's next
    // tab stop, the sidebar's first entry: a keyboard user would lose his
    // place at every save.
    const bool had_focus = holds_focus(m_content);
    const auto* pressed = qobject_cast<const RoundedButton*>(QApplication::focusWidget());
    const QString caption = had_focus && pressed ? pressed->text() : QString();
    if (m_content) {
        m_panel_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_hint = nullptr;
    content->setParent(m_panel);
    m_panel_layout->addWidget(content);
    content->show();
    if (had_focus)
        take_focus(caption);
}

void ListPanel::take_focus(const QString& caption) {
    if (!caption.isEmpty()) {
        for (RoundedButton* button : m_content->findChildren<RoundedButton*>()) {
            if (button->text() == caption && button->isVisible() && button->isEnabled()) {
                button->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    if (!focus_first_stop(m_content))
        m_list->setFocus(Qt::OtherFocusReason);
}

QHBoxLayout* create_screen_header(QWidget* parent, const QString& title,
                                  std::initializer_list<QWidget*> buttons) {
    auto* header = new QHBoxLayout;
    header->addWidget(create_text_label(parent, title, 18, QStringLiteral("text"), true));
    header->addStretch(1);
    for (QWidget* button : buttons)
        header->addWidget(button);
    return header;
}
