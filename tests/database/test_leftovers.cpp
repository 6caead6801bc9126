#include "database/database.h"
#include "database/leftovers.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The attachments folder after saves that a kill stopped between the copy
// of the files and the commit, beside files that must stay.
class LeftoverAttachmentsTest : public TestHome {
protected:
    void SetUp() override {
        TestHome::SetUp();
        prepare_database();
        m_patient = add_patient();
    }
    static qint64 add_patient() {
        db::Connection conn;
        conn.execute("INSERT INTO patients (last_name, first_name) VALUES ('Benali', 'Amine')");
        conn.commit();
        return conn.last_insert_id();
    }
    static QString attachment(const QString& relative) {
        return QDir(db::attachments_dir()).filePath(relative);
    }
    static void make(const QString& path) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("contenu");
    }
    // A row of the file in use naming path.
    void name_in_rows(const QString& path) const {
        db::save_attachment(
            {{"patient_id", m_patient}, {"file_name", QFileInfo(path).fileName()}, {"file_path", path}});
    }
    // The program started after the files above were made; a file changed
    // since is this run's.
    db::AttachmentSweep sweep() const {
        return {db::attachments_dir(), db::get_db_path(), db::local_db_path(), m_started};
    }
    static QStringList existing(const QStringList& paths) {
        QStringList out;
        for (const QString& path : paths)
            if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
                out << path;
        return out;
    }

    qint64 m_patient = 0;
    QDateTime m_started = QDateTime::currentDateTime().addSecs(60);
};

TEST_F(LeftoverAttachmentsTest, OnlyUnnamedCopiesOlderThanTheRunGoFromThePatientsFolders) {
    const QStringList leftovers = {attachment("12/bilan (1).pdf"), attachment("13/radio.png"),
                                   attachment("12/.cache.tmp")};
    const QString named = attachment("12/bilan.pdf");
    // Stored when the home folder had another path, with other separators.
    const QString named_elsewhere = attachment("12/ordonnance.jpg");
    const QString this_runs = attachment("12/echo.pdf");
    const QString outside = QDir(db::data_dir()).filePath("notes.txt");
    const QStringList decoys = {named,
                                named_elsewhere,
                                this_runs,
                                outside,
                                attachment("lisez-moi.txt"),     // the folder itself
                                attachment("scans/irm.pdf"),     // not a patient's folder
                                attachment("12/classe/ecg.pdf"), // deeper down
                                attachment("12a/ecg.pdf")};
    for (const QString& path : leftovers + decoys)
        make(path);
    {
        QFile f(this_runs);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(m_started.addSecs(5), QFileDevice::FileModificationTime));
    }
    // A link in a patient's folder to a file of the doctor's elsewhere.
    const QString link = attachment("13/lien.pdf");
    ASSERT_TRUE(QFile::link(outside, link));
    name_in_rows(named);
    name_in_rows("C:\\Users\\ancien\\DrCalvenor\\attachments\\12\\ordonnance.jpg");

    EXPECT_EQ(db::remove_leftover_attachments(sweep()), leftovers.size());
    EXPECT_TRUE(existing(leftovers).isEmpty()) << existing(leftovers).join(", ").toStdString();
    EXPECT_EQ(existing(decoys + QStringList{link}), decoys + QStringList{link});
    EXPECT_TRUE(QFileInfo(attachment("13")).isDir()) << "folders stay";

    EXPECT_EQ(db::remove_leftover_attachments(sweep()), 0) << "a second sweep finds nothing";
}

TEST_F(LeftoverAttachmentsTest, RowsOfTheLocalFileCountWhileTheSharedFileIsInUse) {
    // Attached while the practice still worked on this workstation's file.
    const QString local_era = attachment("12/ancien.pdf");
    const QString leftover = attachment("12/orphelin.pdf");
    make(local_era);
    make(leftover);
    name_in_rows(local_era);
    QTemporaryDir share;
    const QString shared = QDir(share.path()).filePath("cabinet.db");
    create_shared_file(shared);
    db::set_setting("network_db_path", shared);
    db::set_network_db_path(shared);
    prepare_database();

    EXPECT_EQ(db::remove_leftover_attachments(sweep()), 1);
    EXPECT_TRUE(QFileInfo::exists(local_era));
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

TEST_F(LeftoverAttachmentsTest, NothingGoesWhileSomeRowsAreOutOfReach) {
    const QString file = attachment("12/scanner.pdf");
    make(file);
    // The session works on the local file because the shared file that its
    // settings name could not be reached: that file's rows are unknown.
    db::set_setting("network_db_path", QDir(home()).filePath("partage/cabinet.db"));
    db::AttachmentSweep fallback = sweep();
    EXPECT_EQ(db::remove_leftover_attachments(fallback), 0);
    EXPECT_TRUE(QFileInfo::exists(file));

    // A file in use that cannot be read.
    db::set_setting("network_db_path", "");
    db::AttachmentSweep unreadable = sweep();
    unreadable.database = QDir(home()).filePath("vide.db");
    make(unreadable.database);
    EXPECT_EQ(db::remove_leftover_attachments(unreadable), 0);
    EXPECT_TRUE(QFileInfo::exists(file));

    EXPECT_EQ(db::remove_leftover_attachments(sweep()), 1) << "with every row at hand it goes";
}

TEST(UnchangedSince, EveryTimeTheSystemKeepsCounts) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("copie.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A copy keeps its source's old modification time: it was still made now.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(8, 0)), QFileDevice::FileModificationTime));
    f.close();
    const QFileInfo info(path);
    EXPECT_FALSE(db::unchanged_since(info, QDateTime::currentDateTime().addSecs(-60)));
    EXPECT_TRUE(db::unchanged_since(info, QDateTime::currentDateTime().addSecs(60)));
}

} // namespace
