/*
 * Builds the form for the practice's own details and moves its values between the widgets and the
 * stored settings. The seven plain boxes are registered in the view's shared entries map, while
 * the town and the wilaya are kept as members. build() must run first, because load() and
 * save_cabinet_settings() use the widgets it makes. load() fills just the town and the wilaya, and
 * saving gathers both groups into one list written by a single call.
 */
#include "views/settings/practice_section.h"

#include "database/settings.h"
#include "utils/constants.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/settings_view.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const std::vector<BoxRow> kRows = {{"cabinet_name", "Nom du cabinet"},
                                   {"cabinet_address", "Adresse"},
                                   {"cabinet_phone", "Telephone"},
                                   {"cabinet_email", "Email"},
                                   {"cabinet_nif", "NIF"},
                                   {"cabinet_nis", "NIS"},
                                   {"cabinet_ai", "Article d'imposition"}};

constexpr int kLabelChars = 18;
constexpr int kBoxChars = 40;
constexpr int kCityChars = 25;

} // namespace

// Built from kRows, which has to stay above it in this file: objects at namespace scope are
// initialised in order of definition, so box_keys() would otherwise read a vector not yet
// constructed.
const QStringList PracticeSection::ENTRY_KEYS = box_keys(kRows);

void PracticeSection::build(QWidget* frame) {
    const bool admin = view().is_admin();
    QFrame* card = add_section_card(frame, QStringLiteral("Informations du cabinet"));
    QVBoxLayout* column = card_column(card);

    QGridLayout* grid = add_box_rows(card, kRows, kLabelChars, kBoxChars, view().entries());
    QWidget* rows = grid->parentWidget();
    // Rows 0 to 6 hold the seven boxes, so rowCount() gives 7: the town goes to row 7 and, after
    // the row++ below, the wilaya to row 8.
    int row = grid->rowCount();
    for (const QString& key : ENTRY_KEYS)
        view().entries().at(key)->setReadOnly(!admin);

    m_city = add_box_row(grid, row, QStringLiteral("Ville"), kLabelChars, kCityChars);
    m_city->setReadOnly(!admin);
    // The hint follows the box on its own line of the grid.
    auto* city_line = new QHBoxLayout;
    city_line->setSpacing(8);
    // add_box_row() has already put the box in column 1; it is taken out first so that the same
    // cell can hold the line with the box and its hint. The label stays in column 0.
    grid->removeWidget(m_city);
    city_line->addWidget(m_city);
    city_line->addWidget(create_text_label(rows, QStringLiteral("Utilise pour [VILLE] dans les documents"), 8,
                                           QStringLiteral("text_light")));
    city_line->addStretch(1);
    grid->addLayout(city_line, row++, 1);

    grid->addWidget(create_text_label(rows, QStringLiteral("Wilaya"), 9, QStringLiteral("text_secondary")),
                    row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_wilaya = new QComboBox(rows);
    m_wilaya->setFont(app_font(10));
    m_wilaya->addItems(constants::WILAYAS);
    fix_width_chars(m_wilaya, kCityChars);
    fit_popup_width(m_wilaya);
    m_wilaya->setEnabled(admin);
    grid->addWidget(m_wilaya, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnStretch(3, 1);
    column->addWidget(rows);

    if (admin) {
        m_save = create_styled_button(
            card, QStringLiteral("Enregistrer cabinet"), [this] { save_cabinet_settings(); },
            QStringLiteral("success"));
        column->addWidget(m_save, 0, Qt::AlignLeft);
    }
}

void PracticeSection::load(const SettingsMap& settings) {
    // A key that was never stored leaves the widget as build() made it.
    if (const auto it = settings.constFind(QStringLiteral("cabinet_city")); it != settings.constEnd())
        set_entry_text(m_city, it.value());
    // fill_choice() appends a stored name that is absent from the list, so an unusual wilaya is
    // shown and survives the next save.
    if (const auto it = settings.constFind(QStringLiteral("cabinet_wilaya")); it != settings.constEnd())
        fill_choice(m_wilaya, it.value());
}

void PracticeSection::save_cabinet_settings() {
    const auto& entries = view().entries();
    db::SettingValues values;
    for (const QString& key : ENTRY_KEYS)
        values.emplace_back(key, entries.at(key)->text().trimmed());
    // The principal doctor's printed name, typed in the accounts block of
    // the same card, goes with the practice's details.
    if (const auto doctor = entries.find(QStringLiteral("doctor_display_name")); doctor != entries.end())
        values.emplace_back(QStringLiteral("doctor_display_name"), doctor->second->text().trimmed());
    values.emplace_back(QStringLiteral("cabinet_city"), m_city->text().trimmed());
    values.emplace_back(QStringLiteral("cabinet_wilaya"), m_wilaya->currentText());
    // One transaction: the card is never stored half old, half new.
    db::set_settings(values);
    prompt::info(&view(), QStringLiteral("Cabinet"), QStringLiteral("Informations du cabinet enregistrees."));
}
