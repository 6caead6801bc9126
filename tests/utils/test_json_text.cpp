/*
 * Compares the JSON writers' output with exact expected text, then feeds an array back through
 * Qt's parser to show that escaping loses nothing.
 */
#include "utils/json_text.h"

#include "support/qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

TEST(JsonText, StringsAreQuotedAndEscapedToPrintableAscii) {
    // The last cases leave printable ASCII. U+1F600 does not fit in 16 bits, so it is written as
    // its UTF-16 pair: 0x1F600 - 0x10000 = 0xF600, which gives d83d and de00.
    const std::pair<QString, QString> cases[] = {
        {"Dr Benali", R"("Dr Benali")"},
        {"", R"("")"},
        {"Dit \"cardio\" \\ Oran", R"("Dit \"cardio\" \\ Oran")"},
        {"a\nb\tc\r", R"("a\nb\tc\r")"},
        {QString::fromUtf8("Pédiatre"), R"("P\u00e9diatre")"},
        {QString::fromUtf8("\u0645"), R"("\u0645")"},
        {QString::fromUtf8("\U0001F600"), R"("\ud83d\ude00")"},
        {QString(QChar(0x01)) + QChar(0x7F), R"("\u0001\u007f")"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(utils::json_string(text), expected) << text.toStdString();
}

TEST(JsonText, ObjectsKeepTheGivenOrderWithBlankSeparators) {
    // The inner object goes in as finished JSON text, so values are inserted without quotes.
    // Sorting the keys would put "a" before "z" and fail here.
    EXPECT_EQ(utils::json_object({{"z", "1"}, {"a", utils::json_object({{"x", "2"}, {"y", "3"}})}}),
              R"({"z": 1, "a": {"x": 2, "y": 3}})");
    EXPECT_EQ(utils::json_object({}), "{}");
    EXPECT_EQ(utils::json_string_array({}), "[]");
    EXPECT_EQ(utils::json_string_array({"Dr A", "Dr A", "Pr \"B\""}), R"(["Dr A", "Dr A", "Pr \"B\""])");
}

TEST(JsonText, WhatIsWrittenReadsBackAsTheSameTexts) {
    const QStringList texts = {QString::fromUtf8("Dr Hélène \"Cardio\"\n"), "C:\\dossier", "", "\t"};
    const QJsonDocument doc = QJsonDocument::fromJson(utils::json_string_array(texts).toUtf8());
    ASSERT_TRUE(doc.isArray());
    QStringList back;
    for (const auto& v : doc.array())
        back << v.toString();
    EXPECT_EQ(back, texts);
}

} // namespace
