#pragma once

#include "core/record.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class RoundedButton;

// The frame shared by the catalogue edit dialogs: a window over the parent
// that holds the input of the application while open, its fields from top
// to bottom (the name, added by each dialog's constructor, first), then
// "Enregistrer" and "Annuler". A save checks the name,
// stores through the dialog's own store(), runs the callback and closes;
// any failure is shown as "Erreur" over the dialog, which stays open (a
// failure of the callback as a record stored whose list is not reloaded).
// The dialog deletes itself when closed.
class CatalogueDialog : public QDialog {
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    // Trims the name, refuses it empty, else stores and closes.
    void save();

    std::optional<qint64> record_id() const { return m_id; }
    QLineEdit* name_entry() const { return m_name; }
    RoundedButton* save_button() const { return m_save; }
    RoundedButton* cancel_button() const { return m_cancel; }

protected:
    struct Titles {
        QString edit;
        QString create;
        int width;
        int height;
        QString missing_name; // the refusal of an empty name
    };
    CatalogueDialog(QWidget* parent, std::optional<qint64> id, Callback callback, const Titles& titles);

    // The column the dialog's fields go into.
    QVBoxLayout* body() const { return m_body; }
    // Adds the name's bold title and its entry, chars wide, holding text:
    // the field save() checks.
    QLineEdit* add_name_field(const QString& title, int chars, const QString& text, bool primary = false);
    // Adds the buttons, centres the window and shows it: the last step of
    // each dialog's constructor.
    void finish();

    // The refusal of the other fields once the name is there, or "".
    virtual QString refusal() const { return {}; }
    // The write of the gathered fields: raises on any failure, and may keep
    // the record's id for a next save.
    virtual void store() = 0;
    void keep_id(qint64 id) { m_id = id; }

private:
    std::optional<qint64> m_id;
    Callback m_callback;
    QString m_missing_name;
    QVBoxLayout* m_body = nullptr;
    QLineEdit* m_name = nullptr;
    RoundedButton* m_save = nullptr;
    RoundedButton* m_cancel = nullptr;
};

// The labels of the dialogs: bold 10-point field titles, 9-point labels,
// hints in the lighter text colour.
QLabel* dialog_title(QWidget* parent, const QString& text, bool primary = false);
QLabel* dialog_hint(QWidget* parent, const QString& text, int point_size = 8);

// The fields of the dialogs: an entry chars wide showing the start of its
// text, and a bordered text area lines high in which Tab moves on.
QLineEdit* dialog_entry(QWidget* parent, int chars, const QString& text, int point_size = 10);
QPlainTextEdit* dialog_text(QWidget* parent, const QString& family, int lines, const QString& text);

// The record read at opening: a record no longer stored opens as a new one.
db::Record stored_record(const std::optional<db::Record>& found);
