/*
 * Turns the invoice form's texts into the record to store, and stored invoices into the texts the
 * screen shows. invoice_record is the centre: it checks the patient and the date, passes each
 * amount box through read_amount and then amount_error, checks the rounded total, and returns at
 * the first refusal. read_amount also serves total_line, which gives up on unreadable text, and
 * undiscounted_base, which counts it as 0. Nothing is kept between calls; the current day comes
 * from the caller.
 */
#include "rules/invoice_rules.h"

#include "utils/constants.h"

#include <QLocale>

#include <cmath>

namespace invoice_rules {

namespace {

// Codes as stored, not labels: payment_date compares the status with the first, and invoice_record
// falls back on the second.
const QString kPaid = QStringLiteral("paid");
const QString kPending = QStringLiteral("pending");

bool known_code(const constants::CodeList& list, const QString& code) {
    for (const auto& [c, label] : list)
        if (c == code)
            return true;
    return false;
}

// The chosen label's code; with nothing chosen, a stored code the list does
// not know is kept (the list could not show it), else the fallback.
QString chosen_code(const constants::CodeList& list, const QString& label, const QString& stored,
                    const QString& fallback) {
    if (!label.isEmpty())
        return constants::code_for(list, label);
    // A stored code that the list does know is not kept: the list could show it, so an empty label
    // means no choice. A payment method is then stored empty and a status becomes kPending.
    if (!stored.isEmpty() && !known_code(list, stored))
        return stored;
    return fallback;
}

QString not_a_number(const QString& field, const QString& text) {
    return QStringLiteral("%1 : \"%2\" n'est pas un nombre.").arg(field, text.trimmed());
}

// An amount the practice can bill: from 0 to the ceiling, to the centime.
QString amount_error(const QString& field, double amount) {
    if (amount < 0 || amount > constants::MAX_AMOUNT)
        return QStringLiteral("%1 : le montant doit etre compris entre 0 et %2.")
            .arg(field, constants::format_currency(constants::MAX_AMOUNT));
    // The comparison is exact, so a computed sum must be rounded before it comes here:
    // 2000.4499999999998 would be refused although it stands for 2000.45.
    if (constants::round_to_cents(amount) != amount)
        return QStringLiteral("%1 : le montant s'ecrit au centime pres (deux decimales au plus).").arg(field);
    return {};
}

} // namespace

std::optional<double> read_amount(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    // The C locale makes the point the decimal mark whatever the language of the system. The
    // conversion also accepts "inf" and "nan", which the finite test below turns away.
    const double v = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString amount_text(double amount) {
    return db::real_text(constants::round_to_cents(amount));
}

QString opening_base_text(const std::optional<db::Record>& consultation_act) {
    if (!consultation_act)
        return QStringLiteral("1500");
    return constants::price_text((*consultation_act)[u"default_price"].to_double());
}

std::optional<QString> total_line(const QString& base_text, const QString& surcharge_text) {
    const auto base = read_amount(base_text);
    const auto surcharge = read_amount(surcharge_text);
    // An empty box reads as 0, so a base of "1500" with no surcharge still gives a total. No range
    // is checked here; that waits for invoice_record.
    if (!base || !surcharge)
        return std::nullopt;
    return QStringLiteral("Total: ") + constants::format_currency(*base + *surcharge);
}

ConventionLine convention_line(const std::optional<db::Record>& convention, bool picked) {
    if (!convention) {
        if (picked)
            return {QStringLiteral("Pas de convention"), QStringLiteral("text_light")};
        return {};
    }
    // Only the type "percentage" shows a rate; any other type, or none, reads as dedicated prices.
    const QString terms = convention->text(u"discount_type") == QStringLiteral("percentage")
                              ? QStringLiteral("Reduction %1%")
                                    .arg(db::real_text((*convention)[u"discount_percent"].to_double()))
                              : QStringLiteral("Tarifs dedies");
    // Both texts go in through one arg call, so a "%2" inside an entity name is left as it is.
    return {QStringLiteral("Convention: %1 - %2").arg(convention->text(u"entity_name"), terms),
            QStringLiteral("success")};
}

QString convention_base_text(double price) {
    return constants::price_text(price);
}

double undiscounted_base(const QString& base_text, const std::optional<QString>& applied_text,
                         std::optional<double> undiscounted) {
    // With 2000 discounted to "1800", a second pick that still finds "1800" in the box starts
    // again from 2000; if the user has typed 1700 since, it starts from 1700. Only the box's text
    // is trimmed, so applied_text must come without blanks around it.
    if (applied_text && undiscounted && base_text.trimmed() == *applied_text)
        return *undiscounted;
    return read_amount(base_text).value_or(0.0);
}

SaveOutcome invoice_record(const FormInput& in, const QDate& today) {
    if (!in.patient_id)
        return {{}, MSG_PATIENT_REQUIRED};

    const QString date = constants::parse_date_input(in.invoice_date);
    // Qt's ISO reading tolerates text after the date, such as a time of day; the length test keeps
    // that out of the record.
    if (!QDate::fromString(date, Qt::ISODate).isValid() || date.size() != 10)
        return {{},
                QStringLiteral("Date : \"%1\" n'est pas une date (JJ/MM/AAAA ou AAAA-MM-JJ).")
                    .arg(in.invoice_date.trimmed())};

    struct Box {
        const char* key;
        const char* label;
        const QString* text;
    };
    // The order matters: amounts[0] and amounts[1] make the total, and the next three are stored
    // as the shares by index. It also decides which box is named when several are wrong.
    const Box boxes[] = {{"base_amount", "Montant (DA)", &in.base_amount},
                         {"surcharge", "Depassement", &in.surcharge},
                         {"patient_share", "Part patient", &in.patient_share},
                         {"insurance_share", "Part CNAS", &in.insurance_share},
                         {"mutual_share", "Part mutuelle", &in.mutual_share}};
    double amounts[std::size(boxes)] = {};
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        const QString label = QString::fromLatin1(boxes[i].label);
        const auto v = read_amount(*boxes[i].text);
        if (!v)
            return {{}, not_a_number(label, *boxes[i].text)};
        if (const QString refused = amount_error(label, *v); !refused.isEmpty())
            return {{}, refused};
        amounts[i] = *v;
    }
    // The sum of two amounts to the centime is one only once rounded
    // (1500.10 + 500.35 is 2000.4499999999998 in binary).
    const double total = constants::round_to_cents(amounts[0] + amounts[1]);
    // Two amounts can each respect the ceiling while their sum exceeds it, so the total is checked
    // on its own.
    if (const QString refused = amount_error(QStringLiteral("Total"), total); !refused.isEmpty())
        return {{}, refused};

    // A new invoice has no stored codes, so an empty choice goes straight to the fallback.
    const QString stored_method = in.stored ? in.stored->text(u"payment_method") : QString();
    const QString stored_status = in.stored ? in.stored->text(u"payment_status") : QString();
    const QString status = chosen_code(constants::PAYMENT_STATUSES, in.status_label, stored_status, kPending);

    db::Record r;
    r.append(QStringLiteral("patient_id"), *in.patient_id);
    r.append(QStringLiteral("invoice_date"), date);
    r.append(QStringLiteral("act_code"), in.act_code.trimmed());
    r.append(QStringLiteral("act_description"), in.act_description.trimmed());
    r.append(QStringLiteral("base_amount"), amounts[0]);
    r.append(QStringLiteral("surcharge"), amounts[1]);
    r.append(QStringLiteral("total_amount"), total);
    r.append(QStringLiteral("patient_share"), amounts[2]);
    r.append(QStringLiteral("insurance_share"), amounts[3]);
    r.append(QStringLiteral("mutual_share"), amounts[4]);
    r.append(QStringLiteral("payment_method"),
             chosen_code(constants::PAYMENT_METHODS, in.method_label, stored_method, QString()));
    r.append(QStringLiteral("payment_status"), status);
    // The column is appended only when there is a date to write, never as an empty value.
    if (const auto paid_on =
            payment_date(status, in.stored ? in.stored->text(u"payment_date") : QString(), today))
        r.append(QStringLiteral("payment_date"), *paid_on);
    return {std::move(r), {}};
}

std::optional<QString> payment_date(const QString& status_code, const QString& stored_payment_date,
                                    const QDate& today) {
    // A paid invoice that already has a date keeps it, so saving it again later does not move the
    // day of payment.
    if (status_code != kPaid || !stored_payment_date.trimmed().isEmpty())
        return std::nullopt;
    return today.toString(Qt::ISODate);
}

QString audit_details(double total) {
    return QStringLiteral("Montant: ") + amount_text(total);
}

CardPeriods card_periods(const QDate& today) {
    // Weeks start on Monday, day 1 for Qt: on a Wednesday (3) the offset is 1 - 3 = -2 days. The
    // week may therefore begin in the month before, earlier than the month's own first day.
    return {today, today.addDays(1 - today.dayOfWeek()), QDate(today.year(), today.month(), 1)};
}

QStringList list_row(const db::Record& invoice) {
    return {invoice.text(u"id"),
            invoice.text(u"invoice_number"),
            constants::format_date(invoice.text(u"invoice_date")),
            invoice.text(u"patient_name"),
            constants::format_currency(invoice[u"total_amount"].to_double()),
            constants::label_for(constants::PAYMENT_STATUSES, invoice.text(u"payment_status"))};
}

// Counts each invoice whatever its payment status. The sum is not rounded, so it can carry a small
// binary remainder.
double list_total(const db::Records& invoices) {
    double sum = 0.0;
    for (const db::Record& r : invoices)
        sum += r[u"total_amount"].to_double();
    return sum;
}

} // namespace invoice_rules
