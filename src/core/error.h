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
    // What the data store's own message becomes once the use rolled back:
    // it then says too that nothing was stored. Empty when it stays as it is.
    QString rolled_back_message() const { return m_rolled_back_message; }
    void set_rolled_back_message(const QString& message) { m_rolled_back_message = message; }

private:
    int m_code;
    bool m_rolled_back = false;
    QString m_rolled_back_message;
};

// The failure of a use that stopped before it read or wrote anything (the
// shared file out of reach, or held in a journal that this program cannot
// use): sentence(what) puts in its text what was not done, "Rien n'a ete
// lu", and for a write that rolled back "Rien n'a ete lu ni enregistre".
// A read never says that nothing was stored: it may be the reload that
// follows a save's commit.
template <typename Sentence> Error untouched_file_error(Sentence sentence) {
    Error error(sentence(QStringLiteral("Rien n'a ete lu")));
    error.set_rolled_back_message(sentence(QStringLiteral("Rien n'a ete lu ni enregistre")));
    return error;
}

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
// the engine's text; the data store's own messages as they stand (their
// rolled_back_message for a use that rolled back). The
// sentence says that nothing was stored only for a write that rolled back,
// never for a read (a list reloaded after a save's commit, for one).
QString french_message(const Error& error);
// The same for any failure: a db::Error as above, anything else its text.
QString french_message(const std::exception& error);

} // namespace db
