/*
 * Produces the proposed text of a new document and the record that stores it. template_content
 * makes the choice: a custom template first, then the lab-test request, then a built-in text.
 * Custom and built-in texts go through fill_template, which takes its values from
 * placeholder_values, while bilan_content writes the context's values straight into its lines.
 * Types are known by their displayed label throughout, compared exactly, and document_type_code
 * turns that label into a code only when the record is built.
 */
#include "rules/document_rules.h"

#include "utils/constants.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace document_rules {

namespace {

// These labels select the built-in text and the recipient field by exact comparison, so a change
// of case or spacing here makes a type lose both.
const QString kCertificate = QStringLiteral("Certificat medical");
const QString kSickLeave = QStringLiteral("Arret de travail");
const QString kReferral = QStringLiteral("Lettre d'orientation");

QString patient_full_name(const db::Record& patient) {
    return patient.text(u"last_name").toUpper() + QLatin1Char(' ') + patient.text(u"first_name");
}

QString date_text(const QDate& day) {
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

// The value of each placeholder word, without its brackets.
QMap<QString, QString> placeholder_values(const FillContext& c) {
    // The address stands in only for an empty city. A city made of blanks is kept here, and
    // fill_template then treats it as no town.
    QString city = c.settings.value(QStringLiteral("cabinet_city"));
    if (city.isEmpty())
        city = c.settings.value(QStringLiteral("cabinet_address"));
    // Defaults for a form without a patient. Values to be completed by hand get BLANK_LINE; first
    // name and age stay empty because the single line of PATIENT_NOM already leaves room for the
    // whole name.
    QMap<QString, QString> values{
        {QStringLiteral("NOM_MEDECIN"), c.doctor_name},
        {QStringLiteral("VILLE"), city},
        {QStringLiteral("DATE"), date_text(c.today)},
        {QStringLiteral("CABINET"), c.settings.value(QStringLiteral("cabinet_name"))},
        {QStringLiteral("DESTINATAIRE"), c.recipient.isEmpty() ? BLANK_LINE : c.recipient},
        {QStringLiteral("PATIENT_NOM"), BLANK_LINE},
        {QStringLiteral("PATIENT_PRENOM"), QString()},
        {QStringLiteral("PATIENT_AGE"), QString()},
        {QStringLiteral("MOTIF"), BLANK_LINE},
    };
    // PATIENT_NOM receives the last and first names together, so a template that adds
    // PATIENT_PRENOM after it prints the first name twice.
    if (c.patient) {
        values[QStringLiteral("PATIENT_NOM")] = patient_full_name(*c.patient);
        values[QStringLiteral("PATIENT_PRENOM")] = c.patient->text(u"first_name");
        const QString age = constants::calculate_age(c.patient->text(u"birth_date"), c.today);
        // The unit is added only to a known age, so an unknown one does not print a lone "ans".
        values[QStringLiteral("PATIENT_AGE")] = age.isEmpty() ? QString() : age + QStringLiteral(" ans");
        // Without an earlier reason MOTIF keeps its line to fill in.
        if (!c.last_reason.isEmpty())
            values[QStringLiteral("MOTIF")] = c.last_reason;
    }
    return values;
}

} // namespace

QString doctor_name(const QString& active_doctor_name, const db::Record* current_user) {
    // current_user may be null; the result is then the active doctor's name, even when that is
    // empty.
    if (!active_doctor_name.isEmpty() || !current_user)
        return active_doctor_name;
    return current_user->text(u"last_name");
}

QString fill_template(const QString& template_text, const FillContext& context) {
    // Only capitals and underscores count as a placeholder word, so a tick box "[ ]" or a word in
    // small letters is never looked up.
    static const QRegularExpression kPlaceholder(QStringLiteral("\\[([A-Z_]+)\\]"));
    // Without a town "Fait a [VILLE], le [DATE]" reads "Fait le [DATE]",
    // not "Fait a , le".
    static const QRegularExpression kAtTown(QStringLiteral("(?<!\\S)[a\\x{e0}] \\[VILLE\\],? (?=le\\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QMap<QString, QString> values = placeholder_values(context);
    QString text = template_text;
    // This must come before the filling, since the pattern looks for the bracketed word itself. A
    // VILLE outside that phrase stays and is replaced by the empty value.
    if (values.value(QStringLiteral("VILLE")).trimmed().isEmpty())
        text.remove(kAtTown);
    QString out;
    out.reserve(text.size());
    // End of the last replaced placeholder: text from here on has not been copied to out yet.
    qsizetype from = 0;
    for (auto it = kPlaceholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto value = values.constFind(m.captured(1));
        // An unknown word leaves from where it is, so the next copy carries it along. In "[FOO]
        // [DATE]" the first match changes nothing, then the second copies the six characters
        // "[FOO] " before the date.
        if (value == values.constEnd())
            continue;
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += *value;
        from = m.capturedEnd();
    }
    // Copies what follows the last replacement, or the whole text when there was none.
    out += QStringView(text).mid(from);
    return out;
}

QString builtin_template(const QString& type_name) {
    // For an unknown type the list stays empty and joins to an empty string, which
    // template_content takes as having no built-in text.
    QStringList lines;
    if (type_name == kCertificate) {
        lines = {"Je soussigne(e), Docteur [NOM_MEDECIN],",
                 "certifie avoir examine ce jour [DATE]:",
                 "",
                 "[PATIENT_NOM]",
                 "",
                 "Certificat remis en mains propres.",
                 "",
                 "Fait a [VILLE], le [DATE]",
                 "Dr [NOM_MEDECIN]"};
    } else if (type_name == kSickLeave) {
        lines = {"CERTIFICAT D'ARRET DE TRAVAIL",
                 "",
                 "Je soussigne(e), Docteur [NOM_MEDECIN],",
                 "certifie que l'etat de sante de:",
                 "[PATIENT_NOM]",
                 "",
                 "Necessite un arret de travail:",
                 "Du: ___/___/______",
                 "Au: ___/___/______",
                 "",
                 "Fait a [VILLE], le [DATE]",
                 "Dr [NOM_MEDECIN]"};
    } else if (type_name == kReferral) {
        lines = {"Docteur [NOM_MEDECIN]",
                 "",
                 "A l'attention du Docteur [DESTINATAIRE]",
                 "",
                 "Objet: [PATIENT_NOM]",
                 "",
                 "Cher(e) Confrere/Consoeur,",
                 "",
                 "Je vous adresse [PATIENT_NOM] pour [MOTIF].",
                 "",
                 "Confraternellement,",
                 "Dr [NOM_MEDECIN]"};
    }
    return lines.join(QLatin1Char('\n'));
}

// The result is final text and does not pass through fill_template, so bracketed words in category
// or item names are printed as they are.
QString bilan_content(const FillContext& context,
                      const std::optional<std::vector<db::BilanCategory>>& categories) {
    QStringList lines = {QStringLiteral("DEMANDE DE BILAN"), QString(),
                         QStringLiteral("Dr ") + context.doctor_name,
                         QStringLiteral("Date: ") + date_text(context.today), QString()};
    if (context.patient)
        lines << QStringLiteral("Patient: ") + patient_full_name(*context.patient) << QString();
    if (!context.recipient.isEmpty())
        lines << QStringLiteral("A l'attention de: ") + context.recipient << QString();
    lines << QStringLiteral("Veuillez pratiquer le bilan suivant:") << QString(40, QLatin1Char('='))
          << QString();
    if (!categories) {
        lines << QStringLiteral("(Aucun examen configure)");
    } else {
        for (const db::BilanCategory& category : *categories) {
            // A category without items is left out, so that no heading stands above an empty list.
            if (category.items.empty())
                continue;
            lines << QStringLiteral(">> ") + category.category.text(u"category_name") + QLatin1Char(':');
            for (const db::Record& item : category.items)
                lines << QStringLiteral("   [ ] ") + item.text(u"item_name");
            lines << QString();
        }
    }
    lines << QString() << QStringLiteral("Merci.") << QStringLiteral("Dr ") + context.doctor_name;
    return lines.join(QLatin1Char('\n'));
}

QString template_content(const QString& type_name, const db::Records& custom_templates,
                         const FillContext& context,
                         const std::function<std::optional<std::vector<db::BilanCategory>>()>& catalogue) {
    // Custom templates come first, so one named like a standard type replaces its text. The first
    // match ends the search even when its content is empty.
    for (const db::Record& t : custom_templates)
        if (t.text(u"name") == type_name)
            return fill_template(t.text(u"content"), context);
    // The catalogue is called only here, after the custom templates: a custom template of this
    // name avoids the read altogether.
    if (type_name == BILAN_TYPE)
        return bilan_content(context, catalogue());
    const QString builtin = builtin_template(type_name);
    return builtin.isEmpty() ? QString() : fill_template(builtin, context);
}

QStringList type_choices(const db::Records& custom_templates) {
    QStringList choices;
    for (const auto& [code, label] : constants::DOCUMENT_TYPES)
        choices << label;
    for (const db::Record& t : custom_templates) {
        const QString name = t.text(u"name");
        // A template named like a standard label adds no second entry; choosing that label still
        // gives the custom text, through template_content. Templates sharing a name also appear
        // once.
        if (!choices.contains(name))
            choices << name;
    }
    return choices;
}

bool has_recipient(const QString& type_name) {
    return type_name == kReferral || type_name == BILAN_TYPE;
}

QStringList recipients(const QString& json_text) {
    // Text that does not parse gives a null document, which is not an array and so ends as an
    // empty list.
    const QJsonDocument doc = QJsonDocument::fromJson(json_text.toUtf8());
    QStringList out;
    if (!doc.isArray())
        return out;
    for (const QJsonValue& v : doc.array())
        if (v.isString())
            out << v.toString();
    return out;
}

QString document_type_code(const QString& type_name) {
    for (const auto& [code, label] : constants::DOCUMENT_TYPES)
        if (label == type_name)
            return code;
    return QStringLiteral("other");
}

db::Record new_document_record(qint64 patient_id, const QString& type_name, const QString& title,
                               const QString& content) {
    // A title made only of blanks counts as empty and gives way to the type's name.
    const QString trimmed_title = title.trimmed();
    return {{QStringLiteral("patient_id"), patient_id},
            {QStringLiteral("document_type"), document_type_code(type_name)},
            {QStringLiteral("title"), trimmed_title.isEmpty() ? type_name : trimmed_title},
            {QStringLiteral("content"), content.trimmed()}};
}

} // namespace document_rules
