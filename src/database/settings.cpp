/*
 * Reads and writes key-value rows of cabinet_settings. The functions without a Connection
 * parameter open their own and, when writing, commit it; those given one leave the commit to the
 * caller. Both single writers and the batch end in the same INSERT OR REPLACE, so the timestamp is
 * set in one place.
 */
#include "database/settings.h"

#include "database/connection.h"
#include "utils/clock.h"

namespace db {

QString get_setting(const QString& key, const QString& fallback) {
    Connection conn(Access::Read);
    return get_setting(conn, key).value_or(fallback);
}

std::optional<QString> get_setting_in(const QString& path, const QString& key) {
    Connection conn(path, Access::Read);
    return get_setting(conn, key);
}

std::optional<QString> get_setting(Connection& conn, const QString& key) {
    static constexpr std::string_view kSetting = "SELECT value FROM cabinet_settings WHERE key = ?1";
    if (const auto row = conn.query_one(kSetting, {key}))
        return (*row)[u"value"].to_text();
    return std::nullopt;
}

void set_setting(const QString& key, const QString& value) {
    Connection conn(Access::Write);
    set_setting(conn, key, value);
    conn.commit();
}

void set_setting(Connection& conn, const QString& key, const QString& value) {
    conn.execute("INSERT OR REPLACE INTO cabinet_settings (key, value, updated_at) VALUES (?1, ?2, ?3)",
                 {key, value, utils::now_iso()});
}

void set_settings(const SettingValues& values) {
    Connection conn(Access::Write);
    // A key listed twice keeps its last value: ("a", "1") then ("a", "2") leaves "2".
    for (const auto& [key, value] : values)
        set_setting(conn, key, value);
    conn.commit();
}

QMap<QString, QString> get_all_settings() {
    Connection conn(Access::Read);
    QMap<QString, QString> out;
    // No ORDER BY is needed, since QMap sorts by key.
    Statement st = conn.prepare("SELECT key, value FROM cabinet_settings");
    while (st.step())
        out.insert(st.column(0).to_text(), st.column(1).to_text());
    return out;
}

} // namespace db
