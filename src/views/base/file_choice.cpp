#include "views/base/file_choice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace file_choice {
namespace {

QString system_dialog(QWidget* parent, const SaveRequest& request) {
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

} // namespace

QString save_start_path(const SaveRequest& request) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(request.suggested_name);
}

void set_save_chooser(SaveChooser chooser) {
    installed() = std::move(chooser);
}

QString save_file(QWidget* parent, const SaveRequest& request) {
    const SaveChooser chooser = installed();
    QString path = chooser ? chooser(parent, request) : system_dialog(parent, request);
    if (!path.isEmpty() && !request.default_suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + request.default_suffix;
    return path;
}

} // namespace file_choice
