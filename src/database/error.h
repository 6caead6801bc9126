#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A failure of the data store; what() carries SQLite's own message (UTF-8).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    explicit Error(const char* message)
        : std::runtime_error(message) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace db
