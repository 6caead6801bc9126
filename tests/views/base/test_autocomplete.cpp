/*
 * Checks a line edit that offers suggestions in a popup list while the user types, first the
 * popup's size rule and then the field's behaviour in a real, active window. The fixture plays
 * both partners of the field: a source that logs each query and returns a preset answer, and a
 * choice handler that logs the picked text. Tests set the answer first and type afterwards,
 * because without a fetch delay the lookup runs during the keystroke. The field's timers are
 * mostly fired by hand instead of waited for. After a choice, the pause has to be ended before
 * typing can open the list again.
 */
#include "support/ui_fixture.h"
#include "views/base/autocomplete_entry.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Width is the largest of 350, the field width and 7 per character plus 20, capped at 800: 120
// characters would need 860 and get 800. Height is 20 per row plus 6, for at most eight rows: 2
// rows give 46, while 8 and 25 rows both give 166.
TEST(SuggestionPopupSize, FollowsTheWidthAndHeightRules) {
    const QString sixty(60, QLatin1Char('x'));
    struct Row {
        int field_width;
        QStringList texts;
        QSize expected;
    } rows[] = {
        {200, {QStringLiteral("Benali Amine (12)")}, {350, 26}},  // never narrower than 350
        {420, {QStringLiteral("ab")}, {420, 26}},                 // as wide as the field
        {200, {QStringLiteral("ab"), sixty}, {440, 46}},          // 60 characters: 60 x 7 + 20
        {200, {QString(120, QLatin1Char('y'))}, {800, 26}},       // never wider than 800
        {900, {QStringLiteral("ab")}, {800, 26}},                 // a wide field too
        {300, QStringList(8, QStringLiteral("ab")), {350, 166}},  // eight rows
        {300, QStringList(25, QStringLiteral("ab")), {350, 166}}, // more scroll
    };
    for (const Row& row : rows)
        EXPECT_EQ(suggestion_popup_size(row.field_width, row.texts), row.expected) << row.texts.size();
}

// A shown, active window with the field and a second field to move the
// focus to; the source records its calls and answers from `answer`.
class AutocompleteTest : public UiTest {
protected:
    // Builds the window and waits until it is active and the field has the focus, since the focus
    // checks in the tests mean nothing in an inactive window.
    void SetUp() override {
        UiTest::SetUp();
        host = new QDialog;
        auto* layout = new QVBoxLayout(host);
        entry = new AutocompleteEntry(
            host,
            [this](const QString& text) {
                // Logged before the possible throw, so a failed lookup counts as a call too.
                calls << text;
                if (fail)
                    throw std::runtime_error("base indisponible");
                // Read at each call, so a test can change the answer between two keystrokes.
                return answer;
            },
            [this](const QString& text) {
                // Logged before the hook runs, because the hook may throw or delete the window.
                chosen << text;
                if (on_chosen)
                    on_chosen();
            });
        other = new QLineEdit(host);
        layout->addWidget(entry);
        layout->addWidget(other);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
        entry->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return entry->hasFocus(); }, 5000));
    }
    // The field and its neighbour are children of the dialog and go with it. If a test has already
    // deleted the dialog, the QPointer is null and the delete does nothing.
    void TearDown() override {
        delete host.data();
        UiTest::TearDown();
    }

    // Sends a press and a release per character, so a longer text passes through each of its
    // prefixes and may cause several lookups.
    void type(const QString& text) { QTest::keyClicks(entry, text); }
    void key(Qt::Key k) { QTest::keyClick(entry, k); }
    // Gives -1 when nothing is selected, which is the state after each refill.
    int selected_row() const {
        const auto items = entry->listbox()->selectedItems();
        return items.isEmpty() ? -1 : entry->listbox()->row(items.first());
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < entry->listbox()->count(); ++i)
            out << entry->listbox()->item(i)->text();
        return out;
    }
    // Ends the pause after a choice now instead of waiting for it.
    void end_pause() {
        if (entry->choice_pause_timer()->isActive())
            fire(entry->choice_pause_timer());
        ASSERT_FALSE(entry->key_paused());
    }
    // Opens the list on "du" with three suggestions.
    void open_three() {
        answer = {QStringLiteral("Dupont Ali (1)"), QStringLiteral("Durand Lina (2)"),
                  QStringLiteral("Dubois Sami (3)")};
        type(QStringLiteral("du"));
        ASSERT_NE(entry->popup(), nullptr);
    }

    // Becomes null by itself when the dialog is deleted, which the deletion tests and TearDown
    // rely on. The plain pointers below are dangling from that moment.
    QPointer<QDialog> host;
    AutocompleteEntry* entry = nullptr;
    QLineEdit* other = nullptr;
    QStringList answer;
    QStringList calls;
    QStringList chosen;
    bool fail = false;
    // Optional extra step of the choice handler, used to make it throw or delete the window.
    std::function<void()> on_chosen;
};

TEST_F(AutocompleteTest, SuggestsFromTwoCharactersOnAndKeepsTheFocus) {
    answer = {QStringLiteral("Dupont Ali (1)"), QStringLiteral("Durand Lina (2)")};
    type(QStringLiteral("d"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(entry->popup(), nullptr);

    type(QStringLiteral("u"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("du")});
    ASSERT_NE(entry->popup(), nullptr);
    EXPECT_TRUE(entry->popup()->isVisible());
    EXPECT_EQ(rows(), answer);
    EXPECT_EQ(QApplication::focusWidget(), entry);
    // The list's top left corner sits on the field's bottom left corner, in screen coordinates.
    EXPECT_EQ(entry->popup()->pos(), entry->mapToGlobal(QPoint(0, entry->height())));
    EXPECT_EQ(entry->popup()->size(), suggestion_popup_size(entry->width(), answer));

    // Refilled in place while it stays open.
    QWidget* window = entry->popup();
    answer = {QStringLiteral("Dupont Ali (1)")};
    type(QStringLiteral("p"));
    EXPECT_EQ(entry->popup(), window);
    EXPECT_EQ(rows(), answer);
    EXPECT_EQ(entry->popup()->height(), 26);

    // Back to one character (or one between blanks): closed, no fetch.
    calls.clear();
    // setText sends no key event, and the field reacts to keys, so the End key is what makes it
    // look at the new text. Without its blanks "  d " is one character.
    entry->setText(QStringLiteral("  d "));
    key(Qt::Key_End);
    EXPECT_EQ(entry->popup(), nullptr);
    EXPECT_TRUE(calls.isEmpty());

    // An empty answer closes it too.
    answer = {QStringLiteral("x1"), QStringLiteral("x2")};
    // The field now holds "  d u", which is three characters once trimmed, so the source is asked
    // again.
    type(QStringLiteral("u"));
    ASSERT_NE(entry->popup(), nullptr);
    answer.clear();
    type(QStringLiteral("z"));
    EXPECT_EQ(entry->popup(), nullptr);
}

// The longest text sets the width, 60 x 7 + 20 = 440, and twelve rows are cut to the height of
// eight, 8 x 20 + 6 = 166.
TEST_F(AutocompleteTest, ManyLongSuggestionsGiveTheLargestList) {
    for (int i = 0; i < 12; ++i)
        answer << QString(60, QLatin1Char('a' + i));
    type(QStringLiteral("ab"));
    ASSERT_NE(entry->popup(), nullptr);
    EXPECT_EQ(entry->popup()->size(), QSize(440, 166));
}

TEST_F(AutocompleteTest, DownAndUpMoveTheSelectionWithinTheList) {
    // Up with nothing selected selects the first row, like Down.
    open_three();
    key(Qt::Key_Up);
    EXPECT_EQ(selected_row(), 0);
    // Starting from row 0, the third Down stays on row 2 and the last Up stays on row 0: the
    // selection stops at both ends and does not wrap around.
    struct Step {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                 {Qt::Key_Up, 1},   {Qt::Key_Up, 0},   {Qt::Key_Up, 0}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(selected_row(), s.row);
        EXPECT_EQ(entry->listbox()->selectedItems().size(), 1);
    }
    EXPECT_EQ(calls.size(), 1); // Up and Down fetch nothing

    // Left refetches and refills: the selection is gone.
    key(Qt::Key_Down);
    // Without a fetch delay even a key that leaves the text unchanged asks the source again. Row 1
    // was selected before it, so the -1 below comes from the refill.
    key(Qt::Key_Left);
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(selected_row(), -1);
    EXPECT_EQ(entry->text(), QStringLiteral("du"));
}

TEST_F(AutocompleteTest, ReturnChoosesTheSelectedOrFirstRowAndIsConsumed) {
    // Stays at zero while the list takes Return, so code connected to returnPressed does not run
    // on a mere choice.
    QSignalSpy returns(entry, &QLineEdit::returnPressed);
    open_three();
    key(Qt::Key_Return);
    EXPECT_EQ(entry->text(), QStringLiteral("Dupont Ali (1)"));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Dupont Ali (1)")});
    EXPECT_EQ(entry->popup(), nullptr);
    EXPECT_EQ(entry->cursorPosition(), entry->text().size());
    EXPECT_EQ(returns.count(), 0);
    EXPECT_TRUE(host->isVisible());

    // Both steps are needed before reopening: during the pause the typed keys would bring no list,
    // and without the clear "du" would be added to the chosen name.
    end_pause();
    entry->clear();
    open_three();
    // With nothing selected the first Down lands on row 0 and the second on row 1, hence "Durand
    // Lina (2)".
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(chosen.last(), QStringLiteral("Durand Lina (2)"));
    EXPECT_EQ(chosen.size(), 2);

    // Without a list, Return goes on to the field and the dialog.
    end_pause();
    key(Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
    EXPECT_EQ(chosen.size(), 2);
}

// Escape closes the open list and nothing else, even where the window
// holds an Escape shortcut of its own; without a list, Escape reaches the
// window.
TEST_F(AutocompleteTest, EscapeClosesTheOpenListOnlyThenReachesTheDialog) {
    // QDialog turns an Escape that reaches it into a rejection, so this count tells whether the
    // key got past the field.
    QSignalSpy rejected(host.data(), &QDialog::rejected);
    open_three();
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_EQ(entry->popup(), nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("du"));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_TRUE(host->isVisible());

    key(Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(AutocompleteTest, EscapeClosesTheListBeforeTheWindowsShortcut) {
    // Qt tries shortcuts before the focused widget gets the key press, so the field has to claim
    // Escape while its list is open; handling the press alone would come too late.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), host);
    QSignalSpy activated(shortcut, &QShortcut::activated);
    open_three();
    key(Qt::Key_Escape);
    EXPECT_EQ(entry->popup(), nullptr);
    EXPECT_EQ(activated.count(), 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(activated.count(), 1);
}

// A choice writes a long text into the field, so a key release handled right after it would look
// that text up and open the list again.
TEST_F(AutocompleteTest, KeyReleasesAreIgnoredForAPauseAfterAChoice) {
    open_three();
    key(Qt::Key_Return);
    ASSERT_TRUE(entry->key_paused());
    calls.clear();
    // The character does enter the field; only the lookup is held back.
    type(QStringLiteral("x"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(entry->popup(), nullptr);

    // The length is checked on the timer itself, so the test need not wait for it.
    EXPECT_EQ(entry->choice_pause_timer()->interval(), AutocompleteEntry::kChoicePauseMs);
    EXPECT_TRUE(entry->choice_pause_timer()->isSingleShot());
    end_pause();
    type(QStringLiteral("y"));
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(AutocompleteTest, ListClosesAQuarterSecondAfterTheFocusLeaves) {
    open_three();
    other->setFocus();
    // The list must outlive the loss of focus for a moment; the check timer then decides by where
    // the focus is.
    EXPECT_NE(entry->popup(), nullptr); // not at once
    EXPECT_EQ(entry->focus_check_timer()->interval(), AutocompleteEntry::kFocusCheckMs);
    fire(entry->focus_check_timer());
    EXPECT_EQ(entry->popup(), nullptr);

    // Focus back before the check: the list stays.
    entry->setFocus();
    // The field now holds "dudu", but the source answers the same three rows for any text, so the
    // list opens again.
    open_three();
    other->setFocus();
    // The timer looks at the focus when it fires, not at the earlier loss, so returning in time
    // keeps the list open.
    entry->setFocus();
    fire(entry->focus_check_timer());
    EXPECT_NE(entry->popup(), nullptr);
}

TEST_F(AutocompleteTest, SwitchingToAnotherWindowClosesTheList) {
    open_three();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // No timer is fired by hand here: the list has to close through the running event loop, within
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return entry->popup() == nullptr; }, 5000));
}

TEST_F(AutocompleteTest, ClickOnARowChoosesItAndKeepsTheListUntilThen) {
    open_three();
    QListWidget* list = entry->listbox();
    // visualItemRect is in viewport coordinates, so the mouse events below go to the viewport and
    // not to the list.
    const QPoint at = list->visualItemRect(list->item(2)).center();
    // Press and release are sent apart to look at the state between them: the row is selected, but
    // nothing is chosen yet.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(selected_row(), 2);
    // The press took no focus away: no focus check is even due.
    EXPECT_EQ(QApplication::focusWidget(), entry);
    EXPECT_FALSE(entry->focus_check_timer()->isActive());
    ASSERT_NE(entry->popup(), nullptr);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    // Waits because the choice may come only after the release call has returned.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !chosen.isEmpty(); }, 5000));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Dubois Sami (3)")});
    EXPECT_EQ(entry->text(), QStringLiteral("Dubois Sami (3)"));
    EXPECT_EQ(entry->popup(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), entry);
}

TEST_F(AutocompleteTest, WithAFetchDelayTheSourceIsAskedOnceTypingPausesAndOnlyForANewText) {
    // From here on a change of text starts a timer instead of asking the source during the
    // keystroke.
    entry->set_fetch_delay(200);
    answer = {QStringLiteral("Benali Amine (1)")};
    type(QStringLiteral("ben"));
    EXPECT_TRUE(calls.isEmpty()) << "nothing while typing";
    EXPECT_EQ(entry->popup(), nullptr);
    ASSERT_TRUE(entry->fetch_timer()->isActive());
    EXPECT_EQ(entry->fetch_timer()->interval(), 200);
    fire(entry->fetch_timer());
    EXPECT_EQ(calls, QStringList{QStringLiteral("ben")});
    ASSERT_NE(entry->popup(), nullptr);

    // Keys that change nothing ask nothing, arrows included.
    for (const Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Down})
        key(k);
    type(QStringLiteral(" "));
    EXPECT_FALSE(entry->fetch_timer()->isActive()) << "a trailing blank is the same search";
    EXPECT_EQ(calls.size(), 1);
    EXPECT_NE(entry->popup(), nullptr);

    // Each change restarts the pause: one question for the last text.
    type(QStringLiteral("al"));
    // The text goes from "ben al" to "ben a" and then "ben ali". Only the last one is asked for,
    // and the earlier trailing blank now counts because it stands inside the text.
    key(Qt::Key_Backspace);
    type(QStringLiteral("li"));
    EXPECT_EQ(calls.size(), 1);
    fire(entry->fetch_timer());
    EXPECT_EQ(calls.last(), QStringLiteral("ben ali"));
    EXPECT_EQ(calls.size(), 2);

    // Under two characters the pending question is dropped and the list goes.
    type(QStringLiteral("x"));
    // "ben alix" had just started the timer. Cutting the text to "b" and pressing a key must stop
    // it, or a question would follow for a text that is gone.
    entry->setText(QStringLiteral("b"));
    key(Qt::Key_End);
    EXPECT_FALSE(entry->fetch_timer()->isActive());
    EXPECT_EQ(entry->popup(), nullptr);
    // Leaving the field before the pause asks nothing either.
    type(QStringLiteral("e"));
    ASSERT_TRUE(entry->fetch_timer()->isActive());
    other->setFocus();
    EXPECT_FALSE(entry->fetch_timer()->isActive());
    // Still the two lookups for "ben" and "ben ali": neither "ben alix" nor "be" reached the
    // source.
    EXPECT_EQ(calls.size(), 2);
}

// A failed lookup closes the list already open, since its rows belong to the previous text, and
// raises no prompt, which would interrupt the typing.
TEST_F(AutocompleteTest, FailingSourceShowsNothing) {
    answer = {QStringLiteral("a"), QStringLiteral("b")};
    type(QStringLiteral("ab"));
    ASSERT_NE(entry->popup(), nullptr);
    fail = true;
    type(QStringLiteral("c"));
    EXPECT_EQ(entry->popup(), nullptr);
    EXPECT_TRUE(prompts().empty());
    // Not stuck: the next answer shows again.
    fail = false;
    type(QStringLiteral("d"));
    EXPECT_NE(entry->popup(), nullptr);
}

// Unlike a failed lookup, a failed choice is reported, with the exception's text as the message.
// The pause starts all the same.
TEST_F(AutocompleteTest, FailingSelectionHandlerShowsErrorAndFieldGoesOn) {
    on_chosen = [] { throw std::runtime_error("patient introuvable"); };
    open_three();
    key(Qt::Key_Return);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, QStringLiteral("Erreur"));
    EXPECT_EQ(prompts()[0].text, QStringLiteral("patient introuvable"));
    EXPECT_TRUE(entry->key_paused());
    end_pause();
}

// The handler runs inside the field's own key handling, so after it returns the field must not use
// its members. The test itself looks only at host from then on.
TEST_F(AutocompleteTest, SelectionHandlerMayDeleteTheWindow) {
    // Under AddressSanitizer, a touch of the deleted field or list fails.
    on_chosen = [this] { delete host.data(); };
    open_three();
    key(Qt::Key_Return);
    EXPECT_TRUE(host.isNull());
    // Lets events still queued for the deleted widgets run now, so a late access shows up in this
    // test.
    process_events();
}

// Here the deletion starts from the list's mouse handling, a different path from the key. The wait
// allows the choice to come after the click call returns.
TEST_F(AutocompleteTest, SelectionHandlerMayDeleteTheWindowFromAClick) {
    on_chosen = [this] { delete host.data(); };
    open_three();
    QListWidget* list = entry->listbox();
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([this] { return host.isNull(); }, 5000));
    process_events();
}

} // namespace
