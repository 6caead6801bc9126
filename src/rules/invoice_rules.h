#pragma once

// The rules of the invoice screen that need no window: the form's opening
// values, its total line, the convention line and price, what a save
// stores, the revenue cards' periods and the list's rows.

#include "core/record.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace invoice_rules {

inline const QString MSG_PATIENT_REQUIRED = QStringLiteral("Patient obligatoire.");
inline const QString DEFAULT_ACT_CODE = QStringLiteral("C");
inline const QString DEFAULT_ACT_DESCRIPTION = QStringLiteral("Consultation");

// An amount box: blanks around are ignored, an empty box is 0; nothing when
// the text is not a finite number.
std::optional<double> read_amount(const QString& text);
// A stored amount as the form shows it, to the centime: 1500.0, 2000.45.
QString amount_text(double amount);
// The base amount a new invoice opens with: the default price of act "C"
// to the centime ("1500", "1500.75"), or 1500 without such an act.
QString opening_base_text(const std::optional<db::Record>& consultation_act);
// "Total: " and base plus surcharge formatted; nothing when either box does
// not hold a number (the line then keeps its text).
std::optional<QString> total_line(const QString& base_text, const QString& surcharge_text);

// The line under the patient entry: its text and palette colour.
struct ConventionLine {
    QString text;
    QString color;
};
// For a patient's convention; nothing gives the empty line, or after a
// pick "Pas de convention".
ConventionLine convention_line(const std::optional<db::Record>& convention, bool picked);
// The convention price as the base box shows it, to the centime.
QString convention_base_text(double price);
// The amount a patient pick applies the convention to: the undiscounted
// amount of an earlier pick while the base box still shows what that pick
// put there, else the box's amount (not a number counts 0). A second pick
// thus never discounts an already discounted amount.
double undiscounted_base(const QString& base_text, const std::optional<QString>& applied_text,
                         std::optional<double> undiscounted);

// What the form holds when a save button is pressed.
struct FormInput {
    std::optional<qint64> patient_id;
    QString invoice_date;
    QString act_code;
    QString act_description;
    QString base_amount;
    QString surcharge;
    QString patient_share;
    QString insurance_share;
    QString mutual_share;
    // Labels chosen in the two lists, empty when none is chosen.
    QString method_label;
    QString status_label;
    // The stored invoice when one is edited.
    std::optional<db::Record> stored;
};
// The record to save, or the refusal's text (error non-empty). Every
// amount, and the total, must lie between 0 and constants::MAX_AMOUNT and
// have at most two decimals; the total is rounded to the centime.
struct SaveOutcome {
    db::Record record;
    QString error;
};
SaveOutcome invoice_record(const FormInput& input, const QDate& today);

// The payment date a save writes: today when the invoice is paid and has no
// date yet; nothing otherwise, which keeps the stored one.
std::optional<QString> payment_date(const QString& status_code, const QString& stored_payment_date,
                                    const QDate& today);
// The audit details of a save, to the centime: "Montant: 1500.0".
QString audit_details(double total);

// First days of the revenue cards' periods, which all end today.
struct CardPeriods {
    QDate day;
    QDate week;
    QDate month;
};
CardPeriods card_periods(const QDate& today);

// The texts of a list row, in column order.
QStringList list_row(const db::Record& invoice);
// The sum of total_amount (missing counts 0).
double list_total(const db::Records& invoices);

} // namespace invoice_rules
