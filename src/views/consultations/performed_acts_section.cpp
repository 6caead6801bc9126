/*
 * Shows a line with a tick box for each act and later turns the state of the boxes into prices.
 * m_boxes grows in step with m_acts, so one index names an act and its box in both.
 */
#include "views/consultations/performed_acts_section.h"

#include "views/base/labels.h"
#include "views/base/style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cr = consultation_rules;

PerformedActsSection::PerformedActsSection(QWidget* parent, std::vector<cr::ActChoice> acts)
    : QWidget(parent)
    , m_acts(std::move(acts)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const cr::ActChoice& act : m_acts) {
        auto* line = new QHBoxLayout;
        auto* box = new QCheckBox(act.name, this);
        box->setFont(app_font(9));
        box->setChecked(act.ticked);
        line->addWidget(box);
        if (!act.code.isEmpty())
            line->addWidget(create_text_label(this, u'(' + act.code + u')', 8, QStringLiteral("text_light")));
        line->addStretch(1);
        layout->addLayout(line);
        m_boxes.push_back(box);
    }
}

db::ActPrices PerformedActsSection::ticked_prices() const {
    // Works on a copy, so m_acts keeps the ticks the form opened with; the copy takes the present
    // state of the boxes before the rules pick the prices.
    std::vector<cr::ActChoice> choices = m_acts;
    for (std::size_t i = 0; i < choices.size(); ++i)
        choices[i].ticked = m_boxes[i]->isChecked();
    return cr::ticked_act_prices(choices);
}
