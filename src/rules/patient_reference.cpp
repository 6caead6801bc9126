/*
 * Writes a patient as a name followed by the identifier in parentheses, and reads that identifier
 * back from the text of a picker, so reference_of and patient_id_of must agree on the format.
 */
#include "rules/patient_reference.h"

#include "database/patients.h"

namespace patient_reference {

QString reference_of(const db::Record& patient) {
    return QStringLiteral("%1 %2 (%3)")
        .arg(patient.text(u"last_name"), patient.text(u"first_name"), patient.text(u"id"));
}

QStringList references_of(const db::Records& patients) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(patients.size()));
    for (const db::Record& p : patients)
        out << reference_of(p);
    return out;
}

std::optional<qint64> patient_id_of(const QString& text) {
    // The last parenthesis counts, so one inside a name does no harm. The closing one may be
    // missing: "Last First (12" still gives 12.
    const qsizetype open = text.lastIndexOf(u'(');
    if (open < 0)
        return std::nullopt;
    QString inside = text.mid(open + 1);
    inside.remove(u')');
    inside = inside.trimmed();
    // Digits only, an optional sign aside: "12" and "+12", never "1 2".
    bool ok = false;
    const qint64 id = inside.toLongLong(&ok);
    if (!ok || inside.isEmpty())
        return std::nullopt;
    return id;
}

QStringList suggestions_for(const QString& typed) {
    return references_of(db::get_patient_names(typed));
}

} // namespace patient_reference
