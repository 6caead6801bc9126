/*
 * Builds the fields of an appointment, reads them back and carries out the save and the delete for
 * whichever form hosts them. Values travel as text: form_values() turns a record into the texts
 * shown, input() collects them again, and read_form() turns them into a record or an error
 * message. The appointment types are read once, at construction, and the same list serves the
 * display and the later check. Failures are shown to the user and come back as false, so the host
 * knows to stay open.
 */
#include "views/appointments/appointment_form.h"

#include "core/error.h"
#include "database/appointments.h"
#include "database/patients.h"
#include "database/seeds.h"
#include "rules/patient_reference.h"
#include "utils/constants.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/patient_suggestions.h"
#include "views/base/prompt.h"
#include "views/base/reference_check.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ar = agenda_rules;

namespace {

// With a width the field is fixed at that many characters; without one it keeps the default size
// policy and stretches across the form.
QLineEdit* entry(QWidget* parent, const QString& value, std::optional<int> width = std::nullopt) {
    auto* edit = new QLineEdit(parent);
    set_entry_text(edit, value);
    edit->setFont(app_font(10));
    if (width) {
        set_width_chars(edit, *width);
        edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    return edit;
}

QComboBox* choice(QWidget* parent, const QStringList& items, const QString& current) {
    auto* box = new QComboBox(parent);
    box->setFont(app_font(10));
    box->addItems(items);
    // An index of -1 leaves the box with nothing chosen. findText() also gives -1 for a text that
    // is not in the list, so an unknown value shows as no choice, not as the first item.
    box->setCurrentIndex(current.isEmpty() ? -1 : box->findText(current));
    fit_popup_width(box);
    return box;
}

} // namespace

AppointmentFields::AppointmentFields(QWidget* parent, const db::Record& appointment,
                                     const QString& default_date, const QString& default_time,
                                     const Look& look)
    : QWidget(parent)
    , m_types(db::get_appointment_types()) {
    // m_types is already loaded by the initialiser list, so the form's values can be worked out
    // from it here.
    const ar::FormValues values = ar::form_values(appointment, default_date, default_time, m_types);
    QString patient;
    // A new appointment has no patient_id, and a stored one may name a patient that is not found:
    // the field starts empty in both cases.
    if (!appointment[u"patient_id"].is_null())
        if (const auto p = db::get_patient(appointment.integer(u"patient_id")))
            patient = patient_reference::reference_of(*p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 10, 15, 10);
    layout->setSpacing(3);
    const auto add = [&](QWidget* label, QWidget* field) {
        layout->addWidget(label);
        layout->addWidget(field);
        layout->addSpacing(5);
    };

    // The empty handler means that picking a suggestion only puts its text in the field; the
    // patient is worked out from that text when saving. No fetch delay is set here, so suggestions
    // are looked up at each key release once the text is long enough.
    m_patient = new AutocompleteEntry(this, patient_suggestions, {}, look.patient_width);
    m_patient->setFont(app_font(10));
    set_entry_text(m_patient, patient);
    m_patient->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    add(create_text_label(this, QStringLiteral("Patient *"), 9, QStringLiteral("text"),
                          look.bold_patient_label),
        m_patient);

    m_date = entry(this, values.date);
    add(create_text_label(this, QStringLiteral("Date (AAAA-MM-JJ) *")), m_date);

    // Time and duration share one row, each under its own label, so they are laid out by hand
    // instead of through add().
    auto* times = new QWidget(this);
    auto* times_row = new QHBoxLayout(times);
    times_row->setContentsMargins(0, 0, 0, 0);
    m_time = entry(times, values.time, 8);
    m_duration = entry(times, values.duration, 8);
    auto* time_column = new QVBoxLayout;
    time_column->addWidget(create_text_label(times, QStringLiteral("Heure *")));
    time_column->addWidget(m_time);
    auto* duration_column = new QVBoxLayout;
    duration_column->addWidget(create_text_label(times, QStringLiteral("Duree (min)")));
    duration_column->addWidget(m_duration);
    times_row->addLayout(time_column);
    times_row->addSpacing(10);
    times_row->addLayout(duration_column);
    times_row->addStretch(1);
    layout->addWidget(times);
    layout->addSpacing(5);

    QStringList type_names;
    for (const db::Record& t : m_types)
        type_names << t.text(u"name");
    // A type no longer active still shows, and stays chosen unless changed.
    if (!values.type.isEmpty() && !type_names.contains(values.type))
        type_names << values.type;
    // The name added above exists only in the box: without it choice() would find no match and
    // show no type. m_types, which save() passes to read_form(), still holds the active types
    // alone.
    m_type = choice(this, type_names, values.type);
    add(create_text_label(this, QStringLiteral("Type")), m_type);

    m_reason = entry(this, values.reason);
    add(create_text_label(this, QStringLiteral("Motif")), m_reason);

    QStringList labels;
    // The box holds labels without their codes, so input() hands back a label.
    for (const auto& [code, label] : constants::APPOINTMENT_STATUSES)
        labels << label;
    m_status = choice(this, labels, values.status_label);
    add(create_text_label(this, QStringLiteral("Statut")), m_status);
}

// Returns the texts as typed, neither trimmed nor checked. A box with nothing chosen gives an
// empty string.
ar::FormInput AppointmentFields::input() const {
    return {.patient = m_patient->text(),
            .date = m_date->text(),
            .time = m_time->text(),
            .duration = m_duration->text(),
            .type = m_type->currentIndex() >= 0 ? m_type->currentText() : QString(),
            .status_label = m_status->currentIndex() >= 0 ? m_status->currentText() : QString(),
            .reason = m_reason->text()};
}

// The buttons belong to parent at once, but the returned layout has no owner until the caller adds
// it to its own.
QHBoxLayout* form_buttons(QWidget* parent, FormButtons actions) {
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 5, 15, 10);
    buttons->addWidget(create_styled_button(parent, QStringLiteral("Enregistrer"), std::move(actions.save),
                                            QStringLiteral("success")));
    buttons->addWidget(create_styled_button(parent, QStringLiteral("Annuler"), std::move(actions.cancel),
                                            QStringLiteral("secondary")));
    buttons->addStretch(1);
    // The stretch added just before pushes this button to the right edge, away from the other two.
    if (actions.remove)
        buttons->addWidget(create_styled_button(parent, QStringLiteral("Supprimer"),
                                                std::move(actions.remove), QStringLiteral("danger")));
    return buttons;
}

namespace appointment_actions {

bool save(QWidget* parent, const AppointmentFields& fields, std::optional<qint64> id) {
    const ar::FormOutcome outcome = ar::read_form(fields.input(), fields.active_types());
    if (!outcome.error.isEmpty()) {
        prompt::error(parent, QStringLiteral("Erreur"), outcome.error);
        return false;
    }
    // Comes after the error test because the identifier is taken from the record that read_form()
    // produced.
    if (!patient_found(parent, outcome.record.integer(u"patient_id")))
        return false;
    // Store exceptions end here as a message, so none derived from std::exception reaches the
    // button's handler.
    try {
        // An update of an appointment deleted meanwhile raises StaleRecord.
        db::save_appointment(outcome.record, id);
    } catch (const std::exception& e) {
        prompt::error(parent, QStringLiteral("Erreur"), db::french_message(e));
        return false;
    }
    return true;
}

// A declined question and a failed deletion both give false: the caller learns only that the
// appointment was not deleted and that its form should stay.
bool remove(QWidget* parent, qint64 id) {
    if (!prompt::yes_no_default_no(parent, QStringLiteral("Confirmer"), QStringLiteral("Supprimer ce RDV ?")))
        return false;
    try {
        db::delete_appointment(id);
    } catch (const std::exception& e) {
        prompt::error(parent, QStringLiteral("Erreur"), db::french_message(e));
        return false;
    }
    return true;
}

} // namespace appointment_actions
