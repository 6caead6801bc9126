#pragma once

#include "core/record.h"

#include <QDialog>

#include <functional>
#include <optional>

class AppointmentFields;

// The appointment form in a modal window of its own, for a caller that
// wants one: the same fields, checks and store calls as the agenda's.
class AppointmentFormDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int WIDTH = 550;
    static constexpr int HEIGHT = 500;

    // With an identifier, edits that appointment (an identifier no longer
    // stored gives an empty form that still updates it); date_str and
    // time_str pre-fill a new one (today and "09:00" without them).
    // callback runs after a save or a delete, before the window closes.
    explicit AppointmentFormDialog(QWidget* parent, std::optional<qint64> appointment_id = std::nullopt,
                                   const QString& date_str = QString(), const QString& time_str = QString(),
                                   std::function<void()> callback = {});

    void save();
    void remove();

    std::optional<qint64> appointment_id() const { return m_appointment_id; }
    const db::Record& appointment_data() const { return m_appt_data; }
    AppointmentFields* fields() const { return m_fields; }

private:
    void build_form();

    std::optional<qint64> m_appointment_id;
    std::function<void()> m_callback;
    db::Record m_appt_data;
    QString m_default_date;
    QString m_default_time;
    AppointmentFields* m_fields = nullptr;
};
