/*
 * Turns a fuzzer's raw bytes into what the importers take: files on disk, a ready database and
 * zipped workbooks. Files and database share one temporary folder, created on first use and kept
 * for the whole process. A failure in this preparation aborts, so a broken set-up is not mistaken
 * for an input that passed.
 */
#include "fuzz_support.h"

#include "database/database.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdlib>
#include <memory>

namespace fuzz {

namespace {

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir;
}

} // namespace

// Copies by explicit size, so NUL bytes inside the input are kept.
QByteArray input(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A name used again overwrites its file, and truncation keeps the tail of a longer earlier input
// out of a shorter one.
QString write_file(const QString& name, const QByteArray& bytes) {
    const QString path = scratch().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// The static's initialiser runs on the first call only. Folders and secret store are set before
// init_database; later inputs work on the same database, which is not reset between them.
void prepare_database() {
    static const bool prepared = [] {
        db::set_home_root(scratch().path());
        db::set_medication_seed_dirs({scratch().path()});
        db::set_secret_store(std::make_shared<db::MemorySecretStore>());
        db::init_database();
        return true;
    }();
    (void)prepared;
}

// The sheet data is wrapped in its worksheet element, while strings becomes the entire shared
// strings part. The rId values must match between the workbook and its relationships for the sheet
// to be found.
QByteArray workbook_around(const QByteArray& sheet_data, const QByteArray& strings) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::pair<const char*, QByteArray> parts[] = {
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
             "\"><sheets><sheet name=\"Feuil1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", strings},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>"},
    };
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            std::abort();
        for (const auto& [name, content] : parts) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name))) ||
                file.write(content) != content.size())
                std::abort();
            // A zip takes one open entry at a time, so each is closed before the next.
            file.close();
        }
        // Closing writes the zip's directory, without which bytes would not be a readable archive.
        zip.close();
    }
    return bytes;
}

// Later NULs stay in the second half: "ab\0cd\0e" gives "ab" and "cd\0e". Without a NUL,
// everything goes to the first half.
std::pair<QByteArray, QByteArray> split_at_nul(const QByteArray& bytes) {
    const qsizetype at = bytes.indexOf('\0');
    if (at < 0)
        return {bytes, {}};
    return {bytes.left(at), bytes.mid(at + 1)};
}

} // namespace fuzz
