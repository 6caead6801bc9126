#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace db {

// A failure of the data store. what() carries the engine's own message
// (UTF-8) for the maintainer; code() is SQLite's extended result code, 0
// for a failure the data store reports itself (its message is then meant
// for the user as it stands). rolled_back() tells whether the use that
// failed was a write, whose whole transaction then rolled back: only then
// is it true that the failure stored nothing.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString())
        , m_code(code) {}
    explicit Error(const char* message, int code = 0)
        : std::runtime_error(message)
        , m_code(code) {}
    QString message() const { return QString::fromUtf8(what()); }
    int code() const { return m_code; }
    // The primary result code (SQLITE_BUSY for SQLITE_BUSY_SNAPSHOT...).
    int primary_code() const { return m_code & 0xff; }
    bool rolled_back() const { return m_rolled_back; }
    void set_rolled_back(bool rolled_back) { m_rolled_back = rolled_back; }

private:
    int m_code;
    bool m_rolled_back = false;
};

// An update that matched no row: another workstation deleted the record
// (or the file changed under the screen) since it was read. Nothing was
// written.
class StaleRecord : public Error {
public:
    StaleRecord(const QString& table, qint64 id);
    QString table() const { return m_table; }
    qint64 id() const { return m_id; }

private:
    QString m_table;
    qint64 m_id;
};

// The sentence a screen shows for a failure: for the common causes (the
// file busy or locked, a record still referenced, the disk full, the file
// read-only or unreachable, a damaged file) a French sentence followed by
// the engine's text; the data store's own messages as they stand. The
// sentence says that nothing was stored only for a write that rolled back,
// never for a read (a list reloaded after a save's commit, for one).
QString french_message(const Error& error);
// The same for any failure: a db::Error as above, anything else its text.
QString french_message(const std::exception& error);

} // namespace db
