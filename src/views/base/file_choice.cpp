/*
 * Asks the user for a file to save, a file to open or a folder. Each of the three questions has
 * its own replaceable chooser, held in a function-local static, and falls back on a Qt dialog
 * while that chooser is empty. The public functions return the path as text, and empty text stands
 * for a cancel, so callers must test for it before using the path.
 */
#include "views/base/file_choice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace file_choice {
namespace {

// The folder every dialog opens in: the user's documents folder, or the
// home folder when there is none; never the program's own folder.
QString start_folder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString system_dialog(QWidget* parent, const SaveRequest& request) {
    // Only the folder part of the start path goes to the constructor; the name is offered
    // separately through selectFile.
    const QFileInfo start(save_start_path(request));
    QFileDialog dialog(parent, request.title, start.absolutePath(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.default_suffix);
    if (!request.suggested_name.isEmpty())
        dialog.selectFile(request.suggested_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

SaveChooser& installed() {
    static SaveChooser chooser;
    return chooser;
}

OpenChooser& installed_open() {
    static OpenChooser chooser;
    return chooser;
}

FolderChooser& installed_folder() {
    static FolderChooser chooser;
    return chooser;
}

} // namespace

QString save_start_path(const SaveRequest& request) {
    return QDir(start_folder()).filePath(request.suggested_name);
}

void set_save_chooser(SaveChooser chooser) {
    installed() = std::move(chooser);
}

QString save_file(QWidget* parent, const SaveRequest& request) {
    // Working on a copy lets a chooser install another one while it runs.
    const SaveChooser chooser = installed();
    QString path = chooser ? chooser(parent, request) : system_dialog(parent, request);
    // Applies to an installed chooser's answer as well as the dialog's. With the suffix "csv",
    // "patients" becomes "patients.csv", while "patients.txt" stays as typed and a cancel stays
    // empty.
    if (!path.isEmpty() && !request.default_suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + request.default_suffix;
    return path;
}

void set_open_chooser(OpenChooser chooser) {
    installed_open() = std::move(chooser);
}

QString open_file(QWidget* parent, const OpenRequest& request) {
    const OpenChooser chooser = installed_open();
    if (chooser)
        return chooser(parent, request);
    return QFileDialog::getOpenFileName(parent, request.title, start_folder(), request.filter);
}

void set_folder_chooser(FolderChooser chooser) {
    installed_folder() = std::move(chooser);
}

QString choose_folder(QWidget* parent, const QString& title) {
    const FolderChooser chooser = installed_folder();
    if (chooser)
        return chooser(parent, title);
    return QFileDialog::getExistingDirectory(parent, title, start_folder());
}

} // namespace file_choice
