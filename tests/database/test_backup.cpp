#include "database/database.h"
#include "support/summary_rows.h"
#include "support/test_home.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

// A raw connection of another user of the file (the secretary program).
class OtherUser {
public:
    explicit OtherUser(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        // Committed rows stay in the -wal file: nothing copies them back.
        exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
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

class BackupTest : public TestHome {
protected:
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
        ASSERT_TRUE(m_out.isValid());
    }
    QString out(const QString& name) const { return QDir(m_out.path()).filePath(name); }
    QStringList out_files() const {
        return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static qint64 count(const QString& file, const char* sql) {
        db::Connection conn(file, db::Access::Read);
        return conn.scalar(sql).to_int();
    }
    static QString integrity(const QString& file) {
        db::Connection conn(file, db::Access::Read);
        return conn.scalar("PRAGMA integrity_check").to_text();
    }
    static void pin_clock(const QDateTime& at) {
        utils::set_clock([at] { return at; });
    }

private:
    QTemporaryDir m_out;
};

TEST_F(BackupTest, CopyHoldsCommittedRowsStillInTheWal) {
    OtherUser secretary(db::get_db_path());
    secretary.exec("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                   "INSERT INTO patients (last_name, first_name) SELECT 'Wal', i FROM n; COMMIT");
    ASSERT_GT(QFileInfo(db::get_db_path() + QStringLiteral("-wal")).size(), 0);

    const QString copy = out(QStringLiteral("copie.db"));
    EXPECT_EQ(db::backup_database(copy), copy);
    EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM patients WHERE last_name = 'Wal'"), 500);
    EXPECT_EQ(integrity(copy), "ok");
    EXPECT_EQ(out_files(), QStringList{"copie.db"}); // no temporary name left behind
}

TEST_F(BackupTest, AConcurrentWriterNeverTearsTheCopy) {
    std::atomic<bool> stop = false;
    std::thread writer([&, path = db::get_db_path()] {
        OtherUser secretary(path);
        // Each transaction adds two rows: a copy with an odd count is torn.
        while (!stop)
            secretary.exec(
                "BEGIN IMMEDIATE; INSERT INTO patients (last_name, first_name) VALUES ('Pair', 'a'), "
                "('Pair', 'b'); COMMIT");
    });
    for (int i = 0; i < 5; ++i) {
        const QString copy = out(QStringLiteral("copie%1.db").arg(i));
        db::backup_database(copy);
        EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM patients WHERE last_name = 'Pair'") % 2, 0);
        EXPECT_EQ(integrity(copy), "ok");
    }
    stop = true;
    writer.join();
}

TEST_F(BackupTest, WithoutAPathTheTimestampedNameBesideTheDatabase) {
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)));
    const QString written = db::backup_database();
    EXPECT_EQ(written, QDir(db::data_dir()).filePath(QStringLiteral("backup_20250314_093005.db")));
    EXPECT_EQ(integrity(written), "ok");
}

TEST_F(BackupTest, WithoutAPathBesideTheSharedFileInUse) {
    QTemporaryDir share;
    const QString shared = QDir(share.path()).filePath(QStringLiteral("cabinet.db"));
    create_shared_file(shared);
    db::set_network_db_path(shared);
    prepare_database();
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)));
    EXPECT_EQ(db::backup_database(),
              QDir(share.path()).filePath(QStringLiteral("backup_20250314_093005.db")));
}

TEST_F(BackupTest, TheDatabaseInUseIsNeverADestination) {
    const QString in_use = db::get_db_path();
    const qint64 size = QFileInfo(in_use).size();
    for (const QString& dest : {in_use, QDir(db::data_dir()).filePath(QStringLiteral("./calvenor.db"))}) {
        try {
            db::backup_database(dest);
            ADD_FAILURE() << "accepted " << dest.toStdString();
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(u"en cours d'utilisation")) << e.what();
        }
    }
    EXPECT_EQ(QFileInfo(in_use).size(), size);
    EXPECT_EQ(integrity(in_use), "ok");
}

TEST_F(BackupTest, ReplacesAnExistingFileKeepingTimesAndPermissions) {
    const QString source = db::get_db_path();
    const QDateTime modified(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QDateTime read(QDate(2024, 2, 3), QTime(4, 5, 6));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        ASSERT_TRUE(f.setFileTime(read, QFileDevice::FileAccessTime));
    }
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(source, perms));

    const QString copy = out(QStringLiteral("existante.db"));
    {
        QFile old(copy);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("une ancienne sauvegarde");
    }
    db::backup_database(copy);
    const QFileInfo info(copy);
    EXPECT_EQ(info.lastModified(), modified);
    EXPECT_EQ(info.lastRead(), read);
    // Owner, group and others; Qt's "user" bits depend on who runs the test.
    constexpr int kModeBits = 0x7077;
    EXPECT_EQ(info.permissions() & kModeBits, perms & kModeBits);
    EXPECT_EQ(integrity(copy), "ok"); // reading it last: it moves the access time
}

TEST_F(BackupTest, AnUnwritableFolderRaisesAndLeavesNothing) {
    const QString copy = out(QStringLiteral("absent/copie.db"));
    EXPECT_THROW(db::backup_database(copy), db::Error);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(out_files().isEmpty());
}

TEST_F(BackupTest, ADamagedDatabaseNeitherReplacesTheLastCopyNorLeavesAFile) {
    const QString copy = out(QStringLiteral("copie.db"));
    {
        db::Connection conn;
        for (int i = 0; i < 3000; ++i)
            add_patient(conn, {.last_name = "Rempli"});
        conn.commit();
    }
    db::backup_database(copy);
    {
        db::Connection conn(db::Access::Read);
        conn.commit();
        conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    {
        QFile f(db::get_db_path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 page = 4096;
        for (qint64 p = 20; p < 30; ++p) {
            f.seek(p * page);
            f.write(QByteArray(64, '\xAB'));
        }
    }
    EXPECT_THROW(db::backup_database(copy), db::Error);
    EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM patients WHERE last_name = 'Rempli'"), 3000);
    EXPECT_EQ(out_files(), QStringList{"copie.db"});
}

class AutoBackupTest : public BackupTest {
protected:
    void enable(const QString& on, const QString& folder) {
        db::set_setting(QStringLiteral("auto_backup_enabled"), on);
        db::set_setting(QStringLiteral("auto_backup_path"), folder);
    }
};

TEST_F(AutoBackupTest, OneCopyADayIntoTheConfiguredFolder) {
    enable(QStringLiteral("1"), out(QString()));
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
    db::auto_backup();
    db::auto_backup();
    EXPECT_EQ(out_files(), QStringList{"calvenor_auto_20250314.db"});
    pin_clock(QDateTime(QDate(2025, 3, 15), QTime(8, 0)));
    db::auto_backup();
    EXPECT_EQ(out_files(), (QStringList{"calvenor_auto_20250314.db", "calvenor_auto_20250315.db"}));
    EXPECT_EQ(integrity(out(QStringLiteral("calvenor_auto_20250315.db"))), "ok");
}

TEST_F(AutoBackupTest, TheThirtyNewestDailyCopiesStayAndNothingElseIsTouched) {
    enable(QStringLiteral("1"), out(QString()));
    // 34 earlier days' copies (files only need their names here), and files
    // of the doctor's that merely look alike.
    const QDate first(2025, 1, 1);
    for (int i = 0; i < 34; ++i) {
        QFile f(out(QStringLiteral("calvenor_auto_%1.db").arg(first.addDays(i).toString("yyyyMMdd"))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList others = {"calvenor_auto_2024.db", "calvenor_auto_20240101.db.old",
                                "mon_calvenor_auto_20240101.db", "backup_20240101_080000.db", "notes.txt"};
    for (const QString& name : others) {
        QFile f(out(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
    db::auto_backup();

    QStringList daily, rest;
    for (const QString& name : out_files())
        (QRegularExpression("^calvenor_auto_\\d{8}\\.db$").match(name).hasMatch() ? daily : rest) << name;
    EXPECT_EQ(daily.size(), db::kKeptDailyCopies);
    EXPECT_EQ(daily.last(), "calvenor_auto_20250314.db");
    // The oldest five went: 34 + today's = 35, 30 kept.
    EXPECT_EQ(daily.first(), "calvenor_auto_" + first.addDays(5).toString("yyyyMMdd") + ".db");
    QStringList expected_rest = others;
    expected_rest.sort();
    rest.sort();
    EXPECT_EQ(rest, expected_rest);
}

TEST_F(AutoBackupTest, NothingWhenOffOrWithoutAnExistingFolder) {
    const QString missing = out(QStringLiteral("absent"));
    for (const auto& [on, folder] : std::vector<std::pair<QString, QString>>{
             {"0", out(QString())}, {"", out(QString())}, {"1", QString()}, {"1", missing}}) {
        enable(on, folder);
        EXPECT_NO_THROW(db::auto_backup());
        EXPECT_TRUE(out_files().isEmpty()) << on.toStdString() << " " << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

TEST_F(AutoBackupTest, SwallowsEveryError) {
    {
        db::Connection conn;
        conn.exec("DROP TABLE cabinet_settings");
        conn.commit();
    }
    EXPECT_NO_THROW(db::auto_backup());
}

} // namespace
