/*
 * Follows a printed page from an HTML string to a file in the temporary folder, on to the desktop
 * that opens it, and to its deletion. print_page returns the file's path, or an empty string after
 * an error message. A page left pending belongs to a window, and it goes when its timer fires or
 * when that window closes or is destroyed, whichever is first. The fixture redirects the folder
 * and catches the timers before a test prints, so a test decides itself when a minute has passed.
 * The last test checks read_stationery, which tells an empty file from one that cannot be read.
 */
#include "app/main_window.h"
#include "database/users.h"
#include "support/ui_fixture.h"
#include "views/base/desktop.h"
#include "views/base/print_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

using prompt::Answer;
using prompt::Kind;

// Pages go to a temporary folder of the test's own, and their deletions
// wait in a list until the test runs them.
class PrintPageTest : public UiTest {
protected:
    // One timer that print_page asked for: the object it is tied to, the wait in milliseconds and
    // the work to do. Nothing runs until a test calls run().
    struct Deletion {
        QObject* owner;
        int delay_ms;
        std::function<void()> run;
    };

    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        // On Unix Qt takes the temporary folder from TMPDIR, so changing the variable moves the
        // pages. The old value is kept for TearDown.
        m_old_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        // The callback holds this, so it must be removed before the fixture goes; TearDown does
        // that first.
        set_page_deletion_timer([this](QObject* owner, int delay_ms, std::function<void()> run) {
            m_deletions.push_back({owner, delay_ms, std::move(run)});
        });
    }
    void TearDown() override {
        set_page_deletion_timer({});
        qputenv("TMPDIR", m_old_tmpdir);
        UiTest::TearDown();
    }

    // Counts plain files only, and always in the test's own folder, even after a test has pointed
    // TMPDIR elsewhere.
    QStringList temp_files() const { return QDir(m_temp.path()).entryList(QDir::Files); }

    QTemporaryDir m_temp;
    QByteArray m_old_tmpdir;
    std::vector<Deletion> m_deletions;
};

TEST_F(PrintPageTest, WritesOpensAndDeletesAMinuteLater) {
    QWidget screen;
    // The accented letter takes two bytes in UTF-8, and the entity must reach the file as written,
    // so the byte comparison below catches both a wrong encoding and a second escaping.
    const QString html = QStringLiteral("<!DOCTYPE html><p>Prenom: Zoé &amp; fils</p>");
    const QString path = print_page(&screen, PRESCRIPTION_PAGE_PREFIX, html);
    ASSERT_FALSE(path.isEmpty());

    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QFileInfo(m_temp.path()).absoluteFilePath());
    EXPECT_TRUE(info.fileName().startsWith("calvenor_ord_")) << info.fileName().toStdString();
    EXPECT_TRUE(info.fileName().endsWith(".html")) << info.fileName().toStdString();
    // Longer than prefix and suffix together, so something stands between them to tell one page
    // from another.
    EXPECT_GT(info.fileName().size(), QStringLiteral("calvenor_ord_.html").size());
    // No permission bit for the group or for others may be set, as the page holds a patient's
    // data.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(info.permissions() & QFileDevice::ReadOwner);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, html.toUtf8()); // UTF-8, no byte-order mark
    file.close();

    ASSERT_EQ(opened_urls().size(), 1u);
    EXPECT_EQ(opened_urls()[0], QUrl::fromLocalFile(path));
    EXPECT_TRUE(prompts().empty());

    ASSERT_EQ(m_deletions.size(), 1u);
    EXPECT_EQ(m_deletions[0].delay_ms, 60000);
    // Until its timer runs, the page is listed under the window it was printed from.
    EXPECT_EQ(pending_printed_pages(&screen), QStringList{path});
    EXPECT_TRUE(QFile::exists(path));
    m_deletions[0].run();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(pending_printed_pages(&screen).isEmpty());
    m_deletions[0].run(); // already gone: ignored
}

TEST_F(PrintPageTest, TwoPrintsGiveTwoFilesEachDeletedOnItsOwn) {
    QWidget screen;
    const QString first = print_page(&screen, DOCUMENT_PAGE_PREFIX, "un");
    const QString second = print_page(&screen, INVOICE_PAGE_PREFIX, "deux");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith("calvenor_doc_"));
    EXPECT_TRUE(QFileInfo(second).fileName().startsWith("calvenor_facture_"));
    EXPECT_EQ(temp_files().size(), 2);
    ASSERT_EQ(m_deletions.size(), 2u);
    // Run out of order on purpose: each deletion must carry its own path and not take the oldest
    // page.
    m_deletions[1].run();
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_EQ(pending_printed_pages(&screen), QStringList{first});
}

TEST_F(PrintPageTest, PendingPagesGoWhenTheWindowCloses) {
    prepare_database();
    // A real main window is needed here, because it is its closing that removes the pages. Its
    // user is read from the database prepared just before.
    auto window = std::make_unique<MainApplication>(db::public_user(*db::get_user(0, "admin")));
    window->show();
    // The pages are printed from a widget inside the window, as a screen would do it.
    QWidget* screen = window->view_container();
    const QString first = print_page(screen, PRESCRIPTION_PAGE_PREFIX, "a");
    const QString second = print_page(screen, PRESCRIPTION_PAGE_PREFIX, "b");
    ASSERT_EQ(pending_printed_pages(screen).size(), 2);
    // A page whose timer has fired leaves the list, so closing has only the second one to remove.
    m_deletions[0].run();
    EXPECT_EQ(pending_printed_pages(screen), QStringList{second});

    // A close the user refuses keeps the pages.
    window->close();
    EXPECT_TRUE(QFile::exists(second));
    // Prepared only now, so that the close above had no agreement to go on and the logout below
    // does.
    answer({Answer::Yes});
    window->logout();
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(temp_files().isEmpty());
}

TEST_F(PrintPageTest, PendingPagesGoWhenTheWindowIsDestroyed) {
    auto screen = std::make_unique<QWidget>();
    const QString path = print_page(screen.get(), PRESCRIPTION_PAGE_PREFIX, "a");
    ASSERT_TRUE(QFile::exists(path));
    // Destroyed without being closed first, so the clean-up cannot depend on a close event alone.
    screen.reset();
    EXPECT_FALSE(QFile::exists(path));
    m_deletions[0].run(); // its timer's owner is gone; nothing to do
}

TEST_F(PrintPageTest, APagePrintedFromADialogStaysWithTheWindowBehindIt) {
    QWidget screen;
    // With the Qt::Dialog flag this child is a window of its own, so window() called on it would
    // give the dialog. The page has to go to the window behind, or it would vanish with the dialog
    // while still being read.
    auto* dialog = new QWidget(&screen, Qt::Dialog);
    dialog->show();
    const QString path = print_page(dialog, INVOICE_PAGE_PREFIX, "x");
    dialog->close();
    delete dialog;
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(pending_printed_pages(&screen), QStringList{path});
}

TEST_F(PrintPageTest, AFolderThatCannotBeWrittenShowsErreurImpression) {
    QWidget screen;
    // A plain file where the temporary folder should be: nothing can be
    // created inside it (not even by root).
    const QString not_a_folder = m_temp.filePath("not_a_folder");
    QFile blocker(not_a_folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TMPDIR", not_a_folder.toLocal8Bit());
    EXPECT_TRUE(print_page(&screen, PRESCRIPTION_PAGE_PREFIX, "x").isEmpty());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].kind, Kind::Error);
    EXPECT_EQ(prompts()[0].title, "Erreur impression");
    EXPECT_FALSE(prompts()[0].text.isEmpty());
    EXPECT_TRUE(opened_urls().empty());
    EXPECT_TRUE(m_deletions.empty());
    // Only the blocking file is there: the failed attempt left nothing behind.
    EXPECT_EQ(temp_files(), QStringList{"not_a_folder"});
}

TEST_F(PrintPageTest, AnOpeningThatFailsShowsErreurImpressionAndRemovesThePage) {
    QWidget screen;
    int opened = 0;
    // Replaces the recording opener with one that reports failure, as a desktop without a browser
    // would.
    desktop::set_opener([&opened](const QUrl&) {
        ++opened;
        return false;
    });
    EXPECT_TRUE(print_page(&screen, PRESCRIPTION_PAGE_PREFIX, "x").isEmpty());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(prompt_titles(), QStringList{"Erreur impression"});
    // The page was written before the opening failed, so it is removed at once and no timer is
    // asked for.
    EXPECT_TRUE(m_deletions.empty());
    EXPECT_TRUE(temp_files().isEmpty());
    EXPECT_TRUE(pending_printed_pages(&screen).isEmpty());
}

TEST(ReadStationery, TheFileBytesOrNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Eight signature bytes and five of "-scan" make the 13. The \r\n among them would be
    // shortened if the file were read in text mode.
    const QByteArray scan("\x89PNG\r\n\x1a\n-scan", 13);
    QFile file(dir.filePath("modele.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scan);
    file.close();
    QFile empty(dir.filePath("vide.png"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A folder with a picture's name exists but cannot be opened as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));

    EXPECT_EQ(read_stationery(file.fileName()), scan);
    EXPECT_EQ(read_stationery(empty.fileName()), QByteArray()); // read, and empty
    // No path at all gives nothing, which differs from the empty bytes of an empty file.
    EXPECT_EQ(read_stationery(QString()), std::nullopt);
    EXPECT_EQ(read_stationery(dir.filePath("gone.png")), std::nullopt);
    EXPECT_EQ(read_stationery(dir.filePath("folder.png")), std::nullopt); // unreadable
}

} // namespace
