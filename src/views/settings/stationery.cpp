/*
 * Checks pictures for use as stationery and copies them into the templates folder. copy_image runs
 * from the cheapest test to the dearest: file present, header, full decode, and only then folder
 * and write, so a refused picture leaves nothing on disk. The written copy is checked again and
 * removed if it fails. Every outcome is a Copy with either a path or an error text, never both.
 */
#include "views/settings/stationery.h"

#include "database/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace stationery {

QString templates_dir() {
    return QDir(db::data_dir()).filePath(QStringLiteral("templates"));
}

Check check_image(const QString& path) {
    QImageReader reader(path);
    // The size comes from the header without decoding, so an oversized picture is refused before
    // its pixels take memory. A header that gives no size counts as not an image.
    const QSize size = reader.size();
    if (!reader.canRead() || size.isEmpty())
        return {Fault::NotAnImage, {}};
    // Widened before multiplying: 50000 x 50000 is 2.5 billion, beyond a 32-bit int. The limit
    // itself passes, so 10000 x 5000 is accepted.
    if (static_cast<qint64>(size.width()) * size.height() > MAX_PIXELS)
        return {Fault::TooLarge, size};
    return {Fault::None, size};
}

QString too_large_text(QSize size) {
    return QStringLiteral("Cette image fait %1 x %2 pixels : l'editeur de positionnement affiche des images "
                          "d'au plus %3 millions de pixels. Numerisez la page a 300 dpi (2480 x 3508 pixels "
                          "pour un A4), puis chargez-la.")
        .arg(size.width())
        .arg(size.height())
        .arg(MAX_PIXELS / 1'000'000);
}

QImage read_upright(const QString& path) {
    QImageReader reader(path);
    // Off by default in QImageReader; without it a tagged photo would come out lying on its side.
    reader.setAutoTransform(true);
    return reader.read();
}

namespace {

// An upright copy is written again: near enough to the scan to be the same.
constexpr int kUprightQuality = 95;

QString free_name(const QDir& dir, const QString& wanted) {
    if (!QFileInfo::exists(dir.filePath(wanted)))
        return dir.filePath(wanted);
    const QFileInfo info(wanted);
    // Only the last extension is split off: "a.b.png" becomes "a.b_2.png", then "a.b_3.png", and a
    // name without extension becomes "scan_2".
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
    // Setting times needs an open file, and ReadWrite does not empty it as WriteOnly alone would.
    // A failure is passed over: the copy is good without its old times.
    if (!to.open(QIODevice::ReadWrite))
        return;
    to.setFileTime(from.lastModified(), QFileDevice::FileModificationTime);
    to.setFileTime(from.lastRead(), QFileDevice::FileAccessTime);
}

} // namespace

Copy copy_image(const QString& source, const QString& prefix) {
    const QFileInfo info(source);
    const QString shown = QDir::toNativeSeparators(source);
    if (!info.isFile())
        return {{}, QStringLiteral("Le fichier choisi est introuvable :\n%1").arg(shown)};
    const QString unreadable =
        QStringLiteral("Le fichier choisi n'est pas une image lisible (PNG, JPEG ou BMP) :\n%1").arg(shown);
    const Check check = check_image(source);
    if (check.fault == Fault::NotAnImage)
        return {{}, unreadable};
    if (check.fault == Fault::TooLarge)
        return {{}, too_large_text(check.size) + QStringLiteral("\nRien n'a ete enregistre.")};
    // Decoded whole, as the editor will: a header that reads is not enough.
    QImageReader reader(source);
    // Handed to the writer below, so a turned picture is written in the format it was read in,
    // whatever its extension says.
    const QByteArray format = reader.format();
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    reader.setAutoTransform(true);
    const QImage upright = reader.read();
    if (upright.isNull())
        return {{}, unreadable};

    // Reached only by an accepted picture, so a refusal does not create the folder.
    QDir dir(templates_dir());
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return {{},
                QStringLiteral("Impossible de creer le dossier des modeles :\n%1")
                    .arg(QDir::toNativeSeparators(dir.path()))};
    // QImageWriter overwrites an existing file, so the free name is what protects the images
    // already there.
    const QString target = free_name(dir, prefix + info.fileName());
    if (turned) {
        QImageWriter writer(target, format);
        writer.setQuality(kUprightQuality);
        if (!writer.write(upright)) {
            // A failed write can leave a partial file, which would occupy the name.
            QFile::remove(target);
            return {
                {},
                QStringLiteral("Impossible d'enregistrer l'image redressee dans le dossier des modeles :\n%1")
                    .arg(writer.errorString())};
        }
    } else {
        // No orientation to apply, so the bytes are copied and a JPEG loses nothing to a second
        // compression.
        QFile file(source);
        if (!file.copy(target))
            return {{},
                    QStringLiteral("Impossible de copier l'image dans le dossier des modeles :\n%1")
                        .arg(file.errorString())};
    }
    keep_times(source, target);
    if (check_image(target).fault != Fault::None) {
        QFile::remove(target);
        return {{},
                QStringLiteral("La copie de l'image ne se lit pas comme une image. Rien n'a ete change.")};
    }
    return {QFileInfo(target).absoluteFilePath(), {}};
}

} // namespace stationery
