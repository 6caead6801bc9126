#pragma once

#include "core/record.h"
#include "views/base/form_builder.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class AutocompleteEntry;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class RoundedButton;

// One medication of the form: its name, fixed when the line is made, and
// the six boxes of its dosage, form, packaging, frequency, duration and
// instructions, with the "X" that removes it.
class MedicationLine : public QFrame {
    Q_OBJECT
public:
    MedicationLine(QWidget* parent, const db::Record& values, std::function<void(MedicationLine*)> remove);

    QString name() const { return m_name; }
    // medication_name and the six fields, each trimmed.
    db::Record values() const;
    // "dosage", "form", "quantity", "frequency", "duration"; the
    // instructions have their own box.
    QLineEdit* field(const QString& key) const;
    QPlainTextEdit* instructions() const { return m_instructions; }
    QPushButton* remove_button() const { return m_remove; }

private:
    QString m_name;
    std::map<QString, QLineEdit*> m_fields;
    QPlainTextEdit* m_instructions = nullptr;
    QPushButton* m_remove = nullptr;
};

// The prescription form of the right panel, for a new, renewed or stored
// prescription: the patient and the date, the preset prescriptions, the
// medication search, the lines and the interaction warnings, on the shared
// form page (header band, scrolling, "Medicaments" section). Its state is
// its widgets plus what it read when it opened; storing, printing and
// handing on are the screen's actions, run from its buttons.
class PrescriptionForm : public TableForm {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> save;
        std::function<void()> print;
        std::function<void()> document;
        std::function<void()> invoice;
        std::function<void()> cancel;
    };
    struct Opening {
        std::optional<qint64> prescription_id; // a stored prescription
        std::optional<qint64> patient_id;      // the handed-in patient
        db::Records lines;                     // lines to renew
    };
    // What a save stores, or why it refuses.
    struct Collected {
        QString refusal;
        qint64 patient_id = 0;
        db::Record header;
        db::Records lines;
    };

    // Reads the stored prescription and its lines, the patient and the
    // active presets; raises db::Error when the prescription is gone.
    PrescriptionForm(QWidget* parent, Opening opening, Actions actions);

    std::optional<qint64> prescription_id() const { return m_prescription_id; }
    bool is_edit() const { return m_prescription_id.has_value(); }

    // The patient of the field's last parentheses, else the stored header's.
    std::optional<qint64> patient_id() const;
    // Patient, date and at least one line, in that order of refusal.
    Collected collect() const;
    // The form stands for the prescription just stored under id, when it
    // could not be rebuilt on it: a next save updates that prescription.
    void keep_stored(qint64 id);

    // The suggestion source of the medication search; keeps the results.
    QStringList search_meds(const QString& text);
    void add_med();
    void load_flash();
    void add_medication_row(const db::Record& values);
    void remove_med(MedicationLine* line);
    void check_interactions();

    const std::vector<MedicationLine*>& lines() const { return m_lines; }
    const db::Records& last_search_results() const { return m_last_results; }
    QLabel* header() const { return m_header; }
    AutocompleteEntry* patient_entry() const { return m_patient; }
    QLineEdit* date_entry() const { return m_date; }
    // nullptr when there is no active preset.
    QComboBox* flash_box() const { return m_flash_box; }
    RoundedButton* flash_button() const { return m_flash_button; }
    AutocompleteEntry* med_search() const { return m_search; }
    RoundedButton* add_button() const { return m_add; }
    QLabel* warnings() const { return m_warnings; }
    RoundedButton* save_button() const { return m_save; }
    RoundedButton* print_button() const { return m_print; }
    RoundedButton* document_button() const { return m_document; }
    RoundedButton* invoice_button() const { return m_invoice; }
    RoundedButton* cancel_button() const { return m_cancel; }

private:
    void build(const Actions& actions);
    QWidget* build_top_line(QWidget* page);
    QWidget* build_flash_bar(QWidget* page);
    QWidget* build_medications(QWidget* parent);
    QWidget* build_buttons(QWidget* page, const Actions& actions);
    void remember_choice(const QString& chosen);

    std::optional<qint64> m_prescription_id;
    db::Record m_header_record;
    std::optional<qint64> m_handed_patient;
    db::Records m_flash;
    db::Records m_last_results;
    // The catalogue medication whose suggestion was chosen last, while the
    // search field still holds its text.
    std::optional<db::Record> m_chosen;

    std::vector<MedicationLine*> m_lines;
    QLabel* m_header = nullptr;
    AutocompleteEntry* m_patient = nullptr;
    QLineEdit* m_date = nullptr;
    QComboBox* m_flash_box = nullptr;
    RoundedButton* m_flash_button = nullptr;
    AutocompleteEntry* m_search = nullptr;
    RoundedButton* m_add = nullptr;
    QFrame* m_lines_frame = nullptr;
    QVBoxLayout* m_lines_layout = nullptr;
    QLabel* m_warnings = nullptr;
    RoundedButton* m_save = nullptr;
    RoundedButton* m_print = nullptr;
    RoundedButton* m_document = nullptr;
    RoundedButton* m_invoice = nullptr;
    RoundedButton* m_cancel = nullptr;
};
