/*
 * Formats catalogue records, file sizes and import counts as display texts, and reads the dialogs'
 * typed prices, percentages and medication names back into values. The functions share no state;
 * medication_suggestion and medication_name_of are a pair, as the second cuts at the separators
 * the first writes.
 */
#include "rules/catalogue_rules.h"

#include "rules/settings_rules.h"

#include <cmath>

namespace catalogue_rules {

QString convention_mode_text(const db::Record& convention) {
    return convention[u"discount_type"].to_text() == QLatin1String("percentage")
               ? QStringLiteral("Reduction %")
               : QStringLiteral("Tarifs dedies");
}

QString convention_reduction_text(const db::Record& convention) {
    if (convention[u"discount_type"].to_text() != QLatin1String("percentage"))
        return QStringLiteral("Par acte");
    return db::real_text(convention[u"discount_percent"].to_double()) + u'%';
}

QString whatsapp_preview(const QString& message) {
    if (message.size() <= 60)
        return message;
    return message.left(60) + QStringLiteral("...");
}

PriceEntry read_act_price(const QString& typed) {
    const QString text = typed.trimmed();
    // An empty box and a bad text both give no price, and valid alone tells them apart.
    if (text.isEmpty())
        return {};
    const std::optional<double> price = settings_rules::read_price(text);
    if (!price)
        return {false, std::nullopt};
    return {true, price};
}

std::optional<double> read_percentage(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    // A decimal comma counts as a point: "12,5" gives 12.5.
    const double value = QString(trimmed).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

QString medication_name_of(const QString& search_text) {
    QString name = search_text;
    // For "NAME (GENERIC) - FORM" the parenthesis already ends the name; the dash cut serves texts
    // without one.
    const qsizetype paren = name.indexOf(QStringLiteral(" ("));
    if (paren >= 0)
        name = name.left(paren);
    const qsizetype dash = name.indexOf(QStringLiteral(" - "));
    if (dash >= 0)
        name = name.left(dash);
    return name.trimmed();
}

QString medication_suggestion(const db::Record& medication) {
    // One arg call fills all four places at once, so a "%3" inside a name stays as text.
    return QStringLiteral("%1 (%2) - %3 %4")
        .arg(medication[u"name"].to_text(), medication[u"generic_name"].to_text(),
             medication[u"form"].to_text(), medication[u"dosages"].to_text());
}

QString first_dosage(const QString& dosages) {
    return dosages.section(u',', 0, 0).trimmed();
}

QString proposed_backup_name(const QDate& today) {
    return QStringLiteral("calvenor_backup_%1.db").arg(today.toString(QStringLiteral("yyyyMMdd")));
}

QString patient_import_message(int imported, int skipped, int errors) {
    QString text = QStringLiteral("%1 patients importes, %2 ignores.").arg(imported).arg(skipped);
    if (errors > 0)
        text += QStringLiteral("\n%1 erreur(s).").arg(errors);
    return text;
}

QString size_in_kilobytes(qint64 bytes) {
    // 12800 bytes / 1024 = 12.5; dividing as double keeps the decimal.
    return QStringLiteral("Taille: %1 Ko").arg(QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1));
}

} // namespace catalogue_rules
