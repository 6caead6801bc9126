#include "views/settings/stationery.h"

#include "database/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace stationery {

QString templates_dir() {
    return QDir(db::data_dir()).filePath(QStringLiteral("templates"));
}

bool loads_as_image(const QString& path) {
    QImageReader reader(path);
    return reader.canRead() && !reader.size().isEmpty();
}

namespace {

QString free_name(const QDir& dir, const QString& wanted) {
    if (!QFileInfo::exists(dir.filePath(wanted)))
        return dir.filePath(wanted);
    const QFileInfo info(wanted);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = dir.filePath(QStringLiteral("%1_%2%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void keep_times(const QString& source, const QString& copy) {
    const QFileInfo from(source);
    QFile to(copy);
    if (!to.open(QIODevice::ReadWrite))
        return;
    to.setFileTime(from.lastModified(), QFileDevice::FileModificationTime);
    to.setFileTime(from.lastRead(), QFileDevice::FileAccessTime);
}

} // namespace

Copy copy_image(const QString& source, const QString& prefix) {
    const QFileInfo info(source);
    if (!info.isFile())
        return {
            {},
            QStringLiteral("Le fichier choisi est introuvable :\n%1").arg(QDir::toNativeSeparators(source))};
    if (!loads_as_image(source))
        return {{},
                QStringLiteral("Le fichier choisi n'est pas une image lisible (PNG, JPEG ou BMP) :\n%1")
                    .arg(QDir::toNativeSeparators(source))};
    QDir dir(templates_dir());
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return {{},
                QStringLiteral("Impossible de creer le dossier des modeles :\n%1")
                    .arg(QDir::toNativeSeparators(dir.path()))};
    const QString target = free_name(dir, prefix + info.fileName());
    QFile file(source);
    if (!file.copy(target))
        return {{},
                QStringLiteral("Impossible de copier l'image dans le dossier des modeles :\n%1")
                    .arg(file.errorString())};
    keep_times(source, target);
    if (!loads_as_image(target)) {
        QFile::remove(target);
        return {{},
                QStringLiteral("La copie de l'image ne se lit pas comme une image. Rien n'a ete change.")};
    }
    return {QFileInfo(target).absoluteFilePath(), {}};
}

} // namespace stationery
