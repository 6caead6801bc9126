#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file dialogs of the screens go through one replaceable chooser, so
// tests answer with a path (or a cancel) instead of a window that blocks.
namespace file_choice {

struct SaveRequest {
    QString title;
    QString default_suffix; // without the dot: "csv"
    QString filter;         // "CSV (*.csv)"
    QString suggested_name; // the file name offered: "patients_2026-12-26.csv"
};

// Where the save dialog opens: the suggested name in the user's documents
// folder, or in the home folder when there is none.
QString save_start_path(const SaveRequest& request);

// Returns the chosen path, or empty text when the user cancels.
using SaveChooser = std::function<QString(QWidget* parent, const SaveRequest& request)>;

// Installs the chooser; an empty function restores the system's dialog.
void set_save_chooser(SaveChooser chooser);

// Asks where to save; the default suffix is appended to a name given
// without one. Empty text when cancelled.
QString save_file(QWidget* parent, const SaveRequest& request);

struct OpenRequest {
    QString title;
    QString filter; // Qt's form, types separated by ";;": "Tous (*.*);;PDF (*.pdf)"
};

// Returns the chosen existing file, or empty text when the user cancels.
using OpenChooser = std::function<QString(QWidget* parent, const OpenRequest& request)>;

// Installs the chooser; an empty function restores the system's dialog.
void set_open_chooser(OpenChooser chooser);

// Asks for one existing file to open, in the folder where the save dialog
// opens (the documents folder, or the home folder). Empty text when
// cancelled.
QString open_file(QWidget* parent, const OpenRequest& request);

// Returns the chosen existing folder, or empty text when the user cancels.
using FolderChooser = std::function<QString(QWidget* parent, const QString& title)>;

// Installs the chooser; an empty function restores the system's dialog.
void set_folder_chooser(FolderChooser chooser);

// Asks for one existing folder, starting from the documents folder (or
// the home folder). Empty text when cancelled.
QString choose_folder(QWidget* parent, const QString& title);

} // namespace file_choice
