/*
 * Shows the list of prescriptions beside a panel that holds either a form or a hint, and carries
 * out what the form's buttons ask for. Selecting a row, starting a new prescription, renewing one
 * and receiving a patient from another screen all open the form through show_form(). Saving,
 * printing and handing on all pass through store(), which checks the form, writes it, reloads the
 * list and reopens the form on the stored prescription. m_selected, set by a selection or a store,
 * is what renewing and deleting act on.
 */
#include "views/prescriptions/prescriptions_view.h"

#include "database/patients.h"
#include "database/prescriptions.h"
#include "database/settings.h"
#include "database/users.h"
#include "printing/prescription_page.h"
#include "rules/prescription_rules.h"
#include "utils/clock.h"
#include "views/base/app_context.h"
#include "views/base/list_panel.h"
#include "views/base/print_page.h"
#include "views/base/prompt.h"
#include "views/base/reference_check.h"
#include "views/base/striped_list.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/prescriptions/prescription_form.h"

#include <QLabel>
#include <QVBoxLayout>

namespace rx = prescription_rules;

namespace {

// The columns must stay in the order of the cells that rx::list_row() gives for a row.
ListPanelLayout list_layout() {
    return {{{QStringLiteral("ID"), 40, {WIDEST_ID}},
             {QStringLiteral("Date"), 75, {WIDEST_DATE}},
             {QStringLiteral("Patient"), 200},
             {QStringLiteral("Rx"), 40, {QStringLiteral("99")}}},
            20,
            420,
            250,
            550,
            350,
            QStringLiteral("Selectionnez une ordonnance\nou creez-en une nouvelle")};
}

} // namespace

void print_prescription(QWidget* parent, qint64 patient_id, const db::Record& data,
                        const db::Records& lines) {
    // The patient is read again by id, while data and lines are printed as the caller hands them
    // over.
    const auto patient = db::get_patient(patient_id);
    if (!patient)
        return;
    const printing::Settings settings = db::get_all_settings();
    const QString page = printing::build_prescription_page(
        *patient, data, lines, settings, read_stationery(printing::prescription_stationery_path(settings)),
        utils::today());
    print_page(parent, PRESCRIPTION_PAGE_PREFIX, page);
}

PrescriptionsView::PrescriptionsView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    // Comes first because load_prescriptions() puts its rows into the panel created here.
    build_ui();
    load_prescriptions();
}

void PrescriptionsView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);

    m_new = create_styled_button(
        this, QStringLiteral("+ Nouvelle"), [this] { new_prescription(); }, QStringLiteral("primary"));
    m_renew = create_styled_button(
        this, QStringLiteral("Renouveler"), [this] { renew_prescription(); }, QStringLiteral("secondary"));
    m_delete = create_styled_button(
        this, QStringLiteral("Supprimer"), [this] { delete_prescription(); }, QStringLiteral("danger"));
    layout->addLayout(create_screen_header(this, QStringLiteral("Ordonnances"), {m_new, m_renew, m_delete}));

    m_split = new ListPanel(this, list_layout());
    m_split->on_select([this](qint64 id) {
        // Recorded before the form opens, so the selection holds even when the form's constructor
        // throws.
        m_selected = id;
        show_form(id);
    });
    layout->addWidget(m_split, 1);
}

QTreeWidget* PrescriptionsView::prescription_list() const {
    return m_split->list();
}

PrescriptionForm* PrescriptionsView::form() const {
    return m_split->content_as<PrescriptionForm>();
}

QLabel* PrescriptionsView::placeholder() const {
    return m_split->hint();
}

void PrescriptionsView::load_prescriptions() {
    const db::Records prescriptions = db::get_prescriptions(std::nullopt, rx::LIST_LIMIT);
    std::vector<qint64> ids;
    ids.reserve(prescriptions.size());
    for (const db::Record& p : prescriptions)
        ids.push_back(p.integer(u"id"));
    // One call counts the lines for the whole list instead of one call per row. An id missing from
    // the result counts as 0: with ids 7 and 8 and counts for 7 alone, row 8 gets 0.
    const std::map<qint64, int> counts = db::count_prescription_items(ids);
    std::vector<ListRow> rows;
    rows.reserve(prescriptions.size());
    for (const db::Record& p : prescriptions) {
        const auto count = counts.find(p.integer(u"id"));
        rows.push_back({p.integer(u"id"), rx::list_row(p, count == counts.end() ? 0 : count->second), {}});
    }
    m_split->set_rows(rows);
}

void PrescriptionsView::refresh() {
    load_prescriptions();
}

void PrescriptionsView::new_prescription() {
    show_form();
}

void PrescriptionsView::open_patient_form(qint64 patient_id) {
    show_form(std::nullopt, patient_id);
}

void PrescriptionsView::show_form(std::optional<qint64> prescription_id, std::optional<qint64> patient_id,
                                  db::Records lines) {
    // The actions capture the view and not the form. store() asks for the open form when it runs,
    // so a button works on whichever form the panel holds then.
    PrescriptionForm::Actions actions;
    actions.save = [this] { save(); };
    actions.print = [this] { print(); };
    actions.document = [this] { save_and_document(); };
    actions.invoice = [this] { save_and_invoice(); };
    actions.cancel = [this] { cancel_form(); };
    // Built before the open form goes: a prescription that cannot be read
    // leaves the panel as it was.
    m_split->show_content(new PrescriptionForm(
        m_split->panel(), {prescription_id, patient_id, std::move(lines)}, std::move(actions)));
}

void PrescriptionsView::cancel_form() {
    // m_selected is not reset here, so renewing and deleting still have their prescription after a
    // cancel.
    m_split->show_hint();
}

void PrescriptionsView::renew_prescription() {
    if (!m_selected) {
        prompt::info(this, QStringLiteral("Info"), rx::MSG_SELECT);
        return;
    }
    db::Records lines = db::get_prescription_items(*m_selected);
    const auto header = db::get_prescription(*m_selected);
    if (!header)
        return;
    // Passes the patient and the lines but no id: saving creates a new prescription, dated today
    // unless the user changes it, and the renewed one stays as it is.
    show_form(std::nullopt, header->integer(u"patient_id"), std::move(lines));
}

void PrescriptionsView::delete_prescription() {
    if (!m_selected) {
        prompt::info(this, QStringLiteral("Info"), rx::MSG_SELECT);
        return;
    }
    if (!prompt::yes_no_default_no(this, QStringLiteral("Confirmer"), rx::MSG_CONFIRM_DELETE))
        return;
    // Goes first: if it throws, the selection, the list and the panel stay as they were. The id is
    // then dropped so that no later action uses a deleted prescription.
    db::delete_prescription(*m_selected);
    m_selected.reset();
    load_prescriptions();
    m_split->show_hint();
}

std::optional<PrescriptionsView::Stored> PrescriptionsView::store(bool audit) {
    PrescriptionForm* form = this->form();
    if (!form)
        return std::nullopt;
    PrescriptionForm::Collected collected = form->collect();
    if (!collected.refusal.isEmpty()) {
        show_error(collected.refusal);
        return std::nullopt;
    }
    // The id can come from text typed in the patient field, so the patient is looked up before
    // anything is written.
    if (!patient_found(this, collected.patient_id))
        return std::nullopt;
    // Read before keep_stored() sets the id on the form. Read afterwards, a first save would be
    // logged as "UPDATE" instead of "CREATE".
    const std::optional<qint64> opened = form->prescription_id();
    // Keeps the header and lines as they are written, for callers that need them after the form
    // has been replaced.
    Stored stored{0, collected.patient_id, std::move(collected.header), std::move(collected.lines)};
    if (!guarded([&] { stored.id = db::save_prescription(stored.header, stored.lines, opened); }))
        return std::nullopt;
    // From the commit on the form stands for the stored prescription.
    form->keep_stored(stored.id);
    m_selected = stored.id;
    if (audit)
        db::log_audit(current_user_id(), opened ? QStringLiteral("UPDATE") : QStringLiteral("CREATE"),
                      QStringLiteral("prescription"), stored.id);
    after_commit([&] {
        // show_form() puts a new form in the panel, so the form pointer above must not be used
        // from here on.
        load_prescriptions();
        show_form(stored.id);
    });
    return stored;
}

void PrescriptionsView::save() {
    store(true);
}

void PrescriptionsView::print() {
    const std::optional<Stored> stored = store(false);
    if (!stored)
        return;
    // Prints the records store() returned, because the form they came from has been replaced by
    // now.
    guarded([&] { print_prescription(this, stored->patient_id, stored->header, stored->lines); });
}

void PrescriptionsView::save_and_hand_off(const QString& screen_name) {
    const std::optional<Stored> stored = store(false);
    // A refused or failed store keeps the user on this screen. Without an application context the
    // prescription is stored and no other screen opens.
    if (stored && app())
        app()->hand_off(screen_name, stored->patient_id);
}

void PrescriptionsView::save_and_document() {
    save_and_hand_off(screen::documents);
}

void PrescriptionsView::save_and_invoice() {
    save_and_hand_off(screen::billing);
}
