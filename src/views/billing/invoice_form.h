#pragma once

#include "core/record.h"

#include "views/base/form_builder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AutocompleteEntry;
class QComboBox;
class QLabel;
class QLineEdit;
class RoundedButton;

// The invoice form's widgets: patient and convention line, date, act,
// the five amount boxes with the total line, payment method and status,
// and the buttons. The screen owns the actions; the form keeps its values
// in its widgets plus the patient it stands for.
class InvoiceForm : public TableForm {
    Q_OBJECT
public:
    struct Actions {
        std::function<QStringList(const QString&)> search_patients;
        std::function<void(const QString&)> patient_picked;
        std::function<void()> save;
        std::function<void()> save_and_print;
        std::function<void()> cancel;
    };

    // stored: the invoice being edited, nothing for a new one;
    // opening_base: the base amount a new invoice opens with.
    InvoiceForm(QWidget* parent, const std::optional<db::Record>& stored, const QString& opening_base,
                Actions actions);

    const std::optional<db::Record>& stored() const { return m_stored; }
    std::optional<qint64> invoice_id() const;
    std::optional<qint64> patient_id() const { return m_patient_id; }
    void set_patient(qint64 patient_id, const QString& reference);
    void set_patient_id(qint64 patient_id) { m_patient_id = patient_id; }
    // The form stands for the invoice just stored (the record with its id),
    // when it could not be closed or rebuilt on it: a next save updates it.
    void keep_stored(const db::Record& stored);
    void set_convention_line(const QString& text, const QString& colour);

    // The amount boxes: "base_amount", "surcharge", "patient_share",
    // "insurance_share", "mutual_share".
    QLineEdit* amount_box(const QString& key) const;
    AutocompleteEntry* patient_entry() const { return m_patient; }
    QLabel* convention_label() const { return m_convention; }
    QLabel* total_label() const { return m_total; }
    QLineEdit* date_box() const { return m_date; }
    QLineEdit* act_code_box() const { return m_code; }
    QLineEdit* description_box() const { return m_description; }
    QComboBox* method_box() const { return m_method; }
    QComboBox* status_box() const { return m_status; }
    RoundedButton* button(const QString& caption) const;

    // What a pick applies the convention to, and the amount it put in the
    // base box (see invoice_rules::undiscounted_base).
    std::optional<double> undiscounted_base;
    std::optional<QString> applied_base;

    void update_total();

private:
    std::optional<db::Record> m_stored;
    std::optional<qint64> m_patient_id;
    AutocompleteEntry* m_patient = nullptr;
    QLabel* m_convention = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_description = nullptr;
    std::vector<std::pair<QString, QLineEdit*>> m_amounts;
    QLabel* m_total = nullptr;
    QComboBox* m_method = nullptr;
    QComboBox* m_status = nullptr;
    QList<RoundedButton*> m_buttons;
};
