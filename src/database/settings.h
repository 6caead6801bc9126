#pragma once

#include <QMap>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace db {

class Connection;

// (key, value) pairs, in the order they are written.
using SettingValues = std::vector<std::pair<QString, QString>>;

// The stored value of key, or fallback when no row holds the key (a stored
// empty text is returned as it is).
QString get_setting(const QString& key, const QString& fallback = QString());
// Inserts or replaces the row whole, stamping updated_at with local time.
void set_setting(const QString& key, const QString& value);
QMap<QString, QString> get_all_settings();
// The stored value of key in the database file at path, whatever file is in
// use (the start reads the shared file's path from the local file); nothing
// when no row holds the key.
std::optional<QString> get_setting_in(const QString& path, const QString& key);
// The stored value of key read in a use that the caller holds; nothing
// when no row holds the key.
std::optional<QString> get_setting(Connection& conn, const QString& key);
// set_setting inside a use that the caller holds, so that the value is
// written together with the rest of that use's changes.
void set_setting(Connection& conn, const QString& key, const QString& value);
// Writes every (key, value) in one transaction: all or none.
void set_settings(const SettingValues& values);

} // namespace db
