#pragma once

#include "core/record.h"
#include "database/save_pattern.h"

#include <QString>

#include <optional>

namespace db {

// Every save below follows the save pattern (see save_pattern.h: an update
// of a row that no longer exists raises StaleRecord); created_at is stamped
// on insert.

// Medical acts by category then name; only active ones unless told.
Records get_medical_acts(bool active_only = true);
qint64 save_medical_act(const Record& data, std::optional<qint64> act_id = std::nullopt);
// Deactivates the act: the records that name it keep it.
void delete_medical_act(qint64 act_id);
// The active act with exactly that code (the oldest when several share it).
std::optional<Record> get_act_by_code(const QString& code);

// Custom document templates by name, of one category or of all.
Records get_custom_templates(const QString& category = QString());
std::optional<Record> get_custom_template(qint64 template_id);
qint64 save_custom_template(const Record& data, std::optional<qint64> template_id = std::nullopt);
void delete_custom_template(qint64 template_id);

// Preset prescriptions by name.
Records get_flash_prescriptions(bool active_only = true);
std::optional<Record> get_flash_prescription(qint64 flash_id);
// One transaction: sets the name of a stored preset (its description and
// is_active stay) or inserts a new one, then replaces its lines, numbered
// from 0. Each line takes medication_name, dosage, form, route, frequency,
// duration, quantity and instructions from the map ("" when absent, "oral"
// for route); other keys are ignored. Returns the preset's id.
qint64 save_flash_prescription(const QString& name, const Records& items,
                               std::optional<qint64> flash_id = std::nullopt);
Records get_flash_prescription_items(qint64 flash_id);
// One transaction: its lines, then the preset.
void delete_flash_prescription(qint64 flash_id);

// Conventions by entity_name.
Records get_conventions(bool active_only = true);
std::optional<Record> get_convention(qint64 convention_id);
qint64 save_convention(const Record& data, std::optional<qint64> convention_id = std::nullopt);
// One transaction: its per-act prices, then the convention. Patients keep
// their convention_id, which then names nothing.
void delete_convention(qint64 convention_id);
// Its per-act prices with act_name.
Records get_convention_act_prices(qint64 convention_id);
// Replaces the convention's per-act prices as a whole set, in list order.
void save_convention_act_prices(qint64 convention_id, const ActPrices& prices);
// One transaction: the convention (save pattern), then, when prices are
// given, its per-act prices replaced by them. Returns the convention's id;
// a failure leaves neither written.
qint64 save_convention_with_prices(const Record& data, const std::optional<ActPrices>& prices,
                                   std::optional<qint64> convention_id = std::nullopt);

// WhatsApp message templates by name.
Records get_whatsapp_templates(bool active_only = true);
std::optional<Record> get_whatsapp_template(qint64 template_id);
qint64 save_whatsapp_template(const Record& data, std::optional<qint64> template_id = std::nullopt);
void delete_whatsapp_template(qint64 template_id);

// The patient's vaccinations, newest injection_date first.
Records get_vaccinations(qint64 patient_id);
qint64 save_vaccination(const Record& data, std::optional<qint64> vaccination_id = std::nullopt);

// Acts done outside a consultation (written by the secretary program), with
// act_name, act_code and patient_name (last name first), newest act_date
// then created_at first. Dates are inclusive.
Records get_standalone_acts(std::optional<qint64> patient_id = std::nullopt,
                            const QString& start_date = QString(), const QString& end_date = QString());
qint64 save_standalone_act(const Record& data);
void delete_standalone_act(qint64 row_id);

} // namespace db
