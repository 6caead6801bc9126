#include "database/paths.h"

#include "core/error.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace db {
namespace {
QString g_home_root;
// Read by the daily copy's thread too (through its connections), while a
// start-up after a logout may choose the shared file again.
std::mutex g_network_mutex;
QString g_network_path;

QString chosen_network_path() {
    const std::lock_guard lock(g_network_mutex);
    return g_network_path;
}
} // namespace

void set_home_root(const QString& root) {
    g_home_root = root;
}

QString home_root() {
    return g_home_root.isEmpty() ? QDir::homePath() : g_home_root;
}

QString data_dir() {
    return QDir(home_root()).filePath(QStringLiteral("DrCalvenor"));
}

QString local_db_path() {
    return QDir(data_dir()).filePath(QStringLiteral("calvenor.db"));
}

bool is_shared_db(const QString& path) {
    const QString shared = chosen_network_path();
    return !shared.isEmpty() && path == shared;
}

QString get_db_path() {
    if (const QString shared = chosen_network_path(); !shared.isEmpty()) {
        if (shared_file_reach(shared) != SharedReach::Usable) {
            const QFileInfo file(shared);
            throw untouched_file_error([&](const QString& not_done) {
                return QStringLiteral("Le dossier partage \"%1\" est inaccessible ou ne contient pas le "
                                      "fichier de la base de donnees (%2). %3 : verifiez la connexion au "
                                      "reseau puis reessayez.")
                    .arg(QDir::toNativeSeparators(file.absolutePath()), file.fileName(), not_done);
            });
        }
        return shared;
    }
    const QString dir = data_dir();
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        throw Error(QStringLiteral("Impossible de creer le dossier de donnees \"%1\".")
                        .arg(QDir::toNativeSeparators(dir)));
    return local_db_path();
}

SharedReach shared_file_reach(const QString& path) {
    const QFileInfo file(path);
    // A bare file name ("calvenor.db", or "share\\calvenor.db" where the
    // backslash is no separator) has "." as its folder: it would resolve
    // against the working folder, which always exists, and that is not a
    // shared folder.
    if (file.path() == QLatin1String(".") || !QFileInfo(file.absolutePath()).isDir())
        return SharedReach::FolderMissing;
    return file.isFile() ? SharedReach::Usable : SharedReach::FileMissing;
}

void set_network_db_path(const QString& path) {
    // A file that is not there yet is not chosen: this program never
    // creates the shared file, and the local file stays usable meanwhile.
    if (path.isEmpty() || shared_file_reach(path) != SharedReach::Usable)
        return;
    const std::lock_guard lock(g_network_mutex);
    g_network_path = path;
}

QString network_db_path() {
    return chosen_network_path();
}

void reset_network_db_path_for_tests() {
    const std::lock_guard lock(g_network_mutex);
    g_network_path.clear();
}

} // namespace db
