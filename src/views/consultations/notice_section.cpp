/*
 * Puts a tick box, an optional hint and a template list on one line, and turns the user's choice
 * into a template id. The constructor fills the list in the order of m_templates, so
 * chosen_template() can use the list's index as an index into those records.
 */
#include "views/consultations/notice_section.h"

#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kTemplateWidth = 30;

} // namespace

NoticeSection::NoticeSection(QWidget* parent, db::Records templates, bool service_configured)
    : QWidget(parent)
    , m_templates(std::move(templates)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 0);
    m_notice = new QCheckBox(QStringLiteral("Notifier par WhatsApp"), this);
    m_notice->setFont(app_font(9));
    line->addWidget(m_notice);
    if (!service_configured) {
        m_notice->setEnabled(false);
        m_hint =
            create_text_label(this, QStringLiteral("(API non configuree)"), 8, QStringLiteral("text_light"));
        line->addWidget(m_hint);
    }
    m_templates_box = new QComboBox(this);
    m_templates_box->setEditable(false);
    m_templates_box->setFont(app_font(9));
    set_width_chars(m_templates_box, kTemplateWidth);
    // The minimum drops to 15 characters, half of 30, so the list can give way when the form is
    // narrow.
    m_templates_box->setMinimumWidth(chars_width(m_templates_box, kTemplateWidth / 2));
    for (const db::Record& t : m_templates)
        m_templates_box->addItem(t.text(u"name"));
    // With no templates nothing is chosen, and chosen_template() gives no id for index -1.
    m_templates_box->setCurrentIndex(m_templates.empty() ? -1 : 0);
    fit_popup_width(m_templates_box);
    // Set by hand to match the unticked box: toggled fires only on a change.
    m_templates_box->setEnabled(false);
    connect(m_notice, &QCheckBox::toggled, m_templates_box, &QWidget::setEnabled);
    line->addWidget(m_templates_box);
    line->addStretch(1);
}

std::optional<qint64> NoticeSection::chosen_template() const {
    if (!m_notice->isChecked())
        return std::nullopt;
    const int index = m_templates_box->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_templates.size()))
        return std::nullopt;
    return m_templates[static_cast<std::size_t>(index)].integer(u"id");
}
