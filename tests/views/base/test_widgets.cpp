/*
 * Tests the shared widget builders in one place: fonts and palette, labelled fields, striped
 * lists, search bars and cards. WidgetsTest gives each test a fresh parentless host widget; a test
 * hangs the builders' results on it, calls show when it needs real geometry, focus or painting,
 * and TearDown deletes them through Qt's parent ownership. StripedListTest adds a ready list on
 * top of that. Checks read the widgets back through their properties, object names, tags or
 * grabbed pixels, and input is simulated with QTest or with events built by hand.
 */
#include "support/ui_fixture.h"
#include "utils/constants.h"
#include "views/base/cards.h"
#include "views/base/labelled_field.h"
#include "views/base/rounded_button.h"
#include "views/base/search_bar.h"
#include "views/base/striped_list.h"
#include "views/base/style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Turns a colour name from the constants into a QColor, so that expected values follow the palette
// rather than repeat its codes. The name is read as Latin-1.
QColor palette(const char* name) {
    return QColor(constants::color(QString::fromLatin1(name)));
}

// Owns the top-level widget the tests build in. googletest makes a new fixture object for each
// test, so nothing put in host carries over to the next one.
class WidgetsTest : public UiTest {
protected:
    // The base part is set up first and torn down last, so host lives entirely inside it. A height
    // of 400 leaves free space below three 32-pixel rows, which the hover test relies on.
    void SetUp() override {
        UiTest::SetUp();
        host = new QWidget;
        host->resize(600, 400);
    }
    // If a test has already deleted host, the QPointer is null and delete does nothing.
    void TearDown() override {
        delete host.data();
        UiTest::TearDown();
    }
    // Waits for the window system to expose the window, as painted pixels, row rectangles and
    // focus are not dependable before that.
    void show() {
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    }

    QPointer<QWidget> host;
};

// ---- Look ----

TEST_F(WidgetsTest, FontsFallBackAndWidthsCountZeros) {
    const QFont font = app_font(11, true);
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_TRUE(font.bold());
    // Segoe UI where installed, else the humanist sans the install script
    // brings, never whatever the system would pick.
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("Segoe UI")) ? QStringLiteral("Segoe UI")
                             : QFontDatabase::hasFamily(QStringLiteral("Noto Sans"))
                                 ? QStringLiteral("Noto Sans")
                                 : QFont().family();
    EXPECT_EQ(font.family(), expected);
    EXPECT_EQ(QFontInfo(font).family(), expected);

    auto* label = new QLabel(host);
    label->setFont(app_font(10));
    // Character widths are counted in zeros: if '0' is 8 pixels wide, 18 characters make 144.
    const int zero = QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('0'));
    EXPECT_EQ(chars_width(label, 18), 18 * zero);
    set_width_chars(label, 18);
    EXPECT_EQ(label->width(), 18 * zero);

    // A field is at least that wide, its frame added.
    auto* line = new QLineEdit(host);
    set_width_chars(line, 25);
    EXPECT_GT(line->minimumWidth(), chars_width(line, 25));
    EXPECT_LT(line->minimumWidth(), chars_width(line, 25) + 30);
}

TEST_F(WidgetsTest, ApplicationStyleIsFusionWithThePalette) {
    ScopedAppStyle look;
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), palette("bg"));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), palette("text"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(QApplication::font().pointSize(), 9);
}

// Every box that cannot be typed in says so by its look: the page's grey
// instead of white, also when it becomes read-only once shown.
TEST_F(WidgetsTest, ReadOnlyBoxesLookReadOnly) {
    const ScopedAppStyle look;
    auto* layout = new QVBoxLayout(host);
    auto* editable = new QLineEdit(host);
    auto* locked = new QLineEdit(host);
    locked->setReadOnly(true);
    auto* later = new QLineEdit(host);
    for (QLineEdit* box : {editable, locked, later})
        layout->addWidget(box);
    show();
    later->setReadOnly(true);
    const auto fill = [](QLineEdit* box) { return box->grab().toImage().pixelColor(box->rect().center()); };
    EXPECT_EQ(fill(editable), QColor(Qt::white));
    EXPECT_EQ(fill(locked), palette("bg"));
    EXPECT_EQ(fill(later), palette("bg"));
    later->setReadOnly(false);
    EXPECT_EQ(fill(later), QColor(Qt::white));
}

// A text the program puts in a box shows from its start, however narrow
// the box: set_entry_text, and the labelled field's default.
TEST_F(WidgetsTest, BoxesFilledByTheProgramShowTheStartOfTheirText) {
    const QString text = "Boite de 30 comprimes pellicules secables, a renouveler trois fois";
    auto* layout = new QVBoxLayout(host);
    auto* box = new QLineEdit(host);
    // QLineEdit::setText leaves the cursor at the end, which scrolls a long text to its tail; the
    // helper has to end up at the start instead.
    set_entry_text(box, text);
    layout->addWidget(box);
    auto* grid_owner = new QWidget(host);
    const LabelEntry field = create_label_entry(grid_owner, "Posologie", 0, 0, 10, text);
    layout->addWidget(grid_owner);
    // At 120 pixels the long text cannot fit, so the part that shows depends on the scroll
    // position.
    box->setFixedWidth(120);
    field.field->setFixedWidth(120);
    show();
    EXPECT_EQ(box->text(), text);
    EXPECT_TRUE(shows_start_of_text(box));
    EXPECT_TRUE(shows_start_of_text(field.line_edit()));
    // Filled again once shown, it shows the start again.
    box->setCursorPosition(static_cast<int>(text.size()));
    set_entry_text(box, text + " encore");
    EXPECT_TRUE(shows_start_of_text(box));
}

TEST_F(WidgetsTest, QtsOwnTextsReadInFrench) {
    ASSERT_TRUE(load_qt_translations(*qApp)) << "qt6-translations-l10n is installed by the install script";
    auto* line = new QLineEdit(host);
    // createStandardContextMenu hands the menu to its caller; unique_ptr frees it before TearDown
    // deletes the line edit.
    const std::unique_ptr<QMenu> menu(line->createStandardContextMenu());
    QStringList texts;
    // Cuts each label down to its word: "&Coller\tCtrl+V" loses the ampersand, then everything
    // from the tab on, and gives "Coller".
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().remove(u'&').section(u'\t', 0, 0);
    EXPECT_TRUE(texts.contains("Copier")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("Coller")) << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.contains("Copy"));
    EXPECT_FALSE(texts.contains("Paste"));
    // Translators would stay installed on qApp after the test, so they are taken off here to keep
    // later tests in Qt's own language. They are found as children of the application, which still
    // owns the objects.
    for (QTranslator* t : qApp->findChildren<QTranslator*>())
        QApplication::removeTranslator(t);
}

// ---- Labelled fields ----

TEST_F(WidgetsTest, AChoiceBoxOpensAListAsWideAsItsLongestEntry) {
    auto* grid_owner = new QWidget(host);
    auto* layout = new QVBoxLayout(host);
    layout->addWidget(grid_owner);
    QComboBox* combo = create_label_entry(grid_owner, "Wilaya", 0, 0, 10, {}, false, "combo").combo();
    ASSERT_NE(combo, nullptr);
    const QString longest = QStringLiteral("69 - El Abiodh Sidi Cheikh");
    combo->addItems({"", "01 - Adrar", longest, "16 - Alger"});
    // Holds the box at its minimum width, so that the layout cannot stretch it until the longest
    // entry fits and the check on the popup proves nothing.
    combo->setMaximumWidth(combo->minimumWidth());
    show();
    const int needed = QFontMetrics(combo->view()->font()).horizontalAdvance(longest);
    ASSERT_LT(combo->width(), needed) << "the box itself is narrower than the entry";
    combo->showPopup();
    // The view sits in a separate popup window; the same pointer serves again for the second
    // opening.
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
    QCoreApplication::processEvents();
    // The viewport is measured and not the popup, as a frame or scroll bar takes its share of the
    // popup's width.
    EXPECT_GT(combo->view()->viewport()->width(), needed) << popup->width();
    EXPECT_GE(popup->x(), 0);
    combo->hidePopup();

    // Entries added later widen it again.
    const QString longer = longest + QStringLiteral(" et environs lointains");
    // The width has to follow the entries; one fixed at the first opening would cut this longer
    // text.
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
    // Keyboard focus goes to widgets of the active window, and activation may take a moment, hence
    // the waits.
    host->activateWindow();
    notes->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([notes] { return notes->hasFocus(); }, 2000));
    QTest::keyClicks(notes, "abc");
    QTest::keyClick(notes, Qt::Key_Tab);
    // By default QPlainTextEdit inserts a tab character; here the text must stay "abc" and the key
    // must move the focus.
    EXPECT_EQ(notes->toPlainText(), "abc");
    EXPECT_TRUE(QTest::qWaitFor([next] { return next->hasFocus(); }, 2000));
}

// ---- Striped list ----

class StripedListTest : public WidgetsTest {
protected:
    // Builds on the base SetUp, which must run first to create host. The frame goes into host's
    // layout, so it is deleted together with host.
    void SetUp() override {
        WidgetsTest::SetUp();
        auto* layout = new QVBoxLayout(host);
        list = create_treeview(host, {QStringLiteral("id"), QStringLiteral("nom")}, 6);
        tree = list.tree;
        layout->addWidget(list.frame);
    }
    QStringList tags(int row) const { return row_tags(tree->topLevelItem(row)); }
    // Adds rows ("0", "Nom 0"), ("1", "Nom 1") and so on at the end; it clears nothing, so a
    // second call adds the same numbers again.
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            insert_row(tree, {QString::number(i), QStringLiteral("Nom %1").arg(i)});
    }

    StripedList list;
    QTreeWidget* tree = nullptr;
};

TEST_F(StripedListTest, RowsCarryTheirStripeAfterTheirOwnTags) {
    insert_row(tree, {QStringLiteral("1"), QStringLiteral("A")}, {QStringLiteral("archive")});
    insert_row(tree, {QStringLiteral("2"), QStringLiteral("B")});
    insert_row(tree, {QStringLiteral("3"), QStringLiteral("C")},
               {QStringLiteral("urgent"), QStringLiteral("x")});
    // The stripe tag comes after the caller's own tags, whose order is kept: at index 2, which is
    // even, "urgent" and "x" are followed by TAG_EVEN.
    EXPECT_EQ(tags(0), (QStringList{QStringLiteral("archive"), TAG_EVEN}));
    EXPECT_EQ(tags(1), (QStringList{TAG_ODD}));
    EXPECT_EQ(tags(2), (QStringList{QStringLiteral("urgent"), QStringLiteral("x"), TAG_EVEN}));
    EXPECT_EQ(tree->topLevelItem(1)->background(1).color(), palette("row_alt"));
    EXPECT_EQ(tree->topLevelItem(2)->background(0).color(), palette("bg_card"));
    EXPECT_EQ(tree->columnCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("nom"));
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(StripedListTest, StripesFollowDeletionsInsertionsAndRefills) {
    fill(4);
    // A plain delete, not a helper of the list: the stripes must react to Qt's own change. Rows
    // "2" and "3" slide up one place and swap parity.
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

    tree->clear();
    fill(1);
    EXPECT_EQ(tags(0), QStringList{TAG_EVEN});

    // Rows under a parent count among themselves.
    QTreeWidgetItem* parent = tree->topLevelItem(0);
    // The parent is even and so is its first child, because counting starts at zero under each
    // parent.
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
    // The heading is measured in bold 9 point and the values in the tree's font; the column must
    // exceed them by 12 and 8 pixels.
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
    // If the average character is 6 pixels wide, 700 becomes 600, within 1 for rounding; with
    // Segoe UI the result must be exact.
    if (app_font_family() != "Segoe UI")
        EXPECT_NEAR(scaled_width(700), 700 * ratio, 1.0);
    else
        EXPECT_EQ(scaled_width(700), 700);
}

TEST_F(StripedListTest, RestripeMendsAListMadeElsewhere) {
    QTreeWidget plain;
    for (int i = 0; i < 3; ++i)
        insert_row(&plain, {QString::number(i)});
    // The two rows left keep the tags odd and even from their insertion, so the list starts with
    // the wrong stripe until restripe counts again from zero.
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
    // The row becomes current but not selected, as a selection colour would hide the stripe being
    // sampled.
    tree->setCurrentItem(tree->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    const QImage image = tree->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(second.right() - 2, second.center().y()), palette("row_alt"));
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    // The current row (the list has the focus) shows its stripe too.
    for (int x : {tree->columnWidth(0) - 3, first.right() - 2})
        EXPECT_EQ(image.pixelColor(x, first.center().y()), palette("bg_card")) << x;
    // Six rows high (plus the headings).
    EXPECT_GE(tree->sizeHint().height(), 6 * 32);
    EXPECT_LT(tree->sizeHint().height(), 7 * 32 + 40);
}

TEST_F(StripedListTest, HoverMarksTheRowUnderThePointerOnly) {
    fill(3);
    show();
    QWidget* viewport = tree->viewport();
    // Sends a hand-made move with no button held. sendEvent delivers it before returning, so the
    // tags can be checked on the next line.
    const auto move = [viewport](const QPoint& at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    const auto centre = [this](int row) { return tree->visualItemRect(tree->topLevelItem(row)).center(); };

    move(centre(1));
    EXPECT_EQ(tags(1), (QStringList{TAG_ODD, TAG_HOVER}));
    EXPECT_EQ(tree->topLevelItem(1)->background(0).color(), palette("row_hover"));
    // The old row must lose both the tag and the hover colour, getting its own stripe back and not
    // a default background.
    move(centre(2));
    EXPECT_EQ(tags(1), QStringList{TAG_ODD});
    EXPECT_EQ(tree->topLevelItem(1)->background(0).color(), palette("row_alt"));
    EXPECT_EQ(tags(2), (QStringList{TAG_EVEN, TAG_HOVER}));

    // The hovered row deleted: the pointer moves on without failure, and
    // the rows below keep their mark and stripe apart.
    delete tree->topLevelItem(2);
    move(centre(0));
    EXPECT_EQ(tags(0), (QStringList{TAG_EVEN, TAG_HOVER}));
    // A stripe update caused by the new row must not wipe the hover tag of row 0.
    insert_row(tree, {QStringLiteral("9")});
    EXPECT_EQ(tags(0), (QStringList{TAG_EVEN, TAG_HOVER}));

    // Empty space below the rows marks nothing.
    move(QPoint(5, viewport->height() - 3));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_FALSE(tags(i).contains(TAG_HOVER)) << i;

    move(centre(1));
    // No move follows once the pointer is outside, so Leave alone has to clear the mark.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(tags(1).contains(TAG_HOVER));
}

// ---- Search bar ----

TEST_F(WidgetsTest, SearchBarRunsOnReturnAndButtonWithPlaceholderAsEmpty) {
    QStringList searches;
    auto* layout = new QVBoxLayout(host);
    const SearchBar bar = create_search_bar(host, [&searches](const QString& t) { searches << t; });
    layout->addWidget(bar.frame);
    show();
    EXPECT_EQ(bar.entry->placeholderText(), QStringLiteral("Rechercher..."));
    EXPECT_TRUE(bar.entry->text().isEmpty());

    // The list of searches grows in this order: empty text on Return, "ben" on Return, "ben" on
    // the click, then an empty one for the placeholder text.
    QTest::keyClick(bar.entry, Qt::Key_Return);
    QTest::keyClicks(bar.entry, QStringLiteral("ben"));
    EXPECT_EQ(searches.size(), 1); // nothing while typing
    QTest::keyClick(bar.entry, Qt::Key_Return);
    auto* button = bar.frame->findChild<RoundedButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Rechercher"));
    EXPECT_EQ(button->face_size().width(), 12 * 7 + 24);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    bar.entry->setText(QStringLiteral("Rechercher..."));
    QTest::keyClick(bar.entry, Qt::Key_Return);
    EXPECT_EQ(searches, (QStringList{QString(), QStringLiteral("ben"), QStringLiteral("ben"), QString()}));
}

TEST_F(WidgetsTest, FailingSearchShowsError) {
    const SearchBar bar =
        create_search_bar(host, [](const QString&) { throw std::runtime_error("requete refusee"); });
    // Works on a host that was not shown, as the key event is sent straight to the field. The
    // exception has to be caught on the way, since Qt does not support throwing from event
    // handlers.
    QTest::keyClick(bar.entry, Qt::Key_Return);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, QStringLiteral("Erreur"));
    EXPECT_EQ(prompts()[0].text, QStringLiteral("requete refusee"));
}

// ---- Labelled field ----

TEST_F(WidgetsTest, LabelledFieldsByType) {
    // One line per case: type asked for, read-only flag, then the class and editability expected.
    // The type "autre" matches none of the named kinds and gives a line edit.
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
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + (r.readonly ? " ro" : ""));
        // Each case has a grid row of its own; with column 2 given, the label lands in column 2
        // and the field in column 3.
        const LabelEntry le =
            create_label_entry(host, QStringLiteral("Nom:"), row, 2, 30, QStringLiteral("Benali"), r.readonly,
                               QString::fromLatin1(r.type));
        // host starts without a layout, so the first call must have installed this grid, and the
        // later ones must reuse it.
        auto* grid = qobject_cast<QGridLayout*>(host->layout());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->itemAtPosition(row, 2)->widget(), le.label);
        EXPECT_EQ(grid->itemAtPosition(row, 3)->widget(), le.field);
        EXPECT_EQ(le.label->text(), QStringLiteral("Nom:"));
        // Compares the exact class name; a subclass with its own Q_OBJECT macro would fail here.
        EXPECT_STREQ(le.field->metaObject()->className(), r.kind);
        if (QLineEdit* line = le.line_edit()) {
            EXPECT_EQ(line->text(), QStringLiteral("Benali"));
            EXPECT_EQ(line->isReadOnly(), !r.editable);
        } else if (QComboBox* combo = le.combo()) {
            // A read-only choice is a box that is not editable; its currentText then comes from an
            // item, so the default must be in the list.
            EXPECT_EQ(combo->currentText(), QStringLiteral("Benali"));
            EXPECT_EQ(combo->isEditable(), r.editable);
        } else if (QPlainTextEdit* text = le.text_edit()) {
            EXPECT_EQ(text->toPlainText(), QStringLiteral("Benali"));
            EXPECT_EQ(text->isReadOnly(), !r.editable);
            // Room for four lines: at a line spacing of 17 pixels the height must be from 68 up to
            // 87.
            const int four_lines = 4 * QFontMetrics(text->font()).lineSpacing();
            EXPECT_GE(text->height(), four_lines);
            EXPECT_LT(text->height(), four_lines + 20);
        }
        EXPECT_EQ(le.field->font().pointSize(), 10);
        ++row;
    }
    // An empty default leaves the field empty.
    EXPECT_TRUE(create_label_entry(host, QStringLiteral("Tel:"), row, 0).line_edit()->text().isEmpty());

    // Labelled fields need a grid. A parent that already has another kind of layout is refused
    // with an exception, as a widget can hold one layout at a time.
    QWidget boxed;
    new QHBoxLayout(&boxed);
    EXPECT_THROW(create_label_entry(&boxed, QStringLiteral("x"), 0), std::invalid_argument);
}

// ---- Cards ----

TEST_F(WidgetsTest, CardHasTitleOnlyWhenGivenAndAnEmptyContent) {
    const Card titled = create_card(host, QStringLiteral("Informations"));
    // Parts are found by object name, searched from the card's own frame so that other cards in
    // host do not count.
    auto* title = titled.frame->findChild<QLabel*>(QStringLiteral("card_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Informations"));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pointSize(), 12);
    EXPECT_TRUE(titled.frame->isAncestorOf(titled.content));
    // The content comes without a layout, so the caller can install the kind it needs.
    EXPECT_EQ(titled.content->layout(), nullptr);
    EXPECT_EQ(titled.frame->parentWidget(), host);

    const Card plain = create_card(host);
    EXPECT_EQ(plain.frame->findChild<QLabel*>(QStringLiteral("card_title")), nullptr);
    EXPECT_EQ(plain.frame->findChild<QFrame*>(QStringLiteral("card_separator")), nullptr);
}

TEST_F(WidgetsTest, StatCardShowsValueAsText) {
    // The value is a QVariant, so numbers and ready-made texts share one parameter; 0 must show as
    // "0" and not count as missing.
    struct Row {
        QVariant value;
        const char* shown;
    } rows[] = {{0, "0"}, {42, "42"}, {QStringLiteral("12 500 DA"), "12 500 DA"}, {2.5, "2.5"}};
    for (const Row& r : rows) {
        QFrame* card = create_stat_card(host, QStringLiteral("Patients"), r.value);
        auto* value = card->findChild<QLabel*>(QStringLiteral("stat_value"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->text(), QString::fromLatin1(r.shown));
        EXPECT_EQ(value->font().pointSize(), 24);
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("stat_subtitle")), nullptr);
    }
    // With a subtitle given its label must exist; the loop above checked that it is absent
    // otherwise.
    QFrame* card =
        create_stat_card(host, QStringLiteral("Recettes"), 3, QStringLiteral("ce mois"), "success");
    auto* subtitle = card->findChild<QLabel*>(QStringLiteral("stat_subtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), QStringLiteral("ce mois"));
    EXPECT_EQ(card->findChild<QFrame*>(QStringLiteral("stat_strip"))->width(), 5);
}

} // namespace
