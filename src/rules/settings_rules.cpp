/*
 * Checks what is typed in the settings boxes and converts prices and working days between text and
 * values. Number boxes go through first_number_error, which reads each text with read_whole and
 * tests its range with fits; check_agenda reuses it for the slot duration before looking at the
 * times. Checks stop at the first refusal and return its message, an empty text meaning
 * acceptance.
 */
#include "rules/settings_rules.h"

#include "utils/constants.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace settings_rules {

std::optional<qint64> read_whole(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern puts no limit on length, so the conversion can still overflow:
    // 9223372036854775808 is one too many for 64 bits and is refused.
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

QString field_name(const QString& label) {
    QString name = label.trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    // Trimmed again for the blank that may stand before the colon: "Marge :" becomes "Marge " and
    // then "Marge".
    return name.trimmed();
}

QString number_error(const NumberCheck& check) {
    const QString name = field_name(check.label);
    switch (check.kind) {
    case NumberKind::NonNegative:
        return QStringLiteral("%1 : un nombre entier positif ou nul est attendu.").arg(name);
    case NumberKind::Positive:
        break;
    }
    return QStringLiteral("%1 : un nombre entier superieur a zero est attendu.").arg(name);
}

// Zero is the one value on which the two kinds differ.
bool fits(qint64 value, NumberKind kind) {
    switch (kind) {
    case NumberKind::NonNegative:
        return value >= 0;
    case NumberKind::Positive:
        break;
    }
    return value > 0;
}

} // namespace

QString first_number_error(const std::vector<NumberCheck>& checks) {
    for (const NumberCheck& check : checks) {
        // Blank text is settled here because read_whole refuses it, which would turn an allowed
        // empty box into an error.
        if (check.text.trimmed().isEmpty()) {
            if (check.empty_allowed)
                continue;
            return number_error(check);
        }
        const std::optional<qint64> value = read_whole(check.text);
        if (!value || !fits(*value, check.kind))
            return number_error(check);
    }
    return {};
}

std::optional<double> read_price(const QString& text) {
    // Blanks of any kind between groups of three digits, as typed or pasted;
    // a price is written to the centime.
    static const QRegularExpression grouped(
        QStringLiteral("^(?:[0-9]{1,3}(?:[ \\x{00A0}\\x{202F}][0-9]{3})+|[0-9]+)(?:[.,]([0-9]{1,2}))?$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    // The pattern takes no sign, so negative amounts stop here, as does uneven grouping: "1 50" is
    // refused, "1 500" accepted.
    if (!grouped.match(trimmed).hasMatch())
        return std::nullopt;
    QString plain;
    plain.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (c.isDigit())
            plain += c;
        else if (c == u'.' || c == u',')
            plain += u'.';
    }
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // A very long run of digits passes the pattern but may exceed what a double holds, hence the
    // test for a finite value as well as the upper limit.
    if (!ok || !std::isfinite(value) || value > constants::MAX_AMOUNT)
        return std::nullopt;
    return value;
}

QString price_error(const QString& label) {
    return QStringLiteral("%1 : un montant en dinars de 0 a %2 est attendu, au centime pres "
                          "(par exemple 1500 ou 1 500,50).")
        .arg(field_name(label), constants::format_currency(constants::MAX_AMOUNT));
}

QString act_price_text(double price) {
    return constants::group_thousands(constants::price_text(price));
}

// Hours need two digits, so "8:30" is refused; check_agenda depends on this fixed width to compare
// times as text.
bool is_time_of_day(const QString& text) {
    static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return time.match(text).hasMatch();
}

QString check_agenda(const AgendaValues& values) {
    const QString slot = first_number_error(
        {{QStringLiteral("Duree creneau (min)"), values.slot_duration, NumberKind::Positive, false}});
    if (!slot.isEmpty())
        return slot;
    const auto time_error = [](const QString& label) {
        return QStringLiteral("%1 : une heure au format HH:MM est attendue (par exemple 08:30).").arg(label);
    };
    if (!is_time_of_day(values.work_start))
        return time_error(QStringLiteral("Heure debut"));
    if (!is_time_of_day(values.work_end))
        return time_error(QStringLiteral("Heure fin"));
    // Text order equals time order only because both values have passed is_time_of_day: "09:00"
    // sorts before "17:30". Equal times are refused too.
    if (values.work_end <= values.work_start)
        return QStringLiteral("Heure fin : l'heure de fin doit suivre l'heure de debut.");
    if (!values.lunch_start.isEmpty() && !is_time_of_day(values.lunch_start))
        return time_error(QStringLiteral("Pause dejeuner debut"));
    if (!values.lunch_end.isEmpty() && !is_time_of_day(values.lunch_end))
        return time_error(QStringLiteral("Pause dejeuner fin"));
    return {};
}

std::array<bool, 7> read_work_days(const QString& stored) {
    std::array<bool, 7> ticked{};
    const QStringList pieces = stored.split(u',');
    // Pieces are compared whole, and order or repetition does not matter: "4,0,4" ticks Sunday and
    // Thursday. An empty text ticks no day.
    for (int i = 0; i < 7; ++i)
        ticked[static_cast<size_t>(i)] = pieces.contains(QString::number(i));
    return ticked;
}

QString work_days_text(const std::array<bool, 7>& ticked) {
    QStringList days;
    for (int i = 0; i < 7; ++i)
        if (ticked[static_cast<size_t>(i)])
            days << QString::number(i);
    return days.join(u',');
}

} // namespace settings_rules
