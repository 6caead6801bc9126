#pragma once

#include "core/record.h"
#include "database/read_source.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

enum class Access {
    Read,  // deferred transaction: a consistent snapshot, no write lock, no write
    Write, // BEGIN IMMEDIATE: takes the write lock up front, waiting for it
};

// A prepared statement owned for its lifetime (finalized on destruction).
class Statement {
public:
    // access: that of the use the statement belongs to, which its failures
    // carry (db::Error::rolled_back).
    Statement(sqlite3* db, std::string_view sql, Access access = Access::Read);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    // Binds parameters 1..n, resetting the statement first. Raises when n is
    // not the statement's number of placeholders.
    Statement& bind(const Params& params);
    Statement& bind_at(int index, const Value& value);
    // Advances; true while a row is available. Raises db::Error on failure.
    bool step();
    // Runs to completion (for statements that return no row).
    void run();
    void reset();

    int column_count() const;
    Value column(int index) const;
    // The current row with the statement's column names, in their order.
    Record row() const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    Access m_access = Access::Read;
    mutable QStringList m_names;
    mutable bool m_names_unique = true;
};

// One use of the database: a fresh connection to the file in use and one
// transaction on it; the connection closes when the use ends. Uses may nest,
// each on its own connection: an inner use does not see what an outer one
// has not committed.
//
// A write use stores nothing until commit(), which every write calls after
// its last statement, on each path that returns normally. A use that ends
// without it rolls back: the ordinary end of a failure, an exception
// leaving the scope. A write use that ends normally without commit() is a
// fault of its code: it rolls back as well and reports the lost work as a
// critical message of the category "calvenor.db" (the test programs fail
// the test that caused it).
//
// A read use is a snapshot that cannot write (the engine refuses any
// change): it needs no commit and its end simply releases the snapshot.
class Connection {
public:
    explicit Connection(Access access = Access::Write);
    // A use of a named file (backups, tests); same pragmas and transaction.
    Connection(const QString& path, Access access);
    // A read use of the file handed to a read off the window's thread; its
    // statements stop soon after the source's flag turns true, raising
    // db::Error (SQLITE_INTERRUPT).
    explicit Connection(const ReadSource& source);
    // Rolls back what was not committed; never throws.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Statement prepare(std::string_view sql);
    // Runs one or more statements without parameters.
    void exec(std::string_view sql);
    // Runs a statement; returns the number of rows it changed.
    int execute(std::string_view sql, const Params& params = {});
    Records query(std::string_view sql, const Params& params = {});
    std::optional<Record> query_one(std::string_view sql, const Params& params = {});
    // First column of the first row, NULL when there is no row.
    Value scalar(std::string_view sql, const Params& params = {});

    qint64 last_insert_id() const;
    // Columns of a table in their stored order (empty when it is missing).
    QStringList table_columns(const QString& table);
    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Commits the use's transaction; statements that follow run outside
    // any transaction (a checkpoint) and a second commit does nothing. When
    // the commit fails it rolls back and raises db::Error: nothing of the
    // use was stored.
    void commit();

private:
    void open(Access access);
    void use_rollback_journal();
    void close() noexcept;

    sqlite3* m_db = nullptr;
    QString m_path;
    Access m_access = Access::Read;
    bool m_in_transaction = false;
    int m_uncaught = 0;
};

// Raises db::Error with the connection's last message when rc is an error.
void check(sqlite3* db, int rc);

// A progress handler of the engine (sqlite3_progress_handler) whose flag is
// a const std::atomic<bool>*: the running statement stops once it is true.
int stop_if_set(void* flag);

// Tests only: runs as each use opens, before its transaction begins, with
// the use's access, on the use's own thread. A db::Error it raises fails
// that use as the engine's own failure would (a file busy with another
// workstation's lock, a share gone). An empty function removes it.
void set_use_hook_for_tests(std::function<void(Access)> hook);

} // namespace db
