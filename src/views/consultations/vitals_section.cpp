/*
 * Lays out the vital signs in a grid from the rules' list of fields and keeps their entries in
 * m_fields by key, where field() and texts() find them. An event filter on the weight and height
 * entries recomputes the index through update_bmi(); until then the label shows the index stored
 * with the consultation.
 */
#include "views/consultations/vitals_section.h"

#include "rules/consultation_rules.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace cr = consultation_rules;

namespace {

constexpr int kVitalWidth = 8;

QString text_of(const QLineEdit* edit) {
    return edit ? edit->text() : QString();
}

} // namespace

VitalsSection::VitalsSection(QWidget* parent, const db::Record& consultation)
    : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    const auto& vitals = cr::vital_fields();
    for (std::size_t i = 0; i < vitals.size(); ++i) {
        const auto& f = vitals[i];
        const int row = static_cast<int>(i / 2);
        // Each sign takes two columns, label then entry: sign 3 gets row 3 / 2 = 1 and label
        // column 1 * 2 = 2, with its entry in column 3.
        const int col = static_cast<int>(i % 2) * 2;
        grid->addWidget(create_text_label(this, f.label, 9, QStringLiteral("text")), row, col);
        QLineEdit* edit = create_entry(this, kVitalWidth, cr::vital_text(consultation[f.key]));
        edit->setMaximumWidth(edit->minimumWidth());
        grid->addWidget(edit, row, col + 1);
        m_fields[f.key] = edit;
        if (f.key == u"weight" || f.key == u"height")
            edit->installEventFilter(this);
    }
    grid->setColumnStretch(4, 1);
    m_bmi = create_text_label(this, cr::stored_bmi_text(consultation[u"bmi"]), 10, QStringLiteral("primary"),
                              true);
    // An even count of signs ends on row count / 2 - 1, so this row is free: six signs would take
    // rows 0 to 2 and the index row 3.
    grid->addWidget(m_bmi, static_cast<int>(vitals.size() / 2), 0, 1, 4);
}

QLineEdit* VitalsSection::field(const QString& key) const {
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? nullptr : it->second;
}

std::map<QString, QString> VitalsSection::texts() const {
    std::map<QString, QString> out;
    for (const auto& [key, edit] : m_fields)
        out[key] = edit->text();
    return out;
}

void VitalsSection::update_bmi() {
    m_bmi->setText(
        cr::bmi_text(text_of(field(QStringLiteral("weight"))), text_of(field(QStringLiteral("height")))));
}

bool VitalsSection::eventFilter(QObject* watched, QEvent* event) {
    // By the release the entry already holds the character, which it takes on the key press.
    if (event->type() == QEvent::KeyRelease &&
        (watched == field(QStringLiteral("weight")) || watched == field(QStringLiteral("height"))))
        update_bmi();
    return QWidget::eventFilter(watched, event);
}
