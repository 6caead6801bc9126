#include "database/backup.h"

#include "database/connection.h"
#include "database/error.h"
#include "database/paths.h"
#include "database/settings.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace db {
namespace {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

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

// Copies the whole source into the file at target through the engine's
// online backup: one step under one read snapshot, so a writer elsewhere
// can neither tear the copy nor hide rows that sit in the -wal file.
void copy_snapshot(const QString& source, const QString& target) {
    Connection src(source, Access::Read);
    // Opens the snapshot now (a deferred transaction takes it on first read).
    src.scalar("SELECT COUNT(*) FROM sqlite_master");

    const SqliteHandle dst = open_file(target);
    // The copy only becomes real once checked and renamed: no journal needed.
    check(dst.get(), sqlite3_exec(dst.get(), "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr));
    sqlite3_backup* backup = sqlite3_backup_init(dst.get(), "main", src.handle(), "main");
    if (!backup)
        check(dst.get(), sqlite3_errcode(dst.get()));
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE)
        throw Error(
            QStringLiteral("Copie de la base impossible: %1").arg(QString::fromUtf8(sqlite3_errstr(step))));
    check(dst.get(), finish);
}

// Reads the copy back from disk, not from the cache that wrote it.
void verify_copy(const QString& path) {
    const SqliteHandle copy = open_file(path);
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

// The daily copies beyond the newest kKeptDailyCopies, by the date in their
// names; only files named exactly as a daily copy is.
void remove_old_daily_copies(const QDir& folder) {
    static const QRegularExpression kDailyName(QStringLiteral("^calvenor_auto_\\d{8}\\.db$"));
    QStringList copies;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        if (kDailyName.match(name).hasMatch())
            copies << name;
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

    const QFileInfo target_info(target);
    // Beside the target, so that the final rename stays on one file system.
    QTemporaryFile temp(target_info.absoluteDir().filePath(QStringLiteral(".") + target_info.fileName() +
                                                           QStringLiteral(".XXXXXX.tmp")));
    if (!temp.open())
        throw Error(QStringLiteral("Impossible d'ecrire la sauvegarde dans %1: %2")
                        .arg(native(target_info.absolutePath()), temp.errorString()));
    temp.close();
    const QString temp_path = temp.fileName();

    copy_snapshot(source, temp_path);
    verify_copy(temp_path);
    keep_file_attributes(source_info, temp_path);

    std::error_code ec;
    std::filesystem::rename(QFileInfo(temp_path).filesystemAbsoluteFilePath(),
                            target_info.filesystemAbsoluteFilePath(), ec);
    if (ec)
        throw Error(QStringLiteral("Impossible de nommer la sauvegarde %1: %2")
                        .arg(native(target), QString::fromLocal8Bit(ec.message())));
    temp.setAutoRemove(false);
    return target;
}

void auto_backup() {
    try {
        if (get_setting(QStringLiteral("auto_backup_enabled")) != u"1")
            return;
        const QString folder = get_setting(QStringLiteral("auto_backup_path"));
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return;
        const QString target = QDir(folder).filePath(QStringLiteral("calvenor_auto_") +
                                                     utils::today().toString(QStringLiteral("yyyyMMdd")) +
                                                     QStringLiteral(".db"));
        if (!QFileInfo::exists(target))
            backup_database(target);
        remove_old_daily_copies(QDir(folder));
    } catch (...) {
        // The daily copy must never stand in the way of opening the program.
    }
}

} // namespace db
