#pragma once

#include "core/record.h"

#include <QString>

#include <utility>
#include <vector>

namespace db {

class Connection;

using SettingDefault = std::pair<const char*, const char*>;

// Keys inserted, in this order, only when the settings table is empty.
const std::vector<SettingDefault>& settings_creation_list();
// Keys inserted at every start when no row holds them.
const std::vector<SettingDefault>& settings_topup_list();
// Default of a seeded key; the empty text for an unseeded one.
QString setting_default(const QString& key);

void seed_settings(Connection& conn);
void seed_appointment_types(Connection& conn);
void seed_medical_acts(Connection& conn);
void seed_whatsapp_templates(Connection& conn);

// The active appointment types (id, name, duration, color, is_active) by
// name in byte order, the order the agenda offers them in.
Records get_appointment_types();

} // namespace db
