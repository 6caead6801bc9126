#pragma once

#include "core/record.h"
#include "rules/consultation_rules.h"

#include <QWidget>

#include <vector>

class QCheckBox;

// "Actes realises" of the consultation form: a box per act offered, ticked
// as its choice says, the act's code beside it in small light type; no
// price is shown. (The settings screen has its own ActsSection, the
// catalogue of the acts.)
class PerformedActsSection : public QWidget {
    Q_OBJECT
public:
    PerformedActsSection(QWidget* parent, std::vector<consultation_rules::ActChoice> acts);

    const std::vector<consultation_rules::ActChoice>& acts() const { return m_acts; }
    // The boxes, in the order of the acts.
    const std::vector<QCheckBox*>& boxes() const { return m_boxes; }
    // The ticked acts at the prices read when the form was built.
    db::ActPrices ticked_prices() const;

private:
    std::vector<consultation_rules::ActChoice> m_acts;
    std::vector<QCheckBox*> m_boxes;
};
