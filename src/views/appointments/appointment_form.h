#pragma once

#include "core/record.h"
#include "rules/agenda_rules.h"

#include <QWidget>

#include <functional>
#include <optional>

class AutocompleteEntry;
class QComboBox;
class QHBoxLayout;
class QLineEdit;

// The fields of an appointment, shared by the agenda's inline form and the
// appointment dialog: patient, date, time and duration, type, reason and
// status, each label above its field. The widgets are the form's state.
class AppointmentFields : public QWidget {
    Q_OBJECT
public:
    struct Look {
        bool bold_patient_label = false;
        int patient_width = 25; // characters
    };

    // appointment: the stored record (with its id) or an empty map; the
    // defaults apply where it has no date or time. Reads the active
    // appointment types and, for a stored appointment, its patient.
    AppointmentFields(QWidget* parent, const db::Record& appointment, const QString& default_date,
                      const QString& default_time, const Look& look);

    agenda_rules::FormInput input() const;
    const db::Records& active_types() const { return m_types; }

    AutocompleteEntry* patient_entry() const { return m_patient; }
    QLineEdit* date_entry() const { return m_date; }
    QLineEdit* time_entry() const { return m_time; }
    QLineEdit* duration_entry() const { return m_duration; }
    QComboBox* type_box() const { return m_type; }
    QLineEdit* reason_entry() const { return m_reason; }
    QComboBox* status_box() const { return m_status; }

private:
    db::Records m_types;
    AutocompleteEntry* m_patient = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_time = nullptr;
    QLineEdit* m_duration = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_reason = nullptr;
    QComboBox* m_status = nullptr;
};

// The form's buttons: "Enregistrer" and "Annuler" at the left, and, when a
// deletion is given, "Supprimer" at the right.
struct FormButtons {
    std::function<void()> save;
    std::function<void()> cancel;
    std::function<void()> remove; // empty for a new appointment
};
QHBoxLayout* form_buttons(QWidget* parent, FormButtons actions);

// The checks and store calls of a save and a delete, shared by both forms.
namespace appointment_actions {

// Reads the fields and stores the appointment (update when id is given).
// Refused input and store failures show "Erreur" over parent; false then,
// and nothing is stored.
bool save(QWidget* parent, const AppointmentFields& fields, std::optional<qint64> id);
// Asks "Supprimer ce RDV ?" and deletes on yes. False when not deleted.
bool remove(QWidget* parent, qint64 id);

} // namespace appointment_actions
