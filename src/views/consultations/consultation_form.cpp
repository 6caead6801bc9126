#include "views/consultations/consultation_form.h"

#include "database/catalogues.h"
#include "database/consultations.h"
#include "database/error.h"
#include "database/patients.h"
#include "database/whatsapp.h"
#include "rules/patient_reference.h"
#include "utils/clock.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/base_view.h"
#include "views/base/file_choice.h"
#include "views/base/form_builder.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtMath>

namespace cr = consultation_rules;

namespace {

constexpr int kHeaderHeight = 35;
constexpr int kPatientWidth = 28;
constexpr int kDateWidth = 12;
constexpr int kVitalWidth = 8;
constexpr int kDiagnosisWidth = 25;
constexpr int kCodeWidth = 10;
constexpr int kLabelWidth = 15;
constexpr int kTemplateWidth = 30;
constexpr int kTextLines = 2;

const QString kAttachmentId = QStringLiteral("calvenor_attachment_id");

QLineEdit* make_entry(QWidget* parent, int width_chars, const QString& value = QString()) {
    auto* edit = new QLineEdit(value, parent);
    edit->setFont(app_font(10));
    set_width_chars(edit, width_chars);
    edit->setCursorPosition(0);
    return edit;
}

QString text_of(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return text->toPlainText();
    return QString();
}

// A block of the page stacking its widgets without margins.
std::pair<QWidget*, QVBoxLayout*> column_block(QWidget* parent, int spacing) {
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return {block, layout};
}

// The file types the attachment dialog offers, in order.
const QString kAttachmentFilter = QStringLiteral("Tous (*.*);;Images (*.jpg *.png *.bmp);;PDF (*.pdf)");

} // namespace

ConsultationForm::ConsultationForm(QWidget* parent, std::optional<qint64> consultation_id,
                                   std::optional<qint64> patient_id, Actions actions)
    : TableForm(parent)
    , m_consultation_id(consultation_id) {
    std::optional<db::Records> stored_acts;
    if (m_consultation_id) {
        auto record = db::get_consultation(*m_consultation_id);
        if (!record)
            throw db::Error(QStringLiteral("Cette consultation n'existe plus (ID: %1) : elle a ete supprimee "
                                           "depuis un autre poste.")
                                .arg(*m_consultation_id));
        m_record = std::move(*record);
        stored_acts = db::get_consultation_acts(*m_consultation_id);
        m_stored_attachments = db::get_attachments(std::nullopt, m_consultation_id);
    }
    if (m_record.contains(u"patient_id") && !m_record[u"patient_id"].is_null())
        m_fallback_patient = m_record.integer(u"patient_id");
    else
        m_fallback_patient = patient_id;
    m_acts = cr::act_choices(db::get_medical_acts(), stored_acts);
    m_templates = db::get_whatsapp_templates();

    m_header = add_header_band(is_edit() ? QStringLiteral("Modifier consultation")
                                         : QStringLiteral("Nouvelle consultation"),
                               is_edit(), kHeaderHeight);
    build(page(), actions);
}

void ConsultationForm::build(QWidget* page, const Actions& actions) {
    // Everything under the band stands 10 pixels from the form's sides.
    QVBoxLayout* outer = page_layout();
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(4);
    outer->addLayout(layout);
    const auto body = [&](QWidget* w) { layout->addWidget(w); };
    add_section(layout, page, QStringLiteral("Patient et Date"));
    body(build_patient_block(page));

    add_section(layout, page, QStringLiteral("Motif de consultation"));
    body(text_box(page, QStringLiteral("reason")));
    body(create_text_label(page, QStringLiteral("Symptomes"), 9, QStringLiteral("text")));
    body(text_box(page, QStringLiteral("symptoms")));

    add_section(layout, page, QStringLiteral("Constantes vitales"));
    body(build_vitals(page));

    add_section(layout, page, QStringLiteral("Examen et Diagnostic"));
    body(build_exam(page));

    add_section(layout, page, QStringLiteral("Actes realises"));
    body(build_acts(page));

    add_section(layout, page, QStringLiteral("Traitement"));
    body(text_box(page, QStringLiteral("treatment")));

    add_section(layout, page, QStringLiteral("Notes et Suivi"));
    body(text_box(page, QStringLiteral("notes")));
    body(create_text_label(page, QStringLiteral("Suivi prevu"), 9, QStringLiteral("text")));
    auto* follow_up = make_entry(page, 10, m_record.text(u"follow_up"));
    m_fields[QStringLiteral("follow_up")] = follow_up;
    body(follow_up);

    add_section(layout, page, QStringLiteral("Pieces jointes"));
    body(build_attachments(page, actions));
    body(build_notice(page));
    body(build_buttons(page, actions));
    outer->addStretch(1);
}

QLabel* ConsultationForm::add_section(QVBoxLayout* layout, QWidget* page, const QString& title) {
    auto* label = create_text_label(page, title, 10, QStringLiteral("primary"), true);
    label->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(label);
    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(style_color(QStringLiteral("border"))));
    layout->addWidget(line);
    return label;
}

QWidget* ConsultationForm::text_box(QWidget* parent, const QString& key) {
    auto* text = new QPlainTextEdit(parent);
    text->setFont(app_font(10));
    text->setTabChangesFocus(true);
    text->setFrameShape(QFrame::Box);
    text->setLineWidth(1);
    const int lines_h = QFontMetrics(text->font()).lineSpacing() * kTextLines;
    text->setFixedHeight(lines_h + 2 * text->frameWidth() + qCeil(2 * text->document()->documentMargin()));
    text->setPlainText(m_record.text(key));
    m_fields[key] = text;
    return text;
}

QWidget* ConsultationForm::build_patient_block(QWidget* page) {
    auto* row = new QWidget(page);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(create_text_label(row, QStringLiteral("Patient *"), 9, QStringLiteral("text")));
    m_patient = new AutocompleteEntry(row, patient_reference::suggestions_for, {}, kPatientWidth);
    m_patient->setFont(app_font(10));
    // Like every wide field of the form, it gives way to a narrow panel.
    m_patient->setMinimumWidth(chars_width(m_patient, 12));
    if (m_fallback_patient) {
        if (const auto p = db::get_patient(*m_fallback_patient))
            m_patient->setText(patient_reference::reference_of(*p));
    }
    line->addWidget(m_patient);
    line->addSpacing(10);
    line->addWidget(create_text_label(row, QStringLiteral("Date *"), 9, QStringLiteral("text")));
    const QString date = is_edit() ? m_record.text(u"consultation_date")
                                   : utils::today().toString(QStringLiteral("yyyy-MM-dd"));
    m_date = make_entry(row, kDateWidth, date);
    line->addWidget(m_date);
    line->addStretch(1);
    return row;
}

QWidget* ConsultationForm::build_vitals(QWidget* page) {
    auto* grid_owner = new QWidget(page);
    auto* grid = new QGridLayout(grid_owner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    const auto& vitals = cr::vital_fields();
    for (std::size_t i = 0; i < vitals.size(); ++i) {
        const auto& f = vitals[i];
        const int row = static_cast<int>(i / 2);
        const int col = static_cast<int>(i % 2) * 2;
        grid->addWidget(create_text_label(grid_owner, f.label, 9, QStringLiteral("text")), row, col);
        QLineEdit* edit = make_entry(grid_owner, kVitalWidth, cr::vital_text(m_record[f.key]));
        edit->setMaximumWidth(edit->minimumWidth());
        grid->addWidget(edit, row, col + 1);
        m_fields[f.key] = edit;
        if (f.key == u"weight" || f.key == u"height")
            edit->installEventFilter(this);
    }
    grid->setColumnStretch(4, 1);
    m_bmi = create_text_label(grid_owner, cr::stored_bmi_text(m_record[u"bmi"]), 10,
                              QStringLiteral("primary"), true);
    grid->addWidget(m_bmi, static_cast<int>(vitals.size() / 2), 0, 1, 4);
    return grid_owner;
}

QWidget* ConsultationForm::build_exam(QWidget* page) {
    auto [block, layout] = column_block(page, 4);
    layout->addWidget(create_text_label(block, QStringLiteral("Examen clinique"), 9, QStringLiteral("text")));
    layout->addWidget(text_box(block, QStringLiteral("clinical_exam")));
    auto* line = new QHBoxLayout;
    line->addWidget(create_text_label(block, QStringLiteral("Diagnostic"), 9, QStringLiteral("text")));
    auto* diagnosis = make_entry(block, kDiagnosisWidth, m_record.text(u"diagnosis"));
    diagnosis->setMinimumWidth(chars_width(diagnosis, 10));
    line->addWidget(diagnosis, 1);
    line->addWidget(create_text_label(block, QStringLiteral("CIM"), 9, QStringLiteral("text")));
    auto* code = make_entry(block, kCodeWidth, m_record.text(u"diagnosis_code"));
    line->addWidget(code);
    m_fields[QStringLiteral("diagnosis")] = diagnosis;
    m_fields[QStringLiteral("diagnosis_code")] = code;
    layout->addLayout(line);
    return block;
}

QWidget* ConsultationForm::build_acts(QWidget* page) {
    auto [block, layout] = column_block(page, 1);
    for (cr::ActChoice& act : m_acts) {
        auto* line = new QHBoxLayout;
        auto* box = new QCheckBox(act.name, block);
        box->setFont(app_font(9));
        box->setChecked(act.ticked);
        line->addWidget(box);
        if (!act.code.isEmpty())
            line->addWidget(
                create_text_label(block, u'(' + act.code + u')', 8, QStringLiteral("text_light")));
        line->addStretch(1);
        layout->addLayout(line);
        m_act_boxes.push_back(box);
    }
    return block;
}

QWidget* ConsultationForm::build_attachments(QWidget* page, const Actions& actions) {
    auto [block, layout] = column_block(page, 6);
    auto* add = create_styled_button(
        block, QStringLiteral("+ Ajouter fichier"), [this] { add_attachment(); },
        QStringLiteral("secondary"));
    layout->addWidget(add, 0, Qt::AlignLeft);
    m_attachment_list = new QWidget(block);
    m_attachment_layout = new QVBoxLayout(m_attachment_list);
    m_attachment_layout->setContentsMargins(0, 0, 0, 0);
    m_attachment_layout->setSpacing(2);
    for (const db::Record& a : m_stored_attachments)
        m_attachment_layout->addWidget(stored_line(a, actions));
    layout->addWidget(m_attachment_list);
    return block;
}

QWidget* ConsultationForm::stored_line(const db::Record& attachment, const Actions& actions) {
    auto* row = new QWidget(m_attachment_list);
    const qint64 id = attachment.integer(u"id");
    row->setProperty(kAttachmentId.toLatin1().constData(), id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* name =
        new QLabel(QStringLiteral("<u>%1</u>").arg(attachment.text(u"file_name").toHtmlEscaped()), row);
    name->setObjectName(QStringLiteral("attachment_name"));
    name->setTextFormat(Qt::RichText);
    name->setFont(app_font(9));
    name->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(style_color(QStringLiteral("info"))));
    const QString path = attachment.text(u"file_path");
    if (!path.isEmpty()) {
        name->setCursor(Qt::PointingHandCursor);
        name->setProperty("calvenor_path", path);
        name->installEventFilter(this);
    }
    line->addWidget(name);
    if (const QString caption = cr::attachment_caption(attachment); !caption.isEmpty()) {
        auto* label = create_text_label(row, caption, 8, QStringLiteral("text_secondary"));
        QFont italic = label->font();
        italic.setItalic(true);
        label->setFont(italic);
        line->addWidget(label);
    }
    line->addStretch(1);
    auto* remove = create_text_label(row, QStringLiteral("X"), 9, QStringLiteral("#EF4444"), true);
    remove->setObjectName(QStringLiteral("attachment_delete"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->installEventFilter(this);
    line->addWidget(remove);
    m_line_actions[name] = [open = actions.open_file, path] { open(path); };
    m_line_actions[remove] = [del = actions.delete_attachment, id, row] { del(id, row); };
    return row;
}

void ConsultationForm::add_attachment() {
    const QString path =
        file_choice::open_file(this, {QStringLiteral("Ajouter une piece jointe"), kAttachmentFilter});
    if (path.isEmpty())
        return;
    auto* row = new QWidget(m_attachment_list);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(create_text_label(row, QFileInfo(path).fileName(), 9, QStringLiteral("info")));
    QLineEdit* label = make_entry(row, kLabelWidth);
    label->setMaximumWidth(label->minimumWidth());
    line->addWidget(label);
    line->addWidget(create_text_label(row, QStringLiteral("(etiquette)"), 8, QStringLiteral("text_light")));
    line->addStretch(1);
    m_attachment_layout->addWidget(row);
    m_pending.push_back({path, label});
}

void ConsultationForm::remove_attachment_line(QWidget* line) {
    for (auto it = m_line_actions.begin(); it != m_line_actions.end();) {
        if (it->first->parent() == line)
            it = m_line_actions.erase(it);
        else
            ++it;
    }
    m_attachment_layout->removeWidget(line);
    line->hide();
    line->deleteLater();
}

std::vector<QWidget*> ConsultationForm::attachment_lines() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < m_attachment_layout->count(); ++i)
        if (QWidget* w = m_attachment_layout->itemAt(i)->widget())
            out.push_back(w);
    return out;
}

QWidget* ConsultationForm::build_notice(QWidget* page) {
    auto* row = new QWidget(page);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 0);
    m_notice = new QCheckBox(QStringLiteral("Notifier par WhatsApp"), row);
    m_notice->setFont(app_font(9));
    line->addWidget(m_notice);
    if (!db::whatsapp_configured()) {
        m_notice->setEnabled(false);
        m_notice_hint =
            create_text_label(row, QStringLiteral("(API non configuree)"), 8, QStringLiteral("text_light"));
        line->addWidget(m_notice_hint);
    }
    m_templates_box = new QComboBox(row);
    m_templates_box->setEditable(false);
    m_templates_box->setFont(app_font(9));
    set_width_chars(m_templates_box, kTemplateWidth);
    m_templates_box->setMinimumWidth(chars_width(m_templates_box, kTemplateWidth / 2));
    for (const db::Record& t : m_templates)
        m_templates_box->addItem(t.text(u"name"));
    m_templates_box->setCurrentIndex(m_templates.empty() ? -1 : 0);
    fit_popup_width(m_templates_box);
    m_templates_box->setEnabled(false);
    connect(m_notice, &QCheckBox::toggled, m_templates_box, &QWidget::setEnabled);
    line->addWidget(m_templates_box);
    line->addStretch(1);
    return row;
}

QWidget* ConsultationForm::build_buttons(QWidget* page, const Actions& actions) {
    auto* row = new QWidget(page);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 0);
    const QList<RoundedButton*> made = add_button_row(
        row, line,
        {{QStringLiteral("Enregistrer"), actions.save, QStringLiteral("success")},
         {QStringLiteral("Enreg. + Ordonnance"), actions.save_and_prescribe, QStringLiteral("primary")},
         {QStringLiteral("Facture"), actions.save_and_invoice, QStringLiteral("warning")},
         {QStringLiteral("Annuler"), actions.cancel, QStringLiteral("secondary")}});
    m_buttons.assign(made.begin(), made.end());
    return row;
}

RoundedButton* ConsultationForm::button(const QString& text) const {
    for (RoundedButton* b : m_buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

QWidget* ConsultationForm::field(const QString& key) const {
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? nullptr : it->second;
}

bool ConsultationForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease &&
        (watched == field(QStringLiteral("weight")) || watched == field(QStringLiteral("height")))) {
        update_bmi();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto it = m_line_actions.find(qobject_cast<QWidget*>(watched));
        if (it != m_line_actions.end()) {
            // The action may remove the line, and this map entry with it.
            const std::function<void()> action = it->second;
            run_guarded(this, action);
            return true;
        }
    }
    return TableForm::eventFilter(watched, event);
}

void ConsultationForm::update_bmi() {
    m_bmi->setText(
        cr::bmi_text(text_of(field(QStringLiteral("weight"))), text_of(field(QStringLiteral("height")))));
}

std::optional<qint64> ConsultationForm::patient_id() const {
    const QString text = m_patient->text();
    if (text.contains(u'(') && text.contains(u')'))
        if (const auto id = patient_reference::patient_id_of(text))
            return id;
    return m_fallback_patient;
}

cr::FormInput ConsultationForm::input() const {
    cr::FormInput in;
    in.patient_id = patient_id();
    in.date_text = m_date->text();
    for (const auto& [key, w] : m_fields)
        in.texts[key] = text_of(w);
    return in;
}

db::ActPrices ConsultationForm::act_prices() const {
    std::vector<cr::ActChoice> choices = m_acts;
    for (std::size_t i = 0; i < choices.size(); ++i)
        choices[i].ticked = m_act_boxes[i]->isChecked();
    return cr::ticked_act_prices(choices);
}

std::optional<qint64> ConsultationForm::notice_template() const {
    if (!m_notice->isChecked())
        return std::nullopt;
    const int index = m_templates_box->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_templates.size()))
        return std::nullopt;
    return m_templates[static_cast<std::size_t>(index)].integer(u"id");
}
