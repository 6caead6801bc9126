#include "database/collation.h"

#include <sqlite3.h>

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace db {
namespace {

// Up to three code points: what one character counts as at a level.
struct Letters {
    std::array<char32_t, 3> c{};
    int n = 0;
};

// The letters of one character without accents, case folded, ligatures as
// their letters: worked out through Unicode's compatibility decomposition.
Letters decompose(char32_t c) {
    Letters out;
    const QString parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    for (const char32_t p : parts.toUcs4()) {
        if (QChar::category(p) == QChar::Mark_NonSpacing)
            continue;
        const char32_t lower = QChar::toCaseFolded(p);
        const char* spelled = lower == U'\u0153'   ? "oe"
                              : lower == U'\u00E6' ? "ae"
                              : lower == U'\u00DF' ? "ss"
                                                   : nullptr;
        if (spelled) {
            for (const char* s = spelled; *s && out.n < 3; ++s)
                out.c[out.n++] = static_cast<char32_t>(*s);
        } else if (out.n < 3) {
            out.c[out.n++] = lower;
        }
    }
    return out;
}

// The Latin letters of French and of transcribed names, worked out once.
constexpr char32_t kTableEnd = 0x250;
const std::array<Letters, kTableEnd>& latin_table() {
    static const std::array<Letters, kTableEnd> table = [] {
        std::array<Letters, kTableEnd> t{};
        for (char32_t c = 0; c < kTableEnd; ++c)
            t[c] = c < 0x80 ? Letters{{c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c}, 1} : decompose(c);
        return t;
    }();
    return table;
}

Letters primary_letters(char32_t c) {
    if (c < kTableEnd)
        return latin_table()[c];
    // Most other scripts have neither accents nor decompositions.
    if (QChar::category(c) == QChar::Mark_NonSpacing)
        return {};
    if (QChar::decompositionTag(c) == QChar::NoDecomposition)
        return {{QChar::toCaseFolded(c)}, 1};
    return decompose(c);
}

// Reads UTF-8 one code point at a time; a malformed byte counts as itself.
class Utf8Reader {
public:
    explicit Utf8Reader(std::string_view text)
        : m_p(reinterpret_cast<const unsigned char*>(text.data()))
        , m_end(m_p + text.size()) {}

    bool done() const { return m_p >= m_end; }

    char32_t next() {
        const unsigned char b = *m_p++;
        if (b < 0x80)
            return b;
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (extra == 0 || m_end - m_p < extra)
            return b;
        char32_t c = b & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            if ((m_p[i] & 0xC0) != 0x80)
                return b;
            c = (c << 6) | (m_p[i] & 0x3F);
        }
        m_p += extra;
        return c;
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
};

// The stream of letters of a text at one level: 0 when it is over.
template <bool Primary> class LetterStream {
public:
    explicit LetterStream(std::string_view text)
        : m_reader(text) {}

    char32_t next() {
        while (m_at >= m_letters.n) {
            if (m_reader.done())
                return 0;
            const char32_t c = m_reader.next();
            if constexpr (Primary) {
                m_letters = primary_letters(c);
            } else {
                m_letters = {{QChar::toCaseFolded(c)}, 1};
            }
            m_at = 0;
        }
        return m_letters.c[m_at++];
    }

private:
    Utf8Reader m_reader;
    Letters m_letters;
    int m_at = 0;
};

template <bool Primary> int compare_level(std::string_view a, std::string_view b) {
    LetterStream<Primary> sa(a);
    LetterStream<Primary> sb(b);
    for (;;) {
        const char32_t ca = sa.next();
        const char32_t cb = sb.next();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int sql_compare(void*, int na, const void* a, int nb, const void* b) {
    return compare_names(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
                         std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

// Plain ASCII texts (most names) compared in place: letter case aside,
// then exactly. Nothing when a non-ASCII byte comes before a difference.
std::optional<int> compare_ascii(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if ((ca | cb) >= 0x80)
            return std::nullopt;
        const int la = ca >= 'A' && ca <= 'Z' ? ca - 'A' + 'a' : ca;
        const int lb = cb >= 'A' && cb <= 'Z' ? cb - 'A' + 'a' : cb;
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    // A longer text may go on with a combining accent or a ligature, which
    // changes its letters: only plain ASCII rests are settled here.
    for (std::string_view rest : {a.substr(common), b.substr(common)})
        for (const char c : rest)
            if (static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int exact = a.compare(b);
    return (exact > 0) - (exact < 0);
}

} // namespace

int compare_names(std::string_view a, std::string_view b) {
    if (const std::optional<int> ascii = compare_ascii(a, b))
        return *ascii;
    if (const int letters = compare_level<true>(a, b))
        return letters;
    // Same letters: without accents first ("belaid" before "bélaïd"), then
    // by the exact text (UTF-8 keeps the order of the code points).
    if (const int accents = compare_level<false>(a, b))
        return accents;
    const int exact = a.compare(b);
    return (exact > 0) - (exact < 0);
}

int compare_names(const QString& a, const QString& b) {
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return compare_names(std::string_view(ua.constData(), static_cast<std::size_t>(ua.size())),
                         std::string_view(ub.constData(), static_cast<std::size_t>(ub.size())));
}

void register_name_collation(sqlite3* db) {
    sqlite3_create_collation_v2(db, std::string(kNameCollation).c_str(), SQLITE_UTF8, nullptr, sql_compare,
                                nullptr);
}

} // namespace db
