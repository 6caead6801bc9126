/*
 * Checks the card builders by finding their labels and frames through object names, which
 * therefore have to stay stable. Optional parts are tested by absence too: without a title or
 * subtitle the widget is not created at all, instead of being left blank.
 */
#include "views/base/cards.h"
#include "views/base/widget_host.h"

#include <QFrame>
#include <QLabel>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

TEST_F(WidgetsTest, CardHasTitleOnlyWhenGivenAndAnEmptyContent) {
    const Card titled = create_card(host, QStringLiteral("Informations"));
    auto* title = titled.frame->findChild<QLabel*>(QStringLiteral("card_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Informations"));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pointSize(), 12);
    EXPECT_TRUE(titled.frame->isAncestorOf(titled.content));
    // The content comes without a layout so that the screen can install its own; a Qt widget
    // accepts only one.
    EXPECT_EQ(titled.content->layout(), nullptr);
    EXPECT_EQ(titled.frame->parentWidget(), host);

    const Card plain = create_card(host);
    EXPECT_EQ(plain.frame->findChild<QLabel*>(QStringLiteral("card_title")), nullptr);
    EXPECT_EQ(plain.frame->findChild<QFrame*>(QStringLiteral("card_separator")), nullptr);
}

TEST_F(WidgetsTest, StatCardShowsValueAsText) {
    // Values of several types become plain text: zero shows as "0" and not as a blank, and 2.5
    // gains no extra decimals.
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
    QFrame* card =
        create_stat_card(host, QStringLiteral("Recettes"), 3, QStringLiteral("ce mois"), "success");
    auto* subtitle = card->findChild<QLabel*>(QStringLiteral("stat_subtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), QStringLiteral("ce mois"));
    // The strip is looked up in the card built with the style name.
    EXPECT_EQ(card->findChild<QFrame*>(QStringLiteral("stat_strip"))->width(), 5);
}

} // namespace
