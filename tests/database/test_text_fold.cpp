// The searches' SQL matching against the one folding of the data store:
// the same answer for every text, whatever path the function takes (plain
// ASCII, other scripts, malformed bytes from another program).
#include "database/text_fold.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// An in-memory database with the data store's functions.
class FoldSql {
public:
    FoldSql() {
        sqlite3_open(":memory:", &m_db);
        db::register_fold_function(m_db);
    }
    ~FoldSql() { sqlite3_close(m_db); }
    FoldSql(const FoldSql&) = delete;
    FoldSql& operator=(const FoldSql&) = delete;

    // The integer that sql gives with its parameters bound as texts (bytes
    // as they are, valid UTF-8 or not) or NULL.
    int eval(const char* sql, const std::vector<std::optional<std::string>>& params) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            if (params[i])
                sqlite3_bind_text(st, at, params[i]->data(), static_cast<int>(params[i]->size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, at);
        }
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(m_db);
        const int out = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return out;
    }
    int contains(const std::optional<std::string>& text, const std::string& needle) {
        return eval("SELECT contains_text(?1, ?2)", {text, needle});
    }
    // fold(text) in SQL: its bytes, or nothing for NULL.
    std::optional<std::string> fold(const std::optional<std::string>& text) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, "SELECT fold(?1)", -1, &st, nullptr), SQLITE_OK);
        if (text)
            sqlite3_bind_text(st, 1, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(m_db);
        std::optional<std::string> out;
        if (sqlite3_column_type(st, 0) != SQLITE_NULL)
            out.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

std::string utf8(const QString& s) {
    return s.toStdString();
}

// The meaning every path keeps: Qt's lower case of the texts read as
// UTF-8, the needle found anywhere.
bool expected(const std::string& text, const std::string& needle) {
    return db::contains_folded(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                               QString::fromUtf8(needle.data(), static_cast<qsizetype>(needle.size())));
}

// The folding itself, as fold(x) in SQL must give it: UTF-8 of Qt's lower
// case of the text read as UTF-8.
std::string folded(const std::string& text) {
    return utf8(db::fold_case(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
}

TEST(ContainsText, MatchesLiterallyWithUnicodeCaseFolding) {
    struct Case {
        std::optional<std::string> text;
        std::string needle;
        int found;
    };
    const Case cases[] = {
        {"Benali", "NAL", 1},
        {"BENALI", "benali", 1},
        {"Benali", "benalii", 0},
        {"ÉLODIE", "élo", 1},
        {"élodie", "ÉLO", 1},
        {"Elodie", "élo", 0}, // accents stay letters of their own
        {"Élodie", "elo", 0},
        {"100%_sur", "0%_", 1}, // no wildcard
        {"1000 sur", "0%_", 0},
        {"1000 sur", "0_s", 0},
        {"\u0130stanbul", "i\u0307st", 1}, // a capital whose lower case is two code points
        {"\u015E\u0130\u015EL\u0130", "\u015Fi\u0307\u015Fli\u0307", 1},
        {"\u212Aelvin", "kel", 1}, // the Kelvin sign lower-cases to a plain k
        {"STRASSE", "ss", 1},
        {"Straße", "STRASSE", 0},         // lower case, not case folding
        {"\U00010400x", "\U00010428", 1}, // beyond the 16-bit plane
        {std::nullopt, "", 0},            // NULL never matches
        {"", "", 1},
        {"abc", "", 1},
        {"", "a", 0},
        {"Je soussigne, Docteur en medecine... TOUX seche", "toux", 1}, // long ASCII, letters in place
        {"Je soussigne, Docteur en medecine... TOU seche x", "toux", 0},
        {"Bel\xff"
         "aid",
         "BEL", 1}, // malformed: read as Qt reads it
        {"Bel\xff"
         "aid",
         "\xff", 1},
        {"\xc3", "\xc3", 1},
        {"caf\xc3\xa9", "\xc3", 0},
        {"\xEF\xBB\xBF"
         "Abc",
         "abc", 1}, // a byte-order mark that starts the text is dropped
        {"\xEF\xBB\xBF\xC3\x89lo", "\xC3\xA9lo", 1},
        {"\xEF\xBB\xBF", "", 1},
        {"x\xEF\xBB\xBF", "\xEF\xBB\xBF", 1}, // elsewhere it stays
        {"\xEF\xBB\xBF"
         "A\xff",
         "a\xef\xbf\xbd", 1},
        {std::string("A\0B", 3), std::string("a\0b", 3), 1},
    };
    FoldSql sql;
    for (const Case& c : cases) {
        const std::string shown = c.text.value_or("NULL") + " / " + c.needle;
        EXPECT_EQ(sql.contains(c.text, c.needle), c.found) << shown;
        if (c.text) {
            EXPECT_EQ(c.found == 1, expected(*c.text, c.needle)) << shown;
            EXPECT_EQ(sql.fold(c.text), folded(*c.text)) << shown;
        } else {
            EXPECT_EQ(sql.fold(c.text), std::nullopt) << "NULL stays NULL";
        }
    }
}

// A row's columns in one call: the search, last, is found in any of them.
TEST(ContainsText, OneCallForSeveralColumns) {
    FoldSql sql;
    const char* three = "SELECT contains_text(?1, ?2, ?3, ?4)";
    EXPECT_EQ(sql.eval(three, {"Benali", std::nullopt, "0555 12", std::string("555")}), 1);
    EXPECT_EQ(sql.eval(three, {std::nullopt, "ÉLODIE", "x", std::string("élo")}), 1);
    EXPECT_EQ(sql.eval(three, {"Ben", "ali", "x", std::string("benali")}), 0); // never across columns
    EXPECT_EQ(sql.eval(three, {std::nullopt, std::nullopt, std::nullopt, std::string("")}), 0);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(sql.handle(), "SELECT contains_text('a')", -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ERROR);
    sqlite3_finalize(st);
}

// Random texts built of the pieces each path treats apart, against the
// meaning; the needle comes from another random text or from this one.
TEST(ContainsText, EveryPathAgreesWithTheFoldingOnRandomTexts) {
    const std::vector<std::string> pieces = {"a",
                                             "B",
                                             "z",
                                             "Z",
                                             " ",
                                             "%",
                                             "_",
                                             "É",
                                             "é",
                                             "ç",
                                             "İ",
                                             "i",
                                             "\u0307",
                                             "\u212A",
                                             "k",
                                             "ß",
                                             "ẞ",
                                             "Σ",
                                             "σ",
                                             "\U00010400",
                                             "\U00010428",
                                             "\xff",
                                             "\xc3",
                                             "\xe2\x82",
                                             "\xEF\xBB\xBF",
                                             "\xed\xa0\x80",
                                             "\xc0\xaf",
                                             "\xf4\x90\x80\x80",
                                             std::string(1, '\0')};
    std::mt19937 rng(2024);
    const auto random_text = [&](int max_pieces) {
        std::string out;
        for (int n = std::uniform_int_distribution<int>(0, max_pieces)(rng); n > 0; --n)
            out += pieces[rng() % pieces.size()];
        return out;
    };
    FoldSql sql;
    int found = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = random_text(i % 3 ? 12 : 60);
        std::string needle = random_text(3);
        if (i % 2 && !text.empty()) {
            const std::size_t from = rng() % text.size();
            needle = text.substr(from, rng() % (text.size() - from + 1));
        }
        const bool meaning = expected(text, needle);
        found += meaning;
        ASSERT_EQ(sql.contains(text, needle) == 1, meaning)
            << "text " << QByteArray::fromStdString(text).toHex().toStdString() << " needle "
            << QByteArray::fromStdString(needle).toHex().toStdString();
        ASSERT_EQ(sql.fold(text), folded(text))
            << "text " << QByteArray::fromStdString(text).toHex().toStdString();
    }
    EXPECT_GT(found, 5000);
    EXPECT_LT(found, 19000);
}

// Each code point is folded on its own as Qt folds a whole text: one text
// holding every code point, folded by the function, holds Qt's folding of
// it (same length, so the same text). What the function takes for granted
// holds too: no lower case is more than twice as long as its capital, and
// only two letters beyond ASCII fold to ASCII ones.
TEST(ContainsText, FoldsEveryCodePointAsQtDoes) {
    QList<char32_t> all;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        all << c;
        const QString one = QString::fromUcs4(&c, 1);
        const QByteArray folded = db::fold_case(one).toUtf8();
        const auto code = static_cast<unsigned>(c);
        ASSERT_LE(folded.size(), 2 * one.toUtf8().size()) << std::hex << code;
        if (c >= 0x80 && c != U'\u0130' && c != U'\u212A') {
            for (const char b : folded)
                ASSERT_GE(static_cast<unsigned char>(b), 0x80) << std::hex << code;
        }
    }
    const QString text = QString::fromUcs4(all.constData(), all.size());
    FoldSql sql;
    EXPECT_EQ(sql.contains(utf8(text), utf8(db::fold_case(text))), 1);
    EXPECT_EQ(sql.contains(utf8(text) + "x", utf8(db::fold_case(text)) + "y"), 0);
    EXPECT_TRUE(sql.fold(utf8(text)) == utf8(db::fold_case(text)));
}

TEST(ContainsWords, EveryWordInOneOfTheTexts) {
    struct Case {
        std::string words;
        std::optional<std::string> last, first;
        int found;
    };
    const Case cases[] = {
        {"Khelifi Kar", "Khelifi", "Karim", 1},
        {"kar khel", "Khelifi", "Karim", 1},        // any order
        {"Khelifi Kar", "Khelifi", "Amine", 0},     // every word must be found
        {"Khelifi Karim", "Khelifi Karim", "x", 1}, // both in one text
        {"ben ali", "Ben Ali", "Omar", 1},
        {"  ben \t ali  ", "Benali", "Omar", 1}, // blanks of any kind and number
        {"élo DIE", "x", "ÉLODIE", 1},
        {"kh", std::nullopt, "Khadija", 1}, // a NULL text holds no word
        {"kh", std::nullopt, std::nullopt, 0},
        {"100%", "100% sur", "x", 1},
        {"1_0", "100", "x", 0},
        {"", "a", "b", 1}, // no word at all
        {"   ", "a", "b", 1},
    };
    FoldSql sql;
    for (const Case& c : cases)
        EXPECT_EQ(sql.eval("SELECT contains_words(?1, ?2, ?3)", {c.words, c.last, c.first}), c.found)
            << c.words;
    EXPECT_EQ(sql.eval("SELECT contains_words(?1, ?2)", {std::string("ab cd"), std::string("xcdab")}), 1);
}

// The search is folded once for the statement; each row is matched against
// it, whatever the rows before held.
TEST(ContainsWords, OneStatementOverManyRows) {
    FoldSql sql;
    ASSERT_EQ(sqlite3_exec(sql.handle(),
                           "CREATE TABLE p (last TEXT, first TEXT);"
                           "INSERT INTO p VALUES ('Khelifi', 'Karim'), ('Khelifi', 'Amine'), "
                           "('Karaoui', 'Khelil'), (NULL, 'Karim'), ('KHELIFI', 'KARIMA'), ('Élodie', 'É');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(
        sql.eval("SELECT COUNT(*) FROM p WHERE contains_words(?1, last, first)", {std::string("kh kar")}), 3);
    EXPECT_EQ(sql.eval("SELECT COUNT(*) FROM p WHERE contains_text(last, ?1) OR contains_text(first, ?1)",
                       {std::string("É")}),
              1);
}

} // namespace
