/*
 * Drives a search bar with simulated keys and clicks, checking that Return and the button hand the
 * entered text to the callback, and that an exception thrown there ends as an error prompt.
 */
#include "views/base/rounded_button.h"
#include "views/base/search_bar.h"
#include "views/base/widget_host.h"

#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST_F(WidgetsTest, SearchBarRunsOnReturnAndButtonWithPlaceholderAsEmpty) {
    QStringList searches;
    auto* layout = new QVBoxLayout(host);
    const SearchBar bar = create_search_bar(host, [&searches](const QString& t) { searches << t; });
    layout->addWidget(bar.frame);
    show();
    EXPECT_EQ(bar.entry->placeholderText(), QStringLiteral("Rechercher..."));
    EXPECT_TRUE(bar.entry->text().isEmpty());

    // An untouched field still runs the search, with an empty string.
    QTest::keyClick(bar.entry, Qt::Key_Return);
    QTest::keyClicks(bar.entry, QStringLiteral("ben"));
    EXPECT_EQ(searches.size(), 1); // nothing while typing
    QTest::keyClick(bar.entry, Qt::Key_Return);
    auto* button = bar.frame->findChild<RoundedButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Rechercher"));
    EXPECT_EQ(button->face_size().width(), 12 * 7 + 24);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The placeholder's wording set as real text must count as empty, hence the last QString() in
    // the expected list.
    bar.entry->setText(QStringLiteral("Rechercher..."));
    QTest::keyClick(bar.entry, Qt::Key_Return);
    EXPECT_EQ(searches, (QStringList{QString(), QStringLiteral("ben"), QStringLiteral("ben"), QString()}));
}

TEST_F(WidgetsTest, FailingSearchShowsError) {
    const SearchBar bar =
        create_search_bar(host, [](const QString&) { throw std::runtime_error("requete refusee"); });
    // The exception must be caught before it reaches Qt's event handling, which does not support
    // throwing from handlers.
    QTest::keyClick(bar.entry, Qt::Key_Return);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].title, QStringLiteral("Erreur"));
    EXPECT_EQ(prompts()[0].text, QStringLiteral("requete refusee"));
}

} // namespace
