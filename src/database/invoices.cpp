/*
 * Stores invoices, numbers new ones, and computes takings and convention prices. A new invoice
 * gets its number from the highest one stored for the current year, read and used under one write
 * connection. Takings are summed from acts, not from invoices. A convention's price comes either
 * from its own price list or from a percentage, and falls back to the base amount when no price is
 * found.
 */
#include "database/invoices.h"

#include "core/error.h"
#include "database/connection.h"
#include "database/list_filter.h"
#include "database/save_pattern.h"
#include "utils/clock.h"
#include "utils/constants.h"

#include <limits>

namespace db {

Records get_invoices(std::optional<qint64> patient_id, const QString& start_date, const QString& end_date,
                     const QString& status, int limit) {
    static constexpr std::string_view kBase =
        "SELECT i.*, p.first_name || ' ' || p.last_name AS patient_name FROM invoices i "
        "JOIN patients p ON p.id = i.patient_id";
    static constexpr std::string_view kOrder = "ORDER BY i.invoice_date DESC, i.id DESC LIMIT ?";
    ListFilter filter;
    filter.add("i.patient_id = ?", patient_id);
    // An empty date adds no condition, leaving that end of the period open; ISO dates sort as text
    // in date order.
    filter.add("i.invoice_date >= ?", start_date);
    filter.add("i.invoice_date <= ?", end_date);
    filter.add("i.payment_status = ?", status);
    filter.bind(limit);
    Connection conn(Access::Read);
    return conn.query(filter.sql(kBase, kOrder), filter.params());
}

QString format_invoice_number(int year, qint64 sequence) {
    // Padding never cuts: 42 becomes "00042", while 123456 keeps its six digits.
    return u'F' + QString::number(year) + QString::number(sequence).rightJustified(5, u'0');
}

qint64 save_invoice(const Record& data, std::optional<qint64> invoice_id) {
    // The year's numbers sit in one range of the unique index on
    // invoice_number: "F2025" and a digit, from "F20250" up to "F2025:"
    // (':' follows '9'). The sequence is the run of digits after the year,
    // read by CAST, and the highest is taken by value, since F2025100000
    // sorts before F202599999 as text.
    static constexpr std::string_view kHighest =
        "SELECT MAX(CAST(substr(invoice_number, 6) AS INTEGER)) FROM invoices "
        "WHERE invoice_number >= ?1 || '0' AND invoice_number < ?1 || ':'";
    const QString table = QStringLiteral("invoices");
    const QString number_key = QStringLiteral("invoice_number");
    Record row = data;
    // Reading the highest number and inserting the next one inside one
    // write transaction keeps two workstations from taking the same number.
    Connection conn(Access::Write);
    if (invoice_id) {
        // Without the key in the row, the update leaves the stored number as it is, even if the
        // caller's data holds another.
        row.remove(number_key);
        const qint64 id = save_record(conn, table, row, invoice_id);
        conn.commit();
        return id;
    }
    const int year = utils::today().year();
    const QString prefix = u'F' + QString::number(year);
    // In a year without invoices MAX gives NULL, which has to read as 0 for the first number to
    // end in 00001.
    const qint64 highest = conn.scalar(kHighest, {prefix}).to_int();
    // Adding 1 to the largest qint64 would overflow, which is undefined behaviour. SQLite's CAST
    // also yields this value for a longer run of digits.
    if (highest == std::numeric_limits<qint64>::max())
        throw Error(QStringLiteral("invoice numbers of %1 are exhausted").arg(year));
    row.set(number_key, format_invoice_number(year, highest + 1));
    const qint64 id = save_record(conn, table, row, std::nullopt);
    conn.commit();
    return id;
}

std::optional<Record> get_invoice(qint64 invoice_id) {
    return get_record(QStringLiteral("invoices"), invoice_id);
}

void delete_invoice(qint64 invoice_id) {
    delete_record(QStringLiteral("invoices"), invoice_id);
}

double get_revenue_for_period(const QString& start_date, const QString& end_date) {
    // Each sum is its own subquery, so rows of one table do not multiply those of the other.
    // COALESCE is needed on both: SUM over no rows is NULL, and NULL plus a number would lose the
    // other half.
    static constexpr std::string_view kRevenue =
        "SELECT (SELECT COALESCE(SUM(ca.price), 0) FROM consultation_acts ca "
        "        JOIN consultations c ON c.id = ca.consultation_id "
        "        WHERE c.consultation_date BETWEEN ?1 AND ?2) "
        "     + (SELECT COALESCE(SUM(price), 0) FROM standalone_acts WHERE act_date BETWEEN ?1 AND ?2)";
    Connection conn(Access::Read);
    return conn.scalar(kRevenue, {start_date, end_date}).to_double();
}

std::optional<Record> get_patient_convention(qint64 patient_id) {
    static constexpr std::string_view kConvention =
        "SELECT c.* FROM patients p JOIN conventions c ON c.id = p.convention_id "
        "WHERE p.id = ?1 AND c.is_active = 1";
    Connection conn(Access::Read);
    return conn.query_one(kConvention, {patient_id});
}

double get_convention_price_for_act(qint64 convention_id, const QString& act_code, double base_amount) {
    static constexpr std::string_view kConvention =
        "SELECT discount_type, discount_percent FROM conventions WHERE id = ?1";
    // If several prices match the code, the one with the lowest id applies.
    static constexpr std::string_view kActPrice =
        "SELECT cap.custom_price FROM convention_act_prices cap JOIN medical_acts m ON m.id = cap.act_id "
        "WHERE cap.convention_id = ?1 AND m.code = ?2 ORDER BY cap.id LIMIT 1";
    Connection conn(Access::Read);
    const auto convention = conn.query_one(kConvention, {convention_id});
    if (!convention)
        return base_amount;
    if (convention->text(u"discount_type") == u"fixed_prices") {
        if (act_code.isEmpty())
            return base_amount;
        const Value price = conn.scalar(kActPrice, {convention_id, act_code});
        // Only a missing or NULL price falls back to the base; a custom price of 0 stays 0.
        return price.is_null() ? base_amount : price.to_double(base_amount);
    }
    const double percent = convention->real(u"discount_percent", 0.0);
    // Any other discount_type is treated as a percentage: 12.5 on a base of 99.99 gives 87.49125,
    // so 87.49. Without a percentage the base comes back rounded, whereas the earlier returns
    // leave it unrounded.
    return constants::round_to_cents(base_amount * (1.0 - percent / 100.0));
}

} // namespace db
