#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

namespace db {

// True when the file has not changed since `moment`: its modification,
// status-change and creation times (those the system keeps) all lie before
// it. A copy keeps its source's modification time, so that one alone would
// make a copy made a moment ago look old.
bool unchanged_since(const QFileInfo& file, const QDateTime& moment);

// What the sweep of the attachments folder reads, gathered on the caller's
// thread so that the sweep itself reads no state of the program.
struct AttachmentSweep {
    QString folder;         // the attachments folder
    QString database;       // the database file in use
    QString local_database; // this workstation's own file
    QDateTime started;      // files changed since are this run's own
};

// Removes, from the patients' folders of the attachments folder (its
// folders named by a number), the files that no attachment row names and
// that have not changed since `started`: copies made for a save that never
// committed. A row names a file by its patient folder and file name, so
// that rows written under another home path still keep their files. The
// rows read are those of the file in use and of the local file. Nothing is
// removed when any of them cannot be read, nor while the local file's
// settings name a shared file that is not the one in use (its rows are out
// of reach). Folders, links, and files anywhere else are never touched.
// Safe on any thread; never raises. Returns the number of files removed.
int remove_leftover_attachments(const AttachmentSweep& sweep);

// Removes from folder the files that an interrupted copy of the database
// left: hidden temporary files of the copy's own name pattern
// (".<name>.db.XXXXXX.tmp" and their "-wal", "-shm" and "-journal"
// files), unchanged since `started`. Never raises; returns the number
// removed.
int remove_copy_leftovers(const QString& folder, const QDateTime& started);

} // namespace db
