/*
 * Fills one settings card with two lines of text taken from the constants header, so the section
 * overrides build alone and has nothing to load or store.
 */
#include "views/settings/about_section.h"

#include "utils/constants.h"
#include "views/base/labels.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

void AboutSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("A propos"));
    QVBoxLayout* layout = card_column(card);
    layout->setSpacing(5);
    m_name = create_text_label(card, constants::APP_NAME + QStringLiteral(" v") + constants::APP_VERSION, 11,
                               QStringLiteral("text"), true);
    m_subtitle = create_text_label(card, constants::APP_SUBTITLE, 9, QStringLiteral("text_secondary"));
    layout->addWidget(m_name);
    layout->addWidget(m_subtitle);
}
