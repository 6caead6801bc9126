#include "database/leftovers.h"

#include "database/connection.h"
#include "database/paths.h"
#include "database/settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <exception>
#include <optional>

namespace db {
namespace {

// "<patient folder>/<file name>" of a stored path, whichever separators it
// was written with; empty when it has no folder.
QString patient_file_key(const QString& path) {
    const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return {};
    const QString key = parts[parts.size() - 2] + u'/' + parts.last();
    return kPathCase == Qt::CaseInsensitive ? key.toLower() : key;
}

// The keys of every attachment row of the file, or nothing when it cannot
// be read.
std::optional<QSet<QString>> named_files(const QString& database) {
    static constexpr std::string_view kPaths = "SELECT file_path FROM attachments";
    try {
        Connection conn(database, Access::Read);
        Statement st = conn.prepare(kPaths);
        QSet<QString> keys;
        while (st.step())
            keys.insert(patient_file_key(st.column(0).to_text()));
        return keys;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The shared file that the local file's settings name ("" for none), or
// nothing when they cannot be read.
std::optional<QString> configured_shared_file(const QString& local_database) {
    try {
        Connection conn(local_database, Access::Read);
        return get_setting(conn, QStringLiteral("network_db_path")).value_or(QString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Every row that may name a file of the folder: those of the file in use
// and of the local file. Nothing when one of them is out of reach.
std::optional<QSet<QString>> every_named_file(const AttachmentSweep& sweep) {
    auto keys = named_files(sweep.database);
    if (!keys || !QFileInfo::exists(sweep.local_database))
        return keys;
    const auto shared = configured_shared_file(sweep.local_database);
    if (!shared || (!shared->isEmpty() && *shared != sweep.database))
        return std::nullopt;
    if (sweep.local_database == sweep.database)
        return keys;
    const auto local_keys = named_files(sweep.local_database);
    if (!local_keys)
        return std::nullopt;
    keys->unite(*local_keys);
    return keys;
}

} // namespace

bool unchanged_since(const QFileInfo& file, const QDateTime& moment) {
    for (const QDateTime& time : {file.lastModified(), file.metadataChangeTime(), file.birthTime()})
        if (time.isValid() && time >= moment)
            return false;
    return file.lastModified().isValid();
}

int remove_leftover_attachments(const AttachmentSweep& sweep) {
    static const QRegularExpression kPatientFolder(QStringLiteral("^\\d+$"));
    try {
        const QDir root(sweep.folder);
        if (sweep.folder.isEmpty() || !root.exists())
            return 0;
        // The candidates first, the rows after: a row committed meanwhile
        // is read and keeps its file.
        QStringList candidates;
        for (const QFileInfo& patient :
             root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            if (!kPatientFolder.match(patient.fileName()).hasMatch())
                continue;
            const QDir folder(patient.filePath());
            for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
                if (unchanged_since(file, sweep.started))
                    candidates << file.filePath();
        }
        if (candidates.isEmpty())
            return 0;
        const auto named = every_named_file(sweep);
        if (!named)
            return 0;
        int removed = 0;
        for (const QString& path : candidates)
            if (!named->contains(patient_file_key(path)) && QFile::remove(path))
                ++removed;
        return removed;
    } catch (...) {
        // A sweep is housekeeping: it never stands in the way of a start.
        return 0;
    }
}

int remove_copy_leftovers(const QString& folder, const QDateTime& started) {
    static const QRegularExpression kCopyTemporary(
        QStringLiteral("^\\..+\\.db\\.[A-Za-z0-9]{6}\\.tmp(-wal|-shm|-journal)?$"));
    try {
        int removed = 0;
        for (const QFileInfo& file :
             QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            if (kCopyTemporary.match(file.fileName()).hasMatch() && unchanged_since(file, started) &&
                QFile::remove(file.filePath()))
                ++removed;
        return removed;
    } catch (...) {
        return 0;
    }
}

} // namespace db
