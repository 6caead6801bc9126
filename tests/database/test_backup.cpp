/*
 * Tests the copies of the SQLite database: those on request through backup_database, and the daily
 * one, where daily_backup reads the settings and auto_backup does the work. The daily run also
 * removes old copies and what interrupted ones left. The base fixture keeps an output folder apart
 * from the database, and its listing, hidden files included, shows what a copy leaves behind.
 * Copies are opened as databases to count rows and check integrity. The day comes from a pinned
 * clock, while the sweep goes by file times. A copy on request throws on failure; the daily one
 * stays silent.
 */
#include "database/database.h"
#include "database/leftovers.h"
#include "support/other_user.h"
#include "support/summary_rows.h"
#include "support/test_home.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class BackupTest : public TestHome {
protected:
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
        // Without the folder, out() would point into the current directory. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(m_out.isValid());
    }
    // An empty name gives the folder itself.
    QString out(const QString& name) const { return QDir(m_out.path()).filePath(name); }
    // Hidden files are included because the copy's temporary names start with a dot. Sorting by
    // name lets a test compare the whole list.
    QStringList out_files() const {
        return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Opens the given file instead of the database in use, so the number comes from the copy
    // itself.
    static qint64 count(const QString& file, const char* sql) {
        db::Connection conn(file, db::Access::Read);
        return conn.scalar(sql).to_int();
    }
    // SQLite answers with the single text "ok" when it finds no problem.
    static QString integrity(const QString& file) {
        db::Connection conn(file, db::Access::Read);
        return conn.scalar("PRAGMA integrity_check").to_text();
    }
    // Time stands still at this moment until the clock is set again; the lambda holds its own copy
    // of it.
    static void pin_clock(const QDateTime& at) {
        utils::set_clock([at] { return at; });
    }

private:
    // The folder and its files are deleted when the fixture is destroyed.
    QTemporaryDir m_out;
};

TEST_F(BackupTest, CopyHoldsCommittedRowsStillInTheWal) {
    // Stays open during the copy: when the last connection closes, SQLite moves the journal into
    // the main file and deletes it, and there would be nothing left to test.
    OtherUser secretary(db::get_db_path());
    secretary.exec("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                   "INSERT INTO patients (last_name, first_name) SELECT 'Wal', i FROM n; COMMIT");
    ASSERT_GT(QFileInfo(db::get_db_path() + QStringLiteral("-wal")).size(), 0);

    const QString copy = out(QStringLiteral("copie.db"));
    EXPECT_EQ(db::backup_database(copy), copy);
    // Copying the main file alone would miss these rows.
    EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM patients WHERE last_name = 'Wal'"), 500);
    EXPECT_EQ(integrity(copy), "ok");
    EXPECT_EQ(out_files(), QStringList{"copie.db"}); // no temporary name left behind
}

// The local file in the write-ahead journal, and a shared file in the
// rollback journal, which the copy reads a few pages at a time so that
// writers get in between (it starts over when one did).
class ConcurrentWriterTest : public BackupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcurrentWriterTest, NeverTearsTheCopy) {
    const bool shared = GetParam();
    QTemporaryDir share;
    if (shared) {
        const QString path = QDir(share.path()).filePath(QStringLiteral("cabinet.db"));
        create_shared_file(path);
        // SetUp prepared the local file, so the preparation is repeated once the path leads to the
        // shared one.
        db::set_network_db_path(path);
        prepare_database();
    }
    {
        // More pages than one step of the copy copies.
        db::Connection conn;
        // Each note is 400 characters long, so 20000 rows take about 8 MB, close to 2000 pages of
        // 4096 bytes.
        conn.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                  "INSERT INTO patients (last_name, first_name, notes) SELECT 'Rempli', i, "
                  "hex(randomblob(200)) FROM n");
        conn.commit();
    }
    std::atomic<bool> stop = false;
    std::atomic<int> commits = 0;
    // The path is read here, on the main thread, and captured by value. The connection is opened
    // inside the thread that uses it.
    std::thread writer([&, path = db::get_db_path()] {
        OtherUser secretary(path, !shared);
        // Each transaction adds two rows: a copy with an odd count is torn.
        while (!stop) {
            // IMMEDIATE takes the write lock at the start, so the transaction does not have to
            // upgrade a read lock halfway.
            secretary.exec(
                "BEGIN IMMEDIATE; INSERT INTO patients (last_name, first_name) VALUES ('Pair', 'a'), "
                "('Pair', 'b'); COMMIT");
            // Counted after the COMMIT, so the number stands for finished transactions.
            ++commits;
            // In the rollback journal a writer that never leaves the file
            // for a moment between two commits keeps every reader out; a
            // real one does leave it.
            if (shared)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The writer runs before the first copy starts.
    while (commits == 0)
        std::this_thread::yield();
    int interleaved = 0;
    for (int i = 0; i < 5; ++i) {
        const QString copy = out(QStringLiteral("copie%1.db").arg(i));
        // A higher count after the copy means that at least one transaction ended while the copy
        // was being made.
        const int before = commits;
        try {
            db::backup_database(copy);
        } catch (const db::Error& e) {
            // The error is recorded and the loop left, so that the writer is still stopped and
            // joined. Destroying a std::thread that can still be joined ends the whole program.
            ADD_FAILURE() << e.what();
            break;
        }
        interleaved += commits > before ? 1 : 0;
        // An even count means that no pair was split; the 20000 filler rows show that the bulk
        // arrived complete.
        EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM patients WHERE last_name = 'Pair'") % 2, 0);
        EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM patients WHERE last_name = 'Rempli'"), 20000);
        EXPECT_EQ(integrity(copy), "ok");
    }
    // Must be set before join(), or the writer would loop for ever.
    stop = true;
    writer.join();
    // If no commit fell within any of the copies, the checks above would have proved nothing.
    EXPECT_GT(interleaved, 0) << "the writer committed while a copy was made";
}

INSTANTIATE_TEST_SUITE_P(JournalModes, ConcurrentWriterTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SharedFile" : "LocalFile"; });

TEST_F(BackupTest, WithoutAPathTheTimestampedNameBesideTheDatabase) {
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)));
    const QString written = db::backup_database();
    // 9:30:05 on 14 March gives 20250314_093005: the parts are padded with zeros, so the names
    // sort by time.
    EXPECT_EQ(written, QDir(db::data_dir()).filePath(QStringLiteral("backup_20250314_093005.db")));
    EXPECT_EQ(integrity(written), "ok");
}

TEST_F(BackupTest, WithoutAPathBesideTheSharedFileInUse) {
    QTemporaryDir share;
    const QString shared = QDir(share.path()).filePath(QStringLiteral("cabinet.db"));
    create_shared_file(shared);
    db::set_network_db_path(shared);
    prepare_database();
    // Same moment as in the test before, so the folder alone differs: that of the shared file, not
    // data_dir().
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)));
    EXPECT_EQ(db::backup_database(),
              QDir(share.path()).filePath(QStringLiteral("backup_20250314_093005.db")));
}

TEST_F(BackupTest, TheDatabaseInUseIsNeverADestination) {
    const QString in_use = db::get_db_path();
    const qint64 size = QFileInfo(in_use).size();
    // The second path names the same file with "./" in it. Comparing the texts alone would let it
    // through.
    for (const QString& dest : {in_use, QDir(db::data_dir()).filePath(QStringLiteral("./calvenor.db"))}) {
        try {
            db::backup_database(dest);
            // Reached when the call returns normally, so a missing exception fails the test too.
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
    // The two times differ from each other and from now, so swapping them or leaving one out is
    // noticed.
    const QDateTime modified(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QDateTime read(QDate(2024, 2, 3), QTime(4, 5, 6));
    {
        // ReadWrite keeps the content; WriteOnly would empty the database.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        ASSERT_TRUE(f.setFileTime(read, QFileDevice::FileAccessTime));
    }
    // Mode 0640, with nothing for others.
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(source, perms));

    const QString copy = out(QStringLiteral("existante.db"));
    {
        QFile old(copy);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // This text is no database, so the integrity check at the end can pass just if the file
        // was replaced as a whole.
        old.write("une ancienne sauvegarde");
    }
    db::backup_database(copy);
    const QFileInfo info(copy);
    EXPECT_EQ(info.lastModified(), modified);
    EXPECT_EQ(info.lastRead(), read);
    // Owner, group and others; Qt's "user" bits depend on who runs the test.
    constexpr int kModeBits = 0x7077;
    // In Qt's flags the hex digits stand for owner, user, group and others, so 0x7077 leaves out
    // the second.
    EXPECT_EQ(info.permissions() & kModeBits, perms & kModeBits);
    EXPECT_EQ(integrity(copy), "ok"); // reading it last: it moves the access time
}

TEST_F(BackupTest, AnUnwritableFolderRaisesAndLeavesNothing) {
    // The folder "absent" does not exist, so the temporary file cannot be created either.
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
    // A good copy is made first; it is the one that must survive the failed attempt.
    db::backup_database(copy);
    {
        db::Connection conn(db::Access::Read);
        // A checkpoint cannot run inside a transaction, so the one opened with the connection is
        // ended first.
        conn.commit();
        // Moves the journal into the main file and empties it. Otherwise SQLite could read intact
        // pages from the journal and miss the damage.
        conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    {
        QFile f(db::get_db_path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 page = 4096;
        // Overwrites the first 64 bytes of ten pages, starting at byte 20 * 4096 = 81920. A table
        // or index page has its header there, so the damage is not confined to unused space.
        for (qint64 p = 20; p < 30; ++p) {
            f.seek(p * page);
            f.write(QByteArray(64, '\xAB'));
        }
    }
    EXPECT_THROW(db::backup_database(copy), db::Error);
    // The earlier copy is still complete, neither replaced nor cut short.
    EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM patients WHERE last_name = 'Rempli'"), 3000);
    EXPECT_EQ(out_files(), QStringList{"copie.db"});
}

class AutoBackupTest : public BackupTest {
protected:
    void enable(const QString& on, const QString& folder) {
        db::set_setting(QStringLiteral("auto_backup_enabled"), on);
        db::set_setting(QStringLiteral("auto_backup_path"), folder);
    }
    // The window's way: the settings read, then the copy (here on the same
    // thread). `started` stands for the program's start.
    static void run_daily(const QDateTime& started = utils::process_start(),
                          const db::CopyControl& control = {}) {
        // No value means that nothing is due, and auto_backup is not called.
        if (auto backup = db::daily_backup()) {
            // Replaces the start time filled in by daily_backup. It separates the leftovers of
            // dead copies from files still changing, so a test has to be able to choose it.
            backup->started = started;
            db::auto_backup(*backup, control);
        }
    }
    // An empty file is enough, since old copies and leftovers are told by name and file time.
    void touch(const QString& name) const {
        QFile f(out(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    // Looks at the shape of the name alone, so an impossible date such as 20241399 is included and
    // the caller has to take it out.
    QStringList daily_copies() const {
        QStringList names;
        for (const QString& name : out_files())
            if (QRegularExpression("^calvenor_auto_\\d{8}\\.db$").match(name).hasMatch())
                names << name;
        return names;
    }
    static QString daily_name(const QDate& day) {
        return "calvenor_auto_" + day.toString("yyyyMMdd") + ".db";
    }
};

TEST_F(AutoBackupTest, TheSettingsOfTheFileInUseTellWhatIsDue) {
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
    enable(QStringLiteral("0"), out(QString()));
    EXPECT_FALSE(db::daily_backup());
    enable(QStringLiteral("1"), out(QString()));
    // The value holds the source, folder, day and start time, so auto_backup can also be given one
    // built by hand, as a later test does.
    const auto backup = db::daily_backup();
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->source, db::get_db_path());
    EXPECT_EQ(backup->folder, out(QString()));
    EXPECT_EQ(backup->day, QDate(2025, 3, 14));
    EXPECT_EQ(backup->started, utils::process_start());
}

TEST_F(AutoBackupTest, OneCopyADayIntoTheConfiguredFolder) {
    enable(QStringLiteral("1"), out(QString()));
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
    run_daily();
    // The second run finds the day's file and must add nothing, not even a temporary one.
    run_daily();
    EXPECT_EQ(out_files(), QStringList{"calvenor_auto_20250314.db"});
    pin_clock(QDateTime(QDate(2025, 3, 15), QTime(8, 0)));
    run_daily();
    EXPECT_EQ(out_files(), (QStringList{"calvenor_auto_20250314.db", "calvenor_auto_20250315.db"}));
    EXPECT_EQ(integrity(out(QStringLiteral("calvenor_auto_20250315.db"))), "ok");
}

TEST_F(AutoBackupTest, TheThirtyNewestDailyCopiesStayAndNothingElseIsTouched) {
    enable(QStringLiteral("1"), out(QString()));
    // 34 earlier days' copies (files only need their names here), and files
    // of the doctor's that merely look alike.
    const QDate first(2025, 1, 1);
    // Runs from 1 January to 3 February 2025, all before the pinned day. After the run the oldest
    // one left is that of 6 January.
    for (int i = 0; i < 34; ++i)
        touch(daily_name(first.addDays(i)));
    // These differ from a daily copy by too few digits, an added ending, an added beginning or
    // another name; the last has the right shape but a month 13.
    const QStringList others = {"calvenor_auto_2024.db",
                                "calvenor_auto_20240101.db.old",
                                "mon_calvenor_auto_20240101.db",
                                "backup_20240101_080000.db",
                                "notes.txt",
                                "calvenor_auto_20241399.db"};
    for (const QString& name : others)
        touch(name);
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
    run_daily();

    QStringList daily = daily_copies();
    daily.removeOne("calvenor_auto_20241399.db"); // no such day: never counted, never removed
    EXPECT_EQ(daily.size(), db::kKeptDailyCopies);
    EXPECT_EQ(daily.last(), "calvenor_auto_20250314.db");
    // The oldest five went: 34 + today's = 35, 30 kept.
    EXPECT_EQ(daily.first(), daily_name(first.addDays(5)));
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(out(name))) << name.toStdString();
}

TEST_F(AutoBackupTest, CopiesDatedAfterTodayAreNeitherCountedNorRemoved) {
    enable(QStringLiteral("1"), out(QString()));
    const QDate today(2025, 3, 14);
    // Thirty days made while the clock was a year ahead, and 32 real ones.
    QStringList future, past;
    for (int i = 0; i < 30; ++i) {
        future << daily_name(today.addYears(1).addDays(i));
        touch(future.last());
    }
    for (int i = 1; i <= 32; ++i) {
        // Earlier days are put in front, so the list runs from the oldest: past[0] is 32 days
        // before today, past[31] is yesterday.
        past.prepend(daily_name(today.addDays(-i)));
        touch(past.first());
    }
    pin_clock(QDateTime(today, QTime(8, 0)));
    run_daily();
    const QString made = out(daily_name(today));
    // If the thirty future copies counted as the newest, they would fill the quota and today's
    // copy would be deleted as soon as it was made.
    ASSERT_TRUE(QFileInfo::exists(made)) << "today's copy is made and stays";
    EXPECT_EQ(integrity(made), "ok");
    for (const QString& name : future)
        EXPECT_TRUE(QFileInfo::exists(out(name))) << name.toStdString();
    // Today's and the 29 days before it: the three oldest real days went.
    for (int i = 0; i < past.size(); ++i)
        EXPECT_EQ(QFileInfo::exists(out(past[i])), i >= 3) << past[i].toStdString();

    // The next start of the same day changes nothing.
    run_daily();
    // 30 future copies that do not count, and the 30 kept.
    EXPECT_EQ(daily_copies().size(), 30 + 30);
}

TEST_F(AutoBackupTest, WhatAnInterruptedCopyLeftGoesAtTheNextStartAndNothingElse) {
    enable(QStringLiteral("1"), out(QString()));
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
    // Makes today's copy now, so the later run finds it in place and has just the leftovers to
    // deal with.
    run_daily();
    // A copy killed on 2025-03-13 and one on request killed into the same
    // folder: the temporary file with its journal files.
    const QStringList leftovers = {
        ".calvenor_auto_20250313.db.aBc9Zx.tmp", ".calvenor_auto_20250313.db.aBc9Zx.tmp-wal",
        ".calvenor_auto_20250313.db.aBc9Zx.tmp-shm", ".calvenor_backup_20250301.db.QwErTy.tmp-journal"};
    // A leftover's name is a dot, a copy's name, six characters and .tmp, with a journal ending at
    // most. The first decoy has five characters; the others each miss another part.
    const QStringList decoys = {".calvenor_auto_20250313.db.aBc9Z.tmp", // not the copy's pattern
                                "calvenor_auto_20250313.db.aBc9Zx.tmp", // not hidden
                                ".notes.txt.aBc9Zx.tmp",                // not a database's
                                ".calvenor_auto_20250313.db.aBc9Zx.tmp.old", ".calvenor_auto_20250313.db"};
    for (const QString& name : leftovers + decoys)
        touch(name);
    // A copy under way elsewhere (another start, another workstation): its
    // file has changed since this program started.
    const QString under_way = ".calvenor_auto_20250314.db.ZZZZZZ.tmp";
    touch(under_way);
    // The start is put 60 seconds ahead, so the files just touched count as older. The copy under
    // way is dated 60 seconds later still, so it counts as newer; no waiting is needed.
    const QDateTime started = QDateTime::currentDateTime().addSecs(60);
    {
        QFile f(out(under_way));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(started.addSecs(60), QFileDevice::FileModificationTime));
    }
    // Today's copy is there already: the leftovers still go.
    run_daily(started);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(out(name))) << name.toStdString();
    QStringList expected = decoys;
    expected << under_way << "calvenor_auto_20250314.db";
    expected.sort();
    EXPECT_EQ(out_files(), expected);
}

// The sweep knows the copy's own temporary name: removed under the copy's
// feet, it fails the copy, which then leaves nothing either.
TEST_F(AutoBackupTest, TheSweepMatchesTheNameOfTheCopysTemporaryFile) {
    enable(QStringLiteral("1"), out(QString()));
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
    // -1 tells a callback that was not run from a sweep that found nothing.
    int swept = -1;
    run_daily(utils::process_start(),
              {nullptr, [&] {
                   // Runs while the temporary file exists. A limit set to tomorrow makes even this
                   // new file old enough to be removed.
                   swept = db::remove_copy_leftovers(out(QString()), QDateTime::currentDateTime().addDays(1));
               }});
    // One file removed means that the real temporary name fits what the sweep looks for. If the
    // naming changes, both sides must change together.
    EXPECT_EQ(swept, 1);
    EXPECT_TRUE(out_files().isEmpty()) << out_files().join(", ").toStdString();
}

TEST_F(AutoBackupTest, ACancelledCopyLeavesNothing) {
    enable(QStringLiteral("1"), out(QString()));
    pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
    std::atomic<bool> cancel = false;
    int copying = 0;
    // Cancelled once the copy has begun, as a quit during it does.
    run_daily(utils::process_start(), {&cancel, [&] {
                                           ++copying;
                                           cancel = true;
                                       }});
    // Shows that the copy had begun, so the cancel came during it and not before.
    EXPECT_EQ(copying, 1);
    EXPECT_TRUE(out_files().isEmpty()) << out_files().join(", ").toStdString();
    // With the flag down, a run on the same day makes the copy: the cancelled one did not count as
    // done. The callback may be left empty.
    cancel = false;
    run_daily(utils::process_start(), {&cancel, {}});
    EXPECT_EQ(out_files(), QStringList{"calvenor_auto_20250314.db"});
}

TEST_F(AutoBackupTest, NothingWhenOffOrWithoutAnAbsoluteExistingFolder) {
    const QString missing = out(QStringLiteral("absent"));
    // With this current directory "relatif" does exist, so being relative is the one reason left
    // to refuse it.
    QDir::setCurrent(out(QString()));
    ASSERT_TRUE(QDir().mkpath(out(QStringLiteral("relatif"))));
    for (const auto& [on, folder] : std::vector<std::pair<QString, QString>>{{"0", out(QString())},
                                                                             {"", out(QString())},
                                                                             {"1", QString()},
                                                                             {"1", missing},
                                                                             {"1", "relatif"}}) {
        enable(on, folder);
        EXPECT_NO_THROW(run_daily());
        EXPECT_EQ(out_files(), QStringList()) << on.toStdString() << " " << folder.toStdString();
        // Checked apart, because the listing of the output folder does not go into subfolders.
        EXPECT_TRUE(QDir(out(QStringLiteral("relatif"))).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

TEST_F(AutoBackupTest, SwallowsEveryError) {
    {
        db::Connection conn;
        // Without this table the settings cannot be read; daily_backup must then answer as if
        // nothing were due.
        conn.exec("DROP TABLE cabinet_settings");
        conn.commit();
    }
    EXPECT_FALSE(db::daily_backup());
    // Built by hand, because daily_backup gives no value here. Its source does not exist, so
    // auto_backup meets an error of its own.
    db::DailyBackup unreadable{QDir(db::data_dir()).filePath("absent.db"), out(QString()), QDate(2025, 3, 14),
                               utils::process_start()};
    EXPECT_NO_THROW(db::auto_backup(unreadable));
    EXPECT_TRUE(out_files().isEmpty());
}

TEST_F(BackupTest, ABackupFolderMustBeAbsoluteExistingAndWritable) {
    const QString folder = out(QStringLiteral("cle"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = out(QStringLiteral("fichier.txt"));
    // Creates an empty file; the temporary QFile closes it when the statement ends.
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        QString folder;
        QString problem; // part of the text; empty: accepted
    };
    // /proc is an existing absolute folder that takes no new files, even from a privileged user,
    // so it gets past the other conditions and fails on writing.
    const std::vector<Case> cases = {
        {folder, ""},
        {"", "Choisissez le dossier de sauvegarde."},
        {"sauvegardes", "chemin complet"},
        {"./cle", "chemin complet"},
        {out("absent"), "n'existe pas"},
        {file, "n'est pas un dossier"},
        {"/proc", "n'accepte pas de fichiers"},
    };
    for (const Case& c : cases) {
        const QString problem = db::backup_folder_problem(c.folder);
        // Acceptance is an exactly empty text. It needs its own branch, since contains() with an
        // empty text is true for whatever problem is returned.
        if (c.problem.isEmpty())
            EXPECT_EQ(problem, "") << c.folder.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.problem))
                << c.folder.toStdString() << ": " << problem.toStdString();
    }
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "the test of writing leaves nothing";
}

} // namespace
