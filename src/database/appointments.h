#pragma once

#include "core/record.h"

#include <QString>

#include <optional>

namespace db {

// Appointments with patient_name (first then last), patient_phone and
// patient_mobile, by date then start time. Every filter given applies;
// an empty one does not restrict. Dates are inclusive.
Records get_appointments(const QString& day = QString(), std::optional<qint64> patient_id = std::nullopt,
                         const QString& status = QString(), const QString& start_date = QString(),
                         const QString& end_date = QString());
// The appointment, every column; nothing when there is none.
std::optional<Record> get_appointment(qint64 appointment_id);
// Save pattern (see save_pattern.h).
qint64 save_appointment(const Record& data, std::optional<qint64> appointment_id = std::nullopt);
void delete_appointment(qint64 appointment_id);
// Appointments dated today (local date), of any status.
qint64 count_appointments_today();

} // namespace db
