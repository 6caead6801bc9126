/*
 * Builds the entry form for one invoice and keeps the total line in step with the amounts typed.
 * The constructor fills the widgets from a stored record, or from defaults for a new invoice, and
 * ties the buttons to the callbacks it is given. The form does no storing itself: its owner reads
 * the widgets through the accessors and, after a save, calls keep_stored. Whether m_stored holds a
 * record is what separates editing from creating, and invoice_id reports it to the owner.
 */
#include "views/billing/invoice_form.h"

#include "rules/invoice_rules.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/light_widgets.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ir = invoice_rules;

namespace {

constexpr int kBandHeight = 35;

QLineEdit* box(QWidget* parent, const QString& text, int chars) {
    auto* edit = new QLineEdit(parent);
    set_entry_text(edit, text);
    set_width_chars(edit, chars);
    return edit;
}

// A read-only list of the code list's labels, showing the stored code's
// label; nothing is shown for a code the list does not hold.
QComboBox* code_box(QWidget* parent, const constants::CodeList& list, const QString& stored_code) {
    auto* combo = new QComboBox(parent);
    for (const auto& [code, label] : list)
        combo->addItem(label);
    // Adding the first item to an empty combo box selects it. Clearing the selection here keeps an
    // unknown code from showing up as the first label and being saved as such.
    combo->setCurrentIndex(-1);
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].first == stored_code)
            combo->setCurrentIndex(i);
    set_width_chars(combo, 22);
    fit_popup_width(combo);
    return combo;
}

} // namespace

InvoiceForm::InvoiceForm(QWidget* parent, const std::optional<db::Record>& stored,
                         const QString& opening_base, Actions actions)
    : TableForm(parent)
    , m_stored(stored) {
    add_header_band(stored ? QStringLiteral("Modifier facture") : QStringLiteral("Nouvelle facture"),
                    stored.has_value(), kBandHeight);
    QWidget* body = page();
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(15, 4, 15, 0);
    layout->setSpacing(4);
    page_layout()->addLayout(layout, 1);

    layout->addWidget(create_text_label(body, QStringLiteral("Patient *"), 9, QStringLiteral("text"), true));
    // These two callbacks are moved into the entry and must not be used from actions afterwards.
    // The three button callbacks are still intact when the button row is built.
    m_patient = new AutocompleteEntry(body, std::move(actions.search_patients),
                                      std::move(actions.patient_picked), 40);
    layout->addWidget(m_patient);
    QFont italic = app_font(8);
    italic.setItalic(true);
    m_convention = create_text_label(body, QString(), italic);
    layout->addWidget(m_convention);

    // Stored text is shown as it is, even when empty; the fallback serves new invoices only.
    const auto text_of = [&stored](QStringView key, const QString& fallback) {
        return stored ? stored->text(key) : fallback;
    };
    layout->addWidget(create_text_label(body, QStringLiteral("Date"), 9, QStringLiteral("text"), true));
    m_date = box(body, text_of(u"invoice_date", utils::today().toString(Qt::ISODate)), 12);
    layout->addWidget(m_date, 0, Qt::AlignLeft);

    auto* act = new QGridLayout;
    act->addWidget(create_text_label(body, QStringLiteral("Code acte"), 9, QStringLiteral("text"), true), 0,
                   0);
    act->addWidget(create_text_label(body, QStringLiteral("Description"), 9, QStringLiteral("text"), true), 0,
                   1);
    m_code = box(body, stored ? stored->text(u"act_code") : ir::DEFAULT_ACT_CODE, 8);
    m_description = box(body, stored ? stored->text(u"act_description") : ir::DEFAULT_ACT_DESCRIPTION, 25);
    act->addWidget(m_code, 1, 0);
    act->addWidget(m_description, 1, 1);
    act->setColumnStretch(2, 1);
    layout->addLayout(act);

    // Each key is both the field name in the stored record and the name amount_box looks up, so
    // renaming one means changing the callers too. The order here is the order of the columns.
    const std::pair<QString, QString> amounts[] = {
        {QStringLiteral("base_amount"), QStringLiteral("Montant (DA)")},
        {QStringLiteral("surcharge"), QStringLiteral("Depassement")},
        {QStringLiteral("patient_share"), QStringLiteral("Part patient")},
        {QStringLiteral("insurance_share"), QStringLiteral("Part CNAS")},
        {QStringLiteral("mutual_share"), QStringLiteral("Part mutuelle")},
    };
    auto* grid = new QGridLayout;
    int column = 0;
    for (const auto& [key, label] : amounts) {
        // Stored amounts go through amount_text. On a new invoice the base box gets the opening
        // amount and the other four get 0.
        QString value;
        if (stored)
            value = ir::amount_text((*stored)[key].to_double());
        else
            value = key == QLatin1String("base_amount") ? opening_base : QStringLiteral("0");
        QLineEdit* edit = box(body, value, 9);
        // The connection is made after box has set the opening text, so filling the form does not
        // trigger it. Later changes do, whether typed or set by code such as the convention price.
        connect(edit, &QLineEdit::textChanged, this, [this] { update_total(); });
        grid->addWidget(create_text_label(body, label, 9, QStringLiteral("text"), true), 0, column);
        grid->addWidget(edit, 1, column);
        m_amounts.emplace_back(key, edit);
        ++column;
    }
    // After the loop column is 5, one past the last amount box. That empty column takes the spare
    // width and the boxes keep theirs.
    grid->setColumnStretch(column, 1);
    layout->addLayout(grid);

    m_total = create_text_label(body, QStringLiteral("Total: 0 DA"), 12, QStringLiteral("primary"), true);
    layout->addWidget(m_total);
    // Replaces the placeholder text with the total of the opening amounts, for which no change
    // signal was sent.
    update_total();

    auto* payment = new QGridLayout;
    payment->addWidget(
        create_text_label(body, QStringLiteral("Mode paiement"), 9, QStringLiteral("text"), true), 0, 0);
    payment->addWidget(create_text_label(body, QStringLiteral("Statut"), 9, QStringLiteral("text"), true), 0,
                       1);
    // A new invoice passes no code for the method, whereas its status starts on pending.
    m_method =
        code_box(body, constants::PAYMENT_METHODS, stored ? stored->text(u"payment_method") : QString());
    m_status = code_box(body, constants::PAYMENT_STATUSES,
                        stored ? stored->text(u"payment_status") : QStringLiteral("pending"));
    payment->addWidget(m_method, 1, 0);
    payment->addWidget(m_status, 1, 1);
    payment->setColumnStretch(2, 1);
    layout->addLayout(payment);

    auto* buttons = new QHBoxLayout;
    m_buttons = add_button_row(
        body, buttons,
        {{QStringLiteral("Enregistrer"), actions.save, QStringLiteral("success")},
         {QStringLiteral("Enreg. + Imprimer"), actions.save_and_print, QStringLiteral("primary")},
         {QStringLiteral("Annuler"), actions.cancel, QStringLiteral("secondary")}});
    layout->addLayout(buttons);
    layout->addStretch(1);
}

// Turns the form into an edit of the given invoice without touching what is typed in it. The
// record must carry its id, because invoice_id reads it from there and the next save relies on it
// to update that invoice.
void InvoiceForm::keep_stored(const db::Record& stored) {
    m_stored = stored;
    show_stored_band(QStringLiteral("Modifier facture"));
}

std::optional<qint64> InvoiceForm::invoice_id() const {
    if (!m_stored)
        return std::nullopt;
    return m_stored->integer(u"id");
}

// Sets the id and the visible reference together. After a pick set_patient_id is enough, since the
// text came from the entry itself.
void InvoiceForm::set_patient(qint64 patient_id, const QString& reference) {
    m_patient_id = patient_id;
    set_entry_text(m_patient, reference);
}

void InvoiceForm::set_convention_line(const QString& text, const QString& colour) {
    m_convention->setText(text);
    paint_colors(m_convention, colour.isEmpty() ? QStringLiteral("text_secondary") : colour);
}

// The key must be one of the five set up in the constructor. Any other gives nullptr, which the
// callers in this form and in the view do not expect.
QLineEdit* InvoiceForm::amount_box(const QString& key) const {
    for (const auto& [k, edit] : m_amounts)
        if (k == key)
            return edit;
    return nullptr;
}

// The total depends on the base amount and the surcharge alone; editing one of the three shares
// also leads here but leaves it unchanged. When the rule returns no line, the label keeps its last
// text.
void InvoiceForm::update_total() {
    // The label is created after all the amount boxes, so once it exists both lookups below are
    // sure to find their box.
    if (!m_total)
        return;
    if (const auto line = ir::total_line(amount_box(QStringLiteral("base_amount"))->text(),
                                         amount_box(QStringLiteral("surcharge"))->text()))
        m_total->setText(*line);
}

// Finds a button by its exact caption among the three of the button row, or returns nullptr.
RoundedButton* InvoiceForm::button(const QString& caption) const {
    for (RoundedButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}
