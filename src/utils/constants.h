#pragma once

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

extern const QStringList BLOOD_GROUPS;
extern const QStringList GENDERS;
extern const QStringList WEEKDAYS;
extern const QStringList MONTHS_FR;
extern const QStringList WILAYAS;

// Formatting shared by the screens and printed pages; none of them raises.
QString format_date(const QString& text, const QString& mode = QStringLiteral("short"));
QString format_currency(const QVariant& amount);
QString calculate_age(const QString& birth_date);
std::optional<double> calculate_bmi(const QVariant& weight_kg, const QVariant& height_cm);
QString parse_date_input(const QString& text);
QString format_date_entry(const QString& text);

} // namespace constants
