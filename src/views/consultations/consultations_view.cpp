#include "views/consultations/consultations_view.h"

#include "database/consultations.h"
#include "database/paths.h"
#include "database/users.h"
#include "database/whatsapp.h"
#include "rules/consultation_rules.h"
#include "views/base/app_context.h"
#include "views/base/desktop.h"
#include "views/base/prompt.h"
#include "views/base/style.h"
#include "views/base/widgets.h"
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

struct Column {
    const char* heading;
    int width;
};
// Headings and widths, in the order of ConsultationsView::COLUMNS.
constexpr Column kColumns[] = {
    {"ID", 40}, {"Date", 75}, {"Patient", 140}, {"Motif", 150}, {"Diagnostic", 150}};

constexpr int kListRows = 20;
constexpr int kListWidth = 520;
constexpr int kListMinimum = 300;
constexpr int kPanelWidth = 500;
constexpr int kPanelMinimum = 350;
constexpr int kSashWidth = 4;

const QString kPlaceholderText = QStringLiteral("Selectionnez une consultation\nou creez-en une nouvelle");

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

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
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
        out.rows.push_back(cr::attachment_row(patient_id, p.path, stored, p.label->text()));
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

    auto* header = new QHBoxLayout;
    header->addWidget(styled_label(this, QStringLiteral("Consultations"), 18, true, QStringLiteral("text")));
    header->addStretch(1);
    m_new = create_styled_button(
        this, QStringLiteral("+ Nouvelle"), [this] { new_consultation(); }, QStringLiteral("primary"));
    m_delete = create_styled_button(
        this, QStringLiteral("Supprimer"), [this] { delete_consultation(); }, QStringLiteral("danger"));
    header->addWidget(m_new);
    header->addWidget(m_delete);
    layout->addLayout(header);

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
    list.frame->setMinimumWidth(kListMinimum);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(this, [this] { on_select(); }); });

    m_panel = new QFrame(m_splitter);
    m_panel->setMinimumWidth(kPanelMinimum);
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

void ConsultationsView::set_panel_content(QWidget* content) {
    // The old content may be the form whose button is running this very
    // action: it is hidden now and deleted once that event has returned.
    if (m_panel_content) {
        m_panel_layout->removeWidget(m_panel_content);
        m_panel_content->hide();
        m_panel_content->deleteLater();
    }
    m_panel_content = content;
    m_form = qobject_cast<ConsultationForm*>(content);
    m_placeholder = qobject_cast<QLabel*>(content);
    m_panel_layout->addWidget(content);
    content->show();
}

void ConsultationsView::build_placeholder() {
    QLabel* label = styled_label(m_panel, kPlaceholderText, 11, false, QStringLiteral("text_light"));
    label->setAlignment(Qt::AlignCenter);
    set_panel_content(label);
}

void ConsultationsView::load_consultations() {
    m_list->clear();
    const db::Records rows = db::get_consultations(std::nullopt, cr::LIST_LIMIT);
    m_list->setUpdatesEnabled(false);
    for (const db::Record& c : rows)
        insert_row(m_list, cr::list_row(c));
    m_list->setUpdatesEnabled(true);
}

void ConsultationsView::refresh() {
    load_consultations();
}

void ConsultationsView::on_select() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    bool ok = false;
    const qint64 id = selected.first()->text(0).toLongLong(&ok);
    if (!ok)
        return;
    m_selected = id;
    show_form(id);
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
    set_panel_content(new ConsultationForm(m_panel, consultation_id, patient_id, std::move(actions)));
}

void ConsultationsView::cancel_form() {
    build_placeholder();
}

void ConsultationsView::save(Then then) {
    ConsultationForm* form = m_form;
    if (!form)
        return;
    const cr::FormData data = cr::read_form(form->input());
    if (!data.error.isEmpty()) {
        prompt::error(this, QStringLiteral("Erreur"), data.error);
        return;
    }
    const qint64 patient_id = data.record.integer(u"patient_id");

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
        prompt::error(this, QStringLiteral("Erreur"), error_text(e));
        return;
    }

    // The notice follows the commit: its failure never undoes the save.
    if (const auto template_id = form->notice_template()) {
        try {
            const db::WhatsAppResult sent = db::send_whatsapp_message(patient_id, *template_id);
            if (!sent.success)
                prompt::warning(this, QStringLiteral("WhatsApp"), sent.text);
        } catch (const std::exception& e) {
            prompt::warning(this, QStringLiteral("WhatsApp"), error_text(e));
        }
    }
    if (then == Then::Stay)
        db::log_audit(current_user_id(current_user()),
                      request.consultation_id ? QStringLiteral("UPDATE") : QStringLiteral("CREATE"),
                      QStringLiteral("consultation"), id);

    m_selected = id;
    try {
        load_consultations();
        show_form(id);
    } catch (const std::exception& e) {
        prompt::error(this, QStringLiteral("Erreur"), error_text(e));
        return;
    }
    if (then != Then::Stay && app())
        app()->hand_off(then == Then::Prescribe ? screen::prescriptions : screen::billing, patient_id);
}

void ConsultationsView::delete_consultation() {
    if (!m_selected) {
        prompt::info(this, QStringLiteral("Info"), QStringLiteral("Selectionnez une consultation."));
        return;
    }
    if (!prompt::yes_no(this, QStringLiteral("Confirmer"),
                        QStringLiteral("Supprimer cette consultation et ses actes ?")))
        return;
    try {
        db::delete_consultation(*m_selected);
    } catch (const std::exception& e) {
        prompt::error(this, QStringLiteral("Erreur"), error_text(e));
        return;
    }
    m_selected.reset();
    build_placeholder();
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
    if (!prompt::yes_no(this, QStringLiteral("Confirmer"), QStringLiteral("Supprimer cette piece jointe ?")))
        return;
    try {
        db::delete_attachment(attachment_id);
    } catch (const std::exception& e) {
        prompt::error(this, QStringLiteral("Erreur"), error_text(e));
        return;
    }
    if (m_form)
        m_form->remove_attachment_line(line);
}
