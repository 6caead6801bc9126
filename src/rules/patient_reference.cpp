#include "rules/patient_reference.h"

namespace patient_reference {

QString patient_reference(const db::Record& patient) {
    return QStringLiteral("%1 %2 (%3)")
        .arg(patient.text(u"last_name"), patient.text(u"first_name"), patient.text(u"id"));
}

std::optional<qint64> patient_id_from_reference(const QString& text) {
    const qsizetype open = text.lastIndexOf(u'(');
    if (open < 0 || !text.contains(u')'))
        return std::nullopt;
    QString inside = text.mid(open + 1);
    inside.remove(u')');
    inside = inside.trimmed();
    // Digits only: toLongLong would also take a sign or blanks inside.
    if (inside.isEmpty() || inside.size() > 18)
        return std::nullopt;
    for (const QChar c : inside)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return inside.toLongLong();
}

} // namespace patient_reference
