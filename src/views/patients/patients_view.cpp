/*
 * Shows the patient register as a searchable list beside a panel that holds either a form or a
 * hint, and carries out the form's save, cancel and archive actions. Selecting a row or asking for
 * a new patient puts a PatientForm in the panel, whose buttons call back into this view. A save
 * checks the names, settles the birth date, looks for duplicates of a new patient, stores, logs
 * and then reloads the list. Database work started by the buttons runs inside guarded(), and
 * whatever follows a successful store is kept apart from it.
 */
#include "views/patients/patients_view.h"

#include "database/patient_import.h"
#include "database/patients.h"
#include "database/users.h"
#include "rules/patient_rules.h"
#include "utils/clock.h"
#include "utils/csv.h"
#include "views/base/app_context.h"
#include "views/base/file_choice.h"
#include "views/base/labels.h"
#include "views/base/list_panel.h"
#include "views/base/prompt.h"
#include "views/base/search_bar.h"
#include "views/base/striped_list.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/patients/patient_form.h"

#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace pr = patient_rules;

namespace {

// The columns stand in the same order as the cells that pr::register_row() supplies, so a change
// to one needs the same change to the other.
ListPanelLayout register_layout() {
    return {{{QStringLiteral("ID"), 40, {WIDEST_ID}},
             {QStringLiteral("Nom"), 120},
             {QStringLiteral("Prenom"), 120},
             {QStringLiteral("Naissance"), 80, {WIDEST_DATE}},
             {QStringLiteral("Age"), 35, {QStringLiteral("100")}},
             {QStringLiteral("Tel."), 95, {QStringLiteral("0555 00 00 00")}},
             {QStringLiteral("Wilaya"), 100}},
            20,
            520,
            300,
            450,
            300,
            QStringLiteral("Selectionnez un patient\nou cliquez + Nouveau")};
}

} // namespace

PatientsView::PatientsView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    // Comes first because load_patients() writes to the list and the count label made there.
    build_ui();
    load_patients();
    // The shell's refresh that ends the first display comes in this same
    // turn of the event loop, an instant after this load: it does not read
    // the register again (on a large practice each read is a wait).
    m_just_loaded = true;
    // Drops the flag when control returns to the event loop, so that if no refresh came in
    // between, a later one is not skipped by mistake.
    QTimer::singleShot(0, this, [this] { m_just_loaded = false; });
}

void PatientsView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);

    m_new = create_styled_button(
        this, QStringLiteral("+ Nouveau Patient"), [this] { new_patient(); }, QStringLiteral("primary"));
    m_export = create_styled_button(
        this, QStringLiteral("Exporter"), [this] { export_patients(); }, QStringLiteral("secondary"));
    layout->addLayout(create_screen_header(this, QStringLiteral("Gestion des Patients"), {m_new, m_export}));

    const SearchBar bar = create_search_bar(this, [this](const QString& text) { search_patients(text); });
    m_search = bar.entry;
    layout->addWidget(bar.frame);

    m_count = create_text_label(this, QString(), 9, QStringLiteral("text_secondary"));
    layout->addWidget(m_count);

    m_split = new ListPanel(this, register_layout());
    // The id is remembered before the form is opened and is not cleared when the form closes, so
    // selected_patient() means the last row selected, not the patient on the screen.
    m_split->on_select([this](qint64 id) {
        m_selected_patient = id;
        show_patient_form(id);
    });
    layout->addWidget(m_split, 1);
}

QTreeWidget* PatientsView::patient_list() const {
    return m_split->list();
}

QSplitter* PatientsView::splitter() const {
    return m_split;
}

PatientForm* PatientsView::form() const {
    return m_split->content_as<PatientForm>();
}

QLabel* PatientsView::placeholder() const {
    return m_split->hint();
}

// An empty search, the default, asks for the list without a filter. The count is written after
// set_rows() because it sets the rows now listed against the total in the database.
void PatientsView::load_patients(const QString& search) {
    std::vector<ListRow> rows;
    const QDate today = utils::today();
    for (const db::Record& p : db::get_patients(search))
        rows.push_back({p.integer(u"id"), pr::register_row(p, today), {}});
    m_split->set_rows(rows);
    m_count->setText(pr::count_line(m_split->row_count(), db::count_patients()));
}

void PatientsView::search_patients(const QString& text) {
    load_patients(text);
}

void PatientsView::refresh() {
    // Reads and clears the flag in one step, so one refresh at most is skipped.
    if (std::exchange(m_just_loaded, false))
        return;
    load_patients();
}

void PatientsView::new_patient() {
    show_patient_form();
}

// Without an id the form opens blank for a new patient.
void PatientsView::show_patient_form(std::optional<qint64> patient_id) {
    PatientForm::Actions actions;
    actions.save = [this] { save_patient(); };
    actions.cancel = [this] { cancel_form(); };
    actions.archive = [this] { archive_patient(); };
    // Built before the open form is discarded: a patient that cannot be read
    // leaves the panel as it was.
    m_split->show_content(new PatientForm(m_split->panel(), patient_id, std::move(actions)));
}

void PatientsView::cancel_form() {
    m_split->show_hint();
}

// Works in three stages: checks that leave the form open with a message, the store itself, and the
// follow-up on the screen. A return before the store changes nothing in the database.
void PatientsView::save_patient() {
    PatientForm* form = this->form();
    if (!form)
        return;
    db::Record values = form->values();
    const QString last_name = values.text(u"last_name");
    const QString first_name = values.text(u"first_name");
    // An empty text from the rule means the names are accepted; otherwise it is the message to
    // show.
    if (const QString refused = pr::check_names(last_name, first_name); !refused.isEmpty()) {
        show_error(refused);
        return;
    }

    const pr::BirthDateOutcome birth =
        pr::resolve_birth_date({form->date_boxes(), form->age_text(), form->current_year(),
                                form->stored_birth_date(), form->opened_date_boxes()});
    // Done before the error test, so the year box shows the resolved year even when the date is
    // refused.
    form->set_year_text(birth.year_box);
    if (!birth.error.isEmpty()) {
        show_error(birth.error);
        return;
    }
    // The birth date and the convention come from several widgets each, so they are added to the
    // values here instead of being taken as the form gave them.
    values.set(QStringLiteral("birth_date"), birth.birth_date);
    values.set(QStringLiteral("convention_id"), form->convention_id());

    // Copied now because the steps below can close or replace the form; the form pointer is not
    // used after this point.
    const std::optional<qint64> patient_id = form->patient_id();
    // Stays 0 until a patient is stored. The returns inside the lambda leave only the lambda, so
    // this is how the code after it recognises a save the user gave up.
    qint64 saved_id = 0;
    const bool stored = guarded([&] {
        // A stored patient is not checked, so an update goes straight to the save.
        if (!patient_id) {
            const db::Records matches = db::find_duplicates_or_homonyms(
                last_name, first_name, birth.birth_date, values.text(u"birth_place"),
                values.text(u"blood_group"), values.text(u"gender"));
            if (const auto doublon = pr::first_doublon(matches)) {
                switch (prompt::yes_no_cancel(this, QStringLiteral("Patient existant"),
                                              pr::duplicate_question(*doublon))) {
                // Opens the existing patient in place of this form; what was typed is dropped and
                // nothing is stored.
                case prompt::Answer::Yes:
                    show_patient_form(doublon->integer(u"id"));
                    return;
                // The user confirms that this is another person, so the save goes on and creates a
                // second record.
                case prompt::Answer::No:
                    break;
                // Cancelling leaves the form open as it was filled.
                default:
                    return;
                }
            }
        }
        saved_id = db::save_patient(values, patient_id);
    });
    // Both tests are needed: the first catches a failure, the second a save abandoned at the
    // question.
    if (!stored || saved_id == 0)
        return;

    // Uses the id copied before the save, so a patient created just now is logged as CREATE
    // although saved_id is already set.
    db::log_audit(current_user_id(), patient_id ? QStringLiteral("UPDATE") : QStringLiteral("CREATE"),
                  QStringLiteral("patient"), saved_id, pr::audit_details(last_name, first_name));
    const bool shown = after_commit([&] {
        load_patients();
        if (patient_id)
            m_split->show_hint();
    });
    // A form left on the screen by that failure stands for the stored
    // patient: a second press updates him instead of creating him again.
    if (PatientForm* open = this->form(); open && !shown)
        open->keep_stored(saved_id);
    // The form stays as filled here; hand_off reports its own failure.
    if (!patient_id && app())
        app()->hand_off(screen::consultations, saved_id);
}

void PatientsView::archive_patient() {
    if (!form() || !form()->patient_id())
        return;
    // Copied before the question and the removal, so the id does not depend on the form staying
    // open.
    const qint64 id = *form()->patient_id();
    if (!prompt::yes_no_default_no(this, QStringLiteral("Supprimer"),
                                   QStringLiteral("Supprimer ce patient ?\n(Le dossier sera archive)")))
        return;
    // If the removal throws, the reload and the hint are skipped and the form stays on the screen.
    guarded([&] {
        db::delete_patient(id);
        load_patients();
        m_split->show_hint();
    });
}

void PatientsView::export_patients() {
    const QString path = file_choice::save_file(
        this, {QStringLiteral("Exporter les patients"), QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"),
               QStringLiteral("patients_%1.csv").arg(utils::today().toString(Qt::ISODate))});
    // No path means that no file was chosen, so the register is not read at all.
    if (path.isEmpty())
        return;
    guarded([&] {
        // The blank search takes in the register whatever the search box holds.
        const db::Records patients = db::get_patients(QString(), false, EXPORT_LIMIT);
        if (patients.empty())
            return;
        // Every column of the table, in its order: the rows are read whole.
        utils::write_file(path, utils::records_csv(patients));
        // With 2500 rows the message gets 2500 as the total too, without another query. With
        // exactly 10000 the total comes from count_patients(), for instance 12400, so the message
        // can tell that rows were left out.
        const auto written = static_cast<qint64>(patients.size());
        // Only a full export can have been cut by the limit.
        show_info(pr::export_message(written, written == EXPORT_LIMIT ? db::count_patients() : written));
    });
}
