#pragma once

#include <QMap>
#include <QString>

namespace db {

// The stored value of key, or fallback when no row holds the key (a stored
// empty text is returned as it is).
QString get_setting(const QString& key, const QString& fallback = QString());
// Inserts or replaces the row whole, stamping updated_at with local time.
void set_setting(const QString& key, const QString& value);
QMap<QString, QString> get_all_settings();

} // namespace db
