/*
 * Builds the editing form of a prescription and turns its widgets back into records. The
 * constructor reads the stored header and lines when it gets an id, reads the presets, builds the
 * page and then adds one MedicationLine per record. The medication search and the presets add
 * lines through the same add_medication_row(), and m_lines keeps them in display order. Adding
 * through the search, loading a preset and removing a line each end in check_interactions(), which
 * works from the names in m_lines. collect() reads patient, date and lines back as records or
 * gives a refusal, and leaves storing to its caller.
 */
#include "views/prescriptions/prescription_form.h"

#include "core/error.h"
#include "database/catalogues.h"
#include "database/medications.h"
#include "database/patients.h"
#include "database/prescriptions.h"
#include "rules/patient_reference.h"
#include "rules/prescription_rules.h"
#include "utils/clock.h"
#include "views/base/autocomplete_entry.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/patient_suggestions.h"
#include "views/base/rounded_button.h"
#include "views/base/separators.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rx = prescription_rules;

namespace {

constexpr int kHeaderHeight = 35;
constexpr int kPatientWidth = 25;
// The ISO form YYYY-MM-DD, which build_top_line() fills in for a new prescription, is ten
// characters long.
constexpr int kDateWidth = 10;
constexpr int kFlashWidth = 25;
constexpr int kSearchWidth = 30;
// Unscaled: check_interactions() passes it through scaled_width() before comparing it with text
// measured in pixels.
constexpr int kWarningWrap = 400;

} // namespace

// ---- MedicationLine ----

MedicationLine::MedicationLine(QWidget* parent, const db::Record& values,
                               std::function<void(MedicationLine*)> remove)
    : QFrame(parent)
    , m_name(values.text(u"medication_name")) {
    set_background(this, QStringLiteral("bg_card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 0);
    layout->setSpacing(4);

    // Registers the box in m_fields under the same key that reads its starting text, so values()
    // finds it again by that key. The captured reference to values is good for the constructor's
    // duration, which is as long as this lambda lives.
    const auto add_field = [this, &values](QWidget* row, QHBoxLayout* line, const QString& key, int width) {
        QLineEdit* entry = create_entry(row, width, values.text(key));
        m_fields[key] = entry;
        line->addWidget(entry);
    };
    const auto add_label = [](QWidget* row, QHBoxLayout* line, const QString& text) {
        line->addWidget(create_text_label(row, text, 9, QStringLiteral("text_secondary")));
    };

    auto* first = new QWidget(this);
    auto* first_line = new QHBoxLayout(first);
    first_line->setContentsMargins(0, 0, 0, 0);
    // The name is a label and not an entry: values() returns m_name, and the interaction check
    // relies on it staying the same for the line's lifetime.
    first_line->addWidget(create_text_label(first, m_name, 10, QStringLiteral("text"), true));
    add_field(first, first_line, QStringLiteral("dosage"), 10);
    add_field(first, first_line, QStringLiteral("form"), 10);
    add_label(first, first_line, QStringLiteral("Cond:"));
    add_field(first, first_line, QStringLiteral("quantity"), 8);
    first_line->addStretch(1);
    m_remove = new QPushButton(QStringLiteral("X"), first);
    m_remove->setFlat(true);
    m_remove->setFont(app_font(9, true));
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setAccessibleName(QStringLiteral("Retirer ") + m_name);
    m_remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 6px; }")
                                .arg(style_color(QStringLiteral("danger"))));
    // The callback leads to PrescriptionForm::remove_med() and from there to a database call. It
    // runs inside run_guarded() because an exception must not leave a Qt slot.
    connect(m_remove, &QPushButton::clicked, this,
            [this, remove] { run_guarded(this, [this, remove] { remove(this); }); });
    first_line->addWidget(m_remove);
    layout->addWidget(first);

    auto* second = new QWidget(this);
    auto* second_line = new QHBoxLayout(second);
    second_line->setContentsMargins(0, 0, 0, 0);
    add_label(second, second_line, QStringLiteral("Posologie:"));
    add_field(second, second_line, QStringLiteral("frequency"), 20);
    add_label(second, second_line, QStringLiteral("Duree:"));
    add_field(second, second_line, QStringLiteral("duration"), 12);
    second_line->addStretch(1);
    layout->addWidget(second);

    layout->addWidget(
        create_text_label(this, QStringLiteral("Instructions:"), 9, QStringLiteral("text_secondary")));
    m_instructions = new QPlainTextEdit(values.text(u"instructions"), this);
    m_instructions->setFont(app_font(10));
    m_instructions->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_instructions->setWordWrapMode(QTextOption::WordWrap);
    // Without this, Tab would insert a tab character in the text instead of moving on to the next
    // field.
    m_instructions->setTabChangesFocus(true);
    const int line_height = m_instructions->fontMetrics().lineSpacing();
    // Room for two text lines plus the frame and the document margin, both counted at top and
    // bottom. With a line spacing of 16, a frame of 1 and a margin of 4, that is 32 + 2 + 8 = 42
    // pixels.
    m_instructions->setFixedHeight(2 * line_height + 2 * m_instructions->frameWidth() +
                                   static_cast<int>(2 * m_instructions->document()->documentMargin()));
    layout->addWidget(m_instructions);
    layout->addWidget(section_separator(this));
}

// The record starts with the name and follows the order of rx::LINE_FIELDS. Each key there other
// than "instructions" needs an add_field() call in the constructor: at() throws std::out_of_range
// for a key that has no box.
db::Record MedicationLine::values() const {
    db::Record out;
    out.append(QStringLiteral("medication_name"), m_name);
    for (const QString& key : rx::LINE_FIELDS) {
        if (key == QLatin1String("instructions"))
            out.append(key, m_instructions->toPlainText().trimmed());
        else
            out.append(key, m_fields.at(key)->text().trimmed());
    }
    return out;
}

// Looks the key up without adding it, so an unknown key, "instructions" included, gives nullptr.
QLineEdit* MedicationLine::field(const QString& key) const {
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? nullptr : it->second;
}

// ---- PrescriptionForm ----

PrescriptionForm::PrescriptionForm(QWidget* parent, Opening opening, Actions actions)
    : TableForm(parent)
    , m_prescription_id(opening.prescription_id)
    , m_handed_patient(opening.patient_id) {
    // These lines count for a new or renewed prescription. When an id is given, the stored lines
    // replace them below.
    db::Records lines = std::move(opening.lines);
    if (m_prescription_id) {
        auto header = db::get_prescription(*m_prescription_id);
        // Thrown before any widget of the page is built. The base class destructors still run and
        // take the half-made form out of its parent.
        if (!header)
            throw db::Error(
                QStringLiteral("Cette ordonnance n'existe plus (ID: %1).").arg(*m_prescription_id));
        m_header_record = std::move(*header);
        lines = db::get_prescription_items(*m_prescription_id);
    }
    // Has to come before build(), which leaves the preset bar out when this list is empty. build()
    // in turn has to come before the loop below, since it creates the frame and the layout that
    // receive the lines.
    m_flash = db::get_flash_prescriptions();
    build(actions);

    // Stored and renewed lines open without warnings: they show once a
    // line is added or removed.
    for (const db::Record& line : lines)
        add_medication_row(line);
}

void PrescriptionForm::build(const Actions& actions) {
    QWidget* page = this->page();
    QVBoxLayout* layout = page_layout();
    m_header = add_header_band(is_edit() ? QStringLiteral("Modifier ordonnance")
                                         : QStringLiteral("Nouvelle ordonnance"),
                               is_edit(), kHeaderHeight);
    layout->addWidget(build_top_line(page));
    if (!m_flash.empty())
        layout->addWidget(build_flash_bar(page));

    const form::Table medications = {
        {QStringLiteral("Medicaments"), 2, {{{}, {}, QStringLiteral("medications")}}}};
    // The table holds a single entry, so the callback ignores the key and returns the medication
    // block.
    add_sections(medications, [this](const QString&, QWidget* parent) { return build_medications(parent); });

    layout->addWidget(build_buttons(page, actions));

    // check_interactions() writes to this label without testing it, so it must exist before the
    // first call. It starts hidden because there is no warning yet.
    m_warnings = create_text_label(page, QString(), app_font(9), QStringLiteral("warning"),
                                   {QStringLiteral("warning_light")});
    m_warnings->setWordWrap(true);
    m_warnings->setMargin(6);
    m_warnings->hide();
    auto* warnings_holder = new QHBoxLayout;
    warnings_holder->setContentsMargins(10, 6, 10, 0);
    warnings_holder->addWidget(m_warnings);
    // Takes up the spare width, so the label stays at the left with the fixed width that
    // check_interactions() gives it.
    warnings_holder->addStretch(1);
    layout->addLayout(warnings_holder);
    layout->addStretch(1);
}

// The search line, then the lines in their bordered frame.
QWidget* PrescriptionForm::build_medications(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(5, 0, 5, 0);

    auto* search_row = new QWidget(block);
    auto* search_line = new QHBoxLayout(search_row);
    search_line->setContentsMargins(0, 0, 0, 0);
    search_line->addWidget(
        create_text_label(search_row, QStringLiteral("Rechercher:"), 9, QStringLiteral("text")));
    // Typing goes through search_meds(), which keeps the records behind the suggestions; picking
    // one goes through remember_choice(), which finds its record among them.
    m_search = new AutocompleteEntry(
        search_row, [this](const QString& text) { return search_meds(text); },
        [this](const QString& chosen) { remember_choice(chosen); }, kSearchWidth);
    search_line->addWidget(m_search);
    m_add = create_styled_button(
        search_row, QStringLiteral("+ Ajouter"), [this] { add_med(); }, QStringLiteral("primary"));
    search_line->addWidget(m_add);
    search_line->addStretch(1);
    layout->addWidget(search_row);

    m_lines_frame = new QFrame(block);
    m_lines_frame->setObjectName(QStringLiteral("medication_lines"));
    // The selector names this frame because MedicationLine and QLabel are QFrames too: a plain
    // QFrame rule would draw the border around every one of them inside.
    m_lines_frame->setStyleSheet(QStringLiteral("QFrame#medication_lines { border: 1px solid %1; }")
                                     .arg(style_color(QStringLiteral("border"))));
    m_lines_layout = new QVBoxLayout(m_lines_frame);
    // One pixel on each side keeps the lines from covering the border.
    m_lines_layout->setContentsMargins(1, 1, 1, 1);
    m_lines_layout->setSpacing(0);
    layout->addWidget(m_lines_frame);
    return block;
}

QWidget* PrescriptionForm::build_top_line(QWidget* page) {
    auto* row = new QWidget(page);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 10, 0);
    line->addWidget(create_text_label(row, QStringLiteral("Patient *"), 9, QStringLiteral("text")));
    m_patient = new AutocompleteEntry(row, patient_suggestions, {}, kPatientWidth);
    // The stored header's patient comes before the handed-in one. A new or renewed prescription
    // has an empty header record and so shows the handed-in patient, if there is one.
    const std::optional<qint64> shown = m_header_record.contains(u"patient_id")
                                            ? std::optional<qint64>(m_header_record.integer(u"patient_id"))
                                            : m_handed_patient;
    if (shown) {
        // A patient who can no longer be read leaves the field empty. For a stored prescription,
        // patient_id() then falls back to the header.
        if (const auto patient = db::get_patient(*shown))
            set_entry_text(m_patient, patient_reference::reference_of(*patient));
    }
    line->addWidget(m_patient);
    line->addSpacing(10);
    line->addWidget(create_text_label(row, QStringLiteral("Date"), 9, QStringLiteral("text")));
    m_date = create_entry(row, kDateWidth,
                          is_edit() ? m_header_record.text(u"prescription_date")
                                    : utils::today().toString(Qt::ISODate));
    line->addWidget(m_date);
    line->addStretch(1);
    return row;
}

QWidget* PrescriptionForm::build_flash_bar(QWidget* page) {
    auto* bar = new QWidget(page);
    set_background(bar, QStringLiteral("primary_light"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(10, 6, 10, 6);
    line->addWidget(
        create_text_label(bar, QStringLiteral("Ordonnance flash:"), 9, QStringLiteral("primary"), true));
    m_flash_box = new QComboBox(bar);
    m_flash_box->setFont(app_font(10));
    for (const db::Record& preset : m_flash)
        m_flash_box->addItem(preset.text(u"name"));
    // A combo box selects its first item as soon as it is filled. Clearing that makes load_flash()
    // do nothing until the user has picked a preset.
    m_flash_box->setCurrentIndex(-1);
    set_width_chars(m_flash_box, kFlashWidth);
    fit_popup_width(m_flash_box);
    line->addWidget(m_flash_box);
    m_flash_button = create_styled_button(
        bar, QStringLiteral("Charger"), [this] { load_flash(); }, QStringLiteral("success"));
    line->addWidget(m_flash_button);
    line->addStretch(1);
    return bar;
}

QWidget* PrescriptionForm::build_buttons(QWidget* page, const Actions& actions) {
    auto* row = new QWidget(page);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 12, 10, 0);
    m_save =
        create_styled_button(row, QStringLiteral("Enregistrer"), actions.save, QStringLiteral("success"));
    m_print = create_styled_button(row, QStringLiteral("Imprimer"), actions.print, QStringLiteral("primary"));
    m_document =
        create_styled_button(row, QStringLiteral("+ Document"), actions.document, QStringLiteral("warning"));
    m_invoice =
        create_styled_button(row, QStringLiteral("Facture"), actions.invoice, QStringLiteral("warning"));
    m_cancel =
        create_styled_button(row, QStringLiteral("Annuler"), actions.cancel, QStringLiteral("secondary"));
    // The order of this list is the order of the buttons from left to right.
    for (QWidget* button : {m_save, m_print, m_document, m_invoice, m_cancel})
        line->addWidget(button);
    line->addStretch(1);
    return row;
}

// The text of the field wins. On a stored prescription, a text without a patient id therefore
// gives the patient of the header read at opening, while a new form gives nothing and collect()
// refuses.
std::optional<qint64> PrescriptionForm::patient_id() const {
    if (const auto id = patient_reference::patient_id_of(m_patient->text()))
        return id;
    if (m_header_record.contains(u"patient_id"))
        return m_header_record.integer(u"patient_id");
    return std::nullopt;
}

PrescriptionForm::Collected PrescriptionForm::collect() const {
    Collected out;
    const std::optional<qint64> patient = patient_id();
    if (!patient) {
        out.refusal = rx::MSG_PATIENT_REQUIRED;
        return out;
    }
    const std::optional<QString> date = rx::read_date(m_date->text());
    if (!date) {
        out.refusal = rx::MSG_BAD_DATE;
        return out;
    }
    out.patient_id = *patient;
    out.header = rx::header_record(*patient, *date);
    for (const MedicationLine* line : m_lines)
        out.lines.push_back(line->values());
    // Tested last, so patient_id, header and refusal are all set in this case. Callers must go by
    // refusal and not by whether the other members are filled.
    if (out.lines.empty())
        out.refusal = rx::MSG_LINE_REQUIRED;
    return out;
}

void PrescriptionForm::keep_stored(qint64 id) {
    // From here on is_edit() is true and prescription_id() returns this id, which makes the next
    // save an update instead of a second prescription.
    m_prescription_id = id;
    show_stored_band(QStringLiteral("Modifier ordonnance"));
}

QStringList PrescriptionForm::search_meds(const QString& text) {
    // Replaces the earlier results: remember_choice() and add_med() look up the record behind a
    // text in this list, so it has to match the suggestions on show.
    m_last_results = db::search_medications(text);
    QStringList suggestions;
    suggestions.reserve(static_cast<qsizetype>(m_last_results.size()));
    for (const db::Record& medication : m_last_results)
        suggestions << rx::medication_suggestion(medication);
    return suggestions;
}

void PrescriptionForm::remember_choice(const QString& chosen) {
    // Cleared first, so a text that matches no result does not leave an earlier choice in place.
    // If two results share the same suggestion text, the first one is taken.
    m_chosen.reset();
    for (const db::Record& medication : m_last_results) {
        if (rx::medication_suggestion(medication) == chosen) {
            m_chosen = medication;
            return;
        }
    }
}

void PrescriptionForm::add_med() {
    const QString text = m_search->text();
    if (text.trimmed().isEmpty())
        return;
    db::Record line;
    // The choice counts while the field still holds exactly its suggestion. Once the text has been
    // edited, the name taken from it is looked up in the last results, and a name not found there
    // becomes a line with that name and otherwise empty fields, so a medication outside the
    // catalogue can be prescribed too.
    if (m_chosen && rx::medication_suggestion(*m_chosen) == text) {
        line = rx::line_from_medication(*m_chosen);
    } else {
        const QString name = rx::medication_name_of(text);
        const auto medication = rx::medication_named(m_last_results, name);
        line = medication ? rx::line_from_medication(*medication) : rx::empty_line(name);
    }
    add_medication_row(line);
    m_search->clear();
    // Forgotten once used, so the choice cannot carry over to the next line.
    m_chosen.reset();
    check_interactions();
}

void PrescriptionForm::load_flash() {
    if (!m_flash_box || m_flash_box->currentIndex() < 0)
        return;
    const QString chosen = m_flash_box->currentText();
    for (const db::Record& preset : m_flash) {
        if (preset.text(u"name") != chosen)
            continue;
        // The preset's lines are added after those already in the form. A preset of four
        // medications on a form with two lines gives six, with a single interaction check after
        // the last one.
        for (const db::Record& item : db::get_flash_prescription_items(preset.integer(u"id")))
            add_medication_row(item);
        check_interactions();
        return;
    }
}

void PrescriptionForm::add_medication_row(const db::Record& values) {
    // The frame owns the line as its Qt parent, and m_lines holds a plain pointer to it. The
    // interaction check is left to the caller, so that several lines can be added before one
    // check.
    auto* line = new MedicationLine(m_lines_frame, values, [this](MedicationLine* l) { remove_med(l); });
    m_lines_layout->addWidget(line);
    m_lines.push_back(line);
}

void PrescriptionForm::remove_med(MedicationLine* line) {
    // A line already taken out is ignored, for example on a second click before its deferred
    // deletion.
    const auto it = std::find(m_lines.begin(), m_lines.end(), line);
    if (it == m_lines.end())
        return;
    // Taken out before the check below, so the removed medication no longer counts there or in
    // collect().
    m_lines.erase(it);
    // The line's own button runs this: it goes once that click returns.
    line->hide();
    line->deleteLater();
    check_interactions();
}

void PrescriptionForm::check_interactions() {
    QStringList names;
    for (const MedicationLine* line : m_lines)
        names << line->name();
    const QStringList warnings = db::check_interactions(names);
    m_warnings->setText(warnings.join(QLatin1Char('\n')));
    // As wide as its longest warning, lines wrapping at the wrap width.
    int widest = 0;
    for (const QString& warning : warnings)
        widest = std::max(widest, m_warnings->fontMetrics().horizontalAdvance(warning));
    // The margin is added on both sides, after the limit. With a margin of 6 and a scaled limit of
    // 400, a longest warning of 250 pixels gives 262, and one of 520 gives 412 and wraps.
    m_warnings->setFixedWidth(std::min(widest, scaled_width(kWarningWrap)) + 2 * m_warnings->margin());
    m_warnings->setVisible(!warnings.isEmpty());
}
