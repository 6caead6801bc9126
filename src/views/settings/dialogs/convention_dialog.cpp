/*
 * Builds, checks and saves a convention, with the layout split into free functions that fill one
 * ConventionDialogLayout. The constructor loads the record, its prices and the acts, adds the name
 * field, lets build_layout() create the rest, and only then connects the mode buttons, which do
 * not exist earlier. From there toggle_mode() decides which block is visible, while refusal() and
 * store() consider only the fields of the chosen mode. Stored prices of acts that have no row are
 * set aside in m_other_prices and written back when per-act prices are saved.
 */
#include "views/settings/dialogs/convention_dialog.h"

#include "database/catalogues.h"
#include "rules/catalogue_rules.h"
#include "rules/settings_rules.h"
#include "utils/constants.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/style.h"
#include "views/settings/settings_section.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using StoredPrices = std::vector<std::pair<qint64, double>>;

// --- Layout: each builder adds its rows under the previous ones ------------

void add_type(QWidget* dialog, QVBoxLayout* body, const db::Record& record, ConventionDialogLayout& ui) {
    auto* type_row = new QHBoxLayout;
    type_row->addWidget(create_text_label(dialog, QStringLiteral("Type:")));
    ui.type = new QComboBox(dialog);
    ui.type->addItems({QStringLiteral("Mutuelle"), QStringLiteral("CNAS"), QStringLiteral("CASNOS"),
                       QStringLiteral("Assurance"), QStringLiteral("Entreprise"), QStringLiteral("Autre")});
    ui.type->setFont(app_font(10));
    fix_width_chars(ui.type, 15);
    fit_popup_width(ui.type);
    const QString type = record[u"entity_type"].to_text();
    // An absent type falls back to "Mutuelle", so a new convention starts with a choice already
    // made.
    fill_choice(ui.type, type.isEmpty() ? QStringLiteral("Mutuelle") : type);
    type_row->addWidget(ui.type);
    type_row->addStretch(1);
    body->addLayout(type_row);
}

void add_mode_choice(QWidget* dialog, QVBoxLayout* body, const db::Record& record,
                     ConventionDialogLayout& ui) {
    body->addWidget(dialog_title(dialog, QStringLiteral("Mode de reduction:")));
    auto* mode_row = new QHBoxLayout;
    ui.percentage = new QRadioButton(QStringLiteral("Reduction en pourcentage (%)"), dialog);
    ui.prices = new QRadioButton(QStringLiteral("Tarifs dedies par acte (DA)"), dialog);
    // Checking one button of the group unchecks the other, so reading the percentage button alone
    // is enough to know the mode.
    auto* group = new QButtonGroup(dialog);
    group->addButton(ui.percentage);
    group->addButton(ui.prices);
    mode_row->addWidget(ui.percentage);
    mode_row->addWidget(ui.prices);
    mode_row->addStretch(1);
    body->addLayout(mode_row);
    // Any discount type other than "fixed_prices", including none at all, opens the dialog in
    // percentage mode. No handler is connected yet, so this does not change what is visible.
    const bool fixed = record[u"discount_type"].to_text() == QLatin1String("fixed_prices");
    (fixed ? ui.prices : ui.percentage)->setChecked(true);
}

void add_percentage_block(QWidget* dialog, QVBoxLayout* body, const db::Record& record,
                          ConventionDialogLayout& ui) {
    ui.percentage_block = new QWidget(dialog);
    auto* percent_row = new QHBoxLayout(ui.percentage_block);
    percent_row->setContentsMargins(0, 0, 0, 0);
    percent_row->addWidget(create_text_label(ui.percentage_block, QStringLiteral("Reduction (%):")));
    // Shows the stored number without padding: 7.5 appears as "7.5" and 30.0 as "30", with up to
    // 15 significant digits.
    ui.percent = dialog_entry(ui.percentage_block, 8,
                              QString::number(record[u"discount_percent"].to_double(), 'g', 15));
    percent_row->addWidget(ui.percent);
    percent_row->addStretch(1);
    body->addWidget(ui.percentage_block);
}

// One line of the per-act grid: "name (code)", the convention's price and
// the act's default price.
ConventionDialogLayout::PriceRow add_price_line(QWidget* frame, QGridLayout* grid, int line,
                                                const db::Record& act, const StoredPrices& stored) {
    ConventionDialogLayout::PriceRow row;
    row.act_id = act[u"id"].to_int();
    // Shown to the centime: the box holds the very price invoices use.
    QString shown;
    // Looks up the convention's own price for this act. If there is none the box stays blank, and
    // the default shown beside it applies.
    for (const auto& [act_id, price] : stored)
        if (act_id == row.act_id)
            shown = constants::price_text(price);
    // The label serves twice: as the first cell of the line and, through refusal(), in the message
    // about a price that cannot be read.
    row.label = QStringLiteral("%1 (%2)").arg(act[u"name"].to_text(), act[u"code"].to_text());
    auto* label = create_text_label(frame, row.label);
    fix_width_chars(label, 25);
    grid->addWidget(label, line, 0);
    row.entry = dialog_entry(frame, 8, shown);
    grid->addWidget(row.entry, line, 1);
    const QString fallback =
        QStringLiteral("(defaut: %1 DA)").arg(constants::price_text(act[u"default_price"].to_double()));
    grid->addWidget(create_text_label(frame, fallback, 9, QStringLiteral("text_secondary")), line, 2);
    return row;
}

void add_prices_block(QWidget* dialog, QVBoxLayout* body, const db::Records& acts, const StoredPrices& stored,
                      ConventionDialogLayout& ui) {
    ui.prices_block = new QWidget(dialog);
    auto* prices_column = new QVBoxLayout(ui.prices_block);
    prices_column->setContentsMargins(0, 0, 0, 0);
    prices_column->addWidget(
        dialog_hint(ui.prices_block,
                    QStringLiteral("Tarifs par acte (laissez vide pour garder le tarif par defaut):"), 8));
    auto* prices_area = new QScrollArea(ui.prices_block);
    prices_area->setWidgetResizable(true);
    auto* prices_frame = new QWidget(prices_area);
    auto* grid = new QGridLayout(prices_frame);
    grid->setContentsMargins(2, 2, 2, 2);
    // Incremented once per act, so after the loop it is the index of the first free row, which
    // takes the stretch below. With no acts that is row 0.
    int line = 0;
    for (const db::Record& act : acts)
        ui.price_rows.push_back(add_price_line(prices_frame, grid, line++, act, stored));
    // The widgets occupy columns 0 to 2; the empty column 3 takes the remaining width so that they
    // stay together on the left.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(line, 1);
    prices_area->setWidget(prices_frame);
    prices_column->addWidget(prices_area, 1);
    body->addWidget(ui.prices_block, 1);
    // Stands in for the per-act block when that is hidden. It has the same stretch factor, so it
    // takes up the spare height and the notes stay at the bottom.
    ui.filler = new QWidget(dialog);
    body->addWidget(ui.filler, 1);
}

void add_notes(QWidget* dialog, QVBoxLayout* body, const db::Record& record, ConventionDialogLayout& ui) {
    body->addWidget(create_text_label(dialog, QStringLiteral("Notes:")));
    ui.notes = new QLineEdit(dialog);
    set_entry_text(ui.notes, record[u"notes"].to_text());
    ui.notes->setFont(app_font(10));
    body->addWidget(ui.notes);
}

// The fields of the dialog under its name, filled with the stored
// convention (empty when new), its prices and the active acts.
ConventionDialogLayout build_layout(QWidget* dialog, QVBoxLayout* body, const db::Record& record,
                                    const db::Records& acts, const StoredPrices& stored) {
    // Holds plain pointers to widgets owned by their Qt parents, so returning it by value copies
    // no widget.
    ConventionDialogLayout ui;
    // The calls follow the order on screen from top to bottom, as each builder appends to the same
    // layout.
    add_type(dialog, body, record, ui);
    add_mode_choice(dialog, body, record, ui);
    add_percentage_block(dialog, body, record, ui);
    add_prices_block(dialog, body, acts, stored, ui);
    add_notes(dialog, body, record, ui);
    return ui;
}

} // namespace

// --- Behaviour -------------------------------------------------------------

ConventionDialog::ConventionDialog(QWidget* parent, std::optional<qint64> convention_id, Callback callback)
    : CatalogueDialog(parent, convention_id, std::move(callback),
                      {QStringLiteral("Modifier convention"), QStringLiteral("Nouvelle convention"), 650, 550,
                       QStringLiteral("Nom obligatoire.")}) {
    db::Record record;
    StoredPrices stored_prices;
    if (convention_id) {
        record = stored_record(db::get_convention(*convention_id));
        for (const db::Record& price : db::get_convention_act_prices(*convention_id))
            stored_prices.emplace_back(price[u"act_id"].to_int(), price[u"custom_price"].to_double());
    }
    const db::Records acts = db::get_medical_acts();
    // Comes before build_layout() so that the name is the top field.
    add_name_field(QStringLiteral("Nom de l'entite *"), 35, record[u"entity_name"].to_text());
    // Everything below reads m_ui, so it has to be filled before signals are connected or
    // toggle_mode() runs.
    m_ui = build_layout(this, body(), record, acts, stored_prices);

    connect(m_ui.percentage, &QRadioButton::clicked, this, [this] { toggle_mode(); });
    connect(m_ui.prices, &QRadioButton::clicked, this, [this] { toggle_mode(); });
    // Keeps the prices that no row can show; without this, saving the per-act prices would leave
    // them out of the list. If acts 2 and 8 have stored prices and only act 2 has a row, the price
    // of act 8 is kept here.
    for (const auto& [act_id, price] : stored_prices)
        if (std::none_of(m_ui.price_rows.begin(), m_ui.price_rows.end(),
                         [id = act_id](const PriceRow& row) { return row.act_id == id; }))
            m_other_prices.emplace_back(act_id, price);
    // Setting the initial mode emitted no clicked signal, so the visibility is set here by hand.
    toggle_mode();
    finish();
}

// The filler follows the percentage block, so exactly one of the two stretching widgets is visible
// at a time.
void ConventionDialog::toggle_mode() {
    const bool percentage = m_ui.percentage->isChecked();
    m_ui.percentage_block->setVisible(percentage);
    m_ui.prices_block->setVisible(!percentage);
    m_ui.filler->setVisible(percentage);
}

// Returns an empty string when the input is acceptable. Fields of the mode not chosen are ignored,
// since store() does not read them either.
QString ConventionDialog::refusal() const {
    if (m_ui.percentage->isChecked())
        return catalogue_rules::read_percentage(m_ui.percent->text())
                   ? QString()
                   : QStringLiteral("Reduction (%) : un nombre de 0 a 100 est attendu.");
    // Stops at the first row whose text is not accepted and names that act, so several errors are
    // reported one after the other.
    for (const PriceRow& row : m_ui.price_rows)
        if (!catalogue_rules::read_act_price(row.entry->text()).valid)
            return settings_rules::price_error(row.label);
    return {};
}

void ConventionDialog::store() {
    const bool percentage = m_ui.percentage->isChecked();
    double percent = 0.0;
    // No value in percentage mode, a list in per-act mode. An empty list is therefore still
    // distinct from the percentage case.
    std::optional<db::ActPrices> prices;
    if (percentage) {
        // Unreadable text would become 0 here without a message; refusal() applies the same
        // reading and gives the message.
        percent = catalogue_rules::read_percentage(m_ui.percent->text()).value_or(0.0);
    } else {
        // Prices of acts deactivated since have no row: they stay stored.
        prices.emplace(m_other_prices.begin(), m_other_prices.end());
        // Added after the kept prices. The two sets cannot name the same act, because
        // m_other_prices holds only acts without a row.
        for (const PriceRow& row : m_ui.price_rows)
            if (const auto price = catalogue_rules::read_act_price(row.entry->text()).price)
                prices->emplace_back(row.act_id, *price);
    }
    // The percentage stays 0 when per-act prices are saved, even if the hidden field shows another
    // number. The id handed to keep_id() is what lets a second save update the same convention.
    keep_id(db::save_convention_with_prices(
        {{QStringLiteral("entity_name"), name_entry()->text().trimmed()},
         {QStringLiteral("entity_type"), m_ui.type->currentText()},
         {QStringLiteral("discount_type"),
          percentage ? QStringLiteral("percentage") : QStringLiteral("fixed_prices")},
         {QStringLiteral("discount_percent"), percent},
         {QStringLiteral("notes"), m_ui.notes->text().trimmed()},
         {QStringLiteral("is_active"), 1}},
        prices, record_id()));
}
