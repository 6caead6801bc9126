/*
 * Carries a consultation between its stored record, the form and the rows saved beside it.
 * read_form is the centre: it takes the typed texts by column key, runs the vital signs through
 * read_vital, checks the blood pressure pair, adds the BMI and returns either a full record or the
 * first error. vitals_row derives the measurement row from a consultation record. vital_fields and
 * text_columns are shared tables whose order sets the order of the record's columns. The remaining
 * functions prepare display texts, act choices and attachment names.
 */
#include "rules/consultation_rules.h"

#include "utils/constants.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace consultation_rules {

namespace {

const QString kPatientId = QStringLiteral("patient_id");
const QString kDate = QStringLiteral("consultation_date");
const QString kBmi = QStringLiteral("bmi");

const QRegularExpression& real_pattern() {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return re;
}
const QRegularExpression& whole_pattern() {
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    return re;
}

// A typed weight or height for the live index: empty counts as 0, anything
// that is not a real number gives nothing.
std::optional<double> typed_number(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    if (!real_pattern().match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

bool non_zero(const db::Value& v) {
    return !v.is_null() && v.to_double() != 0.0;
}

} // namespace

QStringList list_row(const db::Record& c) {
    return {c.text(u"id"), constants::format_date(c.text(u"consultation_date")), c.text(u"patient_name"),
            c.text(u"reason").left(LIST_TEXT_CHARS), c.text(u"diagnosis").left(LIST_TEXT_CHARS)};
}

const std::vector<VitalField>& vital_fields() {
    // Column key, label, kind, then the lowest and highest value accepted. read_form and
    // vitals_row both walk this list, so a new entry takes part in both.
    static const std::vector<VitalField> fields = {
        {QStringLiteral("weight"), QStringLiteral("Poids(kg)"), VitalKind::Real, 0.2, 500},
        {QStringLiteral("height"), QStringLiteral("Taille(cm)"), VitalKind::Real, 20, 280},
        {QStringLiteral("systolic_bp"), QStringLiteral("TA sys"), VitalKind::Whole, 40, 300},
        {QStringLiteral("diastolic_bp"), QStringLiteral("TA dia"), VitalKind::Whole, 20, 200},
        {QStringLiteral("heart_rate"), QStringLiteral("FC"), VitalKind::Whole, 20, 300},
        {QStringLiteral("temperature"), QStringLiteral("Temp."), VitalKind::Real, 30, 45},
        {QStringLiteral("spo2"), QStringLiteral("SpO2%"), VitalKind::Whole, 50, 100},
        {QStringLiteral("blood_glucose"), QStringLiteral("Glyc."), VitalKind::Real, 0.1, 1500},
    };
    return fields;
}

const QStringList& text_columns() {
    // reason and symptoms have to stay the first two: read_form puts those before the vital signs
    // by index.
    static const QStringList columns = {QStringLiteral("reason"),         QStringLiteral("symptoms"),
                                        QStringLiteral("clinical_exam"),  QStringLiteral("diagnosis"),
                                        QStringLiteral("diagnosis_code"), QStringLiteral("treatment"),
                                        QStringLiteral("notes"),          QStringLiteral("follow_up")};
    return columns;
}

VitalReading read_vital(const VitalField& field, const QString& text) {
    const QString t = text.trimmed();
    // An empty box is no error: the value stays null and no range applies.
    if (t.isEmpty())
        return {};
    db::Value value;
    if (field.kind == VitalKind::Whole) {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        // The pattern fixes the form and ok catches what 64 bits cannot hold, such as a number of
        // 30 digits.
        if (!whole_pattern().match(t).hasMatch() || !ok)
            return {{}, QStringLiteral("%1 : \"%2\" n'est pas un nombre entier.").arg(field.label, t)};
        value = n;
    } else {
        // A text that fails the pattern becomes NaN, so the one isfinite test below refuses it
        // together with a number too large for a double.
        const double v =
            real_pattern().match(t).hasMatch() ? t.toDouble() : std::numeric_limits<double>::quiet_NaN();
        if (!std::isfinite(v))
            return {{},
                    QStringLiteral("%1 : \"%2\" n'est pas un nombre (point comme separateur decimal).")
                        .arg(field.label, t)};
        value = v;
    }
    const double v = value.to_double();
    // Both limits are allowed: a temperature of 45 passes, 45.1 is refused.
    if (v < field.min || v > field.max)
        return {{},
                QStringLiteral("%1 : \"%2\" n'est pas une valeur possible (de %3 a %4).")
                    .arg(field.label, t, QString::number(field.min), QString::number(field.max))};
    return {std::move(value), {}};
}

QString vital_text(const db::Value& stored) {
    return stored.to_text();
}

QString bmi_text(const QString& weight_text, const QString& height_text) {
    const auto weight = typed_number(weight_text);
    const auto height = typed_number(height_text);
    // An empty box reads as 0 and ends at the dash like an unreadable one, so the live index shows
    // no error while typing.
    if (weight && height && *weight > 0 && *height > 0)
        if (const auto bmi = constants::calculate_bmi(*weight, *height))
            return QStringLiteral("IMC: ") + db::real_text(*bmi);
    return QStringLiteral("IMC: -");
}

QString stored_bmi_text(const db::Value& bmi) {
    if (!non_zero(bmi))
        return QStringLiteral("IMC: -");
    return QStringLiteral("IMC: ") + bmi.to_text();
}

std::vector<ActChoice> act_choices(const db::Records& active_acts,
                                   const std::optional<db::Records>& stored_acts) {
    std::vector<ActChoice> out;
    out.reserve(active_acts.size());
    for (const db::Record& act : active_acts) {
        ActChoice c{act.integer(u"id"), act.text(u"name"), act.text(u"code"), act.real(u"default_price"),
                    false};
        // A stored list, even an empty one, decides the ticks alone; without one, an act coded "C"
        // starts ticked. Stored acts that are not among the active ones get no choice.
        if (stored_acts) {
            for (const db::Record& s : *stored_acts)
                if (s.integer(u"act_id") == c.id)
                    c.ticked = true;
        } else {
            c.ticked = c.code == u"C";
        }
        out.push_back(std::move(c));
    }
    return out;
}

db::ActPrices ticked_act_prices(const std::vector<ActChoice>& choices) {
    db::ActPrices out;
    for (const ActChoice& c : choices)
        if (c.ticked)
            out.emplace_back(c.id, constants::round_to_cents(c.price));
    return out;
}

FormData read_form(const FormInput& input) {
    if (!input.patient_id)
        return {{}, MSG_PATIENT_REQUIRED};
    const QString typed_date = input.date_text.trimmed();
    const QString date = constants::parse_date_input(typed_date);
    if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
        return {
            {},
            QStringLiteral("Date : \"%1\" n'est pas une date (JJ/MM/AAAA ou AAAA-MM-JJ).").arg(typed_date)};

    // A key missing from the input reads like an empty box, so it gives an empty text or no value
    // instead of an error.
    const auto typed = [&](const QString& key) {
        const auto it = input.texts.find(key);
        return it == input.texts.end() ? QString() : it->second;
    };
    db::Record r;
    r.append(kPatientId, *input.patient_id);
    r.append(kDate, date);
    // Form order: reason and symptoms, the vital signs, then the rest.
    const QStringList& texts = text_columns();
    for (int i = 0; i < 2; ++i)
        r.append(texts[i], typed(texts[i]).trimmed());
    for (const VitalField& f : vital_fields()) {
        // The first bad reading ends the form with an empty record; later fields are not looked
        // at.
        VitalReading reading = read_vital(f, typed(f.key));
        if (!reading.error.isEmpty())
            return {{}, reading.error};
        r.append(f.key, std::move(reading.value));
    }
    for (int i = 2; i < texts.size(); ++i)
        r.append(texts[i], typed(texts[i]).trimmed());
    const db::Value& systolic = r[u"systolic_bp"];
    const db::Value& diastolic = r[u"diastolic_bp"];
    // Compared only when both were given; 120 over 80 passes, 120 over 120 is refused.
    if (!systolic.is_null() && !diastolic.is_null() && diastolic.to_int() >= systolic.to_int())
        return {{},
                QStringLiteral("TA dia : la pression diastolique (%1) doit etre inferieure a la systolique "
                               "(%2).")
                    .arg(diastolic.to_int())
                    .arg(systolic.to_int())};

    const db::Value& weight = r[u"weight"];
    const db::Value& height = r[u"height"];
    db::Value bmi;
    // The bmi key is appended even when weight or height is missing, then with a default value, so
    // the record's columns stay the same.
    if (non_zero(weight) && non_zero(height))
        bmi = constants::calculate_bmi(weight.to_double(), height.to_double());
    r.append(kBmi, bmi);
    return {std::move(r), {}};
}

std::optional<db::Record> vitals_row(const db::Record& c) {
    // Weight, systolic pressure or temperature has to be present and non-zero; a consultation with
    // just a heart rate gives no row.
    if (!non_zero(c[u"weight"]) && !non_zero(c[u"systolic_bp"]) && !non_zero(c[u"temperature"]))
        return std::nullopt;
    db::Record row;
    row.append(kPatientId, c[kPatientId]);
    row.append(QStringLiteral("measurement_date"), c[kDate]);
    QStringList keys;
    for (const VitalField& f : vital_fields()) {
        keys << f.key;
        if (f.key == u"height")
            keys << kBmi;
    }
    // A null value leaves its key out of the row, whereas a stored 0 is copied.
    for (const QString& key : keys)
        if (!c[key].is_null())
            row.append(key, c[key]);
    return row;
}

db::Record attachment_row(qint64 patient_id, const QString& file_name, const QString& stored_path,
                          const QString& label) {
    const QString trimmed = label.trimmed();
    // The same text fills description and label; attachment_caption reads label first and falls
    // back to description.
    return {{kPatientId, patient_id},
            {QStringLiteral("file_name"), file_name},
            {QStringLiteral("file_path"), stored_path},
            {QStringLiteral("file_type"), file_type_of(file_name)},
            {QStringLiteral("description"), trimmed},
            {QStringLiteral("label"), trimmed}};
}

QString file_type_of(const QString& file_name) {
    qsizetype start = 0;
    // Leading dots do not start an extension: ".profile" gives start 1 and last dot 0, hence no
    // type. "scan.tar.gz" gives ".gz", and a name without a dot has -1 and gives none.
    while (start < file_name.size() && file_name[start] == u'.')
        ++start;
    const qsizetype dot = file_name.lastIndexOf(u'.');
    if (dot < start)
        return QString();
    return file_name.mid(dot);
}

QString free_file_name(const QString& file_name, const std::function<bool(const QString&)>& taken) {
    if (!taken(file_name))
        return file_name;
    const QString ext = file_type_of(file_name);
    const QString stem = file_name.left(file_name.size() - ext.size());
    // With "scan.pdf" and "scan (1).pdf" taken, the result is "scan (2).pdf". Each try starts from
    // the original stem, so numbers do not pile up. The loop ends only once taken returns false.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), ext);
        if (!taken(candidate))
            return candidate;
    }
}

QString attachment_caption(const db::Record& a) {
    QString text = a.text(u"label");
    if (text.isEmpty())
        text = a.text(u"description");
    return text.isEmpty() ? QString() : u'[' + text + u']';
}

} // namespace consultation_rules
