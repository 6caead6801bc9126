#include "database/database.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>
#include <vector>

namespace {

class PathsTest : public TestHome {
protected:
    QString local() const { return QDir(home()).filePath("DrCalvenor/calvenor.db"); }
    QString share() const { return QDir(home()).filePath("share"); }
    QString shared_file() const { return QDir(share()).filePath("calvenor.db"); }
    void make_share() const { ASSERT_TRUE(QDir().mkpath(share())); }
    void make_shared_file() const { create_shared_file(shared_file()); }
};

// The journal mode a file was left in, read from its header (bytes 18 and
// 19 are 2 for the write-ahead journal, 1 for the rollback journal).
int header_journal_version(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(20);
    return header.size() == 20 ? header[18] : -1;
}

TEST_F(PathsTest, LocalFileIsTheDefaultAndItsFolderIsCreated) {
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath("DrCalvenor")));
    EXPECT_TRUE(db::network_db_path().isEmpty());
    EXPECT_EQ(db::get_db_path(), local());
    EXPECT_TRUE(QFileInfo(QDir(home()).filePath("DrCalvenor")).isDir());
    EXPECT_FALSE(db::is_shared_db(local()));
}

TEST_F(PathsTest, DataFolderThatCannotBeCreatedIsAnError) {
    QFile blocker(QDir(home()).filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    db::set_home_root(blocker.fileName());
    EXPECT_THROW(db::get_db_path(), db::Error);
}

TEST_F(PathsTest, RefusedPathsLeaveTheCurrentValue) {
    make_shared_file();
    const QStringList refused = {
        "",
        "calvenor.db",                             // bare file name
        "share\\calvenor.db",                      // bare too where "\" is no separator
        "./calvenor.db",                           // the working folder is no shared folder
        QDir(home()).filePath("gone/calvenor.db"), // missing folder
        QDir(share()).filePath("absent.db"),       // no such file in the share: never created
    };
    for (const auto& path : refused) {
        db::set_network_db_path(path);
        EXPECT_EQ(db::network_db_path(), "") << path.toStdString();
    }
    db::set_network_db_path(shared_file());
    EXPECT_EQ(db::network_db_path(), shared_file());
    for (const auto& path : refused) {
        db::set_network_db_path(path);
        EXPECT_EQ(db::network_db_path(), shared_file()) << path.toStdString();
    }
    EXPECT_EQ(db::get_db_path(), shared_file());
}

TEST_F(PathsTest, ASharedPathReachesTheFileAFolderWithoutItOrNoFolder) {
    make_shared_file();
    using R = db::SharedReach;
    const struct {
        QString path;
        R reach;
    } cases[] = {
        {"calvenor.db", R::FolderMissing},
        {"share\\calvenor.db", R::FolderMissing},
        {"./calvenor.db", R::FolderMissing},
        {QDir(home()).filePath("gone/calvenor.db"), R::FolderMissing},
        {QDir(share()).filePath("absent.db"), R::FileMissing},
        {share(), R::FileMissing}, // a folder is no database file
        {shared_file(), R::Usable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::shared_file_reach(c.path), c.reach) << c.path.toStdString();
}

TEST_F(PathsTest, SharedFolderRemovedBetweenTwoSavesFailsInFrenchAndWritesNothingLocally) {
    db::init_database();
    const qint64 local_before = [&] {
        db::Connection conn(local(), db::Access::Read);
        return conn.scalar("SELECT COUNT(*) FROM patients").to_int();
    }();
    make_shared_file();
    db::set_network_db_path(shared_file());
    db::init_database();
    const qint64 first = db::save_patient({{"last_name", "Benali"}, {"first_name", "Amine"}});

    // The share drops: the folder is gone (a copy of it is kept aside).
    const QString aside = QDir(home()).filePath("aside");
    ASSERT_TRUE(QDir().rename(share(), aside));
    try {
        db::save_patient({{"last_name", "Haddad"}, {"first_name", "Lina"}});
        FAIL() << "the save must fail while the share is away";
    } catch (const db::Error& e) {
        const QString text = db::french_message(e);
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(share()))) << text.toStdString();
        EXPECT_TRUE(text.contains("Rien n'a ete lu ni enregistre")) << text.toStdString();
    }
    try {
        db::get_patient(first);
        ADD_FAILURE() << "reads fail too";
    } catch (const db::Error& e) {
        const QString text = db::french_message(e);
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(share()))) << text.toStdString();
        EXPECT_TRUE(text.contains("Rien n'a ete lu : "))
            << "a read stores nothing anyway: " << text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(shared_file())) << "nothing recreated the share";
    {
        db::Connection conn(local(), db::Access::Read);
        EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM patients").to_int(), local_before)
            << "nothing went to the local file";
    }

    // The share is back: saves go on in the shared file, ids in its order.
    ASSERT_TRUE(QDir().rename(aside, share()));
    const qint64 second = db::save_patient({{"last_name", "Haddad"}, {"first_name", "Lina"}});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(db::count_patients(), 2);
    EXPECT_EQ(db::get_db_path(), shared_file());
}

TEST_F(PathsTest, ASharedFileRemovedAfterTheChoiceIsTheSameErrorAndIsNeverCreated) {
    db::init_database();
    make_shared_file();
    db::set_network_db_path(shared_file());
    ASSERT_EQ(db::network_db_path(), shared_file());
    ASSERT_TRUE(QFile::remove(shared_file()));
    for (const auto& use : std::vector<std::function<void()>>{
             [] { db::get_setting("cabinet_name"); }, [] { db::init_database(); },
             [] { db::Connection conn(db::Access::Write); }}) {
        try {
            use();
            ADD_FAILURE() << "expected the unreachable-share error";
        } catch (const db::Error& e) {
            EXPECT_TRUE(db::french_message(e).contains(QDir::toNativeSeparators(share())));
        }
    }
    // Even a file opened by its name is not created when it is the share's.
    EXPECT_THROW(db::Connection(shared_file(), db::Access::Read), db::Error);
    EXPECT_FALSE(QFileInfo::exists(shared_file()));
}

TEST_F(PathsTest, SharedFileUsesTheRollbackJournalAndTheLocalFileWal) {
    db::init_database();
    EXPECT_EQ(header_journal_version(local()), 2);
    make_share();
    // A file that was used in WAL before it was put on the share.
    const QString moved = QDir(share()).filePath("moved.db");
    {
        db::Connection conn(moved, db::Access::Write);
        conn.exec("CREATE TABLE t (x)");
        conn.commit();
    }
    ASSERT_EQ(header_journal_version(moved), 2);

    make_shared_file();
    for (const QString& path : {shared_file(), moved}) {
        db::set_network_db_path(path);
        db::init_database();
        db::set_setting("cabinet_name", "Cabinet partage");
        EXPECT_EQ(header_journal_version(path), 1) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
        db::Connection conn(db::Access::Read);
        EXPECT_EQ(conn.path(), path);
        EXPECT_EQ(conn.scalar("PRAGMA journal_mode").to_text(), "delete");
    }

    // The local file, even opened by name while a share is in use, stays WAL.
    db::Connection conn(local(), db::Access::Read);
    EXPECT_EQ(conn.scalar("PRAGMA journal_mode").to_text(), "wal");
    EXPECT_EQ(header_journal_version(local()), 2);
}

TEST_F(PathsTest, ASharedFileKeptInWalByAnotherProgramSaysSoInFrench) {
    make_shared_file();
    db::set_network_db_path(shared_file());
    db::init_database();
    // Another program puts the shared file in the write-ahead journal and
    // keeps it open: the rollback journal cannot come back meanwhile.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(shared_file().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = WAL; SELECT COUNT(*) FROM patients", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(header_journal_version(shared_file()), 2);
    // A write says that nothing was stored either; a read (the start's
    // first use is one) only that nothing was read.
    struct Use {
        const char* name;
        std::function<void()> run;
        bool write;
    };
    const Use uses[] = {{"setting read", [] { db::get_setting("cabinet_name"); }, false},
                        {"start", [] { db::init_database(); }, false},
                        {"setting written", [] { db::set_setting("cabinet_name", "x"); }, true}};
    for (const Use& use : uses) {
        SCOPED_TRACE(use.name);
        try {
            use.run();
            ADD_FAILURE() << "expected the journal error";
        } catch (const db::Error& e) {
            const QString text = db::french_message(e);
            EXPECT_TRUE(text.contains("mode WAL")) << text.toStdString();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(shared_file()))) << text.toStdString();
            EXPECT_TRUE(text.contains(use.write ? "ainsi. Rien n'a ete lu ni enregistre. Reglez"
                                                : "ainsi. Rien n'a ete lu. Reglez"))
                << text.toStdString();
            EXPECT_FALSE(text.contains("reessayez")) << "waiting would not help: " << text.toStdString();
        }
    }
    // Once the other program lets go, the file is back in the rollback journal.
    sqlite3_close(other);
    EXPECT_EQ(db::get_setting("cabinet_name"), "Cabinet Medical");
    EXPECT_EQ(header_journal_version(shared_file()), 1);
}

TEST_F(PathsTest, AnEmptySharedFileHasNoTablesUntilItIsPrepared) {
    db::init_database();
    make_shared_file();
    db::set_network_db_path(shared_file());
    try {
        db::get_setting("cabinet_name");
        FAIL() << "expected the missing-table error";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "no such table: cabinet_settings");
    }
    EXPECT_THROW(db::get_user(1), db::Error);

    // The start-up after a logout prepares it.
    db::init_database();
    db::create_default_user();
    EXPECT_EQ(db::get_setting("cabinet_name"), "Cabinet Medical");
    EXPECT_TRUE(db::get_user(0, "admin").has_value());
}

} // namespace
