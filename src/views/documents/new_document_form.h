#pragma once

#include "views/base/form_builder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AutocompleteEntry;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class RoundedButton;

// The new-document form's widgets: patient, type, title, recipient (shown
// only for the types that have one), content and its buttons. The screen
// owns the actions; the form holds the values in its widgets.
class NewDocumentForm : public TableForm {
    Q_OBJECT
public:
    struct Actions {
        std::function<QStringList(const QString&)> search_patients;
        // A type was chosen, or "Charger modele" pressed.
        std::function<void()> load_template;
        std::function<void()> save;
        std::function<void()> save_and_print;
        std::function<void()> save_and_invoice;
        std::function<void()> cancel;
    };

    NewDocumentForm(QWidget* parent, const QStringList& types, const QStringList& recipients,
                    Actions actions);

    QString patient_text() const;
    void set_patient_text(const QString& text);
    QString type_name() const;
    QString title_text() const;
    void set_title_text(const QString& text);
    QString recipient_text() const;
    void set_recipient_visible(bool visible);
    bool recipient_visible() const;
    QString content_text() const;
    void set_content_text(const QString& text);
    // The document the form stands for once stored, when the detail could
    // not be shown in its place: a next save updates it.
    std::optional<qint64> stored_id() const { return m_stored_id; }
    void keep_stored(qint64 id);

    AutocompleteEntry* patient_entry() const { return m_patient; }
    QComboBox* type_box() const { return m_type; }
    QLineEdit* title_entry() const { return m_title; }
    QComboBox* recipient_box() const { return m_recipient; }
    QPlainTextEdit* content_box() const { return m_content; }
    // By caption: "Charger modele", "Enregistrer", "Enreg. + Imprimer",
    // "Facture", "Annuler".
    RoundedButton* button(const QString& caption) const;

private:
    std::optional<qint64> m_stored_id;
    AutocompleteEntry* m_patient = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_recipient_label = nullptr;
    QComboBox* m_recipient = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QList<RoundedButton*> m_buttons;
};
