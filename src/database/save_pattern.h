#pragma once

#include "core/record.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace db {

class Connection;

// The one way records are written. The keys of data must be columns of
// table (the column list is read once per table and database file); an
// unknown key raises db::Error before anything is written. Identifiers are
// quoted, values bound.
//
// With an id: updates exactly the keyed columns of that row (plus
// updated_at where the table has it; created_at is never changed by an
// update) and returns the id. Without: inserts, stamping created_at and
// updated_at where the table has them, and returns the new id.
//
// An update that matches no row (deleted meanwhile by another workstation)
// raises StaleRecord: a save never reports success for what it did not
// write.
qint64 save_record(Connection& conn, const QString& table, const Record& data, std::optional<qint64> id);
// The same on its own connection use.
qint64 save_record(const QString& table, const Record& data, std::optional<qint64> id);

// Child rows are written as a whole set: every child of the parent is
// deleted, then the new list inserted in order, all in one transaction.
//
// Saves the parent row of table (save pattern, StaleRecord as above), then
// replaces its children in child_table: each row gets parent_column set to
// the parent's id and sort_order set to its position from 0. Returns the id.
qint64 save_with_children(const QString& table, const Record& data, std::optional<qint64> id,
                          const QString& child_table, const QString& parent_column, const Records& children);
// Replaces the (act id, price) rows of a parent: parent_column, act_id and
// price_column per pair, in list order.
void replace_act_prices(const QString& child_table, const QString& parent_column, const QString& price_column,
                        qint64 parent_id, const ActPrices& pairs);
// The same within a caller's transaction.
void replace_act_prices(Connection& conn, const QString& child_table, const QString& parent_column,
                        const QString& price_column, qint64 parent_id, const ActPrices& pairs);
// Deletes the children of the row, then the row, in one transaction.
void delete_with_children(const QString& table, qint64 id, const QString& child_table,
                          const QString& parent_column);

// The row of table with that id, every column; nothing when there is none.
std::optional<Record> get_record(const QString& table, qint64 id);
// True while a row of table has that id.
bool record_exists(const QString& table, qint64 id);
// Deletes the row outright (foreign keys may refuse: db::Error).
void delete_record(const QString& table, qint64 id);

// "name" quoted as an SQL identifier.
QString quote_identifier(const QString& name);

} // namespace db
