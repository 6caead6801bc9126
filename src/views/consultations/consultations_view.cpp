#include "views/consultations/consultations_view.h"

#include "core/error.h"
#include "database/consultations.h"
#include "database/paths.h"
#include "database/users.h"
#include "database/whatsapp.h"
#include "rules/consultation_rules.h"
#include "views/base/app_context.h"
#include "views/base/desktop.h"
#include "views/base/list_panel.h"
#include "views/base/prompt.h"
#include "views/base/reference_check.h"
#include "views/base/striped_list.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/consultations/consultation_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cr = consultation_rules;

const QStringList ConsultationsView::COLUMNS = {QStringLiteral("id"), QStringLiteral("date"),
                                                QStringLiteral("patient"), QStringLiteral("motif"),
                                                QStringLiteral("diagnostic")};

namespace {

// Headings and widths in the order of ConsultationsView::COLUMNS.
ListPanelLayout list_layout() {
    return {{{QStringLiteral("ID"), 40, {WIDEST_ID}},
             {QStringLiteral("Date"), 75, {WIDEST_DATE}},
             {QStringLiteral("Patient"), 140},
             {QStringLiteral("Motif"), 150},
             {QStringLiteral("Diagnostic"), 150}},
            20,
            520,
            300,
            500,
            350,
            QStringLiteral("Selectionnez une consultation\nou creez-en une nouvelle")};
}

// Copies source into folder under a name no file there has yet, with its
// contents and file times; nothing when the copy fails.
std::optional<QString> copy_into(const QDir& folder, const QString& source) {
    const QFileInfo info(source);
    const auto taken = [&](const QString& name) { return QFileInfo::exists(folder.filePath(name)); };
    // A file of the chosen name may appear between the look and the copy
    // (another program, the same folder opened twice): QFile::copy never
    // replaces it, and the next free name is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString target = folder.filePath(cr::free_file_name(info.fileName(), taken));
        if (QFile::copy(source, target)) {
            QFile copy(target);
            if (copy.open(QIODevice::Append)) {
                copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
                copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
            }
            return target;
        }
        if (!QFileInfo::exists(target))
            return std::nullopt;
    }
    return std::nullopt;
}

struct CopiedAttachments {
    db::Records rows;
    QStringList copies; // the files made, to remove when the save fails
};

// The pending files copied into the patient's attachments folder; a file
// that cannot be copied keeps its own path.
CopiedAttachments copy_attachments(qint64 patient_id, const std::vector<ConsultationForm::Pending>& pending) {
    CopiedAttachments out;
    if (pending.empty())
        return out;
    const QDir folder(QDir(db::attachments_dir()).filePath(QString::number(patient_id)));
    const bool ready = QDir().mkpath(folder.path());
    for (const auto& p : pending) {
        QString stored = p.path;
        if (ready) {
            if (const auto copy = copy_into(folder, p.path)) {
                stored = *copy;
                out.copies << *copy;
            }
        }
        out.rows.push_back(
            cr::attachment_row(patient_id, QFileInfo(p.path).fileName(), stored, p.label->text()));
    }
    return out;
}

} // namespace

ConsultationsView::ConsultationsView(QWidget* parent, AppContext* app)
    : BaseView(parent, app) {
    build_ui();
    load_consultations();
}

void ConsultationsView::build_ui() {
    set_background(this, QStringLiteral("bg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);

    m_new = create_styled_button(
        this, QStringLiteral("+ Nouvelle"), [this] { new_consultation(); }, QStringLiteral("primary"));
    m_delete = create_styled_button(
        this, QStringLiteral("Supprimer"), [this] { delete_consultation(); }, QStringLiteral("danger"));
    layout->addLayout(create_screen_header(this, QStringLiteral("Consultations"), {m_new, m_delete}));

    m_split = new ListPanel(this, list_layout());
    m_split->on_select([this](qint64 id) {
        m_selected = id;
        show_form(id);
    });
    layout->addWidget(m_split, 1);
}

QTreeWidget* ConsultationsView::consultation_list() const {
    return m_split->list();
}

QSplitter* ConsultationsView::splitter() const {
    return m_split;
}

ConsultationForm* ConsultationsView::form() const {
    return m_split->content_as<ConsultationForm>();
}

QLabel* ConsultationsView::placeholder() const {
    return m_split->hint();
}

void ConsultationsView::load_consultations() {
    std::vector<ListRow> rows;
    for (const db::Record& c : db::get_consultations(std::nullopt, cr::LIST_LIMIT))
        rows.push_back({c.integer(u"id"), cr::list_row(c), {}});
    m_split->set_rows(rows);
}

void ConsultationsView::refresh() {
    load_consultations();
}

void ConsultationsView::new_consultation() {
    show_form();
}

void ConsultationsView::open_patient_form(qint64 patient_id) {
    show_form(std::nullopt, patient_id);
}

void ConsultationsView::show_form(std::optional<qint64> consultation_id, std::optional<qint64> patient_id) {
    ConsultationForm::Actions actions;
    actions.save = [this] { save(Then::Stay); };
    actions.save_and_prescribe = [this] { save(Then::Prescribe); };
    actions.save_and_invoice = [this] { save(Then::Invoice); };
    actions.cancel = [this] { cancel_form(); };
    actions.open_file = [this](const QString& path) { open_file(path); };
    actions.delete_attachment = [this](qint64 id, QWidget* line) { delete_attachment(id, line); };
    // Built before the open form is discarded: a consultation that cannot
    // be read leaves the panel as it was.
    m_split->show_content(
        new ConsultationForm(m_split->panel(), consultation_id, patient_id, std::move(actions)));
}

void ConsultationsView::cancel_form() {
    m_split->show_hint();
}

void ConsultationsView::save(Then then) {
    ConsultationForm* form = this->form();
    if (!form)
        return;
    const cr::FormData data = cr::read_form(form->input());
    if (!data.error.isEmpty()) {
        show_error(data.error);
        return;
    }
    const qint64 patient_id = data.record.integer(u"patient_id");
    if (!patient_found(this, patient_id))
        return;

    db::ConsultationSave request;
    request.data = data.record;
    request.consultation_id = form->consultation_id();
    request.acts = form->act_prices();
    if (then == Then::Stay)
        request.vitals = cr::vitals_row(data.record);
    // Files are copied before the transaction, so that a slow copy holds no
    // lock on a shared file; a failed save takes its copies away again.
    CopiedAttachments attachments = copy_attachments(patient_id, form->pending());
    request.attachments = std::move(attachments.rows);
    qint64 id = 0;
    try {
        id = db::save_consultation_all(request);
    } catch (const std::exception& e) {
        for (const QString& copy : attachments.copies)
            QFile::remove(copy);
        show_failure(e);
        return;
    }

    // Read before the form is kept, which unticks the notice.
    const std::optional<qint64> template_id = form->notice_template();
    // From the commit on the form stands for the stored consultation, so
    // that no later failure can lead a second press to store it again, or
    // to send its notice again.
    form->keep_stored(id);
    m_selected = id;

    // The notice follows the commit: its failure never undoes the save.
    if (template_id) {
        try {
            const db::WhatsAppResult sent = db::send_whatsapp_message(patient_id, *template_id);
            if (!sent.success)
                prompt::warning(this, QStringLiteral("WhatsApp"), sent.text);
        } catch (const std::exception& e) {
            prompt::warning(this, QStringLiteral("WhatsApp"), db::french_message(e));
        }
    }
    if (then == Then::Stay)
        db::log_audit(current_user_id(),
                      request.consultation_id ? QStringLiteral("UPDATE") : QStringLiteral("CREATE"),
                      QStringLiteral("consultation"), id);

    after_commit([&] {
        load_consultations();
        show_form(id);
    });
    if (then != Then::Stay && app())
        app()->hand_off(then == Then::Prescribe ? screen::prescriptions : screen::billing, patient_id);
}

void ConsultationsView::delete_consultation() {
    if (!m_selected) {
        prompt::info(this, QStringLiteral("Info"), QStringLiteral("Selectionnez une consultation."));
        return;
    }
    if (!prompt::yes_no_default_no(this, QStringLiteral("Confirmer"),
                                   QStringLiteral("Supprimer cette consultation et ses actes ?")))
        return;
    try {
        db::delete_consultation(*m_selected);
    } catch (const std::exception& e) {
        show_failure(e);
        return;
    }
    m_selected.reset();
    m_split->show_hint();
    load_consultations();
}

void ConsultationsView::open_file(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        prompt::warning(this, QStringLiteral("Fichier"), QStringLiteral("Fichier introuvable."));
        return;
    }
    if (!desktop::open_file(path))
        prompt::error(this, QStringLiteral("Erreur"),
                      QStringLiteral("Impossible d'ouvrir le fichier:\nAucun programme n'a pu ouvrir %1.")
                          .arg(QDir::toNativeSeparators(path)));
}

void ConsultationsView::delete_attachment(qint64 attachment_id, QWidget* line) {
    if (!prompt::yes_no_default_no(this, QStringLiteral("Confirmer"),
                                   QStringLiteral("Supprimer cette piece jointe ?")))
        return;
    try {
        db::delete_attachment(attachment_id);
    } catch (const std::exception& e) {
        show_failure(e);
        return;
    }
    if (ConsultationForm* open = form())
        open->remove_attachment_line(line);
}
