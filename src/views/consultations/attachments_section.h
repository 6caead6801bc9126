#pragma once

#include "core/record.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QEvent;
class QLineEdit;
class QVBoxLayout;

// "Pieces jointes" of the consultation form: "+ Ajouter fichier" and the
// list of the consultation's files, the stored ones first (a click on the
// name opens the file, on the "X" deletes it), then the files chosen since
// the form opened, each with its label field. Nothing is copied or stored
// here: the screen stores the pending files with the consultation.
class AttachmentsSection : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& path)> open_file;
        // The attachment's identifier and its line in the list.
        std::function<void(qint64 id, QWidget* line)> delete_attachment;
    };
    // A file chosen since the form opened, with its label field.
    struct Pending {
        QString path;
        QLineEdit* label = nullptr;
    };

    AttachmentsSection(QWidget* parent, const db::Records& stored, const Actions& actions);

    // "+ Ajouter fichier": asks for a file and lists it as pending.
    void add_attachment();
    // Removes a stored attachment's line after its deletion.
    void remove_line(QWidget* line);
    // The pending files are stored now: their labels no longer change and
    // a next save does not store them again.
    void keep_stored();

    const std::vector<Pending>& pending() const { return m_pending; }
    // The lines of the list, stored ones first.
    std::vector<QWidget*> lines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* stored_line(const db::Record& attachment, const Actions& actions);

    QWidget* m_list = nullptr;
    QVBoxLayout* m_list_layout = nullptr;
    std::vector<Pending> m_pending;
    // What a click on a stored attachment's name or "X" does.
    std::map<QWidget*, std::function<void()>> m_line_actions;
};
