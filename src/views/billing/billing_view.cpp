/*
 * Runs the invoicing screen: the invoices between two typed dates, three revenue cards, and a side
 * panel that shows either a hint or an InvoiceForm. Selecting a row, starting a new invoice or
 * handing over a patient all lead to show_form, which ties the form's buttons back to this view.
 * Both save buttons go through store_invoice, which gathers the widget texts, has invoice_rules
 * turn them into a record and writes it; the list is then reloaded. The view keeps no pointer to
 * the open form and asks the panel for it through form(), while m_selected follows the list and is
 * cleared at every reload.
 */
#include "views/billing/billing_view.h"

#include "core/error.h"
#include "database/catalogues.h"
#include "database/invoices.h"
#include "database/patients.h"
#include "database/settings.h"
#include "database/users.h"
#include "printing/invoice_page.h"
#include "rules/invoice_rules.h"
#include "rules/patient_reference.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "utils/csv.h"
#include "views/base/app_context.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/file_choice.h"
#include "views/base/labels.h"
#include "views/base/list_panel.h"
#include "views/base/patient_suggestions.h"
#include "views/base/print_page.h"
#include "views/base/prompt.h"
#include "views/base/reference_check.h"
#include "views/base/rounded_button.h"
#include "views/base/striped_list.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/billing/invoice_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ir = invoice_rules;

namespace {

// The columns must stay in the order in which ir::list_row fills the cells. The status samples
// come from the same code list as the form's status box, so a new status is picked up in both
// places.
ListPanelLayout invoices_layout() {
    return {{{QStringLiteral("ID"), 35, {WIDEST_ID}},
             {QStringLiteral("N."), 80, {QStringLiteral("F202600000")}},
             {QStringLiteral("Date"), 75, {WIDEST_DATE}},
             {QStringLiteral("Patient"), 150},
             {QStringLiteral("Montant"), 80, {WIDEST_AMOUNT}},
             {QStringLiteral("Statut"), 70, constants::labels_of(constants::PAYMENT_STATUSES)}},
            18,
            500,
            300,
            450,
            300,
            QStringLiteral("Selectionnez une facture\nou cliquez + Nouvelle")};
}

// A revenue card: a strip of its colour on the left, the title, the value.
QLabel* revenue_card(QWidget* parent, QHBoxLayout* row, const QString& title, const QString& colour) {
    // The parent owns the card. Only the value label is handed back, because its text is the one
    // part that changes later. The equal stretch given to each card in the row lets them share its
    // width.
    auto* card = new QFrame(parent);
    set_background(card, QStringLiteral("bg_card"));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(0, 0, 10, 0);
    auto* strip = new QFrame(card);
    strip->setFixedWidth(5);
    set_background(strip, colour);
    layout->addWidget(strip);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(10, 8, 0, 8);
    texts->addWidget(create_text_label(card, title, 9, QStringLiteral("text_secondary")));
    QLabel* value = create_text_label(card, QStringLiteral("0 DA"), 24, colour, true);
    texts->addWidget(value);
    layout->addLayout(texts, 1);
    row->addWidget(card, 1);
    return value;
}

} // namespace

// The order matters: load_invoices reads the date boxes and writes to the list, the total and the
// cards, all of which build_ui creates.
BillingView::BillingView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    build_ui();
    load_invoices();
}

void BillingView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);

    layout->addLayout(create_screen_header(
        this, QStringLiteral("Facturation"),
        {create_styled_button(
             this, QStringLiteral("+ Nouvelle Facture"), [this] { new_invoice(); },
             QStringLiteral("primary")),
         create_styled_button(
             this, QStringLiteral("Exporter"), [this] { export_invoices(); }, QStringLiteral("secondary")),
         create_styled_button(
             this, QStringLiteral("Supprimer"), [this] { delete_invoice(); }, QStringLiteral("danger"))}));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    m_cards[0] = revenue_card(this, cards, QStringLiteral("CA Journalier"), QStringLiteral("success"));
    m_cards[1] = revenue_card(this, cards, QStringLiteral("CA Hebdomadaire"), QStringLiteral("primary"));
    m_cards[2] = revenue_card(this, cards, QStringLiteral("CA Mensuel"), QStringLiteral("warning"));
    layout->addLayout(cards);

    // The range opens on the current month so far: on 2026-03-17 the boxes hold 2026-03-01 and
    // 2026-03-17. It is set once, here; a later refresh keeps whatever the boxes then contain,
    // even after the day has changed.
    const QDate today = utils::today();
    auto* filter = new QHBoxLayout;
    filter->addWidget(create_text_label(this, QStringLiteral("Du:"), 10, QStringLiteral("text")));
    m_start = new QLineEdit(QDate(today.year(), today.month(), 1).toString(Qt::ISODate), this);
    set_width_chars(m_start, 12);
    filter->addWidget(m_start);
    filter->addWidget(create_text_label(this, QStringLiteral("au"), 10, QStringLiteral("text")));
    m_end = new QLineEdit(today.toString(Qt::ISODate), this);
    set_width_chars(m_end, 12);
    filter->addWidget(m_end);
    filter->addWidget(create_styled_button(
        this, QStringLiteral("Filtrer"), [this] { load_invoices(); }, QStringLiteral("secondary")));
    filter->addStretch(1);
    layout->addLayout(filter);

    m_total = create_text_label(this, QStringLiteral("Total: 0 DA"), 10, QStringLiteral("text"), true);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_total);

    m_split = new ListPanel(this, invoices_layout());
    // The id is the one load_invoices put in the row. It is recorded before the form opens, so the
    // selection stands even when show_form has to give up on that invoice.
    m_split->on_select([this](qint64 id) {
        m_selected = id;
        show_form(id);
    });
    layout->addWidget(m_split, 1);
}

void BillingView::build_placeholder() {
    m_split->show_hint();
}

double BillingView::get_ca_for_period(const QString& start_date, const QString& end_date) {
    return db::get_revenue_for_period(start_date, end_date);
}

// The three periods differ only in their start and all end today. The starts are listed in the
// order of m_cards: day, week, month.
void BillingView::update_ca_cards() {
    const ir::CardPeriods periods = ir::card_periods(utils::today());
    const QString today = periods.day.toString(Qt::ISODate);
    const QDate starts[] = {periods.day, periods.week, periods.month};
    // The figures are gathered first and shown only once all three are known, so a failure on the
    // second or third cannot leave new and old figures side by side.
    QString values[3];
    try {
        for (int i = 0; i < 3; ++i)
            values[i] = constants::format_currency(get_ca_for_period(starts[i].toString(Qt::ISODate), today));
    } catch (const std::exception& e) {
        // The cards keep their figures rather than show a false zero.
        show_failure(e);
        return;
    }
    for (int i = 0; i < 3; ++i)
        m_cards[i]->setText(values[i]);
}

// Reloads everything that depends on stored invoices, using the dates as they stand in the boxes.
// An open form is left alone, so callers that want it closed or rebuilt do that themselves
// afterwards.
void BillingView::load_invoices() {
    // The rows are about to be replaced, so the old selection must not survive them:
    // delete_invoice would otherwise act on a row the user no longer sees selected.
    m_selected.reset();
    const db::Records invoices =
        db::get_invoices(std::nullopt, m_start->text().trimmed(), m_end->text().trimmed());
    std::vector<ListRow> rows;
    rows.reserve(invoices.size());
    for (const db::Record& invoice : invoices)
        rows.push_back({invoice.integer(u"id"), ir::list_row(invoice), {}});
    m_split->set_rows(rows);
    // The total is taken from the very records that fill the list, so the two agree for any date
    // range.
    m_total->setText(QStringLiteral("Total: ") + constants::format_currency(ir::list_total(invoices)));
    update_ca_cards();
}

void BillingView::refresh() {
    load_invoices();
}

void BillingView::new_invoice() {
    show_form();
}

// Opens a new invoice with the patient already filled in; nothing is stored until a save button is
// pressed.
void BillingView::open_patient_form(qint64 patient_id) {
    show_form(std::nullopt, patient_id);
}

// With an invoice id the form edits that invoice, with only a patient id it is a new invoice for
// that patient, and with neither it is a blank one. The new form replaces what the panel showed,
// including entries not yet saved.
void BillingView::show_form(std::optional<qint64> invoice_id, std::optional<qint64> patient_id) {
    std::optional<db::Record> stored;
    if (invoice_id) {
        // The invoice is read before any widget is built, so when reading fails or the row has
        // gone, the panel keeps its present content.
        try {
            stored = db::get_invoice(*invoice_id);
        } catch (const std::exception& e) {
            show_failure(e);
            return;
        }
        if (!stored) {
            show_error(QStringLiteral("Cette facture n'existe plus (ID: %1).").arg(*invoice_id));
            return;
        }
    }
    // The patient recorded on a stored invoice takes precedence over the argument, which counts
    // only when there is no stored invoice or its patient is null.
    std::optional<qint64> form_patient = patient_id;
    if (stored && !(*stored)[u"patient_id"].is_null())
        form_patient = stored->integer(u"patient_id");

    // Only a new invoice needs an opening amount. It is looked up for the same default act code
    // that the form puts in its code box, so the amount and the act shown belong together.
    QString opening_base;
    if (!stored)
        opening_base = ir::opening_base_text(db::get_act_by_code(ir::DEFAULT_ACT_CODE));

    InvoiceForm::Actions actions;
    actions.search_patients = patient_suggestions;
    actions.patient_picked = [this](const QString& text) { on_patient_select(text); };
    actions.save = [this] { save_invoice(); };
    actions.save_and_print = [this] { save_and_print_invoice(); };
    actions.cancel = [this] { build_placeholder(); };
    auto* form = new InvoiceForm(m_split->panel(), stored, opening_base, std::move(actions));
    if (form_patient) {
        // The id is set on its own first, so the form still knows its patient when no record is
        // found for it; otherwise set_patient adds the visible reference.
        form->set_patient_id(*form_patient);
        if (const auto patient = db::get_patient(*form_patient)) {
            form->set_patient(*form_patient, patient_reference::reference_of(*patient));
            const ir::ConventionLine line =
                ir::convention_line(db::get_patient_convention(*form_patient), false);
            form->set_convention_line(line.text, line.color);
        }
    }
    // Until this call form() does not return the new form, which is why the patient and the
    // convention line are set through the local pointer.
    m_split->show_content(form);
}

// Runs when a patient is picked in the form. Text that yields no patient id changes nothing.
// Otherwise the form takes the id, shows the convention line and, if there is a convention, has
// its base amount replaced by the convention's price for the act code now in the box.
void BillingView::on_patient_select(const QString& text) {
    InvoiceForm* form = this->form();
    if (!form)
        return;
    const auto id = patient_reference::patient_id_of(text);
    if (!id)
        return;
    form->set_patient_id(*id);
    const auto convention = db::get_patient_convention(*id);
    const ir::ConventionLine line = ir::convention_line(convention, true);
    form->set_convention_line(line.text, line.color);
    if (!convention)
        return;
    QLineEdit* base_box = form->amount_box(QStringLiteral("base_amount"));
    // The price must be worked out from the amount before any convention, or picking patients one
    // after the other would discount an already discounted figure. The rule therefore gets the box
    // text along with what the previous pick remembered.
    const double base = ir::undiscounted_base(base_box->text(), form->applied_base, form->undiscounted_base);
    const double price = db::get_convention_price_for_act(convention->integer(u"id"),
                                                          form->act_code_box()->text().trimmed(), base);
    const QString applied = ir::convention_base_text(price);
    // Both values are kept for the next pick. If a base of 2000 gets a convention price of 1600,
    // undiscounted_base holds 2000 and applied_base holds the text for 1600, the same text that
    // goes into the box.
    form->undiscounted_base = base;
    form->applied_base = applied;
    base_box->setText(applied);
    form->update_total();
}

// Does the common part of both save buttons and leaves the list and the panel to the caller. A
// refused or failed save leaves the form open with its entries, and saved is then not written.
std::optional<qint64> BillingView::store_invoice(db::Record* saved) {
    InvoiceForm* form = this->form();
    if (!form)
        return std::nullopt;
    ir::FormInput in;
    // The id the form holds comes first; the text of the patient entry is parsed only when the
    // form has none, as when a reference was typed without being picked.
    in.patient_id = form->patient_id();
    if (!in.patient_id)
        in.patient_id = patient_reference::patient_id_of(form->patient_entry()->text());
    in.invoice_date = form->date_box()->text();
    in.act_code = form->act_code_box()->text();
    in.act_description = form->description_box()->text();
    in.base_amount = form->amount_box(QStringLiteral("base_amount"))->text();
    in.surcharge = form->amount_box(QStringLiteral("surcharge"))->text();
    in.patient_share = form->amount_box(QStringLiteral("patient_share"))->text();
    in.insurance_share = form->amount_box(QStringLiteral("insurance_share"))->text();
    in.mutual_share = form->amount_box(QStringLiteral("mutual_share"))->text();
    // An index below zero means that no label is selected, which also happens for a stored code
    // the list does not hold. It is passed on as an empty label.
    in.method_label = form->method_box()->currentIndex() < 0 ? QString() : form->method_box()->currentText();
    in.status_label = form->status_box()->currentIndex() < 0 ? QString() : form->status_box()->currentText();
    in.stored = form->stored();

    ir::SaveOutcome outcome = ir::invoice_record(in, utils::today());
    if (!outcome.error.isEmpty()) {
        show_error(outcome.error);
        return std::nullopt;
    }
    if (!patient_found(this, outcome.record.integer(u"patient_id")))
        return std::nullopt;
    qint64 id = 0;
    try {
        // The form's id decides what happens: with none a new invoice is stored, with one that
        // invoice is updated. The returned id is used from here on in both cases.
        id = db::save_invoice(outcome.record, form->invoice_id());
    } catch (const std::exception& e) {
        show_failure(e);
        return std::nullopt;
    }
    // From the commit on the form stands for the stored invoice, so that no
    // later failure can lead a second press to store it again.
    db::Record stored = outcome.record;
    stored.set(QStringLiteral("id"), id);
    form->keep_stored(stored);
    if (saved)
        *saved = std::move(outcome.record);
    return id;
}

void BillingView::save_invoice() {
    // This has to be read before store_invoice, which gives the form an id through keep_stored;
    // afterwards a new invoice would be logged as an update.
    const bool edited = form() && form()->invoice_id();
    db::Record saved;
    const auto id = store_invoice(&saved);
    if (!id)
        return;
    db::log_audit(current_user_id(), edited ? QStringLiteral("UPDATE") : QStringLiteral("CREATE"),
                  QStringLiteral("facture"), *id, ir::audit_details(saved.real(u"total_amount")));
    after_commit([&] {
        load_invoices();
        build_placeholder();
    });
}

void BillingView::save_and_print_invoice() {
    db::Record saved;
    const auto id = store_invoice(&saved);
    if (!id)
        return;
    // The stored invoice stays open: pressing again updates it instead of
    // storing a second one, also when the page below fails.
    after_commit([&] {
        load_invoices();
        show_form(*id);
    });
    // The record comes from the local copy, because show_form has by now replaced the form it was
    // read from.
    print_invoice_html(saved.integer(u"patient_id"), saved, *id);
}

void BillingView::print_invoice_html(qint64 patient_id, const db::Record& invoice, qint64 invoice_id) {
    QString html;
    try {
        printing::InvoicePageInput in;
        in.settings = db::get_all_settings();
        in.invoice = invoice;
        // The number is read back by id instead of being taken from the record passed in. If the
        // invoice or the patient is not found, an empty record stands in and the page is still
        // built.
        in.invoice_number = db::get_invoice(invoice_id).value_or(db::Record()).text(u"invoice_number");
        in.patient = db::get_patient(patient_id).value_or(db::Record());
        in.doctor_name = db::get_active_doctor_name(
            current_user() ? std::optional<db::Record>(*current_user()) : std::nullopt);
        html = printing::invoice_page(in);
    } catch (const std::exception& e) {
        prompt::error(this, QStringLiteral("Erreur impression"), db::french_message(e));
        return;
    }
    print_page(this, INVOICE_PAGE_PREFIX, html);
}

void BillingView::delete_invoice() {
    // Deletion acts on the row selected in the list, not on the form in the panel. If it fails,
    // the selection, the list and the panel stay as they were.
    if (!m_selected) {
        prompt::info(this, QStringLiteral("Info"), QStringLiteral("Selectionnez une facture."));
        return;
    }
    if (!prompt::yes_no_default_no(this, QStringLiteral("Confirmer"),
                                   QStringLiteral("Supprimer cette facture ?")))
        return;
    try {
        db::delete_invoice(*m_selected);
    } catch (const std::exception& e) {
        show_failure(e);
        return;
    }
    m_selected.reset();
    load_invoices();
    build_placeholder();
}

void BillingView::export_invoices() {
    const QString path = file_choice::save_file(this, {QStringLiteral("Exporter les factures"),
                                                       QStringLiteral("csv"), QStringLiteral("CSV (*.csv)")});
    if (path.isEmpty())
        return;
    // The invoices are read again with the dates now in the boxes, so the export follows an edited
    // range even if the filter button was not pressed. An empty range creates no file.
    const db::Records invoices =
        db::get_invoices(std::nullopt, m_start->text().trimmed(), m_end->text().trimmed());
    if (invoices.empty())
        return;
    utils::write_file(path, utils::records_csv(invoices));
}

QTreeWidget* BillingView::invoice_list() const {
    return m_split->list();
}

// Callers must allow for null, since the panel may be showing its hint instead of a form.
InvoiceForm* BillingView::form() const {
    return m_split->content_as<InvoiceForm>();
}

QLabel* BillingView::placeholder() const {
    return m_split->hint();
}

RoundedButton* BillingView::header_button(const QString& caption) const {
    // Only direct children are searched, so the buttons inside the invoice form are not found
    // here. The filter button is a direct child too and can be found by its caption.
    for (RoundedButton* b : findChildren<RoundedButton*>(Qt::FindDirectChildrenOnly))
        if (b->text() == caption)
            return b;
    return nullptr;
}
