/*
 * Turns catalogue and prescription records into display text, and form input back into records to
 * store. A chosen suggestion goes through medication_name_of to recover the name, medication_named
 * to find its record, and line_from_medication to prefill a line. The functions share no state and
 * report a missing medication or a bad date as an empty optional.
 */
#include "rules/prescription_rules.h"

#include "utils/constants.h"

#include <QDate>
#include <QRegularExpression>

namespace prescription_rules {

QStringList list_row(const db::Record& prescription, int item_count) {
    return {prescription.text(u"id"), constants::format_date(prescription.text(u"prescription_date")),
            prescription.text(u"patient_name"), QString::number(item_count)};
}

// medication_name_of relies on the separators " (" and " - " written here, so change both
// together.
QString medication_suggestion(const db::Record& medication) {
    return medication.text(u"name") + QStringLiteral(" (") + medication.text(u"generic_name") +
           QStringLiteral(") - ") + medication.text(u"form") + QLatin1Char(' ') + medication.text(u"dosages");
}

QString first_dosage(const QString& dosages) {
    return dosages.section(QLatin1Char(','), 0, 0).trimmed();
}

QString medication_name_of(const QString& search_text) {
    QString name = search_text;
    // With the second cut, this keeps what precedes the earlier separator: "Amoxicilline
    // (amoxicilline) - Gelule 500 mg" gives "Amoxicilline".
    if (const qsizetype cut = name.indexOf(QLatin1String(" (")); cut >= 0)
        name.truncate(cut);
    if (const qsizetype cut = name.indexOf(QLatin1String(" - ")); cut >= 0)
        name.truncate(cut);
    return name.trimmed();
}

std::optional<db::Record> medication_named(const db::Records& results, const QString& name) {
    for (const db::Record& medication : results) {
        if (medication.text(u"name") == name)
            return medication;
    }
    return std::nullopt;
}

db::Record empty_line(const QString& name) {
    db::Record line;
    line.append(QStringLiteral("medication_name"), name);
    // The fields follow the order of LINE_FIELDS, after the name.
    for (const QString& field : LINE_FIELDS)
        line.append(field, QString());
    return line;
}

db::Record line_from_medication(const db::Record& medication) {
    db::Record line = empty_line(medication.text(u"name"));
    line.set(QStringLiteral("form"), medication.text(u"form"));
    line.set(QStringLiteral("dosage"), first_dosage(medication.text(u"dosages")));
    line.set(QStringLiteral("quantity"), medication.text(u"conditionnement"));
    return line;
}

std::optional<QString> read_date(const QString& text) {
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString date = constants::parse_date_input(text);
    // Both tests are needed because parse_date_input hands back text it cannot read: "demain"
    // fails the pattern, while "2024-02-30" passes it and fails as a calendar date.
    if (!iso.match(date).hasMatch() || !QDate::fromString(date, Qt::ISODate).isValid())
        return std::nullopt;
    return date;
}

db::Record header_record(qint64 patient_id, const QString& date) {
    return {{QStringLiteral("patient_id"), patient_id},
            {QStringLiteral("prescription_date"), date},
            {QStringLiteral("prescription_type"), QStringLiteral("standard")},
            {QStringLiteral("is_ald"), 0},
            {QStringLiteral("notes"), QString()},
            {QStringLiteral("status"), QStringLiteral("active")}};
}

} // namespace prescription_rules
