#pragma once

#include "core/record.h"
#include "rules/patient_rules.h"
#include "views/base/form_builder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class RoundedButton;

// The patient form of the register's right panel: a scrolling page of the
// patient's fields, for a new patient or a stored one. Its state is its
// widgets; besides them it keeps only what it read when it opened (the
// record, the active conventions, the current year). It keeps the year
// and age boxes in step by itself; saving, archiving and cancelling are
// the register's actions, run from its buttons.
class PatientForm : public TableForm {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> save;
        std::function<void()> cancel;
        std::function<void()> archive; // edit mode only
    };

    // Reads the patient (edit mode) and the active conventions; raises
    // db::Error when the patient is no longer in the register's file.
    PatientForm(QWidget* parent, std::optional<qint64> patient_id, Actions actions);

    std::optional<qint64> patient_id() const { return m_patient_id; }
    bool is_edit() const { return m_patient_id.has_value(); }
    int current_year() const { return m_current_year; }

    patient_rules::DateBoxes date_boxes() const;
    QString age_text() const;
    void set_year_text(const QString& year);
    // The stored birth date and the boxes shown for it at opening (edit mode).
    QString stored_birth_date() const;
    std::optional<patient_rules::DateBoxes> opened_date_boxes() const;
    db::Value convention_id() const;
    // The form stands for the patient just stored under id: a next save
    // updates him.
    void keep_stored(qint64 id);

    // The widgets, for the register and for tests.
    QComboBox* day_box() const { return m_day; }
    QComboBox* month_box() const { return m_month; }
    QComboBox* year_box() const { return m_year; }
    QLineEdit* age_box() const { return m_age; }
    QCheckBox* convention_check() const { return m_convention_check; }
    QComboBox* convention_box() const { return m_convention_box; }
    QLabel* header() const { return m_header; }
    RoundedButton* save_button() const { return m_save; }
    RoundedButton* cancel_button() const { return m_cancel; }
    RoundedButton* delete_button() const { return m_delete; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_block(const QString& block, QWidget* parent);
    QWidget* build_birth_date_block(QWidget* parent);
    QWidget* build_convention_line(QWidget* parent);
    QWidget* build_buttons(QWidget* parent, const Actions& actions);
    void fill_birth_date();

    void year_to_age();
    void age_to_year();
    void narrow_year_list();

    std::optional<qint64> m_patient_id;
    db::Record m_record;
    db::Records m_conventions;
    int m_current_year;
    QStringList m_years;

    QLabel* m_header = nullptr;
    QComboBox* m_day = nullptr;
    QComboBox* m_month = nullptr;
    QComboBox* m_year = nullptr;
    QLineEdit* m_age = nullptr;
    QCheckBox* m_convention_check = nullptr;
    QComboBox* m_convention_box = nullptr;
    RoundedButton* m_save = nullptr;
    RoundedButton* m_cancel = nullptr;
    RoundedButton* m_delete = nullptr;
};
