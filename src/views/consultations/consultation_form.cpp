/*
 * Loads a consultation with the choices around it, lays out an editable form and hands back what
 * the fields hold on request. The constructor keeps the stored row in m_record, from which build()
 * and its helpers fill the widgets. Fields outside the sections are entered by column name in
 * m_fields, which input() walks and field() searches. The section pointers are set in build(), so
 * accessors that go through them need it to have run. Saving is left to the callbacks behind the
 * buttons, after which keep_stored() adapts the open form.
 */
#include "views/consultations/consultation_form.h"

#include "core/error.h"
#include "database/catalogues.h"
#include "database/consultations.h"
#include "database/patients.h"
#include "database/whatsapp.h"
#include "rules/patient_reference.h"
#include "utils/clock.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/patient_suggestions.h"
#include "views/base/rounded_button.h"
#include "views/base/separators.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"
#include "views/consultations/notice_section.h"
#include "views/consultations/performed_acts_section.h"
#include "views/consultations/vitals_section.h"

#include <QCheckBox>
#include <QFrame>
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
constexpr int kDiagnosisWidth = 25;
constexpr int kCodeWidth = 10;
constexpr int kTextLines = 2;

// Reads both kinds of widget that m_fields holds, line edits and multi-line boxes. Any other type
// gives an empty string, so a new kind of field needs its own case here.
QString text_of(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return text->toPlainText();
    return QString();
}

} // namespace

// Lives only while the constructor runs: it carries what was read into build(), which moves the
// acts and templates out to their sections and passes the attachments by reference.
struct ConsultationForm::Offered {
    std::vector<cr::ActChoice> acts;
    db::Records attachments; // the stored consultation's
    db::Records templates;
};

ConsultationForm::ConsultationForm(QWidget* parent, std::optional<qint64> consultation_id,
                                   std::optional<qint64> patient_id, Actions actions)
    : TableForm(parent)
    , m_consultation_id(consultation_id) {
    Offered offered;
    // Stays unset for a new consultation, so that act_choices() receives no value at all rather
    // than an empty set of acts.
    std::optional<db::Records> stored_acts;
    if (m_consultation_id) {
        auto record = db::get_consultation(*m_consultation_id);
        // Throwing from the constructor unwinds the partly made form, so the caller never holds
        // one bound to an identifier that has no row.
        if (!record)
            throw db::Error(QStringLiteral("Cette consultation n'existe plus (ID: %1) : elle a ete supprimee "
                                           "depuis un autre poste.")
                                .arg(*m_consultation_id));
        m_record = std::move(*record);
        stored_acts = db::get_consultation_acts(*m_consultation_id);
        offered.attachments = db::get_attachments(std::nullopt, m_consultation_id);
    }
    // The stored patient wins over the one handed in. For a new consultation m_record is empty,
    // hence the test for the column before reading it; a stored row with a null patient also takes
    // the argument.
    if (m_record.contains(u"patient_id") && !m_record[u"patient_id"].is_null())
        m_fallback_patient = m_record.integer(u"patient_id");
    else
        m_fallback_patient = patient_id;
    offered.acts = cr::act_choices(db::get_medical_acts(), stored_acts);
    offered.templates = db::get_whatsapp_templates();

    m_header = add_header_band(is_edit() ? QStringLiteral("Modifier consultation")
                                         : QStringLiteral("Nouvelle consultation"),
                               is_edit(), kHeaderHeight);
    // Comes last because the helpers read m_record, m_fallback_patient and is_edit() to fill their
    // widgets.
    build(page(), offered, actions);
}

void ConsultationForm::build(QWidget* page, Offered& offered, const Actions& actions) {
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
    // The vital signs are filled from the same record but stay out of m_fields; field() and
    // input() ask this section for them.
    m_vitals = new VitalsSection(page, m_record);
    body(m_vitals);

    add_section(layout, page, QStringLiteral("Examen et Diagnostic"));
    body(build_exam(page));

    add_section(layout, page, QStringLiteral("Actes realises"));
    m_acts = new PerformedActsSection(page, std::move(offered.acts));
    body(m_acts);

    add_section(layout, page, QStringLiteral("Traitement"));
    body(text_box(page, QStringLiteral("treatment")));

    add_section(layout, page, QStringLiteral("Notes et Suivi"));
    body(text_box(page, QStringLiteral("notes")));
    body(create_text_label(page, QStringLiteral("Suivi prevu"), 9, QStringLiteral("text")));
    auto* follow_up = create_entry(page, 10, m_record.text(u"follow_up"));
    // This registration is what makes input() include the entry and field() find it; an entry
    // created without it would be shown but not saved.
    m_fields[QStringLiteral("follow_up")] = follow_up;
    body(follow_up);

    add_section(layout, page, QStringLiteral("Pieces jointes"));
    m_attachments =
        new AttachmentsSection(page, offered.attachments, {actions.open_file, actions.delete_attachment});
    body(m_attachments);
    m_notice = new NoticeSection(page, std::move(offered.templates), db::whatsapp_configured());
    body(m_notice);
    body(build_buttons(page, actions));
    // The stretch goes in the outer layout, below all the sections, and takes the spare height so
    // that they stay packed at the top.
    outer->addStretch(1);
}

QLabel* ConsultationForm::add_section(QVBoxLayout* layout, QWidget* page, const QString& title) {
    auto* label = create_text_label(page, title, 10, QStringLiteral("primary"), true);
    label->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(label);
    layout->addWidget(section_separator(page));
    return label;
}

// The key serves twice, as the column read from m_record and as the name in m_fields, so the text
// goes back under the column it came from.
QWidget* ConsultationForm::text_box(QWidget* parent, const QString& key) {
    auto* text = new QPlainTextEdit(parent);
    text->setFont(app_font(10));
    // Tab moves on to the next field instead of inserting a tab character in the text.
    text->setTabChangesFocus(true);
    text->setFrameShape(QFrame::Box);
    text->setLineWidth(1);
    // The height is the text lines plus the frame and the document margin, each counted at top and
    // bottom. With a line spacing of 16, a frame width of 2 and a margin of 4, two lines give 32 +
    // 4 + 8 = 44 pixels. Font and frame must be set before this, since both enter the sum.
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
    m_patient = new AutocompleteEntry(row, patient_suggestions, {}, kPatientWidth);
    m_patient->setFont(app_font(10));
    // Like every wide field of the form, it gives way to a narrow panel.
    m_patient->setMinimumWidth(chars_width(m_patient, 12));
    // The text written here is what patient_id() later parses. If the patient is not found the
    // field stays empty, and patient_id() still answers with m_fallback_patient.
    if (m_fallback_patient) {
        if (const auto p = db::get_patient(*m_fallback_patient))
            set_entry_text(m_patient, patient_reference::reference_of(*p));
    }
    line->addWidget(m_patient);
    line->addSpacing(10);
    line->addWidget(create_text_label(row, QStringLiteral("Date *"), 9, QStringLiteral("text")));
    // An existing consultation shows its date as stored, and a new one starts on today's. The
    // entry is free text: input() passes it on unparsed, and the screen stops the save if
    // read_form() reports an error.
    const QString date = is_edit() ? m_record.text(u"consultation_date")
                                   : utils::today().toString(QStringLiteral("yyyy-MM-dd"));
    m_date = create_entry(row, kDateWidth, date);
    line->addWidget(m_date);
    line->addStretch(1);
    return row;
}

QWidget* ConsultationForm::build_exam(QWidget* page) {
    auto* block = new QWidget(page);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(create_text_label(block, QStringLiteral("Examen clinique"), 9, QStringLiteral("text")));
    layout->addWidget(text_box(block, QStringLiteral("clinical_exam")));
    auto* line = new QHBoxLayout;
    line->addWidget(create_text_label(block, QStringLiteral("Diagnostic"), 9, QStringLiteral("text")));
    auto* diagnosis = create_entry(block, kDiagnosisWidth, m_record.text(u"diagnosis"));
    // The field may shrink to ten characters in a narrow panel, while its stretch of 1 gives it
    // the spare width of the row.
    diagnosis->setMinimumWidth(chars_width(diagnosis, 10));
    line->addWidget(diagnosis, 1);
    line->addWidget(create_text_label(block, QStringLiteral("CIM"), 9, QStringLiteral("text")));
    auto* code = create_entry(block, kCodeWidth, m_record.text(u"diagnosis_code"));
    line->addWidget(code);
    m_fields[QStringLiteral("diagnosis")] = diagnosis;
    m_fields[QStringLiteral("diagnosis_code")] = code;
    layout->addLayout(line);
    return block;
}

void ConsultationForm::add_attachment() {
    m_attachments->add_attachment();
}

// Setting the identifier makes is_edit() true and lets consultation_id() hand it to the next save.
// The texts in the fields stay as typed, and m_record keeps what was read on opening. A caller
// that needs pending() or notice_template() must read them before this call, which empties the
// first and unticks the box behind the second.
void ConsultationForm::keep_stored(qint64 id) {
    m_consultation_id = id;
    show_stored_band(QStringLiteral("Modifier consultation"));
    m_attachments->keep_stored();
    m_notice->check()->setChecked(false);
}

void ConsultationForm::remove_attachment_line(QWidget* line) {
    m_attachments->remove_line(line);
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

// Finds a button by its exact caption, so changing a caption in build_buttons() also changes what
// callers must ask for. The result is null when no caption matches.
RoundedButton* ConsultationForm::button(const QString& text) const {
    for (RoundedButton* b : m_buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

// m_fields is searched first and the vital signs only after it, the same precedence as in input().
QWidget* ConsultationForm::field(const QString& key) const {
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? m_vitals->field(key) : it->second;
}

QLabel* ConsultationForm::bmi_label() const {
    return m_vitals->bmi_label();
}

const std::vector<QCheckBox*>& ConsultationForm::act_boxes() const {
    return m_acts->boxes();
}

const std::vector<cr::ActChoice>& ConsultationForm::acts() const {
    return m_acts->acts();
}

const std::vector<ConsultationForm::Pending>& ConsultationForm::pending() const {
    return m_attachments->pending();
}

std::vector<QWidget*> ConsultationForm::attachment_lines() const {
    return m_attachments->lines();
}

QCheckBox* ConsultationForm::notice_check() const {
    return m_notice->check();
}

QComboBox* ConsultationForm::template_box() const {
    return m_notice->template_box();
}

QLabel* ConsultationForm::notice_hint() const {
    return m_notice->hint();
}

// Both parentheses are required before the text is parsed: "(12" has no closing one and gives the
// fallback patient, as does an emptied field or a text in which no identifier is found. The result
// is empty only when there is no fallback either.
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
    // The vital signs go in first and the fields of m_fields are laid over them, so a column
    // present in both would take its text from m_fields.
    in.texts = m_vitals->texts();
    for (const auto& [key, w] : m_fields)
        in.texts[key] = text_of(w);
    return in;
}

db::ActPrices ConsultationForm::act_prices() const {
    return m_acts->ticked_prices();
}

std::optional<qint64> ConsultationForm::notice_template() const {
    return m_notice->chosen_template();
}
