#include "support/ui_fixture.h"
#include "utils/constants.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QColor palette(const char* name) {
    return QColor(constants::color(QString::fromLatin1(name)));
}

// A shown window holding one button, with its messages recorded.
class RoundedButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        host = new QWidget;
        host->setAttribute(Qt::WA_DeleteOnClose, false);
        new QVBoxLayout(host);
        host->resize(300, 120);
    }
    void TearDown() override {
        delete host.data();
        UiTest::TearDown();
    }

    RoundedButton* add(RoundedButton* button) {
        host->layout()->addWidget(button);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
        return button;
    }

    // The pointer comes over the button (sent, so that it is seen at once
    // on every platform).
    static void enter(QWidget* w) {
        const QPointF at = w->rect().center();
        QEnterEvent event(at, w->mapTo(w->window(), at), w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
    }

    // The colour painted at a point of the button's face (left of the
    // caption, at mid-height), at the face's offset.
    static QColor face_pixel(RoundedButton* b) {
        const QImage image = b->grab().toImage();
        const int off = b->face_offset();
        return image.pixelColor(off + 4, off + b->face_size().height() / 2);
    }
    // A pixel only the shadow covers while the face rests.
    static QColor shadow_pixel(RoundedButton* b) {
        return b->grab().toImage().pixelColor(b->face_size().width() + 1, b->face_size().height() / 2);
    }

    QPointer<QWidget> host;
};

TEST_F(RoundedButtonTest, FaceIsSizedFromCaptionOrCharacterWidth) {
    const QFont font = app_font(10);
    const QFontMetrics fm(font);
    auto* free =
        add(new RoundedButton(host, QStringLiteral("Enregistrer"), {}, button_style("primary").colors));
    // The caption as a label requests it (3 pixels round the text), plus
    // 12 pixels each side and 4 above and below.
    const QSize caption = fm.boundingRect(QRect(), Qt::AlignCenter, QStringLiteral("Enregistrer")).size();
    EXPECT_EQ(free->face_size(), QSize(caption.width() + 6 + 24, caption.height() + 6 + 8));
    EXPECT_EQ(free->size(), free->face_size() + QSize(3, 3));

    // A given width counts 7 pixels a character, whatever the caption.
    auto* narrow = add(new RoundedButton(host, QStringLiteral("Un texte bien plus long"), {},
                                         button_style("primary").colors, font, 3));
    EXPECT_EQ(narrow->face_size().width(), 45);
    EXPECT_EQ(narrow->size(), QSize(48, narrow->face_size().height() + 3));
    EXPECT_EQ(create_styled_button(host, QStringLiteral("Rechercher"), {}, QStringLiteral("primary"), 12)
                  ->face_size()
                  .width(),
              12 * 7 + 24);
    EXPECT_EQ(free->focusPolicy(), Qt::TabFocus);
}

struct StyleRow {
    const char* style;
    QColor face, caption, hover, press, shadow;
    bool bold;
};

TEST_F(RoundedButtonTest, FiveStylesPaintTheirColoursInEveryState) {
    const StyleRow rows[] = {
        {"primary", palette("primary"), palette("text_white"), palette("primary_hover"), QColor("#003D20"),
         QColor("#004D28"), true},
        {"success", palette("success"), palette("text_white"), palette("success_hover"), QColor("#0F8A3C"),
         QColor("#128A3E"), false},
        {"danger", palette("danger"), palette("text_white"), palette("danger_hover"), QColor("#B91C1C"),
         QColor("#A52020"), true},
        {"warning", palette("warning"), palette("text"), palette("warning_hover"), QColor("#D97706"),
         QColor("#C78A08"), false},
        {"secondary", palette("secondary"), palette("text_white"), palette("secondary_hover"),
         QColor("#475569"), QColor("#4A5568"), false},
        // Unknown: the primary face that does not change, a grey shadow.
        {"autre", palette("primary"), palette("text_white"), palette("primary"), palette("primary"),
         QColor("#B0B0B0"), false},
    };
    for (const StyleRow& row : rows) {
        SCOPED_TRACE(row.style);
        int runs = 0;
        RoundedButton* b = add(create_styled_button(
            host, QStringLiteral("OK"), [&runs] { ++runs; }, QString::fromLatin1(row.style)));
        EXPECT_EQ(b->colors().fg, row.caption);
        EXPECT_EQ(button_style(QString::fromLatin1(row.style)).bold, row.bold);

        EXPECT_EQ(face_pixel(b), row.face);
        EXPECT_EQ(shadow_pixel(b), row.shadow);

        const QPoint centre = b->rect().center();
        enter(b);
        EXPECT_EQ(face_pixel(b), row.hover);
        EXPECT_EQ(shadow_pixel(b), row.shadow);

        // Pressed: the face sinks 2 pixels onto the shadow's place.
        QTest::mousePress(b, Qt::LeftButton, {}, centre);
        EXPECT_EQ(b->face_offset(), 2);
        EXPECT_EQ(face_pixel(b), row.press);
        EXPECT_EQ(shadow_pixel(b), row.press);
        EXPECT_EQ(runs, 0);

        QTest::mouseRelease(b, Qt::LeftButton, {}, centre);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(b->face_offset(), 0);
        EXPECT_EQ(face_pixel(b), row.hover);

        // Disabled: a paler face, and a click runs nothing.
        b->setEnabled(false);
        const QColor pale = face_pixel(b);
        EXPECT_NE(pale, row.face);
        EXPECT_GT(pale.lightness(), row.face.lightness());
        QTest::mouseClick(b, Qt::LeftButton, {}, centre);
        EXPECT_EQ(runs, 1);
        delete b;
    }
}

TEST_F(RoundedButtonTest, DraggingOffShowsRestAtOnceAndReleaseStillRuns) {
    int runs = 0;
    RoundedButton* b = add(create_styled_button(
        host, QStringLiteral("Go"), [&runs] { ++runs; }, "success"));
    const QColor rest = button_style("success").colors.bg;
    enter(b);
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    ASSERT_TRUE(b->is_pressed());

    // Held button, pointer outside: the resting face with its shadow.
    QMouseEvent drag(QEvent::MouseMove, QPointF(b->width() + 40, 5),
                     b->mapToGlobal(QPointF(b->width() + 40, 5)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(b, &drag);
    EXPECT_FALSE(b->is_pressed());
    EXPECT_EQ(face_pixel(b), rest);

    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() + 40, 5));
    EXPECT_EQ(runs, 1);
}

TEST_F(RoundedButtonTest, CommandMayDeleteTheWindowHoldingTheButton) {
    // Under AddressSanitizer, any touch of the button after its command
    // has deleted it fails this test.
    RoundedButton* b = add(create_styled_button(
        host, QStringLiteral("Fermer"), [this] { delete host.data(); }, "secondary"));
    enter(b);
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    EXPECT_TRUE(host.isNull());
    QTest::qWait(0);
    EXPECT_TRUE(prompts().empty());
}

TEST_F(RoundedButtonTest, FailingCommandShowsErrorWithItsText) {
    RoundedButton* b = add(create_styled_button(
        host, QStringLiteral("Enregistrer"), [] { throw std::runtime_error("disque plein"); }, "success"));
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].kind, prompt::Kind::Error);
    EXPECT_EQ(prompts()[0].title, QStringLiteral("Erreur"));
    EXPECT_EQ(prompts()[0].text, QStringLiteral("disque plein"));
    EXPECT_FALSE(b->is_pressed());
}

// ---- Keyboard and accessibility

TEST_F(RoundedButtonTest, TabReachesTheButtonWhichShowsAFrameAndRunsOnSpaceAndReturn) {
    auto* field = new QLineEdit(host);
    host->layout()->addWidget(field);
    int runs = 0;
    RoundedButton* b = add(create_styled_button(
        host, QStringLiteral("Enregistrer"), [&runs] { ++runs; }, "success"));
    host->activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 2000));
    const QImage unfocused = b->grab().toImage();

    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(b->hasFocus());
    const QImage focused = b->grab().toImage();
    // The frame: 3 pixels inside the face, in the caption's colour, while
    // the face colour stays where the tests of the face look.
    const int mid = b->face_size().height() / 2;
    EXPECT_EQ(focused.pixelColor(3, mid), b->colors().fg);
    EXPECT_EQ(unfocused.pixelColor(3, mid), b->colors().bg);
    EXPECT_EQ(face_pixel(b), b->colors().bg);

    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClick(b, Qt::Key_Return);
    QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(runs, 3);
    QTest::keyClick(b, Qt::Key_A);
    QTest::keyClick(b, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(runs, 3);
    b->setEnabled(false);
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_EQ(runs, 3);
    b->setEnabled(true);

    // A click runs the command and leaves the focus where it was.
    field->setFocus();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(RoundedButtonTest, AccessibilityToolsFindTheButtonByItsCaptionAndPressIt) {
    int runs = 0;
    RoundedButton* b = add(create_styled_button(
        host, QStringLiteral("Exporter"), [&runs] { ++runs; }, "secondary"));
    // Found from the window down, as a screen reader walks it.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(host);
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* found = nullptr;
    for (int i = 0; i < window->childCount(); ++i)
        if (window->child(i)->text(QAccessible::Name) == "Exporter")
            found = window->child(i);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->object(), b);
    EXPECT_EQ(found->role(), QAccessible::Button);
    ASSERT_NE(found->actionInterface(), nullptr);
    EXPECT_TRUE(found->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    found->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(runs, 1);

    // Any painted widget can be made such a button.
    auto* entry = new QFrame(host);
    make_accessible_button(entry, "Patients");
    QAccessibleInterface* entry_iface = QAccessible::queryAccessibleInterface(entry);
    EXPECT_EQ(entry_iface->role(), QAccessible::Button);
    EXPECT_EQ(entry_iface->text(QAccessible::Name), "Patients");
}

} // namespace
