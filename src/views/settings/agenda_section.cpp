/*
 * Edits the hours and working days of the agenda. The five text boxes live in view().entries(),
 * the seven day switches in m_days. load sets the switches and leaves the boxes to the screen,
 * while save_agenda_settings reads both, has the times checked and stores everything in one
 * db::set_settings call. The keys in kRows name the boxes and the stored settings alike.
 */
#include "views/settings/agenda_section.h"

#include "database/settings.h"
#include "rules/settings_rules.h"
#include "utils/constants.h"
#include "views/base/labels.h"
#include "views/base/prompt.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/settings/settings_view.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace sr = settings_rules;

namespace {

// The keys are repeated as literals in save_agenda_settings, so a renamed key has to change there
// too.
const std::vector<BoxRow> kRows = {{"slot_duration", "Duree creneau (min)"},
                                   {"work_start", "Heure debut"},
                                   {"work_end", "Heure fin"},
                                   {"lunch_start", "Pause dejeuner debut"},
                                   {"lunch_end", "Pause dejeuner fin"}};
constexpr int kLabelChars = 20;
constexpr int kBoxChars = 10;

} // namespace

// Must stay below kRows: objects of one source file are initialised from top to bottom, and this
// list is made from the rows.
const QStringList AgendaSection::ENTRY_KEYS = box_keys(kRows);

void AgendaSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Parametres de l'agenda"));
    QVBoxLayout* column = card_column(card);

    QGridLayout* grid = add_box_rows(card, kRows, kLabelChars, kBoxChars, view().entries());
    QWidget* rows = grid->parentWidget();
    // Taken after the box rows are in place, so the line of days lands below them.
    const int row = grid->rowCount();

    grid->addWidget(
        create_text_label(rows, QStringLiteral("Jours ouvrables"), 9, QStringLiteral("text_secondary")), row,
        0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* days = new QHBoxLayout;
    days->setSpacing(8);
    for (int i = 0; i < 7; ++i) {
        // The index picks both the name and the switch. The order of WEEKDAYS must therefore match
        // the one read_work_days and work_days_text use.
        auto* box = new QCheckBox(constants::WEEKDAYS[i].left(3), rows);
        box->setFont(app_font(9));
        days->addWidget(box);
        m_days[static_cast<size_t>(i)] = box;
    }
    days->addStretch(1);
    // The days span two columns, the second of which stretches, so seven switches do not force the
    // box column to their full width.
    grid->addLayout(days, row, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    column->addWidget(rows);

    column->addWidget(create_styled_button(
                          card, QStringLiteral("Enregistrer agenda"), [this] { save_agenda_settings(); },
                          QStringLiteral("success")),
                      0, Qt::AlignLeft);
}

void AgendaSection::load(const SettingsMap& settings) {
    // With no stored setting the text "1,2,3,4,5" applies: Monday to Friday when 0 is Sunday, with
    // both weekend days unticked.
    const auto ticked =
        sr::read_work_days(setting_or(settings, QStringLiteral("work_days"), QStringLiteral("1,2,3,4,5")));
    for (int i = 0; i < 7; ++i)
        m_days[static_cast<size_t>(i)]->setChecked(ticked[static_cast<size_t>(i)]);
}

void AgendaSection::save_agenda_settings() {
    const auto& entries = view().entries();
    const auto text = [&entries](const char* key) {
        return entries.at(QString::fromLatin1(key))->text().trimmed();
    };
    // The values are matched to the fields by position, so these calls have to keep the field
    // order of AgendaValues.
    const sr::AgendaValues values{text("slot_duration"), text("work_start"), text("work_end"),
                                  text("lunch_start"), text("lunch_end")};
    // A refusal returns before stored is even built, so the earlier settings remain whole.
    if (const QString refused = sr::check_agenda(values); !refused.isEmpty()) {
        prompt::error(&view(), QStringLiteral("Erreur"), refused);
        return;
    }
    db::SettingValues stored;
    // The boxes are trimmed as they were for the check, so what is stored is what was accepted.
    for (const QString& key : ENTRY_KEYS)
        stored.emplace_back(key, entries.at(key)->text().trimmed());
    std::array<bool, 7> ticked{};
    for (int i = 0; i < 7; ++i)
        ticked[static_cast<size_t>(i)] = m_days[static_cast<size_t>(i)]->isChecked();
    stored.emplace_back(QStringLiteral("work_days"), sr::work_days_text(ticked));
    db::set_settings(stored);
    prompt::info(&view(), QStringLiteral("Agenda"), QStringLiteral("Parametres de l'agenda enregistres."));
}
