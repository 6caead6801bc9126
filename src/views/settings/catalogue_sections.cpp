/*
 * Runs the settings cards that list catalogue records, plus the card of lab tests. For the lists,
 * a shared base builds the card from the Layout a section returns and sends its buttons to
 * create_record, edit_record or delete_record, which end in the section's own open_dialog or
 * delete_stored. The selected record is known by the text in column 0, so list_rows must put the
 * id first. After a deletion the list is read again from the database through view().after_commit.
 * The lab tests build their own card of check boxes, where a click is stored at once.
 */
#include "views/settings/catalogue_sections.h"

#include "database/bilan.h"
#include "database/catalogues.h"
#include "database/secret_store.h"
#include "database/settings.h"
#include "database/whatsapp.h"
#include "rules/catalogue_rules.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/rounded_button.h"
#include "views/base/separators.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/dialogs/convention_dialog.h"
#include "views/settings/dialogs/doc_template_dialog.h"
#include "views/settings/dialogs/flash_prescription_dialog.h"
#include "views/settings/dialogs/whatsapp_template_dialog.h"
#include "views/settings/settings_view.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// load_bilan_items compares category names with this text exactly. The category that matches holds
// the items that can be selected for deletion, and it is shown even when empty.
const QString kAutres = QStringLiteral("Autres");

} // namespace

// --- The shared list card ---------------------------------------------------

void CatalogueListSection::build(QWidget* frame) {
    // layout() is supplied by the section, so this one body serves the different list cards. The
    // result is kept in a local because the title, buttons and columns are read from it one after
    // another.
    const Layout shape = layout();
    QFrame* card = add_section_card(frame, shape.card_title);
    QVBoxLayout* column = card_column(card);
    column->addWidget(create_text_label(card, shape.hint, 8, QStringLiteral("text_secondary")));
    // Lets a section place widgets of its own between the hint and the buttons; WhatsAppSection
    // puts its API settings there.
    build_before_list(column);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    for (const Button& b : shape.buttons) {
        // The action is copied because b refers into shape, which is gone by the time a button is
        // clicked.
        const Action action = b.action;
        buttons->addWidget(create_styled_button(
            card, b.text,
            [this, action] {
                switch (action) {
                case Action::Create:
                    create_record();
                    break;
                case Action::Edit:
                    edit_record();
                    break;
                case Action::Delete:
                    delete_record();
                    break;
                }
            },
            b.style));
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    const StripedList list = create_treeview(card, headings_of(shape.columns), shape.rows);
    m_tree = list.tree;
    set_column_widths(m_tree, shape.columns);
    column->addWidget(list.frame);
}

void CatalogueListSection::load(const SettingsMap& /*settings*/) {
    load_list();
}

void CatalogueListSection::load_list() {
    // Emptying the list first keeps a reload from doubling the rows. The selection goes with the
    // old rows, so edit and delete do nothing until another row is chosen.
    m_tree->clear();
    for (const QStringList& row : list_rows())
        insert_row(m_tree, row);
}

// An empty id tells open_dialog that a new record is wanted, whatever row is selected; edit_record
// passes the selected id instead.
void CatalogueListSection::create_record() {
    open_dialog(std::nullopt);
}

// Reads the id back from the first cell of the selected row. No selection and a cell that is not a
// number both give nullopt, so callers have a single case to test.
std::optional<qint64> CatalogueListSection::selected_id() const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 id = selected.first()->text(0).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Without a usable selection the click has no effect, and no dialog opens that could be mistaken
// for a new record.
void CatalogueListSection::edit_record() {
    if (const auto id = selected_id())
        open_dialog(id);
}

// Fetches the id before asking, so the question is not shown when there is nothing to delete. The
// wording comes from the section's layout and the deletion itself from delete_stored.
void CatalogueListSection::delete_record() {
    const auto id = selected_id();
    if (!id)
        return;
    if (!prompt::yes_no_default_no(&view(), QStringLiteral("Confirmer"), layout().question))
        return;
    delete_stored(*id);
    view().after_commit([this] { load_list(); });
}

// --- Preset prescriptions --------------------------------------------------

CatalogueListSection::Layout FlashSection::layout() const {
    // The values are given by position: card title, hint, buttons in display order, number of list
    // rows, columns, and the question asked before a deletion. The ID column comes first because
    // selected_id parses it.
    return {
        QStringLiteral("Ordonnances flash (modeles pre-remplis)"),
        QStringLiteral("Creez des ordonnances types avec un nom. Elles apparaitront dans le formulaire de "
                       "prescription\npour remplir automatiquement les medicaments."),
        {{QStringLiteral("+ Nouvelle ordonnance flash"), QStringLiteral("success"), Action::Create},
         {QStringLiteral("Supprimer selectionnee"), QStringLiteral("danger"), Action::Delete},
         {QStringLiteral("Modifier selectionnee"), QStringLiteral("secondary"), Action::Edit}},
        5,
        {{QStringLiteral("ID"), 40, {WIDEST_ID}},
         {QStringLiteral("Nom"), 300},
         {QStringLiteral("Medicaments"), 80, {QStringLiteral("99")}}},
        QStringLiteral("Supprimer cette ordonnance flash ?")};
}

std::vector<QStringList> FlashSection::list_rows() const {
    std::vector<QStringList> rows;
    for (const db::Record& flash : db::get_flash_prescriptions()) {
        // The last column is a count and not a stored field: the items of each prescription are
        // fetched and counted, so one with three medicines shows 3.
        const qint64 id = flash[u"id"].to_int();
        rows.push_back({QString::number(id), flash.text(u"name"),
                        QString::number(db::get_flash_prescription_items(id).size())});
    }
    return rows;
}

void FlashSection::open_dialog(std::optional<qint64> id) {
    // The dialog class is what differs from section to section; the shared open template gets the
    // id, which is empty for a new record.
    open<FlashPrescriptionDialog>(id);
}

void FlashSection::delete_stored(qint64 id) {
    db::delete_flash_prescription(id);
}

// --- Document templates ----------------------------------------------------

CatalogueListSection::Layout DocTemplatesSection::layout() const {
    return {QStringLiteral("Modeles de documents personnalises"),
            QStringLiteral("Creez ou personnalisez les modeles pour chaque type de document medical.\n"
                           "Variables disponibles: [NOM_MEDECIN], [PATIENT_NOM], [PATIENT_PRENOM],\n"
                           "[DATE], [VILLE], [CABINET], [DESTINATAIRE], [MOTIF]"),
            {{QStringLiteral("+ Nouveau modele"), QStringLiteral("success"), Action::Create},
             {QStringLiteral("Modifier"), QStringLiteral("secondary"), Action::Edit},
             {QStringLiteral("Supprimer"), QStringLiteral("danger"), Action::Delete}},
            5,
            {{QStringLiteral("ID"), 40, {WIDEST_ID}},
             {QStringLiteral("Nom"), 280},
             {QStringLiteral("Categorie"), 150}},
            QStringLiteral("Supprimer ce modele ?")};
}

std::vector<QStringList> DocTemplatesSection::list_rows() const {
    std::vector<QStringList> rows;
    // The cells follow the columns of layout() by position, so the two have to change together.
    for (const db::Record& t : db::get_custom_templates())
        rows.push_back({t.text(u"id"), t.text(u"name"), t.text(u"category")});
    return rows;
}

void DocTemplatesSection::open_dialog(std::optional<qint64> id) {
    open<DocTemplateDialog>(id);
}

void DocTemplatesSection::delete_stored(qint64 id) {
    db::delete_custom_template(id);
}

// --- Conventions -----------------------------------------------------------

CatalogueListSection::Layout ConventionsSection::layout() const {
    return {QStringLiteral("Conventions"),
            QStringLiteral("Entites conventionnees: mutuelle, CNAS, CASNOS, assurance, entreprise.\n"
                           "Choix entre reduction en % OU tarifs dedies par acte."),
            {{QStringLiteral("+ Nouvelle convention"), QStringLiteral("success"), Action::Create},
             {QStringLiteral("Modifier"), QStringLiteral("secondary"), Action::Edit},
             {QStringLiteral("Supprimer"), QStringLiteral("danger"), Action::Delete}},
            5,
            {{QStringLiteral("ID"), 40, {WIDEST_ID}},
             {QStringLiteral("Entite"), 200},
             {QStringLiteral("Type"), 100},
             {QStringLiteral("Mode"), 100},
             {QStringLiteral("Reduction/Tarif"), 100}},
            QStringLiteral("Supprimer cette convention ?")};
}

std::vector<QStringList> ConventionsSection::list_rows() const {
    std::vector<QStringList> rows;
    // The first three cells are stored fields. The last two are texts that catalogue_rules works
    // out from the whole record, so they are for display and cannot be read back as values.
    for (const db::Record& c : db::get_conventions(false))
        rows.push_back({c.text(u"id"), c.text(u"entity_name"), c.text(u"entity_type"),
                        catalogue_rules::convention_mode_text(c),
                        catalogue_rules::convention_reduction_text(c)});
    return rows;
}

void ConventionsSection::open_dialog(std::optional<qint64> id) {
    open<ConventionDialog>(id);
}

void ConventionsSection::delete_stored(qint64 id) {
    db::delete_convention(id);
}

// --- WhatsApp --------------------------------------------------------------

const QString WhatsAppSection::kTokenMask = QStringLiteral("********************");

CatalogueListSection::Layout WhatsAppSection::layout() const {
    return {
        QStringLiteral("Alertes WhatsApp"),
        QStringLiteral("Envoi automatique de messages WhatsApp aux patients via l'API WhatsApp Business.\n"
                       "Configurez votre Token d'acces et Phone Number ID depuis Meta Business\n"
                       "pour activer l'envoi automatique. Sans configuration, la notification est "
                       "desactivee."),
        {{QStringLiteral("+ Nouveau modele"), QStringLiteral("success"), Action::Create},
         {QStringLiteral("Modifier"), QStringLiteral("secondary"), Action::Edit},
         {QStringLiteral("Supprimer"), QStringLiteral("danger"), Action::Delete}},
        4,
        {{QStringLiteral("ID"), 40, {WIDEST_ID}},
         {QStringLiteral("Nom"), 180},
         {QStringLiteral("Message"), 300}},
        QStringLiteral("Supprimer ce modele WhatsApp ?")};
}

// Builds the API settings above the list of message templates. The boxes are filled later by load,
// and the button saves both of them together.
void WhatsAppSection::build_before_list(QVBoxLayout* column) {
    // The column lays out the card, so its parent widget is the card, which the labels and the
    // button need as their parent.
    QWidget* card = column->parentWidget();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    m_token = add_box_row(grid, 0, QStringLiteral("Token API WhatsApp:"), 20, 40);
    set_password_echo(m_token);
    m_phone = add_box_row(grid, 1, QStringLiteral("Phone Number ID:"), 20, 25);
    // Right after the box it saves, not after the wider token box: it stays
    // in view in the narrowest window.
    grid->removeWidget(m_phone);
    auto* phone_line = new QHBoxLayout;
    phone_line->setSpacing(8);
    phone_line->addWidget(m_phone);
    phone_line->addWidget(create_styled_button(
        card, QStringLiteral("Enregistrer"), [this] { save_wa_api_settings(); }, QStringLiteral("success")));
    phone_line->addStretch(1);
    grid->addLayout(phone_line, 1, 1);
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    // Starts empty and hidden; show_token_state reveals it when the system's password store cannot
    // be reached.
    m_store_status = create_text_label(card, QString(), 8, QStringLiteral("danger"));
    m_store_status->hide();
    column->addWidget(m_store_status);
    column->addWidget(section_separator(card));
    column->addWidget(
        create_text_label(card, QStringLiteral("Modeles de messages"), 10, QStringLiteral("text"), true));
}

// Replaces the shared load, so it has to call load_list itself. The phone number id comes from the
// settings map, while the token is kept elsewhere and its state is asked for separately.
void WhatsAppSection::load(const SettingsMap& settings) {
    m_phone->setText(setting_or(settings, QStringLiteral("wa_phone_number_id"), QString()));
    show_token_state();
    load_list();
}

// Shows whether a token is stored without putting the token in the box: the mask if there is one,
// nothing if there is none. When the store is unavailable the box is emptied and disabled, and
// save_wa_api_settings relies on that state to leave the token alone.
void WhatsAppSection::show_token_state() {
    try {
        m_token->setText(db::whatsapp_token_stored() ? kTokenMask : QString());
        // Needed after an earlier failure: once the store answers again, the box becomes usable
        // and the message disappears.
        m_token->setEnabled(true);
        m_store_status->hide();
    } catch (const db::SecretStoreUnavailable&) {
        m_token->clear();
        m_token->setEnabled(false);
        m_store_status->setText(
            QStringLiteral("Le coffre de mots de passe du systeme est inaccessible : le token "
                           "ne peut etre ni lu ni enregistre."));
        m_store_status->show();
    }
}

void WhatsAppSection::save_wa_api_settings() {
    const QString token = m_token->text();
    // An untouched box still holds the mask, and saving that would overwrite the real token with
    // asterisks. A newly typed token is stored trimmed, an emptied box passes on an empty text,
    // and a disabled box is skipped. The phone number id is saved apart from this test.
    if (m_token->isEnabled() && token != kTokenMask)
        db::set_whatsapp_token(token.trimmed());
    db::set_setting(QStringLiteral("wa_phone_number_id"), m_phone->text().trimmed());
    // Puts the mask back over a token that was just typed, so it does not stay in the box and a
    // second click does not write it again.
    show_token_state();
    prompt::info(&view(), QStringLiteral("WhatsApp"), QStringLiteral("Parametres API WhatsApp enregistres."));
}

std::vector<QStringList> WhatsAppSection::list_rows() const {
    std::vector<QStringList> rows;
    // The message cell holds the text whatsapp_preview makes, not the message itself; to work on
    // the full message, edit_record passes the id to the dialog.
    for (const db::Record& t : db::get_whatsapp_templates(false))
        rows.push_back(
            {t.text(u"id"), t.text(u"name"), catalogue_rules::whatsapp_preview(t.text(u"message"))});
    return rows;
}

void WhatsAppSection::open_dialog(std::optional<qint64> id) {
    open<WhatsAppTemplateDialog>(id);
}

void WhatsAppSection::delete_stored(qint64 id) {
    db::delete_whatsapp_template(id);
}

// --- Lab tests -------------------------------------------------------------

void BilanSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Demande de bilan"));
    QVBoxLayout* column = card_column(card);
    column->addWidget(
        create_text_label(card,
                          QStringLiteral("Activez/desactivez les examens qui apparaissent dans la "
                                         "demande de bilan.\nType 'Demande de bilan' dans le volet "
                                         "Documents."),
                          8, QStringLiteral("text_secondary")));
    // Everything from here on is built once, except the contents of m_items, which
    // load_bilan_items replaces at each load.
    m_items = new QWidget(card);
    // A layout created with a widget as its parent is installed there and owned by it, so no
    // pointer is kept; load_bilan_items gets it back through m_items->layout().
    new QVBoxLayout(m_items);
    m_items->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_items);
    column->addWidget(section_separator(card));
    column->addWidget(create_text_label(card,
                                        QStringLiteral("Ajouter une analyse (sera affichee sous 'Autres'):"),
                                        9, QStringLiteral("text"), true));
    auto* add_row = new QHBoxLayout;
    add_row->setSpacing(5);
    m_new_item = new QLineEdit(card);
    m_new_item->setFont(app_font(10));
    fix_width_chars(m_new_item, 30);
    add_row->addWidget(m_new_item);
    add_row->addWidget(create_styled_button(
        card, QStringLiteral("+ Ajouter"), [this] { add_bilan_custom_item(); }, QStringLiteral("success")));
    add_row->addWidget(create_styled_button(
        card, QStringLiteral("Supprimer selectionnee"), [this] { delete_bilan_custom_item(); },
        QStringLiteral("danger")));
    add_row->addStretch(1);
    column->addLayout(add_row);
    column->addWidget(create_styled_button(
                          card, QStringLiteral("Enregistrer bilan"), [this] { save_bilan_settings(); },
                          QStringLiteral("success")),
                      0, Qt::AlignLeft);
}

void BilanSection::load(const SettingsMap& /*settings*/) {
    load_bilan_items();
}

// Draws one heading and one row of check boxes for each category shown, after removing what an
// earlier call drew.
void BilanSection::load_bilan_items() {
    auto* layout = qobject_cast<QVBoxLayout*>(m_items->layout());
    // The direct children are the headings and the row widgets. The check boxes belong to their
    // row and are deleted with it, so they need no search of their own. Hiding comes first because
    // deleteLater acts once control is back in the event loop.
    for (QWidget* child : m_items->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // Both lists hold plain pointers to boxes that are about to be deleted, so they are emptied
    // before new ones are added. The selection is dropped as well, because its item may be gone
    // and the new boxes carry no highlight.
    m_boxes.clear();
    m_custom_boxes.clear();
    m_selected.reset();
    for (const db::BilanCategory& category : db::get_bilan_categories(false)) {
        const QString name = category.category.text(u"category_name");
        const bool custom = name == kAutres;
        // A category without items is left out, except "Autres", whose heading also explains how
        // to select an item.
        if (category.items.empty() && !custom)
            continue;
        layout->addWidget(create_text_label(
            m_items,
            custom
                ? name + QStringLiteral("  (cliquer sur un element pour le selectionner avant suppression)")
                : name,
            9, custom ? QStringLiteral("warning") : QStringLiteral("primary"), true));
        auto* row_widget = new QWidget(m_items);
        auto* row = new QHBoxLayout(row_widget);
        row->setContentsMargins(0, 0, 0, 4);
        for (const db::Record& item : category.items) {
            const qint64 id = item[u"id"].to_int();
            auto* box = new QCheckBox(item.text(u"item_name"), row_widget);
            box->setFont(app_font(8));
            box->setChecked(item[u"is_active"].to_int() == 1);
            // Qt emits clicked for a user's click but not for setChecked, so drawing the stored
            // states does not write them back to the database. The id and the custom flag are
            // captured by value because they are locals of the loop.
            connect(box, &QCheckBox::clicked, this, [this, id, custom](bool checked) {
                run_guarded(&view(), [&] { click_item(id, checked, custom); });
            });
            row->addWidget(box);
            // m_boxes takes the items of the categories shown and serves item_box; m_custom_boxes
            // takes those under "Autres", which click_item recolours.
            m_boxes.emplace_back(id, box);
            if (custom)
                m_custom_boxes.emplace_back(id, box);
        }
        row->addStretch(1);
        layout->addWidget(row_widget);
    }
}

// Searches the boxes now on the card and returns nullptr for an id that is not shown. The pointer
// is good until the next load_bilan_items.
QCheckBox* BilanSection::item_box(qint64 item_id) const {
    for (const auto& [id, box] : m_boxes)
        if (id == item_id)
            return box;
    return nullptr;
}

// Stores the new state of an item and, under "Autres", also makes it the one to delete. If 7 was
// selected and 12 is clicked, m_selected becomes 12, box 12 takes the danger colour and box 7
// returns to the text colour. A click on a standard item leaves the selection as it was.
void BilanSection::click_item(qint64 item_id, bool active, bool custom) {
    if (custom) {
        m_selected = item_id;
        for (const auto& [id, box] : m_custom_boxes)
            box->setStyleSheet(
                QStringLiteral("QCheckBox { color: %1; }")
                    .arg(style_color(id == item_id ? QStringLiteral("danger") : QStringLiteral("text"))));
    }
    // The state is stored at the click itself and does not wait for the "Enregistrer bilan"
    // button.
    db::toggle_bilan_item(item_id, active);
}

// Adds an analysis under the trimmed name and refuses a blank one. The reload then draws a box for
// it that carries its database id, which selecting and switching it depend on.
void BilanSection::add_bilan_custom_item() {
    const QString name = m_new_item->text().trimmed();
    if (name.isEmpty()) {
        prompt::error(&view(), QStringLiteral("Erreur"), QStringLiteral("Saisissez le nom de l'analyse."));
        return;
    }
    db::add_bilan_custom_item(name);
    m_new_item->clear();
    view().after_commit([this] { load_bilan_items(); });
}

void BilanSection::delete_bilan_custom_item() {
    // click_item sets the selection for items under "Autres" alone, so a standard test cannot be
    // deleted from here.
    if (!m_selected) {
        prompt::info(&view(), QStringLiteral("Info"),
                     QStringLiteral("Selectionnez une analyse a supprimer (cliquez sur son nom)."));
        return;
    }
    if (!prompt::yes_no_default_no(&view(), QStringLiteral("Confirmer"),
                                   QStringLiteral("Supprimer cette analyse ?")))
        return;
    db::delete_bilan_custom_item(*m_selected);
    // The reload also resets m_selected, so a further deletion needs a new selection.
    view().after_commit([this] { load_bilan_items(); });
}

// Writes nothing itself: click_item has already stored the changes one by one, so this button
// gives the user a confirmation.
void BilanSection::save_bilan_settings() {
    prompt::info(&view(), QStringLiteral("Bilan"), QStringLiteral("Parametres du bilan enregistres."));
}
