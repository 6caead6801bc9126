#include "database/backup.h"

#include "core/error.h"
#include "database/connection.h"
#include "database/leftovers.h"
#include "database/paths.h"
#include "database/settings.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

namespace db {
namespace {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

// Pages copied by one step: a cancel is seen between two, and on a file in
// the rollback journal each step holds the file's shared lock for itself
// only, so that writers (this program's own included) get in between.
constexpr int kStepPages = 1024;
// On such a file a commit made elsewhere between two steps starts the copy
// over; after this many restarts the rest holds one read snapshot, which
// writers then wait for.
constexpr int kRestartsBeforeHolding = 3;
// How long the copy waits for another program's lock before it gives up:
// as long as any use of the program when someone waits for it, a minute
// when it runs aside, where a cancel cuts the wait short.
constexpr int kBusyWaitMs = 5000;
constexpr int kAsideBusyWaitMs = 60000;
constexpr int kBusyPollMs = 10;

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool same_file(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
    return fa == fb || fa.canonicalFilePath() == fb.canonicalFilePath();
}

SqliteHandle open_file(const QString& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqliteHandle handle(raw);
    check(raw, rc);
    return handle;
}

bool cancelled(const CopyControl& control) {
    return control.cancel && control.cancel->load();
}

void throw_if_cancelled(const CopyControl& control) {
    if (cancelled(control))
        throw Error(QStringLiteral("La copie de la base a ete interrompue."));
}

void* cancel_flag(const CopyControl& control) {
    return const_cast<void*>(static_cast<const void*>(control.cancel));
}

int wait_unless_cancelled(void* flag, int calls) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(flag);
    if ((cancel && cancel->load()) || calls * kBusyPollMs >= (cancel ? kAsideBusyWaitMs : kBusyWaitMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
    return 1;
}

// Runs the engine's online backup from src into dst, step by step. With
// `held`, src holds a read snapshot that no writer can change under the
// copy; without, the engine starts over whenever the file changed between
// two steps, and false is returned once that happened too often.
bool copy_pages(sqlite3* dst, sqlite3* src, bool held, const CopyControl& control) {
    sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src, "main");
    if (!backup) {
        check(dst, sqlite3_errcode(dst));
        throw Error(QStringLiteral("Copie de la base impossible."));
    }
    int rc = SQLITE_OK;
    int copied = 0;
    int restarts = 0;
    bool gave_way = false;
    while (rc != SQLITE_DONE && !cancelled(control)) {
        rc = sqlite3_backup_step(backup, kStepPages);
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            break;
        // A step that started over ends no further than the one before.
        const int now_copied = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
        if (!held && rc == SQLITE_OK && now_copied <= copied && ++restarts > kRestartsBeforeHolding) {
            gave_way = true;
            break;
        }
        copied = now_copied;
    }
    const int finish = sqlite3_backup_finish(backup);
    throw_if_cancelled(control);
    if (gave_way)
        return false;
    if (rc != SQLITE_DONE)
        throw Error(
            QStringLiteral("Copie de la base impossible: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    check(dst, finish);
    return true;
}

// The copy's file, empty: pages of a copy that gave way are of no use.
SqliteHandle open_empty_copy(const QString& target) {
    QFile file(target);
    if (!file.resize(0))
        throw Error(QStringLiteral("Impossible d'ecrire la sauvegarde %1: %2")
                        .arg(native(target), file.errorString()));
    SqliteHandle dst = open_file(target);
    // The copy only becomes real once checked and renamed: no journal needed.
    check(dst.get(), sqlite3_exec(dst.get(), "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr));
    return dst;
}

void run(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

QString journal_mode(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &raw, nullptr));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    const int rc = sqlite3_step(raw);
    check(db, rc);
    return rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)))
                            : QString();
}

// Copies the whole source into the file at target, consistent whatever a
// writer elsewhere does: rows that sit in the -wal file included, and never
// a torn mix of two states. The source is only read, in the journal mode
// it is in, on a connection of the copy's own whose every wait a cancel
// ends.
void copy_snapshot(const QString& source, const QString& target, const CopyControl& control) {
    const SqliteHandle src = open_file(source);
    sqlite3_extended_result_codes(src.get(), 1);
    sqlite3_busy_handler(src.get(), wait_unless_cancelled, cancel_flag(control));
    // In the write-ahead journal one snapshot serves the whole copy, and
    // writers never wait for it. In the rollback journal a snapshot would
    // keep every writer out until the end: steps without one come first.
    bool held = journal_mode(src.get()) == u"wal";
    while (true) {
        if (held)
            run(src.get(), "BEGIN; SELECT COUNT(*) FROM sqlite_master");
        if (copy_pages(open_empty_copy(target).get(), src.get(), held, control))
            return;
        held = true;
    }
}

// Reads the copy back from disk, not from the cache that wrote it.
void verify_copy(const QString& path, const CopyControl& control) {
    const SqliteHandle copy = open_file(path);
    if (control.cancel)
        sqlite3_progress_handler(copy.get(), 1000, stop_if_set, cancel_flag(control));
    // The check looks every row up in every index: a cache that holds a
    // good part of the file spares it reading pages again and again.
    check(copy.get(), sqlite3_exec(copy.get(), "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr));
    sqlite3_stmt* raw = nullptr;
    check(copy.get(), sqlite3_prepare_v2(copy.get(), "PRAGMA integrity_check", -1, &raw, nullptr));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    QStringList problems;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    throw_if_cancelled(control);
    check(copy.get(), rc);
    if (problems != QStringList{QStringLiteral("ok")})
        throw Error(QStringLiteral("La copie de sauvegarde est endommagee: %1").arg(problems.join(u"; ")));
}

// Times first: a read-only permission would refuse the opening.
void keep_file_attributes(const QFileInfo& source, const QString& target) {
    QFile file(target);
    const bool times = file.open(QIODevice::ReadWrite) &&
                       file.setFileTime(source.lastModified(), QFileDevice::FileModificationTime) &&
                       file.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
    const QString reason = file.errorString();
    file.close();
    if (!times || !file.setPermissions(source.permissions()))
        throw Error(QStringLiteral("Impossible de reporter les dates et droits du fichier sur la copie: %1")
                        .arg(times ? file.errorString() : reason));
}

// The copy is written under a hidden temporary name beside the target and
// takes the target's name only once checked: an interrupted copy never
// stands under the final name.
void make_copy(const QFileInfo& source_info, const QString& target, const CopyControl& control) {
    const QFileInfo target_info(target);
    // Beside the target, so that the final rename stays on one file system.
    QTemporaryFile temp(target_info.absoluteDir().filePath(QStringLiteral(".") + target_info.fileName() +
                                                           QStringLiteral(".XXXXXX.tmp")));
    if (!temp.open())
        throw Error(QStringLiteral("Impossible d'ecrire la sauvegarde dans %1: %2")
                        .arg(native(target_info.absolutePath()), temp.errorString()));
    temp.close();
    const QString temp_path = temp.fileName();
    if (control.copying)
        control.copying();

    copy_snapshot(source_info.filePath(), temp_path, control);
    verify_copy(temp_path, control);
    keep_file_attributes(source_info, temp_path);
    throw_if_cancelled(control);

    std::error_code ec;
    std::filesystem::rename(QFileInfo(temp_path).filesystemAbsoluteFilePath(),
                            target_info.filesystemAbsoluteFilePath(), ec);
    if (ec)
        throw Error(QStringLiteral("Impossible de nommer la sauvegarde %1: %2")
                        .arg(native(target), QString::fromLocal8Bit(ec.message())));
    temp.setAutoRemove(false);
}

// The daily copies beyond the newest kKeptDailyCopies dated up to day, by
// the date in their names; only files named exactly as a daily copy is.
void remove_old_daily_copies(const QDir& folder, const QDate& day) {
    static const QRegularExpression kDailyName(QStringLiteral("^calvenor_auto_(\\d{8})\\.db$"));
    QStringList copies;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = kDailyName.match(name);
        if (!match.hasMatch())
            continue;
        const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (date.isValid() && date <= day)
            copies << name;
    }
    for (qsizetype i = 0; i + kKeptDailyCopies < copies.size(); ++i)
        QFile::remove(folder.filePath(copies[i]));
}

} // namespace

QString backup_database(const QString& destination) {
    const QString source = get_db_path();
    // Taken before the copy reads the file and the engine checkpoints it.
    const QFileInfo source_info(source);
    if (!source_info.isFile())
        throw Error(QStringLiteral("Base de donnees introuvable: %1").arg(native(source)));
    const QString target =
        destination.isEmpty()
            ? source_info.dir().filePath(QStringLiteral("backup_") +
                                         utils::now().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                         QStringLiteral(".db"))
            : destination;
    if (same_file(source, target))
        throw Error(
            QStringLiteral("La sauvegarde ne peut pas remplacer la base de donnees en cours d'utilisation."));
    make_copy(source_info, target, {});
    return target;
}

std::optional<DailyBackup> daily_backup() {
    try {
        Connection conn(Access::Read);
        if (get_setting(conn, QStringLiteral("auto_backup_enabled")).value_or(QString()) != u"1")
            return std::nullopt;
        return DailyBackup{conn.path(),
                           get_setting(conn, QStringLiteral("auto_backup_path")).value_or(QString()),
                           utils::today(), utils::process_start()};
    } catch (...) {
        // The daily copy must never stand in the way of opening the program.
        return std::nullopt;
    }
}

void auto_backup(const DailyBackup& backup, const CopyControl& control) {
    try {
        // A relative path would depend on the folder the program was
        // started from.
        if (!QDir::isAbsolutePath(backup.folder) || !QFileInfo(backup.folder).isDir())
            return;
        const QDir folder(backup.folder);
        remove_copy_leftovers(backup.folder, backup.started);
        const QString target =
            folder.filePath(QStringLiteral("calvenor_auto_") +
                            backup.day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".db"));
        if (!QFileInfo::exists(target)) {
            const QFileInfo source_info(backup.source);
            if (!source_info.isFile())
                return;
            make_copy(source_info, target, control);
        }
        remove_old_daily_copies(folder, backup.day);
    } catch (...) {
        // Swallowed: the copy may run on a thread of its own, and nothing
        // of a failed copy is left.
    }
}

QString backup_folder_problem(const QString& folder) {
    if (folder.isEmpty())
        return QStringLiteral("Choisissez le dossier de sauvegarde.");
    const QString shown = native(folder);
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("Le dossier de sauvegarde doit etre donne par son chemin complet (par exemple "
                              "D:\\Sauvegardes) : \"%1\" ne l'est pas.")
            .arg(shown);
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("Le dossier %1 n'existe pas.").arg(shown);
    if (!info.isDir())
        return QStringLiteral("%1 n'est pas un dossier.").arg(shown);
    // Permission bits tell little (network shares, access lists): the one
    // sure test is a file written there.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".calvenor_essai_XXXXXX")));
    if (!probe.open())
        return QStringLiteral("Le dossier %1 n'accepte pas de fichiers (droits insuffisants ou support en "
                              "lecture seule).")
            .arg(shown);
    return {};
}

} // namespace db
