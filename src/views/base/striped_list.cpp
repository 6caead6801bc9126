/*
 * Builds tree lists whose row backgrounds follow from tags kept in each row's own data. Every tag
 * change goes through set_tags, which stores the list and paints the colour background_of picks.
 * Stripes come from a row's position among its siblings: insert_row computes them before attaching
 * a row, and StripedTree recomputes them when its model reports a change. Pointer moves go through
 * StripedTree::mark, which adds or removes the hover tag and leaves the others alone. The width
 * functions measure headings and sample values in the fonts in use.
 */
#include "views/base/striped_list.h"

#include "utils/constants.h"
#include "views/base/frames.h"
#include "views/base/style.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

namespace {

QString named_color(const char* name) {
    return constants::color(QString::fromLatin1(name));
}

// Where a row keeps its tags: a role well above those callers use for ids.
constexpr int kTagsRole = Qt::UserRole + 0x5400;
// Counts only towards sizeHint; the rows get their real height from the 32px item rule of the
// application style sheet, so the two must change together.
constexpr int kRowHeight = 32;

bool is_stripe(const QString& tag) {
    return tag == TAG_EVEN || tag == TAG_ODD;
}

// Priority as the tags were declared: hover over the stripes.
QString background_of(const QStringList& tags) {
    // A row under the pointer carries its stripe as well as the hover tag, so the hover test has
    // to come first to win.
    if (tags.contains(TAG_HOVER))
        return named_color("row_hover");
    if (tags.contains(TAG_ODD))
        return named_color("row_alt");
    if (tags.contains(TAG_EVEN))
        return named_color("bg_card");
    return {};
}

void set_tags(QTreeWidgetItem* item, const QStringList& tags) {
    // Unchanged tags end here, so restriping a long list writes only to the rows whose stripe
    // really flips.
    if (item->data(0, kTagsRole).toStringList() == tags)
        return;
    item->setData(0, kTagsRole, tags);
    const QString color = background_of(tags);
    const QBrush brush = color.isEmpty() ? QBrush() : QBrush(QColor(color));
    // treeWidget() is null until the item is attached; the count then comes from the item's own
    // values alone.
    const int columns =
        std::max(item->columnCount(), item->treeWidget() ? item->treeWidget()->columnCount() : 0);
    for (int c = 0; c < columns; ++c)
        item->setBackground(c, brush);
}

// The caller's own tags, then the stripe of that position, then "hover"
// when the row carries it.
QStringList with_stripe(const QStringList& tags, int position) {
    // Old stripe and hover tags are dropped before the new ones go in, so repeated calls never
    // pile them up: {"x", "evenrow", "hover"} at position 3 becomes {"x", "oddrow", "hover"}.
    QStringList out;
    for (const QString& tag : tags)
        if (!is_stripe(tag) && tag != TAG_HOVER)
            out << tag;
    out << (position % 2 == 0 ? TAG_EVEN : TAG_ODD);
    if (tags.contains(TAG_HOVER))
        out << TAG_HOVER;
    return out;
}

// The stripe tag stays in the list while hover comes and goes, so taking hover off brings the
// stripe colour back without knowing the row's position.
void set_hover(QTreeWidgetItem* item, bool on) {
    QStringList tags = row_tags(item);
    tags.removeAll(TAG_HOVER);
    if (on)
        tags << TAG_HOVER;
    set_tags(item, tags);
}

// Rows before `from` kept their positions and need no work. Positions count within one parent, so
// each group of children starts again at "evenrow".
void stripe_children(QTreeWidgetItem* parent, int from) {
    for (int i = std::max(from, 0); i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        set_tags(child, with_stripe(row_tags(child), i));
    }
}

void stripe_subtree(QTreeWidgetItem* parent) {
    stripe_children(parent, 0);
    for (int i = 0; i < parent->childCount(); ++i)
        stripe_subtree(parent->child(i));
}

// Rows show their tag colours and the selection, without the style's
// focus frame on the current cell drawn over the stripe.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

class StripedTree : public QTreeWidget {
public:
    StripedTree(QWidget* parent, int rows)
        : QTreeWidget(parent)
        , m_rows(rows) {
        setItemDelegate(new RowDelegate(this));
        // Without tracking, move events arrive only while a mouse button is held, and hover would
        // not follow the pointer.
        viewport()->setMouseTracking(true);
        // Whatever changes the rows, the stripes follow their positions.
        QAbstractItemModel* m = model();
        connect(m, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex& parent_index, int first, int) {
                    QTreeWidgetItem* parent_item = level(parent_index);
                    stripe_children(parent_item, first);
                    // The signal names rows of one level only; an item inserted with children
                    // already attached needs its whole subtree striped here.
                    for (int i = first; i < parent_item->childCount(); ++i)
                        stripe_subtree(parent_item->child(i));
                });
        connect(m, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex& parent_index, int first, int) {
                    // The rows after a removed one move up: with row 2 gone, the old row 3 becomes
                    // row 2 and turns from odd to even.
                    stripe_children(level(parent_index), first);
                });
        connect(m, &QAbstractItemModel::rowsMoved, this, [this] { restripe(this); });
        // Sorting reports itself as a layout change, with no range of rows, so the whole tree is
        // striped again.
        connect(m, &QAbstractItemModel::layoutChanged, this, [this] { restripe(this); });
    }

    QSize sizeHint() const override {
        const int header_h = header()->isHidden() ? 0 : header()->sizeHint().height();
        // With 15 rows this asks for 15 * 32 = 480 pixels, plus the visible header and the frame's
        // two edges.
        return {QTreeWidget::sizeHint().width(), header_h + m_rows * kRowHeight + 2 * frameWidth()};
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        QTreeWidget::mouseMoveEvent(event);
        // itemAt gives null over the empty space below the last row, which clears the mark.
        mark(itemAt(event->position().toPoint()));
    }

    bool viewportEvent(QEvent* event) override {
        // No move event follows once the pointer is outside, so the last marked row is cleared
        // here.
        if (event->type() == QEvent::Leave)
            mark(nullptr);
        return QTreeWidget::viewportEvent(event);
    }

private:
    QTreeWidgetItem* level(const QModelIndex& index) const {
        // An invalid index stands for the top level, whose rows are children of the invisible root
        // item.
        return index.isValid() ? itemFromIndex(index) : invisibleRootItem();
    }

    // The old row loses the tag before the new one gets it, so at most one row is marked. Moves
    // within the same row return early.
    void mark(QTreeWidgetItem* item) {
        QTreeWidgetItem* marked = m_hover.isValid() ? itemFromIndex(m_hover) : nullptr;
        if (item == marked)
            return;
        // A marked row deleted meanwhile has left an invalid index: skipped.
        if (marked)
            set_hover(marked, false);
        m_hover = item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
        if (item)
            set_hover(item, true);
    }

    int m_rows;
    // Follows the row through sorts and moves and turns invalid when the row is deleted, where a
    // stored item pointer would dangle.
    QPersistentModelIndex m_hover;
};

} // namespace

StripedList create_treeview(QWidget* parent, const QStringList& columns, int height, bool show_scrollbar) {
    QFrame* frame = colored_frame(parent, QStringLiteral("striped_list"), QStringLiteral("bg_card"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new StripedTree(frame, height);
    tree->setColumnCount(columns.size());
    tree->setHeaderLabels(columns);
    tree->setRootIsDecorated(false);
    // Users cannot open or close a parent row; its children show only when code expands it.
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setVerticalScrollBarPolicy(show_scrollbar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    tree->header()->setSectionsMovable(false);
    layout->addWidget(tree);
    return {frame, tree};
}

QTreeWidgetItem* insert_row(QTreeWidget* tree, const QStringList& values, const QStringList& tags,
                            QTreeWidgetItem* parent) {
    QTreeWidgetItem* level = parent ? parent : tree->invisibleRootItem();
    auto* item = new QTreeWidgetItem(values);
    // The child count before the append is the new row's position. Tags are set before attaching,
    // so the insertion handler finds the right stripe already there.
    set_tags(item, with_stripe(tags, level->childCount()));
    level->addChild(item);
    return item;
}

QStringList headings_of(const std::vector<ListColumn>& columns) {
    QStringList headings;
    for (const ListColumn& c : columns)
        headings << c.heading;
    return headings;
}

int least_column_width(const QTreeWidget* tree, int i, const ListColumn& column) {
    // Room beside the text: the heading's padding and border of the style
    // sheet, an item's margins and the gap to the next column.
    constexpr int kHeadingRoom = 18;
    constexpr int kValueRoom = 14;
    // Measured in the bold 9-point font the style sheet gives header sections. A heading of 60
    // pixels and a value of 80 give max(60 + 18, 80 + 14) = 94.
    int width = QFontMetrics(app_font(9, true)).horizontalAdvance(tree->headerItem()->text(i)) + kHeadingRoom;
    const QFontMetrics value(tree->font());
    for (const QString& widest : column.widest)
        width = std::max(width, value.horizontalAdvance(widest) + kValueRoom);
    return width;
}

int column_width(const QTreeWidget* tree, int i, const ListColumn& column) {
    return std::max(scaled_width(column.width), least_column_width(tree, i, column));
}

void set_column_widths(QTreeWidget* tree, const std::vector<ListColumn>& columns) {
    // Stops at the shorter of the two, so extra column descriptions or extra tree columns are left
    // alone.
    for (int i = 0; i < static_cast<int>(columns.size()) && i < tree->columnCount(); ++i)
        tree->setColumnWidth(i, column_width(tree, i, columns[static_cast<std::size_t>(i)]));
}

QStringList row_tags(const QTreeWidgetItem* item) {
    // A row that was never tagged has no data in this role and gives an empty list.
    return item->data(0, kTagsRole).toStringList();
}

void restripe(QTreeWidget* tree) {
    stripe_subtree(tree->invisibleRootItem());
}
