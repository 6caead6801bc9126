/*
 * Edits a WhatsApp message template as a name and a text. The constructor loads the stored record,
 * or an empty one for a new template, and store() writes the trimmed fields back and hands the
 * resulting id to keep_id().
 */
#include "views/settings/dialogs/whatsapp_template_dialog.h"

#include "database/catalogues.h"
#include "views/base/style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

WhatsAppTemplateDialog::WhatsAppTemplateDialog(QWidget* parent, std::optional<qint64> template_id,
                                               Callback callback)
    : CatalogueDialog(parent, template_id, std::move(callback),
                      {QStringLiteral("Modifier modele WhatsApp"), QStringLiteral("Nouveau modele WhatsApp"),
                       600, 400, QStringLiteral("Nom obligatoire.")}) {
    const db::Record record =
        template_id ? stored_record(db::get_whatsapp_template(*template_id)) : db::Record();
    add_name_field(QStringLiteral("Nom du modele *"), 35, record[u"name"].to_text());
    body()->addWidget(dialog_title(this, QStringLiteral("Message")));
    body()->addWidget(
        dialog_hint(this, QStringLiteral("Variables: [PATIENT_PRENOM] [PATIENT_NOM] [NOM_MEDECIN] "
                                         "[CABINET] [DATE] [DATE_RDV] [HEURE_RDV]")));
    m_message = dialog_text(this, app_font_family(), 10, record[u"message"].to_text());
    // The stretch of 1 gives the message box the height that the rows above leave.
    body()->addWidget(m_message, 1);
    finish();
}

void WhatsAppTemplateDialog::store() {
    // is_active is written as 1 at every save, so editing a template that was inactive also makes
    // it active. The dialog has no field for it.
    keep_id(db::save_whatsapp_template({{QStringLiteral("name"), name_entry()->text().trimmed()},
                                        {QStringLiteral("message"), m_message->toPlainText().trimmed()},
                                        {QStringLiteral("is_active"), 1}},
                                       record_id()));
}
