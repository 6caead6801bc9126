/*
 * Sends clicks and pointer events to the tiles and the support button of BesoinsView, then checks
 * the outcome through opened_urls(), prompts() and the tiles' style sheets. The fixture ScreenTest
 * supplies the view, the window and those two lists. Tiles are paired with BesoinsView::products()
 * by index, so both must keep the same order.
 */
#include "database/database.h"
#include "support/screen_fixture.h"
#include "utils/constants.h"
#include "views/base/rounded_button.h"
#include "views/besoins/besoins_view.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>

namespace {

using BesoinsScreen = ScreenTest<BesoinsView>;

TEST_F(BesoinsScreen, EveryPartOfEveryTileOpensThePrintProductsPage) {
    const auto& tiles = view()->tiles();
    ASSERT_EQ(tiles.size(), 5u);
    const QUrl impression(constants::CALVENOR_IMPRESSION_URL);
    std::size_t clicks = 0;
    for (std::size_t n = 0; n < tiles.size(); ++n) {
        QFrame* tile = tiles[n];
        const QString title = QString::fromUtf8(BesoinsView::products()[n].title);
        QLabel* title_label = nullptr;
        QLabel* description = nullptr;
        // Labels are told apart by their text: the title must match exactly, while the description
        // only has to start with line1, so more text may follow it.
        for (QLabel* l : tile->findChildren<QLabel*>()) {
            if (l->text() == title)
                title_label = l;
            else if (l->text().startsWith(QString::fromUtf8(BesoinsView::products()[n].line1)))
                description = l;
        }
        ASSERT_TRUE(title_label && description) << title.toStdString();
        QFrame* bar = nullptr;
        for (QFrame* f : tile->findChildren<QFrame*>())
            if (f->height() == 4)
                bar = f;
        ASSERT_TRUE(bar) << title.toStdString();
        // The title, the description, the colour bar and the tile's own border.
        for (QWidget* part : {static_cast<QWidget*>(title_label), static_cast<QWidget*>(description),
                              static_cast<QWidget*>(bar), static_cast<QWidget*>(tile)}) {
            // The tile itself is clicked at (1, 1), in its corner on the border; the other parts
            // are clicked at their centre.
            QTest::mouseClick(part, Qt::LeftButton, {}, part == tile ? QPoint(1, 1) : part->rect().center());
            ++clicks;
        }
    }
    // One URL for each click: 5 tiles times 4 parts make 20. A click handled by both a label and
    // its tile would push the count above that.
    ASSERT_EQ(opened_urls().size(), clicks);
    for (const QUrl& url : opened_urls())
        EXPECT_EQ(url, impression);
    EXPECT_TRUE(prompts().empty());
}

TEST_F(BesoinsScreen, PointerOverAnyPartOfATileHighlightsItsBorder) {
    QFrame* tile = view()->tiles()[2];
    QLabel* title = tile->findChildren<QLabel*>().at(1);
    const QString primary = constants::color("primary");
    const QString border = constants::color("border");
    EXPECT_TRUE(tile->styleSheet().contains(border, Qt::CaseInsensitive));
    for (QWidget* part : {static_cast<QWidget*>(title), static_cast<QWidget*>(tile)}) {
        // Qt does not pass Enter and Leave from a child to its parent, so the title gets events of
        // its own and must still light up the whole tile.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(part, &enter);
        EXPECT_TRUE(tile->styleSheet().contains(primary, Qt::CaseInsensitive));
        EXPECT_FALSE(view()->tiles()[0]->styleSheet().contains(primary, Qt::CaseInsensitive));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(part, &leave);
        EXPECT_TRUE(tile->styleSheet().contains(border, Qt::CaseInsensitive));
    }
}

TEST_F(BesoinsScreen, SupportButtonOpensTheVendorsSiteAndRefreshChangesNothing) {
    RoundedButton* support = view()->support_button();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->text(), "Visiter " + QUrl(constants::CALVENOR_URL).host());
    QTest::mouseClick(support, Qt::LeftButton);
    ASSERT_EQ(opened_urls().size(), 1u);
    EXPECT_EQ(opened_urls()[0], QUrl(constants::CALVENOR_URL));

    // A refresh that built the content again beside the old widgets would raise this count.
    const auto before = view()->findChildren<QWidget*>().size();
    QTest::keyClick(&window(), Qt::Key_F5);
    window().show_view("besoins");
    EXPECT_EQ(view()->findChildren<QWidget*>().size(), before);
    EXPECT_EQ(opened_urls().size(), 1u);
}

} // namespace
