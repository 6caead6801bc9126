/*
 * Describes the patient form as a table and holds the rules around it: birth date, conventions,
 * duplicates and register texts. On a save, resolve_birth_date settles the year from its box or
 * the age, then keeps the stored date if the boxes are unchanged, or has read_birth_date check
 * them and build_birth_date write them. boxes_for_stored_date goes the other way and also gives
 * the register its ages. whole_number is the common reader for typed years, months, days and ages.
 */
#include "rules/patient_rules.h"

#include "utils/constants.h"

#include <QDate>
#include <QRegularExpression>

namespace patient_rules {

namespace {

using form::Field;
using form::FieldKind;

// These helpers leave the other members at their defaults, required included: the "*" in a label
// such as "Nom *" is only text, and check_names is what tests the two names.
Field entry(const char* key, const char* label) {
    return {QString::fromLatin1(key), QString::fromLatin1(label), FieldKind::Entry};
}
// The field keeps the address of the list, not a copy, so choices must outlive the table; a
// temporary list would leave a dangling pointer.
Field combo(const char* key, const char* label, const QStringList& choices) {
    return {QString::fromLatin1(key), QString::fromLatin1(label), FieldKind::Combo, &choices};
}
Field text(const char* key, const char* label) {
    return {QString::fromLatin1(key), QString::fromLatin1(label), FieldKind::Text};
}

// Rows that name a block hold no Field, so form_field_keys lists neither the birth date nor the
// convention; the screen has to read and fill those itself.
form::Table make_sections() {
    form::Table s;
    s.push_back({QStringLiteral("Etat Civil"),
                 4,
                 {
                     {entry("last_name", "Nom *"), entry("first_name", "Prenom *")},
                     {std::nullopt, std::nullopt, BIRTH_DATE_BLOCK},
                     {entry("birth_name", "Nom a la naissance"), std::nullopt},
                     {entry("birth_place", "Lieu naissance"), entry("ssn", "N. Secu. Sociale")},
                     {combo("gender", "Sexe", constants::GENDERS),
                      combo("blood_group", "Groupe sanguin", constants::BLOOD_GROUPS)},
                 }});
    s.push_back({QStringLiteral("Coordonnees"),
                 4,
                 {
                     {entry("address", "Adresse"), entry("postal_code", "Code postal")},
                     {entry("city", "Commune"), combo("wilaya", "Wilaya", constants::WILAYAS)},
                     {entry("phone", "Telephone"), entry("mobile", "Mobile")},
                     {entry("email", "Email"), entry("occupation", "Profession")},
                 }});
    s.push_back({QStringLiteral("Contact d'urgence"),
                 4,
                 {
                     {entry("emergency_contact", "Nom contact"), entry("emergency_phone", "Tel. contact")},
                 }});
    s.push_back(
        {QStringLiteral("Couverture sociale"),
         4,
         {
             {entry("insurance_name", "Caisse (CNAS/CASNOS)"), entry("insurance_number", "N. Affilie")},
             {entry("mutual_name", "Mutuelle"), entry("mutual_number", "N. Mutuelle")},
             {entry("referring_doctor", "Medecin traitant"), std::nullopt},
             {std::nullopt, std::nullopt, CONVENTION_BLOCK},
         }});
    s.push_back({QStringLiteral("Informations medicales"),
                 2,
                 {
                     {text("allergies", "Allergies"), std::nullopt},
                     {text("medical_history", "Antecedents"), std::nullopt},
                     {text("family_history", "ATCD familiaux"), std::nullopt},
                     {text("notes", "Notes"), std::nullopt},
                 }});
    return s;
}

// A calendar date from "YYYY-M-D" (month and day of one or two digits).
std::optional<QDate> read_iso_date(const QString& text) {
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the shape; QDate checks the calendar, so 30 February gives nothing.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

DateBoxes trimmed(const DateBoxes& b) {
    return {b.day.trimmed(), b.month.trimmed(), b.year.trimmed()};
}

} // namespace

const form::Table& form_sections() {
    // Built at the first call and kept until the program ends, so the reference and the Field
    // pointers taken from it stay valid.
    static const form::Table sections = make_sections();
    return sections;
}

QStringList form_field_keys() {
    return form::field_keys(form_sections());
}

// Stricter than toInt alone: signs are refused, so a result is never negative.
std::optional<int> whole_number(const QString& text) {
    const QString t = text.trimmed();
    // Nine digits still fit an int; nothing longer is a year or an age.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toInt();
}

// Newest year first; empty when current_year is before FIRST_BIRTH_YEAR.
QStringList year_choices(int current_year) {
    QStringList years;
    for (int y = current_year; y >= FIRST_BIRTH_YEAR; --y)
        years << QString::number(y);
    return years;
}

QStringList narrow_years(const QStringList& years, const QString& typed) {
    const QString prefix = typed.trimmed();
    if (prefix.isEmpty())
        return years;
    QStringList out;
    for (const auto& y : years)
        if (y.startsWith(prefix))
            out << y;
    // "198" narrows the list to the 1980s, but a text that matches no year brings the whole list
    // back, so the choices do not vanish.
    return out.isEmpty() ? years : out;
}

std::optional<QString> age_for_year(const QString& year_text, int current_year) {
    const auto year = whole_number(year_text);
    if (!year)
        return std::nullopt;
    return QString::number(current_year - *year);
}

std::optional<QString> year_for_age(const QString& age_text, int current_year) {
    const auto age = whole_number(age_text);
    if (!age || *age > MAX_TYPED_AGE)
        return std::nullopt;
    // An estimate from the years alone: age 40 in 2020 gives 1980, though someone whose birthday
    // is still to come that year was born in 1979.
    return QString::number(current_year - *age);
}

StoredBirthDate boxes_for_stored_date(const QString& stored, const QDate& today) {
    // Ten characters hold a full "YYYY-MM-DD" and cut off a time of day stored after it. Other
    // spellings get a second try through parse_date_input; if that fails too, the boxes and the
    // age stay empty.
    auto date = read_iso_date(stored.left(10));
    if (!date)
        date = read_iso_date(constants::parse_date_input(stored));
    if (!date)
        return {};
    // The age is computed from the padded form, while the boxes show plain numbers: month "03"
    // appears as 3.
    const QString iso = date->toString(QStringLiteral("yyyy-MM-dd"));
    return {{QString::number(date->day()), QString::number(date->month()), QString::number(date->year())},
            constants::calculate_age(iso, today)};
}

// Writes the stored form without checking the calendar: year 1980, no month and day 7 give
// "1980-01-07", but month 13 would pass as well. Callers that need a real date go through
// read_birth_date. The result is empty when a part is not a whole number.
QString build_birth_date(const QString& year, const QString& month, const QString& day) {
    const QString m = month.trimmed().isEmpty() ? QStringLiteral("1") : month;
    const QString d = day.trimmed().isEmpty() ? QStringLiteral("1") : day;
    const auto y_n = whole_number(year);
    const auto m_n = whole_number(m);
    const auto d_n = whole_number(d);
    if (!y_n || !m_n || !d_n)
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(*y_n, 4, 10, QLatin1Char('0'))
        .arg(*m_n, 2, 10, QLatin1Char('0'))
        .arg(*d_n, 2, 10, QLatin1Char('0'));
}

StrictDate read_birth_date(const QString& year, const QString& month, const QString& day) {
    // A refusal carries a reason and an empty date; success carries a date and an empty reason.
    const auto refuse = [](const QString& why) {
        return StrictDate{{}, QStringLiteral("Date de naissance : ") + why};
    };
    // The same default of 1 as in build_birth_date, applied here so that the check and the message
    // work on the date that would be written.
    const QString m = month.trimmed().isEmpty() ? QStringLiteral("1") : month.trimmed();
    const QString d = day.trimmed().isEmpty() ? QStringLiteral("1") : day.trimmed();
    const struct {
        const char* what;
        QString text;
    } boxes[] = {{"le jour", d}, {"le mois", m}, {"l'annee", year.trimmed()}};
    // Tested as day, month, year, so the message names the first wrong one. Past this loop the
    // three whole_number results below are known to hold a value.
    for (const auto& box : boxes)
        if (!whole_number(box.text))
            return refuse(
                QStringLiteral("%1 \"%2\" n'est pas un nombre.").arg(QLatin1String(box.what), box.text));
    const int y = *whole_number(year);
    const QDate date(y, *whole_number(m), *whole_number(d));
    // whole_number lets through up to nine digits and QDate knows years beyond 9999, but the
    // stored form has four digits for the year.
    if (y < 1 || y > 9999 || !date.isValid())
        return refuse(QStringLiteral("le %1/%2/%3 n'existe pas.").arg(d, m, year.trimmed()));
    return {build_birth_date(year, m, d), {}};
}

BirthDateOutcome resolve_birth_date(const BirthDateInput& input) {
    BirthDateOutcome out;
    out.year_box = input.boxes.year.trimmed();
    // The age counts only when the year box is blank; a typed year wins over it.
    if (out.year_box.isEmpty()) {
        if (const auto age = whole_number(input.age))
            out.year_box = QString::number(input.current_year - *age);
    }
    if (out.year_box.isEmpty()) {
        out.error = MSG_YEAR_REQUIRED;
        // Hands back the box's text as typed, since year_box held the trimmed one.
        out.year_box = input.boxes.year;
        return out;
    }
    // Boxes still as they were opened, blanks aside, keep the stored text character for character,
    // even if build_birth_date would write it differently. Correcting a phone number thus leaves
    // the date alone.
    if (input.opened && !input.stored.isEmpty() && trimmed(input.boxes) == trimmed(*input.opened)) {
        out.birth_date = input.stored;
    } else {
        const StrictDate read = read_birth_date(out.year_box, input.boxes.month, input.boxes.day);
        out.error = read.error;
        out.birth_date = read.date;
    }
    return out;
}

QString check_names(const QString& last_name, const QString& first_name) {
    return last_name.trimmed().isEmpty() || first_name.trimmed().isEmpty() ? MSG_NAMES_REQUIRED : QString();
}

QString convention_name_for(const db::Value& convention_id, const db::Records& conventions) {
    if (convention_id.is_null())
        return {};
    // The two fallbacks differ on purpose: with the same one, two identifiers that are not numbers
    // would count as equal.
    for (const auto& c : conventions)
        if (c[u"id"].to_int(-1) == convention_id.to_int(-2))
            return c.text(u"entity_name");
    return {};
}

// Names are compared exactly and the first match wins, so two conventions of the same name cannot
// be told apart here. An unticked box ignores the chosen name.
db::Value convention_id_for(bool ticked, const QString& chosen_name, const db::Records& conventions) {
    if (!ticked || chosen_name.isEmpty())
        return {};
    for (const auto& c : conventions)
        if (c.text(u"entity_name") == chosen_name)
            return c[u"id"];
    return {};
}

// Passes over matches of other types. The record is returned as a copy, so it stays usable after
// the list is gone.
std::optional<db::Record> first_doublon(const db::Records& matches) {
    for (const auto& m : matches)
        if (m.text(u"_match_type") == u"doublon")
            return m;
    return std::nullopt;
}

QString duplicate_question(const db::Record& match) {
    QStringList lines;
    lines << QStringLiteral("Un patient avec le meme nom existe deja (ID: %1).").arg(match.text(u"id"));
    lines << match.text(u"last_name") + u' ' + match.text(u"first_name");
    const QString born = constants::format_date(match.text(u"birth_date"));
    // Without a birth date to show, the line is left out rather than printed with nothing after
    // it.
    if (!born.isEmpty())
        lines << QStringLiteral("Ne(e) le ") + born;
    lines << QString();
    lines << QStringLiteral("Voulez-vous ouvrir le dossier existant ?");
    return lines.join(u'\n');
}

QString audit_details(const QString& last_name, const QString& first_name) {
    return QStringLiteral("Patient ") + last_name + u' ' + first_name;
}

QStringList register_row(const db::Record& patient, const QDate& today) {
    const QString birth = patient.text(u"birth_date");
    // The mobile number stands in only when there is no phone number.
    const QString phone = patient.text(u"phone");
    // The age of the birth date as the form reads it: both show the same.
    return {patient.text(u"id"),
            patient.text(u"last_name"),
            patient.text(u"first_name"),
            constants::format_date(birth),
            boxes_for_stored_date(birth, today).age,
            phone.isEmpty() ? patient.text(u"mobile") : phone,
            patient.text(u"wilaya")};
}

QString count_line(qint64 shown, qint64 total) {
    return QStringLiteral("%1 patient(s) / %2 total").arg(shown).arg(total);
}

QString export_message(qint64 written, qint64 in_register) {
    // The limit is mentioned only when patients were left out. "%1" occurs twice and one arg call
    // fills both: 500 written of 620 reads "500 patients exportes sur 620 : la liste est limitee a
    // 500 patients."
    if (in_register > written)
        return QStringLiteral("%1 patients exportes sur %2 : la liste est limitee a %1 patients.")
            .arg(written)
            .arg(in_register);
    return QString::number(written) + QStringLiteral(" patients exportes.");
}

} // namespace patient_rules
