#include "database/text_fold.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

QString fold_case(const QString& text) {
    return text.toLower();
}

namespace {

std::string_view text_of(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                 : std::string_view();
}

// Writes c as UTF-8 at out; returns the end of what it wrote.
char* put_utf8(char32_t c, char* out) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The next code point of well-formed UTF-8 at p, or nothing for a byte
// that does not start one (overlong forms and surrogates included).
std::optional<char32_t> next_code_point(const unsigned char*& p, const unsigned char* end) {
    const unsigned char b = *p;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    if (extra < 0 || b > 0xF4 || end - p <= extra)
        return std::nullopt;
    char32_t c = b & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (p[i] & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return std::nullopt;
    p += extra + 1;
    return c;
}

// fold_case of UTF-8 text into out, which keeps its storage from one row
// to the next. Qt lower-cases each code point on its own, and only the
// capital I with a dot becomes two (an i and a combining dot); a
// byte-order mark that starts the text is dropped. Malformed text goes
// through Qt's own reading, which replaces what it cannot read.
void fold_utf8(std::string_view text, std::string& out) {
    // No lower case takes more than twice the bytes of its capital.
    out.resize(2 * text.size());
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    if (text.starts_with("\xEF\xBB\xBF"))
        p += 3;
    while (p < end) {
        if (*p < 0x80) {
            const unsigned char b = *p++;
            *o++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            continue;
        }
        const std::optional<char32_t> c = next_code_point(p, end);
        if (!c) {
            const QByteArray folded =
                fold_case(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toUtf8();
            out.assign(folded.constData(), static_cast<std::size_t>(folded.size()));
            return;
        }
        if (*c == U'\u0130') {
            std::memcpy(o, "i\xCC\x87", 3);
            o += 3;
        } else {
            o = put_utf8(QChar::toLower(*c), o);
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void sql_fold(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string folded;
    fold_utf8(text_of(argv[0]), folded);
    sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

unsigned char ascii_lower(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// Letters of French texts and names, the most frequent first: a search
// looks for the rarest byte of its needle, then checks around it.
constexpr std::string_view kFrequentFirst = " eaisntrulodcmpvqfbghjxyzkw";

// A search text folded once per statement. A plain ASCII needle is looked
// for in place: its rarest byte (either case for a letter) is found eight
// bytes at a time, and each hit is checked as that byte of a match.
struct Needle {
    std::string folded;
    bool ascii = true;
    std::size_t rare_at = 0;
    unsigned char rare = 0;
    unsigned char case_bit = 0; // 0x20 when the rare byte is a letter
};

Needle fold_needle(std::string_view text) {
    Needle n;
    fold_utf8(text, n.folded);
    std::size_t rarest = 0;
    for (std::size_t i = 0; i < n.folded.size(); ++i) {
        const auto b = static_cast<unsigned char>(n.folded[i]);
        n.ascii = n.ascii && b < 0x80;
        const std::size_t rank = kFrequentFirst.find(static_cast<char>(b));
        const std::size_t rarity = rank == std::string_view::npos ? kFrequentFirst.size() : rank;
        if (i == 0 || rarity > rarest) {
            rarest = rarity;
            n.rare_at = i;
        }
    }
    if (!n.folded.empty()) {
        n.rare = static_cast<unsigned char>(n.folded[n.rare_at]);
        n.case_bit = n.rare >= 'a' && n.rare <= 'z' ? 0x20 : 0;
    }
    return n;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The ASCII needle in text, its letters in either case, without folding
// the text. A match there is a match of the folded texts: folding keeps
// every ASCII byte as its lower case. Without one, beyond_ascii tells
// whether the text holds other bytes, whose folding might still make one.
bool find_ascii(std::string_view text, const Needle& n, bool& beyond_ascii) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const std::size_t length = n.folded.size();
    const auto* needle = reinterpret_cast<const unsigned char*>(n.folded.data());
    const auto match_at = [&](std::size_t hit) {
        if (hit < n.rare_at || hit - n.rare_at + length > size)
            return false;
        const unsigned char* start = s + hit - n.rare_at;
        for (std::size_t j = 0; j < length; ++j)
            if (ascii_lower(start[j]) != needle[j])
                return false;
        return true;
    };
    const std::uint64_t target = kOnes * n.rare;
    const std::uint64_t case_bits = kOnes * n.case_bit;
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        seen |= word;
        const std::uint64_t x = (word | case_bits) ^ target; // a zero byte where the rare byte is
        if (((x - kOnes) & ~x & kHighBits) == 0)
            continue;
        for (std::size_t j = i; j < i + 8; ++j)
            if ((s[j] | n.case_bit) == n.rare && match_at(j))
                return true;
    }
    for (; i < size; ++i) {
        seen |= s[i];
        if ((s[i] | n.case_bit) == n.rare && match_at(i))
            return true;
    }
    beyond_ascii = (seen & kHighBits) != 0;
    return false;
}

bool plain_ascii(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & kHighBits)
            return false;
    }
    for (; i < text.size(); ++i)
        if (s[i] >= 0x80)
            return false;
    return true;
}

// True when the folded needle occurs in the folded text. Only texts beyond
// plain ASCII are folded, into scratch, which keeps its storage from one
// row to the next.
bool occurs(std::string_view text, const Needle& needle, std::string& scratch) {
    if (needle.folded.empty())
        return true;
    if (needle.ascii) {
        bool beyond_ascii = false;
        if (find_ascii(text, needle, beyond_ascii))
            return true;
        // Other letters fold to letters beyond ASCII, but for the capital
        // I with a dot and the Kelvin sign (an i and a k); malformed bytes
        // read as a replacement character.
        if (!beyond_ascii || (text.find("\xC4\xB0") == std::string_view::npos &&
                              text.find("\xE2\x84\xAA") == std::string_view::npos))
            return false;
    } else if (plain_ascii(text)) {
        return false; // an ASCII text folds to ASCII
    }
    fold_utf8(text, scratch);
    return std::string_view(scratch).find(needle.folded) != std::string_view::npos;
}

struct Search {
    Needle needle;
    std::string scratch;
};

// The words of a picker's search, each folded once per statement.
struct Words {
    std::vector<Needle> needles;
    std::string scratch;
};

Search* make_search(std::string_view text) {
    return new Search{fold_needle(text), {}};
}

Words* make_words(std::string_view text) {
    auto* words = new Words;
    const QString typed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qsizetype start = 0;
    for (qsizetype i = 0; i <= typed.size(); ++i) {
        if (i < typed.size() && !typed[i].isSpace())
            continue;
        if (i > start) {
            const QByteArray word = typed.mid(start, i - start).toUtf8();
            words->needles.push_back(fold_needle({word.constData(), static_cast<std::size_t>(word.size())}));
        }
        start = i + 1;
    }
    return words;
}

// What argument index of the statement stands for, made on its first row
// and kept by SQLite for the later rows while the argument stays the same
// (a bound search text does). Nothing when memory ran out.
template <typename Made>
Made* kept_for(sqlite3_context* ctx, int index, sqlite3_value* value, Made* (*make)(std::string_view)) {
    if (auto* kept = static_cast<Made*>(sqlite3_get_auxdata(ctx, index)))
        return kept;
    sqlite3_set_auxdata(ctx, index, make(text_of(value)), [](void* p) { delete static_cast<Made*>(p); });
    return static_cast<Made*>(sqlite3_get_auxdata(ctx, index));
}

void sql_contains_text(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2) {
        sqlite3_result_error(ctx, "contains_text needs a text and the search", -1);
        return;
    }
    const int last = argc - 1;
    Search* search = kept_for(ctx, last, argv[last], make_search);
    if (!search) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    bool found = false;
    for (int i = 0; i < last && !found; ++i)
        found = sqlite3_value_type(argv[i]) != SQLITE_NULL &&
                occurs(text_of(argv[i]), search->needle, search->scratch);
    sqlite3_result_int(ctx, found ? 1 : 0);
}

void sql_contains_words(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1) {
        sqlite3_result_error(ctx, "contains_words needs the words", -1);
        return;
    }
    Words* words = kept_for(ctx, 0, argv[0], make_words);
    if (!words) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    for (const Needle& word : words->needles) {
        bool found = false;
        for (int i = 1; i < argc && !found; ++i)
            found =
                sqlite3_value_type(argv[i]) != SQLITE_NULL && occurs(text_of(argv[i]), word, words->scratch);
        if (!found) {
            sqlite3_result_int(ctx, 0);
            return;
        }
    }
    sqlite3_result_int(ctx, 1);
}

} // namespace

bool contains_folded(const QString& text, const QString& needle) {
    return fold_case(text).contains(fold_case(needle));
}

void register_fold_function(sqlite3* db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "fold", 1, flags, nullptr, sql_fold, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "contains_text", -1, flags, nullptr, sql_contains_text, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "contains_words", -1, flags, nullptr, sql_contains_words, nullptr, nullptr,
                               nullptr);
}

} // namespace db
