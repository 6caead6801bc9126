#pragma once

#include "core/record.h"

#include <QString>

#include <optional>

namespace db {

// Invoices with patient_name, newest invoice_date first. Every filter given
// applies (dates inclusive, status a payment_status code).
Records get_invoices(std::optional<qint64> patient_id = std::nullopt, const QString& start_date = QString(),
                     const QString& end_date = QString(), const QString& status = QString(), int limit = 200);
// Save pattern (see save_pattern.h). A new invoice gets
// the next number of the current year, whatever the map holds, in the same
// write transaction as its insert; an update never changes the number.
qint64 save_invoice(const Record& data, std::optional<qint64> invoice_id = std::nullopt);
// The invoice, every column; nothing when there is none.
std::optional<Record> get_invoice(qint64 invoice_id);
void delete_invoice(qint64 invoice_id);
// The takings of a period (ISO dates, both included): the prices of the
// acts of its consultations and of the acts done outside them. Invoices do
// not count.
double get_revenue_for_period(const QString& start_date, const QString& end_date);

// "F", the year and the sequence on at least five digits: F202500001.
QString format_invoice_number(int year, qint64 sequence);

// The patient's convention while it exists and is active; else nothing.
std::optional<Record> get_patient_convention(qint64 patient_id);
// What the act costs under the convention (active or not): its per-act
// price in fixed-prices mode when one matches the code, else the base;
// in percentage mode the base less the percentage, to the cent.
double get_convention_price_for_act(qint64 convention_id, const QString& act_code = QString(),
                                    double base_amount = 0.0);

} // namespace db
