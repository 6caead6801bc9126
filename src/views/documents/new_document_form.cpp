/*
 * Builds the form for a new document and hands its values back as plain strings. The constructor
 * lays out the fields from top to bottom and wires the caller's callbacks to the type box and the
 * buttons; storing, printing and loading a template happen in those callbacks. The caller can read
 * the getters while a callback runs and write back through the setters, so a getter returns what
 * stands on the screen at the moment of the call.
 */
#include "views/documents/new_document_form.h"

#include "views/base/autocomplete_entry.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kBandHeight = 40;
constexpr int kContentLines = 15;

} // namespace

NewDocumentForm::NewDocumentForm(QWidget* parent, const QStringList& types, const QStringList& recipients,
                                 Actions actions)
    : TableForm(parent) {
    add_header_band(QStringLiteral("Nouveau document"), false, kBandHeight)->setFont(app_font(11, true));
    QWidget* body = page();
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(10, 4, 10, 0);
    layout->setSpacing(4);
    page_layout()->addLayout(layout, 1);

    layout->addWidget(create_text_label(body, QStringLiteral("Patient *"), 9, QStringLiteral("text"), true));
    // Moved because nothing below needs the search callback again. The other actions are copied:
    // load_template serves both the type box and a button.
    m_patient = new AutocompleteEntry(body, std::move(actions.search_patients), {}, 40);
    layout->addWidget(m_patient);

    layout->addWidget(create_text_label(body, QStringLiteral("Type *"), 9, QStringLiteral("text"), true));
    m_type = new QComboBox(body);
    m_type->addItems(types);
    m_type->setCurrentIndex(0);
    set_width_chars(m_type, 30);
    fit_popup_width(m_type);
    layout->addWidget(m_type, 0, Qt::AlignLeft);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the box above loads nothing. Choosing the type already shown runs the action again. The
    // lambda holds its own copy of the callback, since actions ends with the constructor.
    connect(m_type, &QComboBox::activated, this,
            [this, load = actions.load_template] { run_guarded(this, load); });

    layout->addWidget(create_text_label(body, QStringLiteral("Titre"), 9, QStringLiteral("text"), true));
    m_title = new QLineEdit(body);
    layout->addWidget(m_title);

    m_recipient_label =
        create_text_label(body, QStringLiteral("Destinataire"), 9, QStringLiteral("text"), true);
    layout->addWidget(m_recipient_label);
    m_recipient = new QComboBox(body);
    m_recipient->setEditable(true);
    // The blank first entry becomes the current one, so no recipient is proposed until one is
    // chosen or typed.
    m_recipient->addItem(QString());
    m_recipient->addItems(recipients);
    fit_popup_width(m_recipient);
    layout->addWidget(m_recipient);
    set_recipient_visible(false);

    layout->addWidget(create_text_label(body, QStringLiteral("Contenu"), 9, QStringLiteral("text"), true));
    m_content = new QPlainTextEdit(body);
    // A minimum only: with a line spacing of 16 pixels it is 16 * 15 + 10 = 250, and the stretch
    // factor below lets the box take the spare height.
    m_content->setMinimumHeight(m_content->fontMetrics().lineSpacing() * kContentLines + 10);
    layout->addWidget(m_content, 1);

    auto* load_row = new QHBoxLayout;
    // Kept in m_buttons with the row below, because button() searches that list.
    m_buttons << create_styled_button(body, QStringLiteral("Charger modele"), actions.load_template,
                                      QStringLiteral("secondary"));
    load_row->addWidget(m_buttons.back());
    load_row->addStretch(1);
    layout->addLayout(load_row);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    m_buttons += add_button_row(
        body, buttons,
        {{QStringLiteral("Enregistrer"), actions.save, QStringLiteral("success")},
         {QStringLiteral("Enreg. + Imprimer"), actions.save_and_print, QStringLiteral("primary")},
         {QStringLiteral("Facture"), actions.save_and_invoice, QStringLiteral("warning")},
         {QStringLiteral("Annuler"), actions.cancel, QStringLiteral("secondary")}});
    layout->addLayout(buttons);
}

QString NewDocumentForm::patient_text() const {
    return m_patient->text();
}
void NewDocumentForm::set_patient_text(const QString& text) {
    set_entry_text(m_patient, text);
}
QString NewDocumentForm::type_name() const {
    return m_type->currentText();
}
QString NewDocumentForm::title_text() const {
    return m_title->text();
}
void NewDocumentForm::set_title_text(const QString& text) {
    set_entry_text(m_title, text);
}
// Returns the text even while the box is hidden; recipient_visible() tells whether it applies.
QString NewDocumentForm::recipient_text() const {
    return m_recipient->currentText();
}
void NewDocumentForm::set_recipient_visible(bool visible) {
    m_recipient_label->setVisible(visible);
    m_recipient->setVisible(visible);
}
// Asks isHidden() and not isVisible(), which is also false while a parent is not yet on the
// screen.
bool NewDocumentForm::recipient_visible() const {
    return !m_recipient->isHidden();
}
QString NewDocumentForm::content_text() const {
    return m_content->toPlainText();
}
void NewDocumentForm::set_content_text(const QString& text) {
    m_content->setPlainText(text);
}

// From here on stored_id() has a value, and the band's title changes to match; the fields keep
// what was typed.
void NewDocumentForm::keep_stored(qint64 id) {
    m_stored_id = id;
    show_stored_band(QStringLiteral("Modifier document"));
}

// Compares the whole caption, so a changed caption must be changed at the callers too; an unknown
// one gives nullptr.
RoundedButton* NewDocumentForm::button(const QString& caption) const {
    for (RoundedButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}
