/*
 * Exercises the labelled form fields that create_label_entry places in a parent's grid: which end
 * of a long text shows, how wide a choice list opens, where Tab goes and which widget each type
 * string builds. Every test hangs its widgets under host, which the fixture supplies, and those
 * that look at scroll, widths or focus call show() first, because these settle only in a laid-out
 * window. A LabelEntry returns the label and the field, and line_edit(), combo() and text_edit()
 * give the field as its own kind.
 */
#include "views/base/labelled_field.h"
#include "views/base/widget_host.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A text the program puts in a box shows from its start, however narrow
// the box: set_entry_text, and the labelled field's default.
TEST_F(WidgetsTest, BoxesFilledByTheProgramShowTheStartOfTheirText) {
    // At 66 characters this cannot fit in 120 pixels, so only one end of it can be visible.
    const QString text = "Boite de 30 comprimes pellicules secables, a renouveler trois fois";
    auto* layout = new QVBoxLayout(host);
    auto* box = new QLineEdit(host);
    set_entry_text(box, text);
    layout->addWidget(box);
    // The fields get a parent of their own because host already has a box layout, and
    // create_label_entry throws for a parent whose layout is not a grid.
    auto* grid_owner = new QWidget(host);
    const LabelEntry field = create_label_entry(grid_owner, "Posologie", 0, 0, 10, text);
    layout->addWidget(grid_owner);
    box->setFixedWidth(120);
    field.field->setFixedWidth(120);
    show();
    EXPECT_EQ(box->text(), text);
    EXPECT_TRUE(shows_start_of_text(box));
    EXPECT_TRUE(shows_start_of_text(field.line_edit()));
    // Filled again once shown, it shows the start again.
    box->setCursorPosition(static_cast<int>(text.size()));
    // QLineEdit scrolls to keep its cursor in view, so with the cursor sent to the end first, only
    // set_entry_text can bring the start back.
    set_entry_text(box, text + " encore");
    EXPECT_TRUE(shows_start_of_text(box));
}

TEST_F(WidgetsTest, AChoiceBoxOpensAListAsWideAsItsLongestEntry) {
    auto* grid_owner = new QWidget(host);
    auto* layout = new QVBoxLayout(host);
    layout->addWidget(grid_owner);
    QComboBox* combo = create_label_entry(grid_owner, "Wilaya", 0, 0, 10, {}, false, "combo").combo();
    ASSERT_NE(combo, nullptr);
    const QString longest = QStringLiteral("69 - El Abiodh Sidi Cheikh");
    combo->addItems({"", "01 - Adrar", longest, "16 - Alger"});
    // Holds the box at its minimum width, or the layout could stretch it past the longest entry
    // and a list merely as wide as the box would pass.
    combo->setMaximumWidth(combo->minimumWidth());
    show();
    // Measured in the list's own font, which need not be the box's.
    const int needed = QFontMetrics(combo->view()->font()).horizontalAdvance(longest);
    ASSERT_LT(combo->width(), needed) << "the box itself is narrower than the entry";
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
    // Lets pending layout work finish before the viewport is measured.
    QCoreApplication::processEvents();
    // The viewport is what remains inside the frame and beside any scroll bar, so this is the room
    // the text really has.
    EXPECT_GT(combo->view()->viewport()->width(), needed) << popup->width();
    EXPECT_GE(popup->x(), 0);
    combo->hidePopup();

    // Entries added later widen it again.
    const QString longer = longest + QStringLiteral(" et environs lointains");
    // The list has already been opened once, so a width worked out only at creation or at first
    // opening would now be too small.
    combo->addItem(longer);
    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_GT(combo->view()->viewport()->width(),
              QFontMetrics(combo->view()->font()).horizontalAdvance(longer));
    combo->hidePopup();
}

TEST_F(WidgetsTest, TabLeavesAMultiLineBox) {
    auto* grid_owner = new QWidget(host);
    auto* layout = new QVBoxLayout(host);
    layout->addWidget(grid_owner);
    QPlainTextEdit* notes = create_label_entry(grid_owner, "Notes", 0, 0, 30, {}, false, "text").text_edit();
    QLineEdit* next = create_label_entry(grid_owner, "Suite", 1).line_edit();
    show();
    // A widget gets keyboard focus only in an active window, so the key presses below depend on
    // this.
    host->activateWindow();
    notes->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([notes] { return notes->hasFocus(); }, 2000));
    QTest::keyClicks(notes, "abc");
    QTest::keyClick(notes, Qt::Key_Tab);
    // By default a QPlainTextEdit takes Tab as a character, which would leave "abc" followed by a
    // tab here.
    EXPECT_EQ(notes->toPlainText(), "abc");
    EXPECT_TRUE(QTest::qWaitFor([next] { return next->hasFocus(); }, 2000));
}

TEST_F(WidgetsTest, LabelledFieldsByType) {
    struct Row {
        const char* type;
        bool readonly;
        const char* kind; // what the field is
        bool editable;
    } rows[] = {
        {"entry", false, "QLineEdit", true},     {"entry", true, "QLineEdit", false},
        {"autre", false, "QLineEdit", true},     {"combo", false, "QComboBox", true},
        {"combo", true, "QComboBox", false},     {"text", false, "QPlainTextEdit", true},
        {"text", true, "QPlainTextEdit", false},
    };
    // Each case takes the next grid row. After the seven cases it holds 7, a free row for the
    // "Tel:" field below.
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + (r.readonly ? " ro" : ""));
        // Column 2 is given for the label, and the field goes into the next one, 3.
        const LabelEntry le =
            create_label_entry(host, QStringLiteral("Nom:"), row, 2, 30, QStringLiteral("Benali"), r.readonly,
                               QString::fromLatin1(r.type));
        // This test gives host no layout, so the grid was made by the first call and is reused by
        // the later ones.
        auto* grid = qobject_cast<QGridLayout*>(host->layout());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->itemAtPosition(row, 2)->widget(), le.label);
        EXPECT_EQ(grid->itemAtPosition(row, 3)->widget(), le.field);
        EXPECT_EQ(le.label->text(), QStringLiteral("Nom:"));
        EXPECT_STREQ(le.field->metaObject()->className(), r.kind);
        if (QLineEdit* line = le.line_edit()) {
            EXPECT_EQ(line->text(), QStringLiteral("Benali"));
            EXPECT_EQ(line->isReadOnly(), !r.editable);
        } else if (QComboBox* combo = le.combo()) {
            // A combo box that is not editable reports its current item, so the default must have
            // become an entry although no list was given.
            EXPECT_EQ(combo->currentText(), QStringLiteral("Benali"));
            EXPECT_EQ(combo->isEditable(), r.editable);
        } else if (QPlainTextEdit* text = le.text_edit()) {
            EXPECT_EQ(text->toPlainText(), QStringLiteral("Benali"));
            EXPECT_EQ(text->isReadOnly(), !r.editable);
            // The height follows the font: four text lines plus less than 20 pixels for everything
            // around them.
            const int four_lines = 4 * QFontMetrics(text->font()).lineSpacing();
            EXPECT_GE(text->height(), four_lines);
            EXPECT_LT(text->height(), four_lines + 20);
        }
        EXPECT_EQ(le.field->font().pointSize(), 10);
        ++row;
    }
    // An empty default leaves the field empty.
    EXPECT_TRUE(create_label_entry(host, QStringLiteral("Tel:"), row, 0).line_edit()->text().isEmpty());

    // A parent already laid out by something other than a grid is refused with an exception.
    QWidget boxed;
    new QHBoxLayout(&boxed);
    EXPECT_THROW(create_label_entry(&boxed, QStringLiteral("x"), 0), std::invalid_argument);
}

} // namespace
