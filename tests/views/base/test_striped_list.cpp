/*
 * Checks a striped two-column list whose rows carry text tags: their own first, then one for the
 * stripe and, under the pointer, one for hover, with the background colour to match. The fixture
 * builds a fresh list in the host widget for each test; tests then add rows with insert_row,
 * change them through Qt's own calls and read back tags, colours, widths or painted pixels. Tests
 * that sample pixels or send pointer events show the host first, so that row rectangles are
 * settled.
 */
#include "views/base/striped_list.h"
#include "views/base/style.h"
#include "views/base/widget_host.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Puts a list of two columns, asked to be six rows high, into host before each test. The base
// SetUp runs first, as host is used right after it.
class StripedListTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        auto* layout = new QVBoxLayout(host);
        list = create_treeview(host, {QStringLiteral("id"), QStringLiteral("nom")}, 6);
        tree = list.tree;
        layout->addWidget(list.frame);
    }
    QStringList tags(int row) const { return row_tags(tree->topLevelItem(row)); }
    // Appends n rows numbered from 0, so column 0 tells which row is which after a deletion or a
    // move.
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            insert_row(tree, {QString::number(i), QStringLiteral("Nom %1").arg(i)});
    }

    StripedList list;
    // Shortcut for list.tree, null until SetUp has run.
    QTreeWidget* tree = nullptr;
};

TEST_F(StripedListTest, RowsCarryTheirStripeAfterTheirOwnTags) {
    insert_row(tree, {QStringLiteral("1"), QStringLiteral("A")}, {QStringLiteral("archive")});
    insert_row(tree, {QStringLiteral("2"), QStringLiteral("B")});
    insert_row(tree, {QStringLiteral("3"), QStringLiteral("C")},
               {QStringLiteral("urgent"), QStringLiteral("x")});
    EXPECT_EQ(tags(0), (QStringList{QStringLiteral("archive"), TAG_EVEN}));
    EXPECT_EQ(tags(1), (QStringList{TAG_ODD}));
    EXPECT_EQ(tags(2), (QStringList{QStringLiteral("urgent"), QStringLiteral("x"), TAG_EVEN}));
    // Stripes go by position from zero: rows 0 and 2 are even and take bg_card, row 1 is odd and
    // takes row_alt.
    EXPECT_EQ(tree->topLevelItem(1)->background(1).color(), palette_color("row_alt"));
    EXPECT_EQ(tree->topLevelItem(2)->background(0).color(), palette_color("bg_card"));
    EXPECT_EQ(tree->columnCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("nom"));
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(StripedListTest, StripesFollowDeletionsInsertionsAndRefills) {
    fill(4);
    // Deleting an item takes it out of its tree, so row "2" moves from index 2 to 1 and must turn
    // from even to odd.
    delete tree->topLevelItem(1); // 0 2 3 left
    EXPECT_EQ(tags(0), QStringList{TAG_EVEN});
    EXPECT_EQ(tags(1), QStringList{TAG_ODD});
    EXPECT_EQ(tags(2), QStringList{TAG_EVEN});
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("2"));

    // Inserted at the top by Qt's own call: everything below shifts.
    tree->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("new")}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tags(i), QStringList{i % 2 ? TAG_ODD : TAG_EVEN}) << i;

    tree->sortItems(0, Qt::DescendingOrder);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tags(i), QStringList{i % 2 ? TAG_ODD : TAG_EVEN}) << i;

    // After clear the count starts over: the new first row is even again.
    tree->clear();
    fill(1);
    EXPECT_EQ(tags(0), QStringList{TAG_EVEN});

    // Rows under a parent count among themselves.
    QTreeWidgetItem* parent = tree->topLevelItem(0);
    insert_row(tree, {QStringLiteral("a")}, {}, parent);
    insert_row(tree, {QStringLiteral("b")}, {}, parent);
    EXPECT_EQ(row_tags(parent->child(0)), QStringList{TAG_EVEN});
    EXPECT_EQ(row_tags(parent->child(1)), QStringList{TAG_ODD});
}

// Widths drawn for Segoe UI are scaled to the font in use, and never leave
// a heading or a named value cut, whatever the font.
TEST_F(StripedListTest, ColumnWidthsCoverTheirHeadingsAndValuesInTheFontInUse) {
    tree->setHeaderLabels({"Age", "Naissance"});
    set_column_widths(tree, {{"Age", 35, {"104"}}, {"Naissance", 80, {"1/1/1980", "12/03/1980"}}});
    const QFontMetrics heading(app_font(9, true));
    const QFontMetrics value(tree->font());
    EXPECT_GE(tree->columnWidth(0), scaled_width(35));
    EXPECT_GE(tree->columnWidth(1), scaled_width(80));
    EXPECT_GT(tree->columnWidth(0), heading.horizontalAdvance("Age") + 12);
    EXPECT_GT(tree->columnWidth(1), heading.horizontalAdvance("Naissance") + 12);
    EXPECT_GT(tree->columnWidth(0), value.horizontalAdvance("104") + 8);
    EXPECT_GT(tree->columnWidth(1), value.horizontalAdvance("12/03/1980") + 8);
    // The scale is the ratio of average characters: 7 pixels in Segoe UI 9.
    const double ratio = QFontMetricsF(app_font(9)).averageCharWidth() / 7.0;
    // With an average of 8 pixels, 700 becomes 800; the tolerance of 1 allows for rounding.
    if (app_font_family() != "Segoe UI")
        EXPECT_NEAR(scaled_width(700), 700 * ratio, 1.0);
    else
        EXPECT_EQ(scaled_width(700), 700);
}

TEST_F(StripedListTest, RestripeMendsAListMadeElsewhere) {
    QTreeWidget plain;
    for (int i = 0; i < 3; ++i)
        insert_row(&plain, {QString::number(i)});
    // Rows "1" and "2" are left with the odd and even tags of their first positions; they keep
    // them until restripe is called.
    delete plain.topLevelItem(0);
    EXPECT_EQ(row_tags(plain.topLevelItem(0)), QStringList{TAG_ODD}); // fixed at insertion
    restripe(&plain);
    EXPECT_EQ(row_tags(plain.topLevelItem(0)), QStringList{TAG_EVEN});
    EXPECT_EQ(row_tags(plain.topLevelItem(1)), QStringList{TAG_ODD});
}

TEST_F(StripedListTest, PaintsStripesOnRowsThirtyTwoPixelsHigh) {
    ScopedAppStyle look;
    fill(3);
    show();
    const QRect second = tree->visualItemRect(tree->topLevelItem(1));
    EXPECT_EQ(second.height(), 32);
    tree->setFocus();
    // NoUpdate makes the row current without selecting it, so no selection colour covers the
    // stripe.
    tree->setCurrentItem(tree->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    const QImage image = tree->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(second.right() - 2, second.center().y()), palette_color("row_alt"));
    // One sample near the right edge of each column, clear of the short texts.
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    // The current row (the list has the focus) shows its stripe too.
    for (int x : {tree->columnWidth(0) - 3, first.right() - 2})
        EXPECT_EQ(image.pixelColor(x, first.center().y()), palette_color("bg_card")) << x;
    // Six rows high (plus the headings).
    EXPECT_GE(tree->sizeHint().height(), 6 * 32);
    // The bounds are 192 and 264 pixels: six rows, then less than 72 pixels for headings and
    // frame.
    EXPECT_LT(tree->sizeHint().height(), 7 * 32 + 40);
}

TEST_F(StripedListTest, HoverMarksTheRowUnderThePointerOnly) {
    fill(3);
    show();
    QWidget* viewport = tree->viewport();
    // Sends the move straight to the viewport, so the result is there on return and the real
    // pointer need not move.
    const auto move = [viewport](const QPoint& at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    const auto centre = [this](int row) { return tree->visualItemRect(tree->topLevelItem(row)).center(); };

    move(centre(1));
    EXPECT_EQ(tags(1), (QStringList{TAG_ODD, TAG_HOVER}));
    EXPECT_EQ(tree->topLevelItem(1)->background(0).color(), palette_color("row_hover"));
    move(centre(2));
    EXPECT_EQ(tags(1), QStringList{TAG_ODD});
    EXPECT_EQ(tree->topLevelItem(1)->background(0).color(), palette_color("row_alt"));
    EXPECT_EQ(tags(2), (QStringList{TAG_EVEN, TAG_HOVER}));

    // The hovered row deleted: the pointer moves on without failure, and
    // the rows below keep their mark and stripe apart.
    delete tree->topLevelItem(2);
    move(centre(0));
    EXPECT_EQ(tags(0), (QStringList{TAG_EVEN, TAG_HOVER}));
    insert_row(tree, {QStringLiteral("9")});
    EXPECT_EQ(tags(0), (QStringList{TAG_EVEN, TAG_HOVER}));

    // Empty space below the rows marks nothing.
    move(QPoint(5, viewport->height() - 3));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_FALSE(tags(i).contains(TAG_HOVER)) << i;

    move(centre(1));
    // Leaving the viewport brings no further move, so the mark has to go on this event.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(tags(1).contains(TAG_HOVER));
}

} // namespace
