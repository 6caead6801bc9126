#include "views/patients/patients_view.h"

#include "database/error.h"
#include "database/patient_import.h"
#include "database/patients.h"
#include "database/users.h"
#include "rules/patient_rules.h"
#include "utils/csv.h"
#include "views/base/app_context.h"
#include "views/base/file_choice.h"
#include "views/base/prompt.h"
#include "views/base/style.h"
#include "views/base/widgets.h"
#include "views/patients/patient_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pr = patient_rules;

const QStringList PatientsView::COLUMNS = {
    QStringLiteral("id"),  QStringLiteral("nom"),       QStringLiteral("prenom"), QStringLiteral("naissance"),
    QStringLiteral("age"), QStringLiteral("telephone"), QStringLiteral("wilaya")};

namespace {

struct Column {
    const char* heading;
    int width;
};
// Headings and widths, in the order of PatientsView::COLUMNS.
constexpr Column kColumns[] = {{"ID", 40},  {"Nom", 120}, {"Prenom", 120}, {"Naissance", 80},
                               {"Age", 35}, {"Tel.", 95}, {"Wilaya", 100}};

constexpr int kListRows = 20;
constexpr int kListWidth = 520;
constexpr int kPanelWidth = 450;
constexpr int kPaneMinimum = 300;
constexpr int kSashWidth = 4;

const QString kPlaceholderText = QStringLiteral("Selectionnez un patient\nou cliquez + Nouveau");

QLabel* styled_label(QWidget* parent, const QString& text, int size, bool bold, const QString& colour) {
    auto* label = new QLabel(text, parent);
    label->setFont(app_font(size, bold));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style_color(colour)));
    return label;
}

std::optional<qint64> current_user_id(const db::Record* user) {
    if (!user || !user->contains(u"id") || (*user)[u"id"].is_null())
        return std::nullopt;
    return user->integer(u"id");
}

} // namespace

PatientsView::PatientsView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    build_ui();
    load_patients();
}

void PatientsView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(
        styled_label(this, QStringLiteral("Gestion des Patients"), 18, true, QStringLiteral("text")));
    header->addStretch(1);
    m_new = create_styled_button(
        this, QStringLiteral("+ Nouveau Patient"), [this] { new_patient(); }, QStringLiteral("primary"));
    m_export = create_styled_button(
        this, QStringLiteral("Exporter"), [this] { export_patients(); }, QStringLiteral("secondary"));
    header->addWidget(m_new);
    header->addWidget(m_export);
    layout->addLayout(header);

    const SearchBar bar = create_search_bar(this, [this](const QString& text) { search_patients(text); });
    m_search = bar.entry;
    layout->addWidget(bar.frame);

    m_count = styled_label(this, QString(), 9, false, QStringLiteral("text_secondary"));
    layout->addWidget(m_count);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(kSashWidth);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStyleSheet(
        QStringLiteral("QSplitter::handle { background: %1; }").arg(style_color(QStringLiteral("border"))));

    const StripedList list = create_treeview(m_splitter, COLUMNS, kListRows);
    m_list = list.tree;
    QStringList headings;
    for (const Column& c : kColumns)
        headings << QString::fromLatin1(c.heading);
    m_list->setHeaderLabels(headings);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_list->setColumnWidth(i, kColumns[i].width);
    list.frame->setMinimumWidth(kPaneMinimum);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(this, [this] { on_select(); }); });

    m_panel = new QFrame(m_splitter);
    m_panel->setMinimumWidth(kPaneMinimum);
    set_background(m_panel, QStringLiteral("bg_card"));
    m_panel_layout = new QVBoxLayout(m_panel);
    m_panel_layout->setContentsMargins(0, 0, 0, 0);

    m_splitter->addWidget(list.frame);
    m_splitter->addWidget(m_panel);
    m_splitter->setSizes({kListWidth, kPanelWidth});
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    build_placeholder();
}

void PatientsView::set_panel_content(QWidget* content) {
    // The old content may be the form whose button is running this very
    // action: it is hidden now and deleted once that event has returned.
    if (m_panel_content) {
        m_panel_layout->removeWidget(m_panel_content);
        m_panel_content->hide();
        m_panel_content->deleteLater();
    }
    m_panel_content = content;
    m_form = qobject_cast<PatientForm*>(content);
    m_placeholder = qobject_cast<QLabel*>(content);
    m_panel_layout->addWidget(content);
    content->show();
}

void PatientsView::build_placeholder() {
    QLabel* label = styled_label(m_panel, kPlaceholderText, 11, false, QStringLiteral("text_light"));
    label->setAlignment(Qt::AlignCenter);
    set_panel_content(label);
}

void PatientsView::load_patients(const QString& search) {
    m_list->clear();
    const db::Records patients = db::get_patients(search);
    // Rows go in while the list does not repaint; one repaint follows.
    m_list->setUpdatesEnabled(false);
    for (const db::Record& p : patients)
        insert_row(m_list, pr::register_row(p));
    m_list->setUpdatesEnabled(true);
    m_count->setText(pr::count_line(m_list->topLevelItemCount(), db::count_patients()));
}

void PatientsView::search_patients(const QString& text) {
    load_patients(text);
}

void PatientsView::refresh() {
    load_patients();
}

void PatientsView::on_select() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    bool ok = false;
    const qint64 id = selected.first()->text(0).toLongLong(&ok);
    if (!ok)
        return;
    m_selected_patient = id;
    show_patient_form(id);
}

void PatientsView::new_patient() {
    show_patient_form();
}

void PatientsView::show_patient_form(std::optional<qint64> patient_id) {
    PatientForm::Actions actions;
    actions.save = [this] { save_patient(); };
    actions.cancel = [this] { cancel_form(); };
    actions.archive = [this] { archive_patient(); };
    // Built before the open form is discarded: a patient that cannot be read
    // leaves the panel as it was.
    set_panel_content(new PatientForm(m_panel, patient_id, std::move(actions)));
}

void PatientsView::cancel_form() {
    build_placeholder();
}

void PatientsView::save_patient() {
    PatientForm* form = m_form;
    if (!form)
        return;
    db::Record values = form->field_values();
    const QString last_name = values.text(u"last_name");
    const QString first_name = values.text(u"first_name");
    if (const QString refused = pr::check_names(last_name, first_name); !refused.isEmpty()) {
        prompt::error(this, QStringLiteral("Erreur"), refused);
        return;
    }

    const pr::BirthDateOutcome birth =
        pr::resolve_birth_date({form->date_boxes(), form->age_text(), form->current_year(),
                                form->stored_birth_date(), form->opened_date_boxes()});
    form->set_year_text(birth.year_box);
    if (!birth.error.isEmpty()) {
        prompt::error(this, QStringLiteral("Erreur"), birth.error);
        return;
    }
    values.set(QStringLiteral("birth_date"), birth.birth_date);
    values.set(QStringLiteral("convention_id"), form->convention_id());

    const std::optional<qint64> patient_id = form->patient_id();
    try {
        if (!patient_id) {
            const db::Records matches = db::find_duplicates_or_homonyms(
                last_name, first_name, birth.birth_date, values.text(u"birth_place"),
                values.text(u"blood_group"), values.text(u"gender"));
            if (const auto doublon = pr::first_doublon(matches)) {
                switch (prompt::yes_no_cancel(this, QStringLiteral("Patient existant"),
                                              pr::duplicate_question(*doublon))) {
                case prompt::Answer::Yes:
                    show_patient_form(doublon->integer(u"id"));
                    return;
                case prompt::Answer::No:
                    break;
                default:
                    return;
                }
            }
        }

        const qint64 saved_id = db::save_patient(values, patient_id);
        db::log_audit(current_user_id(current_user()),
                      patient_id ? QStringLiteral("UPDATE") : QStringLiteral("CREATE"),
                      QStringLiteral("patient"), saved_id, pr::audit_details(last_name, first_name));
        load_patients();

        if (patient_id) {
            build_placeholder();
        } else if (app()) {
            // The form stays as filled here; hand_off reports its own failure.
            app()->hand_off(screen::consultations, saved_id);
        }
    } catch (const std::exception& e) {
        show_failure(e);
    }
}

void PatientsView::archive_patient() {
    if (!m_form || !m_form->patient_id())
        return;
    const qint64 id = *m_form->patient_id();
    if (!prompt::yes_no(this, QStringLiteral("Supprimer"),
                        QStringLiteral("Supprimer ce patient ?\n(Le dossier sera archive)")))
        return;
    try {
        db::delete_patient(id);
        load_patients();
        build_placeholder();
    } catch (const std::exception& e) {
        show_failure(e);
    }
}

void PatientsView::export_patients() {
    const QString path = file_choice::save_file(this, {QStringLiteral("Exporter les patients"),
                                                       QStringLiteral("csv"), QStringLiteral("CSV (*.csv)")});
    if (path.isEmpty())
        return;
    try {
        const db::Records patients = db::get_patients(QString(), false, EXPORT_LIMIT);
        if (patients.empty())
            return;
        // Every column of the table, in its order: the rows are read whole.
        utils::write_file(path, utils::records_csv(patients));
        show_info(pr::export_message(static_cast<qint64>(patients.size())));
    } catch (const std::exception& e) {
        show_failure(e);
    }
}
