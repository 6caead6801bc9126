#pragma once

#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

// A raw connection of another user of the file (the secretary program),
// which the data store of this process knows nothing of.
class OtherUser {
public:
    // On the local file, in the write-ahead journal: committed rows stay in
    // the -wal file, nothing copies them back. On a shared file, in the
    // rollback journal, as this program keeps it.
    explicit OtherUser(const QString& path, bool wal = true) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        exec(wal ? "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0"
                 : "PRAGMA journal_mode = DELETE");
    }
    ~OtherUser() { sqlite3_close_v2(m_db); }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    void exec(const char* sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }

private:
    sqlite3* m_db = nullptr;
};
