#include "database/text_fold.h"

#include <sqlite3.h>

#include <string>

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
} // namespace

void register_fold_function(sqlite3* db) {
    sqlite3_create_function_v2(db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               sql_fold, nullptr, nullptr, nullptr);
}

} // namespace db
