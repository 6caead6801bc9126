#pragma once

#include "core/record.h"
#include "rules/consultation_rules.h"
#include "views/base/form_builder.h"
#include "views/consultations/attachments_section.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class AutocompleteEntry;
class NoticeSection;
class PerformedActsSection;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class RoundedButton;
class VitalsSection;

// The consultation form of the consultation screen's right panel, for a new
// consultation or a stored one. It reads the consultation and what it
// offers when it opens, and composes its sections from that: the vital
// signs, the acts, the attachments with the files added since, and the
// WhatsApp notice; saving, cancelling and the actions on stored
// attachments belong to the screen and run from its buttons.
class ConsultationForm : public TableForm {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> save;
        std::function<void()> save_and_prescribe;
        std::function<void()> save_and_invoice;
        std::function<void()> cancel;
        std::function<void(const QString& path)> open_file;
        // The attachment's identifier and its line in the form.
        std::function<void(qint64 id, QWidget* line)> delete_attachment;
    };
    // A file chosen since the form opened, with its label field.
    using Pending = AttachmentsSection::Pending;

    // Reads the consultation, its acts and attachments (edit mode), the
    // active acts and WhatsApp templates; raises db::Error when the
    // consultation is no longer stored.
    ConsultationForm(QWidget* parent, std::optional<qint64> consultation_id, std::optional<qint64> patient_id,
                     Actions actions);

    std::optional<qint64> consultation_id() const { return m_consultation_id; }
    bool is_edit() const { return m_consultation_id.has_value(); }
    // The identifier in the patient field's parentheses, else the stored
    // or handed-in patient, else nothing.
    std::optional<qint64> patient_id() const;
    // What the fields hold, for consultation_rules::read_form.
    consultation_rules::FormInput input() const;
    // The ticked acts at the prices read when the form was built.
    db::ActPrices act_prices() const;
    const std::vector<Pending>& pending() const;
    // The template to send when the WhatsApp box is ticked, else nothing.
    std::optional<qint64> notice_template() const;

    // "+ Ajouter fichier": asks for a file and lists it as pending.
    void add_attachment();
    // Removes a stored attachment's line after its deletion.
    void remove_attachment_line(QWidget* line);
    // The form stands for the consultation just stored under id, when it
    // could not be rebuilt on it: a next save updates that consultation, and
    // the files it listed as pending are stored with it (their labels too),
    // and its notice, sent once, is unticked.
    void keep_stored(qint64 id);

    // The widgets, for the screen and for tests.
    AutocompleteEntry* patient_entry() const { return m_patient; }
    QLineEdit* date_entry() const { return m_date; }
    // The entry or text box of a column (text columns and vital signs).
    QWidget* field(const QString& key) const;
    QLabel* bmi_label() const;
    QLabel* header() const { return m_header; }
    // The act boxes, in the order of the acts offered.
    const std::vector<QCheckBox*>& act_boxes() const;
    const std::vector<consultation_rules::ActChoice>& acts() const;
    // The lines of the attachments list, stored ones first.
    std::vector<QWidget*> attachment_lines() const;
    QCheckBox* notice_check() const;
    QComboBox* template_box() const;
    QLabel* notice_hint() const;
    RoundedButton* button(const QString& text) const;

private:
    // What the form reads when it opens, beside the consultation itself.
    struct Offered;

    void build(QWidget* page, Offered& offered, const Actions& actions);
    QLabel* add_section(QVBoxLayout* layout, QWidget* page, const QString& title);
    QWidget* build_patient_block(QWidget* page);
    QWidget* build_exam(QWidget* page);
    QWidget* build_buttons(QWidget* page, const Actions& actions);
    QWidget* text_box(QWidget* parent, const QString& key);

    std::optional<qint64> m_consultation_id;
    db::Record m_record;
    std::optional<qint64> m_fallback_patient;

    // The text columns and the entries outside the sections, by column.
    std::map<QString, QWidget*> m_fields;
    AutocompleteEntry* m_patient = nullptr;
    QLineEdit* m_date = nullptr;
    QLabel* m_header = nullptr;
    VitalsSection* m_vitals = nullptr;
    PerformedActsSection* m_acts = nullptr;
    AttachmentsSection* m_attachments = nullptr;
    NoticeSection* m_notice = nullptr;
    std::vector<RoundedButton*> m_buttons;
};
