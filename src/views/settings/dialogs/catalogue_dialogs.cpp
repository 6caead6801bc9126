/*
 * Builds and saves four editing dialogs: preset prescriptions, document templates, conventions and
 * WhatsApp templates. Each constructor loads the stored record when it is given an id or starts
 * from an empty one, adds its fields to body() from top to bottom and ends with finish(). store()
 * reads the widgets back, hands the values to a db save function together with record_id(), and
 * passes the result to keep_id(). The prescription and convention dialogs also keep a vector of
 * rows pointing at live input fields; refusal() and store() work from that vector, so it has to
 * match what is on screen.
 */
#include "views/settings/dialogs/catalogue_dialogs.h"

#include "database/catalogues.h"
#include "database/medications.h"
#include "rules/catalogue_rules.h"
#include "rules/settings_rules.h"
#include "utils/constants.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/rounded_button.h"
#include "views/base/separators.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/settings_section.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The font is set before the width because the width is counted in characters. The parent owns the
// returned field, so callers keep a plain pointer and never delete it.
QLineEdit* dialog_entry(QWidget* parent, int chars, const QString& text, int point_size = 10) {
    auto* entry = new QLineEdit(parent);
    set_entry_text(entry, text);
    entry->setFont(app_font(point_size));
    fix_width_chars(entry, chars);
    return entry;
}

// The height is only a minimum: callers add the box with a stretch factor, so it grows with the
// dialog.
QPlainTextEdit* dialog_text(QWidget* parent, const QString& family, int lines, const QString& text) {
    auto* box = new QPlainTextEdit(parent);
    QFont font(family, 10);
    box->setFont(font);
    // Without this, Tab would insert a tab character and the keyboard could not leave the box.
    box->setTabChangesFocus(true);
    box->setPlainText(text);
    // Height of the wanted number of lines plus 10 pixels for the frame and margins. With a line
    // spacing of 16 pixels, 18 lines give 16 * 18 + 10 = 298.
    box->setMinimumHeight(QFontMetrics(font).lineSpacing() * lines + 10);
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; background: white; }")
                           .arg(style_color(QStringLiteral("border"))));
    return box;
}

// Flattens the two levels of optional: if either one is empty the result is an empty record. The
// constructors can then read fields in the same way for a new entry, a stored one and an id that
// yields nothing.
db::Record stored_record(std::optional<std::optional<db::Record>> found) {
    return found && *found ? **found : db::Record();
}

} // namespace

// --- Preset prescriptions --------------------------------------------------

FlashPrescriptionDialog::FlashPrescriptionDialog(QWidget* parent, std::optional<qint64> flash_id,
                                                 Callback callback)
    : CatalogueDialog(parent, flash_id, std::move(callback),
                      {QStringLiteral("Modifier ordonnance flash"),
                       QStringLiteral("Nouvelle ordonnance flash"), 750, 550,
                       QStringLiteral("Le nom est obligatoire.")}) {
    db::Record record;
    db::Records lines;
    // Without an id both stay empty, so the name starts blank and the loop at the end adds no row.
    if (flash_id) {
        record = stored_record(db::get_flash_prescription(*flash_id));
        lines = db::get_flash_prescription_items(*flash_id);
    }
    body()->addWidget(dialog_title(this, QStringLiteral("Nom de l'ordonnance flash *"), true));
    m_name = dialog_entry(this, 40, record[u"name"].to_text(), 11);
    // Lifts the maximum width of the field, so that it stretches with the dialog; the minimum set
    // next keeps it from shrinking below 40 characters.
    m_name->setMaximumWidth(QWIDGETSIZE_MAX);
    m_name->setMinimumWidth(chars_width(m_name, 40));
    body()->addWidget(m_name);

    body()->addWidget(dialog_title(this, QStringLiteral("Medicaments"), true));
    body()->addWidget(section_separator(this));

    auto* search_row = new QHBoxLayout;
    search_row->addWidget(create_text_label(this, QStringLiteral("Rechercher:")));
    // The suggestions come from search_meds(), which also remembers the records behind them for
    // add_med().
    m_search = new AutocompleteEntry(
        this, [this](const QString& text) { return search_meds(text); }, {}, 35);
    search_row->addWidget(m_search);
    search_row->addWidget(create_styled_button(this, QStringLiteral("+ Ajouter"), [this] { add_med(); }));
    search_row->addStretch(1);
    body()->addLayout(search_row);

    auto* area = new QScrollArea(this);
    // Lets the rows frame follow the width of the scroll area and grow in height as rows are
    // added.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::Box);
    m_rows_frame = new QWidget(area);
    auto* rows_layout = new QVBoxLayout(m_rows_frame);
    rows_layout->setContentsMargins(4, 4, 4, 4);
    // This stretch must stay the last item of the layout: it pushes the rows to the top, and
    // add_med_row() inserts each new row just before it.
    rows_layout->addStretch(1);
    area->setWidget(m_rows_frame);
    body()->addWidget(area, 1);
    // Runs once m_rows_frame and its layout exist, since add_med_row() puts its widgets there.
    for (const db::Record& line : lines)
        add_med_row(line);
    finish();
}

// Returns the texts to suggest, at most 30, and keeps the matching records in m_suggested. Each
// search replaces the records of the previous one, so add_med() looks only among the latest
// suggestions.
QStringList FlashPrescriptionDialog::search_meds(const QString& text) {
    m_suggested = db::search_medications(text, 30);
    QStringList texts;
    for (const db::Record& med : m_suggested)
        texts << catalogue_rules::medication_suggestion(med);
    return texts;
}

// Turns the text of the search field into a new row. A name found among the last suggestions
// brings its form, dosage and quantity with it; a name that is not there is still added, with
// those fields blank, so a medication outside the catalogue can be prescribed.
void FlashPrescriptionDialog::add_med() {
    const QString text = m_search->text();
    if (text.isEmpty())
        return;
    // A suggestion's text is built by medication_suggestion(), so the name has to be taken out of
    // it before it can be compared with the records.
    const QString name = catalogue_rules::medication_name_of(text);
    db::Record line{{QStringLiteral("medication_name"), name}};
    for (const db::Record& med : m_suggested) {
        // The comparison is exact and case-sensitive, and the first match in search order supplies
        // the details.
        if (med[u"name"].to_text() == name) {
            line.set(QStringLiteral("form"), med[u"form"].to_text());
            // A catalogue record can list several dosages; the row starts with the first, and the
            // user can type another.
            line.set(QStringLiteral("dosage"), catalogue_rules::first_dosage(med[u"dosages"].to_text()));
            line.set(QStringLiteral("quantity"), med[u"conditionnement"].to_text());
            break;
        }
    }
    add_med_row(line);
    m_search->clear();
}

// Adds one medication to the screen and to m_rows. The constructor passes stored lines and
// add_med() passes a partial record, whose absent fields, such as the frequency, leave their boxes
// blank.
void FlashPrescriptionDialog::add_med_row(const db::Record& line) {
    MedRow row;
    row.medication_name = line[u"medication_name"].to_text();
    auto* frame = new QFrame(m_rows_frame);
    // The style sheet below selects by this name. A plain QFrame selector would also reach the
    // labels inside the row, as QLabel derives from QFrame, and would underline each of them.
    frame->setObjectName(QStringLiteral("med_row"));
    frame->setStyleSheet(QStringLiteral("QFrame#med_row { border-bottom: 1px solid %1; }")
                             .arg(style_color(QStringLiteral("border"))));
    row.frame = frame;
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(2, 2, 2, 4);
    auto* first = new QHBoxLayout;
    // The medication name is shown as a label and cannot be edited here, which is why the row
    // carries it as a string while the other values are read from their fields.
    first->addWidget(create_text_label(frame, row.medication_name, 10, QStringLiteral("text"), true));
    row.dosage = dialog_entry(frame, 10, line[u"dosage"].to_text());
    row.form = dialog_entry(frame, 10, line[u"form"].to_text());
    first->addWidget(row.dosage);
    first->addWidget(row.form);
    first->addStretch(1);
    auto* remove = new QToolButton(frame);
    remove->setText(QStringLiteral("X"));
    remove->setAutoRaise(true);
    remove->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; }")
                              .arg(style_color(QStringLiteral("danger"))));
    // The handler captures the frame and not a position, because positions shift as soon as an
    // earlier row is removed.
    connect(remove, &QToolButton::clicked, this, [this, frame] { remove_med(frame); });
    first->addWidget(remove);
    grid->addLayout(first, 0, 0);
    auto* second = new QHBoxLayout;
    second->addWidget(create_text_label(frame, QStringLiteral("Posologie:")));
    row.frequency = dialog_entry(frame, 18, line[u"frequency"].to_text());
    second->addWidget(row.frequency);
    second->addWidget(create_text_label(frame, QStringLiteral("Duree:")));
    row.duration = dialog_entry(frame, 10, line[u"duration"].to_text());
    second->addWidget(row.duration);
    second->addWidget(create_text_label(frame, QStringLiteral("Qte:")));
    // As wide as a catalogue's packaging ("Boite de 12 gelules").
    row.quantity = dialog_entry(frame, 20, line[u"quantity"].to_text());
    second->addWidget(row.quantity);
    second->addStretch(1);
    grid->addLayout(second, 1, 0);
    auto* layout = qobject_cast<QVBoxLayout*>(m_rows_frame->layout());
    // The last layout item is the stretch. With two rows present the count is 3, so the new frame
    // goes in at index 2, after the second row and before the stretch.
    layout->insertWidget(layout->count() - 1, frame);
    // Appending keeps m_rows in the order shown on screen, which is also the order store() saves.
    m_rows.push_back(row);
}

// Drops the row from m_rows first, so that store() can no longer reach fields that are about to be
// destroyed.
void FlashPrescriptionDialog::remove_med(QWidget* row_frame) {
    std::erase_if(m_rows, [row_frame](const MedRow& row) { return row.frame == row_frame; });
    // Deletion waits for the event loop, so the row is hidden now to make it disappear at once.
    row_frame->hide();
    // The call comes from the clicked signal of a button inside this frame. Deleting the frame
    // directly would destroy the button while its signal is still being delivered.
    row_frame->deleteLater();
}

QString FlashPrescriptionDialog::name_text() const {
    return m_name->text();
}

// An empty string means there is no objection. Only the number of rows is examined: a row with
// blank dosage or duration is accepted.
QString FlashPrescriptionDialog::refusal() const {
    return m_rows.empty() ? QStringLiteral("Ajoutez au moins un medicament.") : QString();
}

// Rebuilds the whole list of lines from the fields on each save, so edits, additions and removals
// need no separate tracking.
void FlashPrescriptionDialog::store() {
    db::Records lines;
    for (const MedRow& row : m_rows)
        lines.push_back({{QStringLiteral("medication_name"), row.medication_name},
                         {QStringLiteral("dosage"), row.dosage->text().trimmed()},
                         {QStringLiteral("form"), row.form->text().trimmed()},
                         {QStringLiteral("frequency"), row.frequency->text().trimmed()},
                         {QStringLiteral("duration"), row.duration->text().trimmed()},
                         {QStringLiteral("quantity"), row.quantity->text().trimmed()}});
    keep_id(db::save_flash_prescription(m_name->text().trimmed(), lines, record_id()));
}

// --- Document templates ----------------------------------------------------

DocTemplateDialog::DocTemplateDialog(QWidget* parent, std::optional<qint64> template_id, Callback callback)
    : CatalogueDialog(parent, template_id, std::move(callback),
                      {QStringLiteral("Modifier modele"), QStringLiteral("Nouveau modele de document"), 700,
                       550, QStringLiteral("Le nom est obligatoire.")}) {
    // A new template reads from an empty record, so the fields below start blank.
    const db::Record record =
        template_id ? stored_record(db::get_custom_template(*template_id)) : db::Record();
    body()->addWidget(dialog_title(this, QStringLiteral("Nom du modele *"), true));
    m_name = dialog_entry(this, 40, record[u"name"].to_text(), 11);
    body()->addWidget(m_name);
    body()->addWidget(dialog_title(this, QStringLiteral("Categorie")));
    m_category = new QComboBox(this);
    // The listed categories are only proposals: the user may type another one, and a stored
    // category outside the list can still be shown.
    m_category->setEditable(true);
    m_category->addItems({QStringLiteral("Certificat"), QStringLiteral("Arret"),
                          QStringLiteral("Orientation"), QStringLiteral("Rapport"),
                          QStringLiteral("Aptitude"), QStringLiteral("Autre")});
    m_category->setFont(app_font(10));
    fix_width_chars(m_category, 25);
    fit_popup_width(m_category);
    // Has to follow addItems(), because filling an empty combo box selects its first entry.
    // Setting the text afterwards puts the stored category back, or clears the box for a new
    // template instead of leaving "Certificat".
    m_category->setEditText(record[u"category"].to_text());
    body()->addWidget(m_category);
    body()->addWidget(dialog_title(this, QStringLiteral("Contenu du modele")));
    body()->addWidget(
        dialog_hint(this, QStringLiteral("Variables: [NOM_MEDECIN] [PATIENT_NOM] [PATIENT_PRENOM] "
                                         "[DATE] [VILLE] [CABINET] [DESTINATAIRE] [MOTIF]")));
    // A fixed-pitch font keeps columns and indentation typed into the template aligned.
    m_content = dialog_text(this, QStringLiteral("Courier New"), 18, record[u"content"].to_text());
    body()->addWidget(m_content, 1);
    finish();
}

QString DocTemplateDialog::name_text() const {
    return m_name->text();
}

// The bracketed variables are saved as typed. Trimming removes blank space around the content but
// keeps the line breaks inside it.
void DocTemplateDialog::store() {
    // Trimmed before the test for emptiness, so a category made only of spaces is also saved as
    // "Autre".
    const QString category = m_category->currentText().trimmed();
    keep_id(db::save_custom_template(
        {{QStringLiteral("name"), m_name->text().trimmed()},
         {QStringLiteral("category"), category.isEmpty() ? QStringLiteral("Autre") : category},
         {QStringLiteral("content"), m_content->toPlainText().trimmed()}},
        record_id()));
}

// --- Conventions -----------------------------------------------------------

ConventionDialog::ConventionDialog(QWidget* parent, std::optional<qint64> convention_id, Callback callback)
    : CatalogueDialog(parent, convention_id, std::move(callback),
                      {QStringLiteral("Modifier convention"), QStringLiteral("Nouvelle convention"), 650, 550,
                       QStringLiteral("Nom obligatoire.")}) {
    db::Record record;
    // Pairs of act id and custom price. They first fill the grid, and those without a grid row end
    // up in m_other_prices.
    std::vector<std::pair<qint64, double>> stored_prices;
    if (convention_id) {
        record = stored_record(db::get_convention(*convention_id));
        for (const db::Record& price : db::get_convention_act_prices(*convention_id))
            stored_prices.emplace_back(price[u"act_id"].to_int(), price[u"custom_price"].to_double());
    }
    // Loaded for a new convention too, since the grid offers a price box for each of these acts.
    const db::Records acts = db::get_medical_acts();

    body()->addWidget(dialog_title(this, QStringLiteral("Nom de l'entite *")));
    m_name = dialog_entry(this, 35, record[u"entity_name"].to_text(), 11);
    body()->addWidget(m_name);

    auto* type_row = new QHBoxLayout;
    type_row->addWidget(create_text_label(this, QStringLiteral("Type:")));
    m_type = new QComboBox(this);
    m_type->addItems({QStringLiteral("Mutuelle"), QStringLiteral("CNAS"), QStringLiteral("CASNOS"),
                      QStringLiteral("Assurance"), QStringLiteral("Entreprise"), QStringLiteral("Autre")});
    m_type->setFont(app_font(10));
    fix_width_chars(m_type, 15);
    fit_popup_width(m_type);
    const QString type = record[u"entity_type"].to_text();
    // A record without a type, which includes a new convention, starts on "Mutuelle".
    fill_choice(m_type, type.isEmpty() ? QStringLiteral("Mutuelle") : type);
    type_row->addWidget(m_type);
    type_row->addStretch(1);
    body()->addLayout(type_row);

    body()->addWidget(dialog_title(this, QStringLiteral("Mode de reduction:")));
    auto* mode_row = new QHBoxLayout;
    m_percentage = new QRadioButton(QStringLiteral("Reduction en pourcentage (%)"), this);
    m_prices = new QRadioButton(QStringLiteral("Tarifs dedies par acte (DA)"), this);
    // Makes the two modes mutually exclusive; toggle_mode(), refusal() and store() therefore need
    // to look at only one of the buttons.
    auto* group = new QButtonGroup(this);
    group->addButton(m_percentage);
    group->addButton(m_prices);
    mode_row->addWidget(m_percentage);
    mode_row->addWidget(m_prices);
    mode_row->addStretch(1);
    body()->addLayout(mode_row);
    // Only the exact value "fixed_prices" selects the per-act mode. Anything else, including the
    // missing value of a new convention, selects the percentage.
    const bool fixed = record[u"discount_type"].to_text() == QLatin1String("fixed_prices");
    (fixed ? m_prices : m_percentage)->setChecked(true);
    // The clicked signal fires on user action only, not on the setChecked() above. That is why the
    // constructor calls toggle_mode() itself at the end.
    connect(m_percentage, &QRadioButton::clicked, this, [this] { toggle_mode(); });
    connect(m_prices, &QRadioButton::clicked, this, [this] { toggle_mode(); });

    m_percentage_block = new QWidget(this);
    auto* percent_row = new QHBoxLayout(m_percentage_block);
    percent_row->setContentsMargins(0, 0, 0, 0);
    percent_row->addWidget(create_text_label(m_percentage_block, QStringLiteral("Reduction (%):")));
    // Prints up to 15 significant digits without trailing zeros: 12.5 gives "12.5" and 20.0 gives
    // "20". A new convention shows "0".
    m_percent = dialog_entry(m_percentage_block, 8,
                             QString::number(record[u"discount_percent"].to_double(), 'g', 15));
    percent_row->addWidget(m_percent);
    percent_row->addStretch(1);
    body()->addWidget(m_percentage_block);

    m_prices_block = new QWidget(this);
    auto* prices_column = new QVBoxLayout(m_prices_block);
    prices_column->setContentsMargins(0, 0, 0, 0);
    prices_column->addWidget(
        dialog_hint(m_prices_block,
                    QStringLiteral("Tarifs par acte (laissez vide pour garder le tarif par defaut):"), 8));
    auto* prices_area = new QScrollArea(m_prices_block);
    prices_area->setWidgetResizable(true);
    auto* prices_frame = new QWidget(prices_area);
    auto* grid = new QGridLayout(prices_frame);
    grid->setContentsMargins(2, 2, 2, 2);
    int line = 0;
    for (const db::Record& act : acts) {
        PriceRow row;
        row.act_id = act[u"id"].to_int();
        // Shown to the centime: the box holds the very price invoices use.
        QString shown;
        // An act without a stored price leaves the text empty, which tells the user that the
        // default price in the third column applies.
        for (const auto& [act_id, price] : stored_prices)
            if (act_id == row.act_id)
                shown = constants::price_text(price);
        // Kept in the row as well as displayed, because refusal() names the act with it when its
        // price cannot be read.
        row.label = QStringLiteral("%1 (%2)").arg(act[u"name"].to_text(), act[u"code"].to_text());
        auto* label = create_text_label(prices_frame, row.label);
        fix_width_chars(label, 25);
        grid->addWidget(label, line, 0);
        row.entry = dialog_entry(prices_frame, 8, shown);
        grid->addWidget(row.entry, line, 1);
        grid->addWidget(create_text_label(prices_frame,
                                          QStringLiteral("(defaut: %1 DA)")
                                              .arg(constants::price_text(act[u"default_price"].to_double())),
                                          9, QStringLiteral("text_secondary")),
                        line, 2);
        m_price_rows.push_back(row);
        ++line;
    }
    // Column 3 and the row after the last act hold no widget; they absorb the spare space and keep
    // the lines packed at the top left. With four acts, line ends at 4 and row 4 is the empty one.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(line, 1);
    prices_area->setWidget(prices_frame);
    prices_column->addWidget(prices_area, 1);
    body()->addWidget(m_prices_block, 1);
    // Takes the height the per-act block leaves when it is hidden.
    m_filler = new QWidget(this);
    body()->addWidget(m_filler, 1);

    // Collects the stored prices that have no box on screen, so it must run after the rows are
    // built. With prices stored for acts 3, 7 and 9 and rows for 3 and 9 only, the price of act 7
    // goes to m_other_prices.
    for (const auto& [act_id, price] : stored_prices)
        if (std::none_of(m_price_rows.begin(), m_price_rows.end(),
                         [id = act_id](const PriceRow& row) { return row.act_id == id; }))
            m_other_prices.emplace_back(act_id, price);

    body()->addWidget(create_text_label(this, QStringLiteral("Notes:")));
    m_notes = new QLineEdit(this);
    set_entry_text(m_notes, record[u"notes"].to_text());
    m_notes->setFont(app_font(10));
    body()->addWidget(m_notes);
    // Gives the blocks their first visibility; all three must exist by now.
    toggle_mode();
    finish();
}

// Shows either the percentage block with the filler or the per-act block. Hidden fields keep their
// text, so switching back and forth loses nothing that was typed.
void ConventionDialog::toggle_mode() {
    const bool percentage = m_percentage->isChecked();
    m_percentage_block->setVisible(percentage);
    m_prices_block->setVisible(!percentage);
    m_filler->setVisible(percentage);
}

QString ConventionDialog::name_text() const {
    return m_name->text();
}

// Checks only the mode in use: an unreadable price does not block a percentage convention, and the
// reverse. In per-act mode the first faulty row, from the top, gives the message.
QString ConventionDialog::refusal() const {
    if (m_percentage->isChecked())
        return catalogue_rules::read_percentage(m_percent->text())
                   ? QString()
                   : QStringLiteral("Reduction (%) : un nombre de 0 a 100 est attendu.");
    for (const PriceRow& row : m_price_rows)
        if (!catalogue_rules::read_act_price(row.entry->text()).valid)
            return settings_rules::price_error(row.label);
    return {};
}

// Does not report unreadable input; that is the task of refusal(), which reads the fields through
// the same rule functions.
void ConventionDialog::store() {
    const bool percentage = m_percentage->isChecked();
    double percent = 0.0;
    // Stays without a value in percentage mode, which differs from an empty list: the per-act mode
    // always passes a list, even when no price was entered.
    std::optional<db::ActPrices> prices;
    if (percentage) {
        percent = catalogue_rules::read_percentage(m_percent->text()).value_or(0.0);
    } else {
        // Prices of acts deactivated since have no row: they stay stored.
        prices.emplace(m_other_prices.begin(), m_other_prices.end());
        // Blank boxes add nothing, so the list names only acts with a price of their own. With act
        // 7 kept at 800, act 3 set to 1500 and act 5 blank, the list is (7, 800), (3, 1500).
        for (const PriceRow& row : m_price_rows)
            if (const auto price = catalogue_rules::read_act_price(row.entry->text()).price)
                prices->emplace_back(row.act_id, *price);
    }
    // In per-act mode the percentage is written as 0, whatever its hidden field holds, and each
    // save writes is_active as 1.
    keep_id(db::save_convention_with_prices(
        {{QStringLiteral("entity_name"), m_name->text().trimmed()},
         {QStringLiteral("entity_type"), m_type->currentText()},
         {QStringLiteral("discount_type"),
          percentage ? QStringLiteral("percentage") : QStringLiteral("fixed_prices")},
         {QStringLiteral("discount_percent"), percent},
         {QStringLiteral("notes"), m_notes->text().trimmed()},
         {QStringLiteral("is_active"), 1}},
        prices, record_id()));
}

// --- WhatsApp templates ----------------------------------------------------

WhatsAppTemplateDialog::WhatsAppTemplateDialog(QWidget* parent, std::optional<qint64> template_id,
                                               Callback callback)
    : CatalogueDialog(parent, template_id, std::move(callback),
                      {QStringLiteral("Modifier modele WhatsApp"), QStringLiteral("Nouveau modele WhatsApp"),
                       600, 400, QStringLiteral("Nom obligatoire.")}) {
    // As in the other dialogs, a missing record and a new entry both give blank fields.
    const db::Record record =
        template_id ? stored_record(db::get_whatsapp_template(*template_id)) : db::Record();
    body()->addWidget(dialog_title(this, QStringLiteral("Nom du modele *")));
    m_name = dialog_entry(this, 35, record[u"name"].to_text(), 11);
    body()->addWidget(m_name);
    body()->addWidget(dialog_title(this, QStringLiteral("Message")));
    body()->addWidget(
        dialog_hint(this, QStringLiteral("Variables: [PATIENT_PRENOM] [PATIENT_NOM] [NOM_MEDECIN] "
                                         "[CABINET] [DATE] [DATE_RDV] [HEURE_RDV]")));
    // Uses the application's own font family, unlike the document template, and a lower minimum
    // height of 10 lines.
    m_message = dialog_text(this, app_font_family(), 10, record[u"message"].to_text());
    body()->addWidget(m_message, 1);
    finish();
}

QString WhatsAppTemplateDialog::name_text() const {
    return m_name->text();
}

// The variables stay in the text as typed, and line breaks inside the message are kept. Each save
// writes is_active as 1.
void WhatsAppTemplateDialog::store() {
    keep_id(db::save_whatsapp_template({{QStringLiteral("name"), m_name->text().trimmed()},
                                        {QStringLiteral("message"), m_message->toPlainText().trimmed()},
                                        {QStringLiteral("is_active"), 1}},
                                       record_id()));
}
