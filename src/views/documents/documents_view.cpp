/*
 * Lists the stored medical documents by type and lets the user read, edit, delete, print or create
 * them in one panel beside the list. A selected row is read from the database into m_current and
 * shown by show_detail; editing and the new-document form replace that content through
 * set_panel_content, which keeps m_panel_kind and the widget pointers in step with what is shown.
 * A save writes to the database first, then reloads the list and reads the document back, so that
 * the panel shows the stored row rather than the typed text. Printing and invoicing a new document
 * start from the same store step and go no further when it gives nothing.
 */
#include "views/documents/documents_view.h"

#include "core/error.h"
#include "database/bilan.h"
#include "database/catalogues.h"
#include "database/consultations.h"
#include "database/documents.h"
#include "database/patients.h"
#include "database/settings.h"
#include "database/users.h"
#include "printing/document_page.h"
#include "rules/patient_reference.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "views/base/app_context.h"
#include "views/base/labelled_field.h"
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
#include "views/documents/new_document_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dr = document_rules;

namespace {

// The five columns stand in the same order as the five cells of list_row; a column added, removed
// or moved here needs the same change there. The type column is given the labels, not the codes,
// because labels are what its cells hold.
ListPanelLayout documents_layout() {
    return {{{QStringLiteral("ID"), 40, {WIDEST_ID}},
             {QStringLiteral("Date"), 75, {WIDEST_DATE}},
             {QStringLiteral("Patient"), 140},
             {QStringLiteral("Type"), 100, constants::labels_of(constants::DOCUMENT_TYPES)},
             {QStringLiteral("Titre"), 160}},
            20,
            520,
            300,
            450,
            300,
            QStringLiteral("Selectionnez un document\npour afficher son contenu")};
}

// Lines of text the content editor keeps room for: with a line spacing of 15 pixels its minimum
// height is 15 * 18 + 10 = 280 pixels.
constexpr int kEditLines = 18;

// Serves both as the first entry of the filter and as the text load_documents compares with, so
// the two cannot drift apart.
const QString kAll = QStringLiteral("Tous");

// A full-width strip of bold white text at the top of a panel content. Its side margins of 15
// match those of the rows placed under it, so that their left edges line up.
QLabel* band(QWidget* parent, const QString& text, int height, int size, const QString& colour) {
    QLabel* label =
        create_text_label(parent, text, app_font(size, true), QStringLiteral("#FFFFFF"), {colour});
    label->setFixedHeight(height);
    label->setContentsMargins(15, 0, 15, 0);
    return label;
}

// One cell per column of documents_layout, in its order. The type is stored as a code and turned
// into its label here.
QStringList list_row(const db::Record& d) {
    return {d.text(u"id"), constants::format_date(d.text(u"created_at")), d.text(u"patient_name"),
            constants::label_for(constants::DOCUMENT_TYPES, d.text(u"document_type")), d.text(u"title")};
}

} // namespace

// The widgets come first: load_documents reads the filter and fills the list, and both are null
// until build_ui has made them.
DocumentsView::DocumentsView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    build_ui();
    load_documents();
}

void DocumentsView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);

    layout->addLayout(create_screen_header(
        this, QStringLiteral("Documents Medicaux"),
        {create_styled_button(
             this, QStringLiteral("+ Nouveau Document"), [this] { new_document(); },
             QStringLiteral("primary")),
         create_styled_button(
             this, QStringLiteral("Supprimer"), [this] { delete_document(); }, QStringLiteral("danger"))}));

    auto* filter_row = new QHBoxLayout;
    filter_row->addWidget(create_text_label(this, QStringLiteral("Type:"), 10, QStringLiteral("text")));
    m_filter = new QComboBox(this);
    m_filter->addItem(kAll);
    for (const auto& [code, label] : constants::DOCUMENT_TYPES)
        m_filter->addItem(label);
    set_width_chars(m_filter, 22);
    fit_popup_width(m_filter);
    // Qt emits activated only for a choice made by the user, so filling or setting the combo box
    // from code does not reload the list.
    connect(m_filter, &QComboBox::activated, this,
            [this] { run_guarded(this, [this] { load_documents(); }); });
    filter_row->addWidget(m_filter);
    filter_row->addStretch(1);
    layout->addLayout(filter_row);

    // The list panel has to exist before build_detail_panel runs, since that call shows the hint
    // through m_split.
    m_split = new ListPanel(this, documents_layout());
    m_split->on_select([this](qint64 id) { on_select(id); });
    layout->addWidget(m_split, 1);
    build_detail_panel();
}

// Pointers to widgets of another kind of panel are cleared before the content is replaced, so the
// accessors give nullptr instead of a widget that is no longer shown. show_detail and edit_inline
// set their own pair right after this call; a new kind of panel with its own pointers needs the
// same two steps.
void DocumentsView::set_panel_content(QWidget* content, Panel kind) {
    m_panel_kind = kind;
    if (kind != Panel::Detail) {
        m_detail_title = nullptr;
        m_detail_text = nullptr;
    }
    if (kind != Panel::Edit) {
        m_edit_title = nullptr;
        m_edit_content = nullptr;
    }
    if (content)
        m_split->show_content(content);
    else
        m_split->show_hint();
}

// Returns to the empty state: no current document and the hint in the panel. Cancelling a new
// document and a document that cannot be found again after a save both end here.
void DocumentsView::build_detail_panel() {
    m_current.reset();
    set_panel_content(nullptr, Panel::Placeholder);
}

// The filter shows labels while the database query takes a code, so the choice is translated
// first; "Tous" gives an empty code. Each row carries the document's id, the value on_select
// receives later.
void DocumentsView::load_documents() {
    const QString choice = m_filter->currentText();
    const QString code = choice == kAll ? QString() : constants::code_for(constants::DOCUMENT_TYPES, choice);
    std::vector<ListRow> rows;
    for (const db::Record& d : db::get_documents(std::nullopt, code))
        rows.push_back({d.integer(u"id"), list_row(d), {}});
    m_split->set_rows(rows);
}

// The chosen type survives a refresh, because load_documents takes it from the combo box at each
// call.
void DocumentsView::refresh() {
    load_documents();
}

// The document is read afresh rather than taken from the row, which holds only the displayed
// columns. If it has been deleted since the list was loaded, nothing is found and the panel stays
// as it is.
void DocumentsView::on_select(qint64 id) {
    if (const auto document = db::get_document(id))
        show_detail(*document);
}

// The reference may belong to a button of the content being replaced (Annuler passes the copy it
// captured), so the document is read in full before set_panel_content and not touched after it.
void DocumentsView::show_detail(const db::Record& document) {
    m_current = document;
    auto* content = new QFrame(m_split->panel());
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* title = band(content, document.text(u"title"), 45, 12, QStringLiteral("primary"));
    layout->addWidget(title);

    auto* info = new QHBoxLayout;
    info->setContentsMargins(15, 0, 15, 0);
    // A long name wraps rather than being cut at the panel's edge.
    QLabel* patient = create_text_label(content, QStringLiteral("Patient: ") + document.text(u"patient_name"),
                                        9, QStringLiteral("text_secondary"));
    patient->setWordWrap(true);
    info->addWidget(patient);
    info->addSpacing(20);
    // Aligned to the top so that the date stays level with the first line of a patient name that
    // wraps.
    info->addWidget(
        create_text_label(content,
                          QStringLiteral("Date: ") + constants::format_date(document.text(u"created_at")), 9,
                          QStringLiteral("text_secondary")),
        0, Qt::AlignTop);
    info->addStretch(1);
    layout->addLayout(info);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 0, 15, 0);
    // Imprimer and Modifier capture their own copy of the record, so they act on the document
    // displayed whatever becomes of m_current. Supprimer goes through delete_document, which works
    // on m_current.
    buttons->addWidget(create_styled_button(
        content, QStringLiteral("Imprimer"), [this, document] { print_doc(document); },
        QStringLiteral("primary")));
    buttons->addWidget(create_styled_button(
        content, QStringLiteral("Modifier"), [this, document] { edit_inline(document); },
        QStringLiteral("secondary")));
    buttons->addWidget(create_styled_button(
        content, QStringLiteral("Supprimer"), [this] { delete_document(); }, QStringLiteral("danger")));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* text = new QPlainTextEdit(content);
    text->setReadOnly(true);
    text->setWordWrapMode(QTextOption::WordWrap);
    QFont mono(QStringLiteral("Courier New"), 10);
    // Where Courier New is not installed, the hint makes Qt pick another fixed-width font, so text
    // aligned with spaces keeps its columns.
    mono.setStyleHint(QFont::Monospace);
    text->setFont(mono);
    text->setStyleSheet(QStringLiteral("background: white;"));
    text->setPlainText(document.text(u"content"));
    bind_mousewheel(text);
    layout->addWidget(text, 1);

    set_panel_content(content, Panel::Detail);
    m_detail_title = title;
    m_detail_text = text;
}

// m_current is left alone: the document stays current while it is edited, and the header's
// Supprimer still applies to it. Annuler shows the captured copy again, without the typed changes
// and without a read of the database.
void DocumentsView::edit_inline(const db::Record& document) {
    auto* content = new QFrame(m_split->panel());
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(band(content, QStringLiteral("Mode edition"), 40, 11, QStringLiteral("warning")));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(15, 8, 15, 8);
    body->addWidget(create_text_label(content, QStringLiteral("Titre"), 9, QStringLiteral("text"), true));
    auto* title = new QLineEdit(content);
    set_entry_text(title, document.text(u"title"));
    body->addWidget(title);
    body->addWidget(create_text_label(content, QStringLiteral("Contenu"), 9, QStringLiteral("text"), true));
    auto* text = new QPlainTextEdit(content);
    text->setPlainText(document.text(u"content"));
    text->setMinimumHeight(text->fontMetrics().lineSpacing() * kEditLines + 10);
    body->addWidget(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(create_styled_button(
        content, QStringLiteral("Enregistrer"), [this, document] { save_edit(document); },
        QStringLiteral("success")));
    buttons->addWidget(create_styled_button(
        content, QStringLiteral("Annuler"), [this, document] { show_detail(document); },
        QStringLiteral("secondary")));
    buttons->addStretch(1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    set_panel_content(content, Panel::Edit);
    m_edit_title = title;
    m_edit_content = text;
}

// Only the title and the content are handed to the store, both trimmed, along with the id of the
// existing row. A failed store is shown and leaves the form open with what was typed.
void DocumentsView::save_edit(const db::Record& document) {
    if (!m_edit_title || !m_edit_content)
        return;
    // Copied now because the reload below replaces the form whose button holds the record; after
    // that point only the id is used.
    const qint64 id = document.integer(u"id");
    const QString title = m_edit_title->text().trimmed();
    try {
        db::save_document({{QStringLiteral("title"), title},
                           {QStringLiteral("content"), m_edit_content->toPlainText().trimmed()}},
                          id);
    } catch (const std::exception& e) {
        show_failure(e);
        return;
    }
    db::log_audit(current_user_id(), QStringLiteral("UPDATE"), QStringLiteral("document"), id, title);
    // The store has succeeded by now, so the reload stays outside the try block above, which would
    // report its failure as a failed save. A document no longer found leaves the hint in the
    // panel.
    after_commit([&] {
        load_documents();
        if (const auto stored = db::get_document(id))
            show_detail(*stored);
        else
            build_detail_panel();
    });
}

// Works on m_current, so it serves both the header button and the one in the detail. Without a
// current document, as while a new one is being written, it only asks for a selection.
void DocumentsView::delete_document() {
    if (!m_current) {
        prompt::info(this, QStringLiteral("Info"), QStringLiteral("Selectionnez un document."));
        return;
    }
    if (!prompt::yes_no_default_no(this, QStringLiteral("Confirmer"),
                                   QStringLiteral("Supprimer ce document ?")))
        return;
    try {
        db::delete_document(m_current->integer(u"id"));
    } catch (const std::exception& e) {
        show_failure(e);
        return;
    }
    // Cleared before the reload, so that the deleted record is no longer current even if reading
    // the list throws.
    m_current.reset();
    load_documents();
    build_detail_panel();
}

void DocumentsView::print_doc(const db::Record& document) {
    print_document(document.text(u"content"), document.text(u"title"));
}

// The settings, the page and its stationery are all prepared before print_page is called; if one
// of them fails, the message is shown and nothing is printed.
void DocumentsView::print_document(const QString& content, const QString& title) {
    QString html;
    try {
        const printing::Settings settings = db::get_all_settings();
        html = printing::document_page(settings, title, content,
                                       read_stationery(printing::document_stationery_path(settings)));
    } catch (const std::exception& e) {
        prompt::error(this, QStringLiteral("Erreur impression"), db::french_message(e));
        return;
    }
    print_page(this, DOCUMENT_PAGE_PREFIX, html);
}

QStringList DocumentsView::search_patients(const QString& text) const {
    return patient_suggestions(text);
}

// ---- new-document form ------------------------------------------------

void DocumentsView::open_patient_form(qint64 patient_id) {
    new_document(patient_id);
}

// Opens an empty form, or one whose patient field is filled when an id is given and found. Custom
// templates and recipients are extras: a database error on either leaves its list empty and the
// form still opens.
void DocumentsView::new_document(std::optional<qint64> patient_id) {
    db::Records templates;
    QStringList recipients;
    try {
        templates = db::get_custom_templates();
    } catch (const db::Error&) {
        // The form still offers the eight built-in types.
    }
    try {
        recipients = dr::recipients(db::get_setting(QStringLiteral("destinataires"), QStringLiteral("[]")));
    } catch (const db::Error&) {
    }
    NewDocumentForm::Actions actions;
    actions.search_patients = [this](const QString& text) { return search_patients(text); };
    actions.load_template = [this] { load_template(); };
    actions.save = [this] { save_new_document(); };
    actions.save_and_print = [this] { save_and_print_new_document(); };
    actions.save_and_invoice = [this] { save_and_invoice_new_document(); };
    // Cancelling leads to the hint and not back to the document shown before, since m_current is
    // cleared when the form opens.
    actions.cancel = [this] { build_detail_panel(); };
    auto* form =
        new NewDocumentForm(m_split->panel(), dr::type_choices(templates), recipients, std::move(actions));
    if (patient_id) {
        if (const auto patient = db::get_patient(*patient_id))
            form->set_patient_text(patient_reference::reference_of(*patient));
    }
    // Without this the header's Supprimer would still delete the document shown before the form,
    // which the user no longer sees.
    m_current.reset();
    set_panel_content(form, Panel::NewDocument);
}

// Gathers what the templates can insert. The patient is set only when the typed text yields an id
// and that id is found; otherwise the rest is still filled and the patient stays empty. Errors
// from the settings or patient reads go up to the caller, unlike those of the consultation read.
dr::FillContext DocumentsView::fill_context(const QString& patient_text, const QString& recipient_text) {
    dr::FillContext c;
    c.doctor_name =
        dr::doctor_name(db::get_active_doctor_name(current_user() ? std::optional<db::Record>(*current_user())
                                                                  : std::nullopt),
                        current_user());
    c.settings = db::get_all_settings();
    c.today = utils::today();
    c.recipient = recipient_text;
    if (const auto id = patient_reference::patient_id_of(patient_text)) {
        c.patient = db::get_patient(*id);
        if (c.patient) {
            try {
                // One consultation is requested because only its reason is used; a patient without
                // any leaves last_reason unset.
                const db::Records latest = db::get_consultations(*id, 1);
                if (!latest.empty())
                    c.last_reason = latest.front().text(u"reason");
            } catch (const db::Error&) {
                // The reason then prints as a line to fill by hand.
            }
        }
    }
    return c;
}

// A failed read of the custom templates counts as having none. The bilan categories are passed as
// a function, which leaves it to the template rules to ask for them, and a failed read answers
// nullopt instead of throwing.
QString DocumentsView::template_content(const QString& type_name, const QString& patient_text,
                                        const QString& recipient_text) {
    db::Records templates;
    try {
        templates = db::get_custom_templates();
    } catch (const db::Error&) {
    }
    return dr::template_content(type_name, templates, fill_context(patient_text, recipient_text),
                                []() -> std::optional<std::vector<db::BilanCategory>> {
                                    try {
                                        return db::get_bilan_categories();
                                    } catch (const db::Error&) {
                                        return std::nullopt;
                                    }
                                });
}

// Picking a type replaces the title with the type's name, even one typed by hand, and shows the
// recipient field only for types that have one.
void DocumentsView::load_template() {
    NewDocumentForm* form = new_form();
    if (!form)
        return;
    const QString type = form->type_name();
    form->set_title_text(type);
    form->set_recipient_visible(dr::has_recipient(type));
    const QString text = template_content(type, form->patient_text(), form->recipient_text());
    // A type without a proposed text leaves the content already in the form untouched.
    if (!text.isEmpty())
        form->set_content_text(text);
}

// Checks run from the cheapest up: a patient reference in the text, then that patient's existence,
// then the store. Each refusal returns nullopt with the form still open, so the callers neither
// print nor invoice. The audit entry is written only when the caller asks for it.
std::optional<db::Record> DocumentsView::store_new_document(bool audit) {
    NewDocumentForm* form = new_form();
    if (!form)
        return std::nullopt;
    const auto patient_id = patient_reference::patient_id_of(form->patient_text());
    if (!patient_id) {
        show_error(dr::MSG_PATIENT_REQUIRED);
        return std::nullopt;
    }
    if (!patient_found(this, *patient_id))
        return std::nullopt;
    const db::Record record =
        dr::new_document_record(*patient_id, form->type_name(), form->title_text(), form->content_text());
    // Empty on the form's first store, which creates a row; set when this form has stored before,
    // in which case that row is updated. The same value picks CREATE or UPDATE for the audit
    // entry.
    const std::optional<qint64> stored_id = form->stored_id();
    qint64 id = 0;
    try {
        id = db::save_document(record, stored_id);
    } catch (const std::exception& e) {
        show_failure(e);
        return std::nullopt;
    }
    // Noted before the audit and the reload: should either fail with the form still open, the next
    // press updates this row instead of adding another.
    form->keep_stored(id);
    if (audit)
        db::log_audit(current_user_id(), stored_id ? QStringLiteral("UPDATE") : QStringLiteral("CREATE"),
                      QStringLiteral("document"), id, record.text(u"title"));
    // The form gives way to the stored document, so that no further press
    // can store it a second time.
    std::optional<db::Record> stored;
    // show_detail replaces the form here, so the form pointer must not be used beyond this block.
    after_commit([&] {
        load_documents();
        stored = db::get_document(id);
        if (stored)
            show_detail(*stored);
        else
            build_detail_panel();
    });
    // When the row could not be read back, the record as it was sent to the store is returned, so
    // that printing or invoicing can still go on.
    return stored ? stored : record;
}

void DocumentsView::save_new_document() {
    store_new_document(true);
}

void DocumentsView::save_and_print_new_document() {
    if (const auto stored = store_new_document(false))
        print_document(stored->text(u"content"), stored->text(u"title"));
}

// Hands the patient, not the document, to the billing screen. The document is stored even when
// there is no app context to hand over to.
void DocumentsView::save_and_invoice_new_document() {
    if (const auto stored = store_new_document(false); stored && app())
        app()->hand_off(screen::billing, stored->integer(u"patient_id"));
}

QTreeWidget* DocumentsView::document_list() const {
    return m_split->list();
}

QWidget* DocumentsView::panel_content() const {
    return m_split->content();
}

// Gives nullptr when the panel holds anything but the new-document form; load_template and
// store_new_document rely on this to do nothing then.
NewDocumentForm* DocumentsView::new_form() const {
    return m_split->content_as<NewDocumentForm>();
}

// Searches direct children only, because the detail panel has a Supprimer button too, deeper in
// the widget tree, which a full search could return instead of the header's.
RoundedButton* DocumentsView::header_button(const QString& caption) const {
    for (RoundedButton* b : findChildren<RoundedButton*>(Qt::FindDirectChildrenOnly))
        if (b->text() == caption)
            return b;
    return nullptr;
}

RoundedButton* DocumentsView::panel_button(const QString& caption) const {
    QWidget* content = m_split->content();
    if (!content)
        return nullptr;
    // isHidden is true for a button hidden itself, not for one whose window is merely not on
    // screen; isVisible would reject both.
    for (RoundedButton* b : content->findChildren<RoundedButton*>())
        if (b->text() == caption && !b->isHidden())
            return b;
    return nullptr;
}
