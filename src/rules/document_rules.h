#pragma once

// The rules of the new-document form that need no window: the types it
// offers, the built-in texts, the placeholder filling, the lab-test
// request, and what a save stores.

#include "core/record.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace document_rules {

// What an unknown value prints as in a text to be completed by hand.
inline const QString BLANK_LINE = QStringLiteral("_______________");
inline const QString MSG_PATIENT_REQUIRED = QStringLiteral("Patient obligatoire.");
inline const QString BILAN_TYPE = QStringLiteral("Demande de bilan");

// The values the placeholders stand for; a patient is given only when the
// form's patient entry names an existing one.
struct FillContext {
    QString doctor_name;
    QMap<QString, QString> settings;
    QDate today;
    QString recipient;
    std::optional<db::Record> patient;
    // The reason of the patient's latest consultation (empty when none).
    QString last_reason;
};

// The doctor printed on documents: the doctor in charge, else the current
// user's last name.
QString doctor_name(const QString& active_doctor_name, const db::Record* current_user);

// Replaces each placeholder by its value in one pass over the text, so a
// value that itself holds a bracketed word is kept as it is. Other
// bracketed words stay as written.
QString fill_template(const QString& text, const FillContext& context);

// The built-in text of "Certificat medical", "Arret de travail" or "Lettre
// d'orientation", unfilled; empty for any other type.
QString builtin_template(const QString& type_name);

// The lab-test request; categories is nothing when the catalogue could not
// be read.
QString bilan_content(const FillContext& context,
                      const std::optional<std::vector<db::BilanCategory>>& categories);

// The text proposed for a type: the first custom template of that name
// (templates in name order), the lab-test request, a built-in text, or
// empty. The catalogue is read only for the lab-test request.
QString template_content(const QString& type_name, const db::Records& custom_templates,
                         const FillContext& context,
                         const std::function<std::optional<std::vector<db::BilanCategory>>()>& catalogue);

// The type list: the eight labels, then each custom template name not yet
// in it, in name order.
QStringList type_choices(const db::Records& custom_templates);
// Only referral letters and lab-test requests have a recipient.
bool has_recipient(const QString& type_name);
// The recipients of the setting destinataires; anything but a JSON array of
// texts counts as none.
QStringList recipients(const QString& json_text);

// The stored code of a type; a custom template's name gives "other".
QString document_type_code(const QString& type_name);
// The record a save inserts: the trimmed title, or the type's name when it
// is empty, and the trimmed content.
db::Record new_document_record(qint64 patient_id, const QString& type_name, const QString& title,
                               const QString& content);

} // namespace document_rules
