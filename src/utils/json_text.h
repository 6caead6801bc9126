#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// JSON texts written the way the settings store has always held them:
// members in the order given, ", " between items, ": " after each key, and
// every character outside printable ASCII escaped as \uXXXX. The printed
// pages and the secretary program read these texts, so they are written
// here by hand rather than by QJsonDocument, which sorts keys and compacts.
namespace utils {

// The text as a JSON string, quotes included.
QString json_string(const QString& text);
// An object of (key, JSON text of the value) members, in that order.
QString json_object(const std::vector<std::pair<QString, QString>>& members);
// An array of JSON texts, in that order.
QString json_array(const QStringList& items);
// An array of strings.
QString json_string_array(const QStringList& texts);

} // namespace utils
