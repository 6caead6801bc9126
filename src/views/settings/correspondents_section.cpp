/*
 * Edits a list of recipients kept as one JSON array under a single setting. The list widget is the
 * working copy: load() fills it from the settings map, rows() reads it back, and a store writes
 * all the rows, not a difference. Adding and deleting store at once, while the button at the
 * bottom stores the same rows again and confirms it. build() has to run first, as it creates the
 * widgets the other methods use.
 */
#include "views/settings/correspondents_section.h"

#include "database/settings.h"
#include "utils/json_text.h"
#include "views/base/labels.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kEntryChars = 35;
// Sets only the height of the list; further rows are reached by scrolling.
constexpr int kVisibleRows = 5;
} // namespace

void CorrespondentsSection::build(QWidget* frame) {
    QFrame* card = add_section_card(frame, QStringLiteral("Correspondants / Destinataires"));
    QVBoxLayout* column = card_column(card);
    column->addWidget(create_text_label(
        card,
        QStringLiteral("Liste des medecins/specialistes destinataires pour les lettres d'orientation.\n"
                       "Variable [DESTINATAIRE] dans les modeles de documents."),
        8, QStringLiteral("text_secondary")));

    auto* add_row = new QHBoxLayout;
    add_row->setSpacing(6);
    m_entry = new QLineEdit(card);
    m_entry->setFont(app_font(10));
    fix_width_chars(m_entry, kEntryChars);
    add_row->addWidget(m_entry);
    add_row->addWidget(create_styled_button(
        card, QStringLiteral("+ Ajouter"), [this] { add_destinataire(); }, QStringLiteral("success")));
    add_row->addWidget(create_styled_button(
        card, QStringLiteral("Supprimer"), [this] { delete_destinataire(); }, QStringLiteral("danger")));
    add_row->addStretch(1);
    column->addLayout(add_row);

    m_list = new QListWidget(card);
    m_list->setFont(app_font(10));
    m_list->setStyleSheet(
        QStringLiteral(
            "QListWidget { background: white; } QListWidget::item:selected { background: %1; color: %2; }")
            .arg(style_color(QStringLiteral("primary_light")), style_color(QStringLiteral("text"))));
    // Text height plus 4 pixels for each visible row, plus the frame above and below. With a font
    // 16 pixels high and a frame of 1, this gives 80 + 20 + 2 = 102. The font must be set before
    // this, since its metrics are read here.
    m_list->setFixedHeight(m_list->fontMetrics().height() * kVisibleRows + 4 * kVisibleRows +
                           2 * m_list->frameWidth());
    column->addWidget(m_list);

    m_status = create_text_label(card, QString(), 8, QStringLiteral("success"));
    QFont italic = m_status->font();
    italic.setItalic(true);
    m_status->setFont(italic);
    column->addWidget(m_status);

    column->addWidget(create_styled_button(
                          card, QStringLiteral("Enregistrer correspondants"),
                          [this] { save_correspondants_explicit(); }, QStringLiteral("success")),
                      0, Qt::AlignLeft);
}

void CorrespondentsSection::load(const SettingsMap& settings) {
    m_list->clear();
    const QJsonDocument doc = QJsonDocument::fromJson(
        setting_or(settings, QStringLiteral("destinataires"), QStringLiteral("[]")).toUtf8());
    // Text that does not parse gives a null document, which is no array either, so both cases
    // leave the list empty.
    if (!doc.isArray())
        return;
    // Entries that are not strings go through QVariant: ["A", 12] shows the rows "A" and "12".
    for (const QJsonValue& v : doc.array())
        m_list->addItem(v.isString() ? v.toString() : v.toVariant().toString());
}

QStringList CorrespondentsSection::rows() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

void CorrespondentsSection::add_destinataire() {
    // Blank input is dropped without a message. Duplicates are not looked for, so the same name
    // entered twice makes two rows.
    const QString text = m_entry->text().trimmed();
    if (text.isEmpty())
        return;
    m_list->addItem(text);
    m_entry->clear();
    // Stored before the confirmation, so that an exception from the store would leave the text
    // unshown.
    save_destinataires_to_db();
    show_status(QStringLiteral("Correspondant enregistre!"));
}

void CorrespondentsSection::delete_destinataire() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting an item also takes it out of its list widget, so the store that follows no longer
    // sees it in rows().
    delete selected.first();
    save_destinataires_to_db();
}

void CorrespondentsSection::save_correspondants_explicit() {
    save_destinataires_to_db();
    show_status(QStringLiteral("Correspondants enregistres!"));
}

void CorrespondentsSection::save_destinataires_to_db() {
    db::set_setting(QStringLiteral("destinataires"), utils::json_string_array(rows()));
}

void CorrespondentsSection::show_status(const QString& text) {
    // Timers are not cancelled: a text shown at 0 ms and another at 2000 ms are both cleared by
    // the first timer at 2500 ms, the second after only 500 ms.
    m_status->setText(text);
    // Each text has its own timer: a later one does not postpone it.
    QTimer::singleShot(STATUS_MS, m_status, [label = QPointer<QLabel>(m_status)] {
        if (label)
            label->clear();
    });
}
