#include "database/text_fold.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace db {

QString fold_case(const QString& text) {
    return text.toLower();
}

namespace {
void sql_fold(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* bytes = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i)
        ascii = bytes[i] < 0x80;
    if (ascii) {
        // Fast path: most names and codes are plain ASCII.
        std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        sqlite3_result_text(ctx, out.data(), n, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray folded = fold_case(QString::fromUtf8(reinterpret_cast<const char*>(bytes), n)).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

struct Needle {
    std::string folded;
    bool ascii = true;
};

bool is_ascii(const unsigned char* bytes, int n) {
    for (int i = 0; i < n; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive search of an already folded ASCII needle in ASCII text.
bool ascii_contains(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size())
        return false;
    const char first = needle.front();
    const std::size_t last_start = text.size() - needle.size();
    for (std::size_t i = 0; i <= last_start; ++i) {
        if (ascii_lower(text[i]) != first)
            continue;
        std::size_t j = 1;
        while (j < needle.size() && ascii_lower(text[i + j]) == needle[j])
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

void sql_contains_text(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* needle = static_cast<Needle*>(sqlite3_get_auxdata(ctx, 1));
    if (!needle) {
        const auto* raw = sqlite3_value_text(argv[1]);
        const QString text =
            raw ? QString::fromUtf8(reinterpret_cast<const char*>(raw), sqlite3_value_bytes(argv[1]))
                : QString();
        auto* made = new Needle{fold_case(text).toStdString(), true};
        made->ascii = is_ascii(reinterpret_cast<const unsigned char*>(made->folded.data()),
                               static_cast<int>(made->folded.size()));
        sqlite3_set_auxdata(ctx, 1, made, [](void* p) { delete static_cast<Needle*>(p); });
        // SQLite may drop the cache at once; fetch it back or use our copy.
        needle = static_cast<Needle*>(sqlite3_get_auxdata(ctx, 1));
        if (!needle) {
            sqlite3_result_error(ctx, "out of memory", -1);
            return;
        }
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (needle->folded.empty()) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const auto* bytes = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (is_ascii(bytes, n)) {
        // Folded non-ASCII letters stay non-ASCII: such a needle cannot occur.
        const bool found = needle->ascii &&
                           ascii_contains({reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n)},
                                          needle->folded);
        sqlite3_result_int(ctx, found ? 1 : 0);
        return;
    }
    const std::string folded =
        fold_case(QString::fromUtf8(reinterpret_cast<const char*>(bytes), n)).toStdString();
    sqlite3_result_int(ctx, folded.find(needle->folded) != std::string::npos ? 1 : 0);
}
} // namespace

bool contains_folded(const QString& text, const QString& needle) {
    return fold_case(text).contains(fold_case(needle));
}

void register_fold_function(sqlite3* db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "fold", 1, flags, nullptr, sql_fold, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "contains_text", 2, flags, nullptr, sql_contains_text, nullptr, nullptr,
                               nullptr);
}

} // namespace db
