/*
 * Drives a ListPanel, a splitter with a list on one side and a panel on the other, through real
 * resizes and clicks. Rows enter by set_rows, a click selects one, and the handler given to
 * on_select receives that row's identifier, while show_content and show_hint replace what the
 * panel holds. Sizes are read after process_events when the window was resized, and a replaced
 * form is deleted only once events run.
 */
#include "support/ui_fixture.h"
#include "views/base/list_panel.h"
#include "views/base/rounded_button.h"
#include "views/base/striped_list.h"
#include "views/base/styled_buttons.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <stdexcept>

namespace {

// The tests read some of these numbers back: 40 as the first column's width, 300 as the panel's
// minimum and 350 as the width it opens content with.
ListPanelLayout two_columns() {
    return {
        {{"ID", 40}, {"Nom", 120}}, 10, 400, 250, 350, 300, "Selectionnez une ligne\nou cliquez + Nouveau"};
}

class ListPanelTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_split = std::make_unique<ListPanel>(nullptr, two_columns());
        m_split->resize(900, 500);
        // Shown at once, because splitter sizes and row rectangles mean something only after
        // layout.
        m_split->show();
    }
    void TearDown() override {
        // The panel goes before the base fixture is torn down, while what UiTest set up still
        // stands.
        m_split.reset();
        UiTest::TearDown();
    }
    // Selects as a user does. The rectangle is in viewport coordinates, so the click goes to the
    // viewport and not to the tree itself.
    void select(int row) {
        QTreeWidget* list = m_split->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(row)).center());
    }

    std::unique_ptr<ListPanel> m_split;
};

TEST_F(ListPanelTest, LaysOutTheListAndStartsOnTheHint) {
    QTreeWidget* list = m_split->list();
    EXPECT_EQ(list->headerItem()->text(0), "ID");
    EXPECT_EQ(list->headerItem()->text(1), "Nom");
    EXPECT_EQ(list->columnWidth(0), 40);
    EXPECT_EQ(m_split->handleWidth(), 4);
    EXPECT_FALSE(m_split->childrenCollapsible());
    EXPECT_EQ(m_split->panel()->minimumWidth(), 300);
    ASSERT_TRUE(m_split->hint());
    EXPECT_EQ(m_split->hint()->text(), "Selectionnez une ligne\nou cliquez + Nouveau");
    EXPECT_EQ(m_split->content(), m_split->hint());
}

// The list keeps its width while the window changes; what the panel shows
// opens with at least the panel's width, taken from the list down to its
// minimum, and the hint takes nothing back.
TEST_F(ListPanelTest, TheListKeepsItsWidthAndGivesWayToWhatThePanelShows) {
    m_split->resize(700, 500);
    process_events();
    // The two sizes leave out the handle. If its 4 pixels are all that is taken from 700, total is
    // 696, and the list goes from 396 to 346 when the content opens.
    const int total = m_split->sizes().value(0) + m_split->sizes().value(1);
    EXPECT_EQ(m_split->sizes().value(1), 300) << "the panel down to its minimum";
    EXPECT_EQ(m_split->sizes().value(0), total - 300);

    m_split->show_content(new QLabel("Detail"));
    EXPECT_EQ(m_split->sizes().value(1), 350);
    EXPECT_EQ(m_split->sizes().value(0), total - 350);
    m_split->show_hint();
    EXPECT_EQ(m_split->sizes().value(1), 350);

    m_split->resize(1000, 500);
    process_events();
    EXPECT_EQ(m_split->sizes().value(0), total - 350) << "the panel takes what the window gives";
}

TEST_F(ListPanelTest, RowsKeepTheirRecordsIdentifierAndSelectionPassesIt) {
    std::vector<qint64> chosen;
    m_split->on_select([&](qint64 id) { chosen.push_back(id); });
    // The identifier need not be what a cell shows.
    m_split->set_rows({{17, {"A", "ALPHA"}, {}}, {4, {"B", "BETA"}, {"urgent"}}});
    EXPECT_EQ(m_split->row_count(), 2);
    // The row's own tags come first, then the stripe, which counts from 0: row 1 is odd.
    EXPECT_EQ(row_tags(m_split->list()->topLevelItem(1)), QStringList({"urgent", "oddrow"}));
    EXPECT_FALSE(m_split->selected_id());

    // Clicked in reverse, so the expected 4 then 17 can come neither from the row positions nor
    // from the order of filling.
    select(1);
    select(0);
    EXPECT_EQ(chosen, (std::vector<qint64>{4, 17}));
    EXPECT_EQ(m_split->selected_id(), 17);

    // Filling the list again empties the selection without a call.
    m_split->set_rows({{5, {"C", "GAMMA"}, {}}});
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_FALSE(m_split->selected_id());
    EXPECT_EQ(row_tags(m_split->list()->topLevelItem(0)), QStringList({"evenrow"}));
}

TEST_F(ListPanelTest, ASelectionHandlerThatFailsSaysErreur) {
    // Qt does not support exceptions passing through its event handling, so this one has to be
    // caught on the way and its what() shown as the message.
    m_split->on_select([](qint64) { throw std::runtime_error("dossier illisible"); });
    m_split->set_rows({{1, {"1", "X"}, {}}});
    select(0);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, "Erreur");
    EXPECT_EQ(prompts()[0].text, "dossier illisible");
}

TEST_F(ListPanelTest, AFormReplacedFromItsOwnButtonGoesOnceTheClickIsOver) {
    int opened = 0;
    // Declared before it is assigned, so that the button's command can call the very function that
    // builds the button.
    std::function<void()> open_form;
    // Turns null when the form is deleted, which lets the test see the moment of deletion.
    QPointer<QWidget> first;
    open_form = [&] {
        auto* form = new QWidget;
        auto* button = create_styled_button(
            form, "Enregistrer", [&] { open_form(); }, "success");
        button->move(0, 0);
        m_split->show_content(form);
        ++opened;
    };
    open_form();
    first = m_split->content();
    RoundedButton* button = first->findChild<RoundedButton*>();
    // The command runs inside the button's own mouse release and replaces the form holding that
    // button. Deleting the form there would destroy the button while its handler is still running.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));

    EXPECT_EQ(opened, 2);
    EXPECT_NE(m_split->content(), first.data());
    EXPECT_FALSE(m_split->hint());
    ASSERT_TRUE(first) << "still alive while its click was handled";
    EXPECT_FALSE(first->isVisible());
    // Running the event loop carries out the deletion that show_content left pending.
    process_events();
    EXPECT_FALSE(first) << "deleted after the event";

    m_split->show_hint();
    ASSERT_TRUE(m_split->hint());
    EXPECT_EQ(m_split->content(), m_split->hint());
    EXPECT_TRUE(prompts().empty());
}

} // namespace
