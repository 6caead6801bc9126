/*
 * Holds the fixed colours and choice lists, and converts dates, amounts and measures between
 * stored values and shown text. Dates typed or stored as plain days go through read_date, while
 * format_date uses read_iso_date_time, which also accepts a time. Amounts are rounded first and
 * then spaced by group_thousands. Unreadable input does not raise an error: the date formatters
 * and parse_date_input give the text back, calculate_age gives an empty text and format_currency
 * shows zero, so callers that need a valid date must check the result.
 */
#include "utils/constants.h"

#include <QDate>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace constants {

const QString CALVENOR_URL = QStringLiteral("https://www.calvenor.com");
const QString CALVENOR_IMPRESSION_URL = QStringLiteral("https://www.calvenor.com/product-category/impression/");

// Entries are independent even where they share a value: changing "primary" leaves
// "bg_sidebar_active" and "border_focus" as they are.
const std::map<QString, QString> COLORS = {
    {QStringLiteral("primary"), QStringLiteral("#006233")},
    {QStringLiteral("primary_hover"), QStringLiteral("#004D28")},
    {QStringLiteral("primary_dark"), QStringLiteral("#00452A")},
    {QStringLiteral("primary_light"), QStringLiteral("#E8F5E9")},
    {QStringLiteral("secondary"), QStringLiteral("#64748B")},
    {QStringLiteral("secondary_hover"), QStringLiteral("#576880")},
    {QStringLiteral("success"), QStringLiteral("#16A34A")},
    {QStringLiteral("success_hover"), QStringLiteral("#14953F")},
    {QStringLiteral("success_light"), QStringLiteral("#DCFCE7")},
    {QStringLiteral("warning"), QStringLiteral("#F59E0B")},
    {QStringLiteral("warning_hover"), QStringLiteral("#E08E09")},
    {QStringLiteral("warning_light"), QStringLiteral("#FEF3C7")},
    {QStringLiteral("danger"), QStringLiteral("#DC2626")},
    {QStringLiteral("danger_hover"), QStringLiteral("#C52222")},
    {QStringLiteral("danger_light"), QStringLiteral("#FEE2E2")},
    {QStringLiteral("info"), QStringLiteral("#0891B2")},
    {QStringLiteral("info_light"), QStringLiteral("#CFFAFE")},
    {QStringLiteral("bg"), QStringLiteral("#EBEEF2")},
    {QStringLiteral("bg_card"), QStringLiteral("#FFFFFF")},
    {QStringLiteral("bg_sidebar"), QStringLiteral("#1E293B")},
    {QStringLiteral("bg_sidebar_hover"), QStringLiteral("#334155")},
    {QStringLiteral("bg_sidebar_active"), QStringLiteral("#006233")},
    {QStringLiteral("text"), QStringLiteral("#1E293B")},
    {QStringLiteral("text_secondary"), QStringLiteral("#64748B")},
    {QStringLiteral("text_light"), QStringLiteral("#94A3B8")},
    {QStringLiteral("text_white"), QStringLiteral("#FFFFFF")},
    {QStringLiteral("border"), QStringLiteral("#E2E8F0")},
    {QStringLiteral("border_focus"), QStringLiteral("#006233")},
    {QStringLiteral("input_bg"), QStringLiteral("#F8FAFC")},
    {QStringLiteral("shadow"), QStringLiteral("#D1D5DB")},
    {QStringLiteral("shadow_light"), QStringLiteral("#E5E7EB")},
    {QStringLiteral("row_alt"), QStringLiteral("#F8FAFC")},
    {QStringLiteral("row_hover"), QStringLiteral("#EFF6FF")},
    {QStringLiteral("sidebar_accent"), QStringLiteral("#10B981")},
    {QStringLiteral("sidebar_text"), QStringLiteral("#94A3B8")},
    {QStringLiteral("sidebar_separator"), QStringLiteral("#334155")},
    {QStringLiteral("accent"), QStringLiteral("#D52B1E")},
    {QStringLiteral("header_bg"), QStringLiteral("#E8ECF1")},
};

// An unknown name gives black instead of an error, so a misspelt key shows up only on the screen.
QString color(const QString& name) {
    const auto it = COLORS.find(name);
    return it == COLORS.end() ? QStringLiteral("#000000") : it->second;
}

// Each pair is a code followed by its French label. The order here is the order labels_of returns,
// and a label must stay unique within its list for code_for to find the right code.
const CodeList APPOINTMENT_STATUSES = {
    {QStringLiteral("scheduled"), QStringLiteral("Planifie")},
    {QStringLiteral("confirmed"), QStringLiteral("Confirme")},
    {QStringLiteral("waiting"), QStringLiteral("En attente")},
    {QStringLiteral("in_progress"), QStringLiteral("En cours")},
    {QStringLiteral("completed"), QStringLiteral("Termine")},
    {QStringLiteral("cancelled"), QStringLiteral("Annule")},
    {QStringLiteral("no_show"), QStringLiteral("Absent")},
};

const CodeList DOCUMENT_TYPES = {
    {QStringLiteral("certificate"), QStringLiteral("Certificat medical")},
    {QStringLiteral("sick_leave"), QStringLiteral("Arret de travail")},
    {QStringLiteral("referral"), QStringLiteral("Lettre d'orientation")},
    {QStringLiteral("report"), QStringLiteral("Compte rendu")},
    {QStringLiteral("aptitude"), QStringLiteral("Certificat d'aptitude")},
    {QStringLiteral("work_accident"), QStringLiteral("Accident de travail")},
    {QStringLiteral("bilan"), QStringLiteral("Demande de bilan")},
    {QStringLiteral("other"), QStringLiteral("Autre")},
};

const CodeList PAYMENT_METHODS = {
    {QStringLiteral("cash"), QStringLiteral("Especes")},
    {QStringLiteral("card"), QStringLiteral("Carte CIB/Edahabia")},
    {QStringLiteral("check"), QStringLiteral("Cheque")},
    {QStringLiteral("transfer"), QStringLiteral("Virement")},
    {QStringLiteral("cnas"), QStringLiteral("Tiers payant CNAS")},
    {QStringLiteral("casnos"), QStringLiteral("Tiers payant CASNOS")},
};

// "En attente" is also the label of an appointment status, but there its code is "waiting" and
// here it is "pending"; code_for therefore needs the list the label came from.
const CodeList PAYMENT_STATUSES = {
    {QStringLiteral("pending"), QStringLiteral("En attente")},
    {QStringLiteral("paid"), QStringLiteral("Paye")},
    {QStringLiteral("partial"), QStringLiteral("Partiel")},
    {QStringLiteral("rejected"), QStringLiteral("Rejete")},
    {QStringLiteral("refunded"), QStringLiteral("Rembourse")},
};

// A code missing from the list is returned unchanged, so an unknown stored value stays visible
// instead of becoming blank.
QString label_for(const CodeList& list, const QString& code) {
    for (const auto& [stored, label] : list) {
        if (stored == code) {
            return label;
        }
    }
    return code;
}

// The reverse of label_for, with an exact comparison. Text that is no label of the list comes back
// as it is, so the result is not proof of a known code.
QString code_for(const CodeList& list, const QString& label) {
    for (const auto& [stored, shown] : list) {
        if (shown == label) {
            return stored;
        }
    }
    return label;
}

QStringList labels_of(const CodeList& list) {
    QStringList labels;
    for (const auto& [code, label] : list)
        labels << label;
    return labels;
}

// The empty first entry lets a choice stand for no known group.
const QStringList BLOOD_GROUPS = {QString(),
                                  QStringLiteral("A+"),
                                  QStringLiteral("A-"),
                                  QStringLiteral("B+"),
                                  QStringLiteral("B-"),
                                  QStringLiteral("AB+"),
                                  QStringLiteral("AB-"),
                                  QStringLiteral("O+"),
                                  QStringLiteral("O-")};

const QStringList GENDERS = {QString(), QStringLiteral("Masculin"), QStringLiteral("Feminin")};

// Index 0 is Sunday, the same numbering as the working days of the settings. Qt's dayOfWeek runs
// from 1 for Monday to 7 for Sunday, so its value modulo 7 gives the index.
const QStringList WEEKDAYS = {QStringLiteral("Dimanche"), QStringLiteral("Lundi"), QStringLiteral("Mardi"),
                              QStringLiteral("Mercredi"), QStringLiteral("Jeudi"), QStringLiteral("Vendredi"),
                              QStringLiteral("Samedi")};

// Indexed by month number minus one, which is how format_date uses it.
const QStringList MONTHS_FR = {
    QStringLiteral("Janvier"), QStringLiteral("Fevrier"),  QStringLiteral("Mars"),
    QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
    QStringLiteral("Juillet"), QStringLiteral("Aout"),     QStringLiteral("Septembre"),
    QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Decembre")};

namespace {

// The number comes from the place in the array, so the order of the names is data: inserting one
// in the middle renumbers all that follow. Entries read "01 - Adrar" or "16 - Alger", after an
// empty first entry which makes the list index equal to the number.
QStringList numbered_wilayas() {
    static const char* const names[] = {
        "Adrar",
        "Chlef",
        "Laghouat",
        "Oum El Bouaghi",
        "Batna",
        "Bejaia",
        "Biskra",
        "Bechar",
        "Blida",
        "Bouira",
        "Tamanrasset",
        "Tebessa",
        "Tlemcen",
        "Tiaret",
        "Tizi Ouzou",
        "Alger",
        "Djelfa",
        "Jijel",
        "Setif",
        "Saida",
        "Skikda",
        "Sidi Bel Abbes",
        "Annaba",
        "Guelma",
        "Constantine",
        "Medea",
        "Mostaganem",
        "M'Sila",
        "Mascara",
        "Ouargla",
        "Oran",
        "El Bayadh",
        "Illizi",
        "Bordj Bou Arreridj",
        "Boumerdes",
        "El Tarf",
        "Tindouf",
        "Tissemsilt",
        "El Oued",
        "Khenchela",
        "Souk Ahras",
        "Tipaza",
        "Mila",
        "Ain Defla",
        "Naama",
        "Ain Temouchent",
        "Ghardaia",
        "Relizane",
        "El M'Ghair",
        "El Meniaa",
        "Ouled Djellal",
        "Bordj Badji Mokhtar",
        "Beni Abbes",
        "Timimoun",
        "Touggourt",
        "Djanet",
        "In Salah",
        "In Guezzam",
        "Aflou",
        "Brikcha",
        "El Qantara",
        "Bir El Ater",
        "El Aricha",
        "Ksar Chelala",
        "Ain Oussera",
        "M'saad",
        "Ksar El Boukhari",
        "Boussaada",
        "El Abiodh Sidi Cheikh",
    };
    QStringList list{QString()};
    int number = 1;
    for (const char* name : names) {
        list.append(
            QStringLiteral("%1 - %2").arg(number++, 2, 10, QLatin1Char('0')).arg(QLatin1String(name)));
    }
    return list;
}

} // namespace

const QStringList WILAYAS = numbered_wilayas();

// ---- formatting --------------------------------------------------------

namespace {

// A calendar date written with the given separator ("-" or "/"), the year
// of four digits and day and month of one or two; the whole text must be
// the date. The patterns are compiled once: lists read a date per row.
std::optional<QDate> read_date(const QString& text, bool year_first, QChar separator) {
    static const auto compile = [](bool year_leads, QChar sep) {
        // Escaped so that the separator is matched literally whatever character is passed.
        const QString escaped = QRegularExpression::escape(QString(sep));
        // \z matches only at the very end, whereas $ would also accept a line break after the
        // date. The single arg call fills both %1 places with the same separator, so "12-03/1980"
        // does not match.
        return QRegularExpression(year_leads
                                      ? QStringLiteral("^(\\d{4})%1(\\d{1,2})%1(\\d{1,2})\\z").arg(escaped)
                                      : QStringLiteral("^(\\d{1,2})%1(\\d{1,2})%1(\\d{4})\\z").arg(escaped));
    };
    static const QRegularExpression patterns[2][2] = {{compile(false, u'-'), compile(false, u'/')},
                                                      {compile(true, u'-'), compile(true, u'/')}};
    // The first index is the year's position and the second the separator; any separator other
    // than "/" selects the "-" pattern.
    const QRegularExpression& re = patterns[year_first ? 1 : 0][separator == u'/' ? 1 : 0];
    const auto match = re.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int year = match.captured(year_first ? 1 : 3).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(year_first ? 3 : 1).toInt();
    const QDate date(year, month, day);
    // The pattern checks only the shape; this refuses days that do not exist, such as 31/02/2024,
    // and the year 0000, which QDate does not have.
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

std::optional<QDate> read_iso_date(const QString& text) {
    return read_date(text, true, QLatin1Char('-'));
}

struct DateTimeParts {
    QDate date;
    int hour = 0;
    int minute = 0;
};

// ISO 8601 date or date-time; an offset is accepted and ignored because the
// stored time is shown as it was written.
std::optional<DateTimeParts> read_iso_date_time(const QString& text) {
    // Stricter than read_date: month and day need two digits, so "2024-3-5" is not read here. The
    // time may follow a "T" or a blank, and its seconds and their fraction are optional.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})"
        "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}(?::?\\d{2}(?::?\\d{2})?)?)?)?\\z"));
    const auto match = re.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    DateTimeParts parts;
    parts.date = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!parts.date.isValid()) {
        return std::nullopt;
    }
    // Without a time the parts stay at 00:00. Seconds are read only to refuse values above 59,
    // since the result does not carry them.
    if (match.hasCaptured(4)) {
        parts.hour = match.captured(4).toInt();
        parts.minute = match.captured(5).toInt();
        const int second = match.hasCaptured(6) ? match.captured(6).toInt() : 0;
        if (parts.hour > 23 || parts.minute > 59 || second > 59) {
            return std::nullopt;
        }
    }
    return parts;
}

// A number, or numeric text with optional surrounding blanks; anything else
// (absent, empty, a word) is no number.
std::optional<double> to_number(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    // QVariant would turn a boolean into 0 or 1, so it is refused before the general conversion.
    case QMetaType::Bool:
        return std::nullopt;
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    }
}

QString two(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

// Returns day/month/year unless mode is "long" or "datetime"; an unknown mode gets the plain date.
// For "2024-03-05T14:07:30" the three forms are "05/03/2024", "05 Mars 2024" and "05/03/2024
// 14:07". Text that cannot be read is returned unchanged.
QString format_date(const QString& text, const QString& mode) {
    if (text.isEmpty()) {
        return QString();
    }
    QString iso = text;
    if (iso.contains(QLatin1Char('T'))) {
        iso.replace(QLatin1Char('Z'), QStringLiteral("+00:00"));
    }
    const auto parts = read_iso_date_time(iso);
    if (!parts) {
        return text;
    }
    const QDate& d = parts->date;
    const QString day_month_year = two(d.day()) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') +
                                   QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
    if (mode == QLatin1String("long")) {
        return two(d.day()) + QLatin1Char(' ') + MONTHS_FR.at(d.month() - 1) + QLatin1Char(' ') +
               QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
    }
    if (mode == QLatin1String("datetime")) {
        // A stored date without a time shows 00:00 here.
        return day_month_year + QLatin1Char(' ') + two(parts->hour) + QLatin1Char(':') + two(parts->minute);
    }
    return day_month_year;
}

QString format_currency(const QVariant& amount) {
    const auto number = to_number(amount);
    if (!number || !std::isfinite(*number)) {
        return QStringLiteral("0 DA");
    }
    // rint follows the default rounding mode: exact halves go to the even neighbour.
    const double rounded = std::rint(*number);
    // Negative zero equals zero, so -0.4 shows "0 DA" and not "-0 DA".
    if (rounded == 0.0) {
        return QStringLiteral("0 DA");
    }
    // Printed from the double itself: no integer type holds every amount.
    return group_thousands(QString::number(rounded, 'f', 0)) + QStringLiteral(" DA");
}

// Goes through decimal text instead of multiplying by 100, which could add an error of its own.
// 0.125 is held exactly and is a true tie, giving 0.12; 2.675 is held slightly below its written
// value and gives 2.67. Infinities and NaN pass through unchanged.
double round_to_cents(double v) {
    if (!std::isfinite(v)) {
        return v;
    }
    // to_chars with a precision rounds the exact binary value, ties to
    // even, like printf.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    double out = v;
    std::from_chars(buf, res.ptr, out);
    return out;
}

// Whole amounts lose their decimals, others keep both: 1500 gives "1500" and 1500.5 gives
// "1500.50". The point is used whatever the locale.
QString price_text(double price) {
    if (!std::isfinite(price)) {
        return QStringLiteral("0");
    }
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, price, std::chars_format::fixed, 2);
    QString text = QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
    if (text.endsWith(QLatin1String(".00"))) {
        text.chop(3);
    }
    // A tiny negative such as -0.001 prints as "-0.00" and is cut to "-0", which is shown as plain
    // zero.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Expects plain digits with an optional leading minus and an optional point; the decimals are left
// ungrouped.
QString group_thousands(const QString& number) {
    const qsizetype sign = number.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = number.indexOf(QLatin1Char('.'));
    if (end < 0) {
        end = number.size();
    }
    QString grouped = number;
    // Working from right to left keeps the remaining positions valid after each insertion:
    // "1234567.50" is split at 4, then at 1, giving "1 234 567.50". Stopping above sign prevents a
    // blank right after the minus, so "-123" is unchanged.
    for (qsizetype i = end - 3; i > sign; i -= 3) {
        grouped.insert(i, QLatin1Char(' '));
    }
    return grouped;
}

// The match is exact and case-sensitive, so a new amount column must be added to this list to be
// recognised.
bool is_amount_column(QStringView column) {
    static const QStringList amounts = {
        QStringLiteral("base_amount"),   QStringLiteral("surcharge"),       QStringLiteral("total_amount"),
        QStringLiteral("patient_share"), QStringLiteral("insurance_share"), QStringLiteral("mutual_share"),
        QStringLiteral("default_price"), QStringLiteral("price"),           QStringLiteral("custom_price"),
    };
    return amounts.contains(column);
}

QString calculate_age(const QString& birth_date, const QDate& today) {
    if (birth_date.isEmpty()) {
        return QString();
    }
    const auto born = read_iso_date(birth_date);
    if (!born) {
        return QString();
    }
    int age = today.year() - born->year();
    // Pairs compare the month first and then the day, so the year counts only once the birthday is
    // reached: born 1980-03-12, the age is 43 on 2024-03-11 and 44 the next day.
    if (std::pair(today.month(), today.day()) < std::pair(born->month(), born->day())) {
        --age;
    }
    return QString::number(age);
}

// Weight is in kilograms and height in centimetres: 70 and 175 give 70 / 3.0625, about 22.857,
// returned as 22.9. There is no result when either is not a number or the height is not above
// zero.
std::optional<double> calculate_bmi(const QVariant& weight_kg, const QVariant& height_cm) {
    const auto weight = to_number(weight_kg);
    const auto height = to_number(height_cm);
    if (!weight || !height) {
        return std::nullopt;
    }
    const double metres = *height / 100.0;
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with zero and negative heights.
    if (!(metres > 0.0)) {
        return std::nullopt;
    }
    const double bmi = *weight / (metres * metres);
    if (!std::isfinite(bmi)) {
        return std::nullopt;
    }
    // printf rounds the exact binary value, so a true tie goes to the even digit.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", bmi);
    // snprintf and strtod follow the same C locale, so the decimal mark written is the one read
    // back.
    return std::strtod(buffer, nullptr);
}

// Returns yyyy-MM-dd for a date it can read: "5/3/2024" becomes "2024-03-05". Other text comes
// back trimmed, so a non-empty result may still not be a date.
QString parse_date_input(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    // The order of the attempts cannot change the result, since the four-digit year fits only one
    // end of each pattern. Year first with slashes is not among the forms tried.
    for (const auto& [year_first, separator] :
         {std::pair(false, QLatin1Char('-')), std::pair(false, QLatin1Char('/')),
          std::pair(true, QLatin1Char('-'))}) {
        if (const auto date = read_date(trimmed, year_first, separator)) {
            return date->toString(QStringLiteral("yyyy-MM-dd"));
        }
    }
    return trimmed;
}

QString format_date_entry(const QString& text) {
    if (text.isEmpty()) {
        return QString();
    }
    // Ten characters hold a full yyyy-MM-dd date, so a time after it is dropped:
    // "1980-03-12T08:00" gives "12-03-1980".
    if (const auto date = read_iso_date(text.trimmed().left(10))) {
        return date->toString(QStringLiteral("dd-MM-yyyy"));
    }
    return text;
}

} // namespace constants
