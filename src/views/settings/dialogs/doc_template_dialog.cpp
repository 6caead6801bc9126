/*
 * Fills a form with one document template and writes it back. The constructor starts from the
 * stored record, or from an empty one when there is no id, and adds the widgets to body() in the
 * order they appear, with finish() after the last. store() reads the same widgets and passes the
 * id it gets back to keep_id().
 */
#include "views/settings/dialogs/doc_template_dialog.h"

#include "database/catalogues.h"
#include "views/base/labelled_field.h"
#include "views/base/style.h"
#include "views/settings/settings_section.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

DocTemplateDialog::DocTemplateDialog(QWidget* parent, std::optional<qint64> template_id, Callback callback)
    : CatalogueDialog(parent, template_id, std::move(callback),
                      {QStringLiteral("Modifier modele"), QStringLiteral("Nouveau modele de document"), 700,
                       550, QStringLiteral("Le nom est obligatoire.")}) {
    const db::Record record =
        template_id ? stored_record(db::get_custom_template(*template_id)) : db::Record();
    add_name_field(QStringLiteral("Nom du modele *"), 40, record[u"name"].to_text(), true);
    body()->addWidget(dialog_title(this, QStringLiteral("Categorie")));
    m_category = new QComboBox(this);
    m_category->setEditable(true);
    m_category->addItems({QStringLiteral("Certificat"), QStringLiteral("Arret"),
                          QStringLiteral("Orientation"), QStringLiteral("Rapport"),
                          QStringLiteral("Aptitude"), QStringLiteral("Autre")});
    m_category->setFont(app_font(10));
    fix_width_chars(m_category, 25);
    fit_popup_width(m_category);
    // This has to come after addItems: adding to an empty combo box selects its first entry, so a
    // template without a category would otherwise open as "Certificat".
    m_category->setEditText(record[u"category"].to_text());
    body()->addWidget(m_category);
    body()->addWidget(dialog_title(this, QStringLiteral("Contenu du modele")));
    body()->addWidget(
        dialog_hint(this, QStringLiteral("Variables: [NOM_MEDECIN] [PATIENT_NOM] [PATIENT_PRENOM] "
                                         "[DATE] [VILLE] [CABINET] [DESTINATAIRE] [MOTIF]")));
    // The 1 given to addWidget below makes this box take the spare height.
    m_content = dialog_text(this, QStringLiteral("Courier New"), 18, record[u"content"].to_text());
    body()->addWidget(m_content, 1);
    finish();
}

void DocTemplateDialog::store() {
    const QString category = m_category->currentText().trimmed();
    // The category is free text, so one outside the list is stored as typed. One left blank or
    // made of spaces is stored as "Autre".
    keep_id(db::save_custom_template(
        {{QStringLiteral("name"), name_entry()->text().trimmed()},
         {QStringLiteral("category"), category.isEmpty() ? QStringLiteral("Autre") : category},
         {QStringLiteral("content"), m_content->toPlainText().trimmed()}},
        record_id()));
}
