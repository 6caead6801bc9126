#pragma once

#include "core/record.h"

namespace db {

class Connection;

// Seeds the 19 categories and 68 analyses of a new database.
void seed_bilan_catalogue(Connection& conn);

// Every category by sort_order, each with "items": its active analyses
// (or all of them), by sort_order.
std::vector<BilanCategory> get_bilan_categories(bool active_only = true);
void toggle_bilan_item(qint64 item_id, bool active);
// Adds an analysis to "Autres" (created with sort_order 999 when missing);
// a name of blanks only does nothing.
void add_bilan_custom_item(const QString& name);
void delete_bilan_custom_item(qint64 item_id);

} // namespace db
