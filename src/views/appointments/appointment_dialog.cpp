/*
 * Shows the appointment form as a centred modal window. The constructor settles the defaults and
 * loads the stored record, then build_form() makes the fields from them and wires the buttons to
 * save(), remove() and reject(). Both actions leave the checks, messages and store calls to
 * appointment_actions, and go on to the callback and accept() only when that returns true.
 */
#include "views/appointments/appointment_dialog.h"

#include "database/appointments.h"
#include "utils/clock.h"
#include "views/appointments/appointment_form.h"
#include "views/base/base_view.h"
#include "views/base/style.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

AppointmentFormDialog::AppointmentFormDialog(QWidget* parent, std::optional<qint64> appointment_id,
                                             const QString& date_str, const QString& time_str,
                                             std::function<void()> callback)
    : QDialog(parent)
    , m_appointment_id(appointment_id)
    , m_callback(std::move(callback))
    , m_default_date(date_str.isEmpty() ? utils::today().toString(Qt::ISODate) : date_str)
    , m_default_time(time_str.isEmpty() ? QStringLiteral("09:00") : time_str) {
    // Must come before build_form(), which fills the fields from m_appt_data. Without an
    // identifier the record stays empty and the defaults show instead.
    if (m_appointment_id)
        m_appt_data = db::get_appointment(*m_appointment_id).value_or(db::Record());
    setWindowTitle(QStringLiteral("Rendez-vous"));
    resize(WIDTH, HEIGHT);
    set_background(this, QStringLiteral("bg"));
    setModal(true);
    build_form();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Half of the space left over on each axis: a 1920 x 1080 screen puts the 550 x 500 window
        // at (685, 290).
        const QRect area = screen->geometry();
        move((area.width() - WIDTH) / 2, (area.height() - HEIGHT) / 2);
    }
}

void AppointmentFormDialog::build_form() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    m_fields = new AppointmentFields(this, m_appt_data, m_default_date, m_default_time,
                                     {.bold_patient_label = true, .patient_width = 30});
    layout->addWidget(m_fields);
    // Stays empty for a new appointment, and form_buttons() then leaves out "Supprimer".
    std::function<void()> deletion;
    if (m_appointment_id)
        deletion = [this] { remove(); };
    layout->addLayout(form_buttons(this, {[this] { save(); }, [this] { reject(); }, deletion}));
    layout->addStretch(1);
}

void AppointmentFormDialog::save() {
    // A refused or failed save leaves the window open with the typed values still in the fields.
    if (!appointment_actions::save(this, *m_fields, m_appointment_id))
        return;
    // The appointment is stored: the dialog closes even when the caller's
    // reload fails, which says so.
    if (m_callback)
        run_after_commit(this, m_callback);
    accept();
}

void AppointmentFormDialog::remove() {
    // The identifier is tested first, so a new appointment neither asks for confirmation nor
    // reaches the store.
    if (!m_appointment_id || !appointment_actions::remove(this, *m_appointment_id))
        return;
    // The appointment is gone: the dialog closes even when the caller's
    // reload fails, which says so.
    if (m_callback)
        run_after_commit(this, m_callback);
    accept();
}
