#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace constants {

inline const QString APP_NAME = QStringLiteral("Dr Calvenor");
inline const QString APP_VERSION = QStringLiteral("1.0.0");
inline const QString APP_SUBTITLE = QStringLiteral("Logiciel de Gestion de Cabinet Medical");

// Addresses of the vendor's web site and print-products page.
extern const QString CALVENOR_URL;
extern const QString CALVENOR_IMPRESSION_URL;

// The palette, name to "#RRGGBB"; read-only.
extern const std::map<QString, QString> COLORS;
// COLORS' entry for name (an unknown name is a programming error: black).
QString color(const QString& name);

using CodeList = std::vector<std::pair<QString, QString>>; // (stored code, French label)
extern const CodeList APPOINTMENT_STATUSES;
extern const CodeList DOCUMENT_TYPES;
extern const CodeList PAYMENT_METHODS;
extern const CodeList PAYMENT_STATUSES;
// Label of code in list, or the code itself when it is not listed.
QString label_for(const CodeList& list, const QString& code);
// Code of label in list, or the label itself when it is not listed.
QString code_for(const CodeList& list, const QString& label);
// The list's labels, in order.
QStringList labels_of(const CodeList& list);

extern const QStringList BLOOD_GROUPS;
extern const QStringList GENDERS;
extern const QStringList WEEKDAYS;
extern const QStringList MONTHS_FR;
extern const QStringList WILAYAS;

// Formatting shared by the screens and printed pages; none of them raises.
// A stored date or ISO date-time as DD/MM/YYYY ("short"), "05 Mars 2026"
// ("long") or DD/MM/YYYY HH:MM ("datetime"); unreadable text comes back as is.
QString format_date(const QString& text, const QString& mode = QStringLiteral("short"));
// Whole dinars (halves to the even neighbour), thousands split by a blank,
// then " DA"; anything that is not a finite number gives "0 DA".
QString format_currency(const QVariant& amount);

// The most a practice bills in one price or amount, in dinars.
inline constexpr double MAX_AMOUNT = 100'000'000.0;
// Rounds to the centime on the exact value of v, halves to the even
// centime (0.125 gives 0.12, 2.675, really 2.67499..., gives 2.67).
double round_to_cents(double v);
// A price as a box shows it, so that it reads back as the same amount:
// whole dinars without decimals ("1500"), else two decimals ("1500.75",
// "1500.50"); no thousands blank. Never overflows, whatever the double.
QString price_text(double price);
// Thousands of the whole part of a number's text split by a blank:
// "1234567.80" gives "1 234 567.80".
QString group_thousands(const QString& number);
// Whether a column of the store holds an amount in dinars (prices, totals,
// shares), which exports write to the centime.
bool is_amount_column(QStringView column);
// Whole years from birth_date to today; empty unless birth_date is a bare
// YYYY-MM-DD.
QString calculate_age(const QString& birth_date, const QDate& today);
// Weight over height in metres squared, to one decimal; nothing when the
// height is not above 0 or a value is not a number.
std::optional<double> calculate_bmi(const QVariant& weight_kg, const QVariant& height_cm);
// D-M-YYYY, D/M/YYYY or YYYY-M-D typed by the user as YYYY-MM-DD, else the
// trimmed text.
QString parse_date_input(const QString& text);
// A stored date (or the date part of a date-time) as DD-MM-YYYY, else the text.
QString format_date_entry(const QString& text);

} // namespace constants
