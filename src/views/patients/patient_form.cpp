/*
 * Builds the patient form, fills it from the stored record or leaves it blank, and keeps the year
 * and age boxes in step. The constructor reads the database first, then builds the sections, with
 * the birth-date and convention blocks supplied here, and then fills them. Afterwards an event
 * filter turns key presses and focus changes into conversions between year and age, each relying
 * on the rules in patient_rules and on the year read at opening. Saving is left to the caller,
 * which reads the boxes through the accessors.
 */
#include "views/patients/patient_form.h"

#include "core/error.h"
#include "database/catalogues.h"
#include "database/patients.h"
#include "utils/clock.h"
#include "views/base/base_view.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace pr = patient_rules;

namespace {

constexpr int kHeaderHeight = 35;
constexpr int kConventionWidth = 25;

// An editable combo box of the birth-date block: typing is allowed, but
// neither inline completion nor Return adds or changes the list's entries.
QComboBox* make_date_box(QWidget* parent, const QStringList& values, int width_chars) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->addItems(values);
    box->setFont(app_font(10));
    set_width_chars(box, width_chars);
    // Adding entries to an empty box selects the first one, which in the year box would show a
    // year nobody chose. Clearing the index and the text leaves the box blank.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

// The blank comes first, so an entry's index equals its number: for 12 the list has 13 entries,
// with "12" at index 12.
QStringList numbers_with_blank(int last) {
    QStringList out{QString()};
    for (int i = 1; i <= last; ++i)
        out << QString::number(i);
    return out;
}

QStringList combo_items(const QComboBox* box) {
    QStringList out;
    out.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Qt::Key_Return is the main key and Qt::Key_Enter the one on the keypad. The type is tested first
// because the cast is valid for key events only.
bool is_return(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// m_current_year is declared before m_years in the class and so is set first; the year choices
// depend on it.
PatientForm::PatientForm(QWidget* parent, std::optional<qint64> patient_id, Actions actions)
    : TableForm(parent)
    , m_patient_id(patient_id)
    , m_current_year(utils::today().year())
    , m_years(pr::year_choices(m_current_year)) {
    if (m_patient_id) {
        auto record = db::get_patient(*m_patient_id);
        // Thrown before any widget of the form is made, so the caller never receives a half-built
        // form.
        if (!record)
            throw db::Error(
                QStringLiteral("Ce patient n'existe plus dans le registre (ID: %1).").arg(*m_patient_id));
        m_record = std::move(*record);
    }
    // Must be read before the sections are built: build_convention_line() takes its names from
    // this list and its selection from m_record.
    m_conventions = db::get_conventions();

    m_header =
        add_header_band(is_edit() ? QStringLiteral("Modifier patient") : QStringLiteral("Nouveau patient"),
                        is_edit(), kHeaderHeight);
    add_sections(pr::form_sections(),
                 [this](const QString& block, QWidget* p) { return build_block(block, p); });
    fill(m_record);
    // Runs after add_sections(), which creates the four boxes it writes to.
    fill_birth_date();
    page_layout()->addWidget(build_buttons(page(), actions));
    page_layout()->addStretch(1);
}

// Chooses the builder by the block's name and returns nullptr for a name that has none here.
QWidget* PatientForm::build_block(const QString& block, QWidget* parent) {
    if (block == pr::BIRTH_DATE_BLOCK)
        return build_birth_date_block(parent);
    if (block == pr::CONVENTION_BLOCK)
        return build_convention_line(parent);
    return nullptr;
}

QWidget* PatientForm::build_birth_date_block(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* outer = new QVBoxLayout(block);
    outer->setContentsMargins(5, 3, 5, 3);
    outer->setSpacing(2);
    outer->addWidget(
        create_text_label(block, QStringLiteral("Date de naissance"), 8, QStringLiteral("text_secondary")));

    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    m_day = make_date_box(block, numbers_with_blank(31), 3);
    m_month = make_date_box(block, numbers_with_blank(12), 3);
    m_year = make_date_box(block, m_years, 5);
    m_age = new QLineEdit(block);
    m_age->setFont(app_font(10));
    set_width_chars(m_age, 4);
    // Pins the width to the minimum, so the age box does not grow with the row.
    m_age->setFixedWidth(m_age->minimumWidth());
    const auto caption = [&](const QString& text) {
        return create_text_label(block, text, 9, QStringLiteral("text"));
    };
    line->addWidget(m_day);
    line->addWidget(caption(QStringLiteral("J")));
    line->addWidget(m_month);
    line->addWidget(caption(QStringLiteral("M")));
    line->addWidget(m_year);
    line->addWidget(caption(QStringLiteral("A")));
    line->addSpacing(10);
    line->addWidget(caption(QStringLiteral("Age:")));
    line->addWidget(m_age);
    line->addStretch(1);
    outer->addLayout(line);

    // The combo box holds the focus and passes keys on to its line edit
    // without the filters seeing them twice; both are watched so that a
    // click straight into the line edit is covered as well.
    for (QObject* watched : {static_cast<QObject*>(m_year), static_cast<QObject*>(m_year->lineEdit()),
                             static_cast<QObject*>(m_age)})
        watched->installEventFilter(this);
    // Covers a year picked from the list. Changes made in code do not send activated, so
    // age_to_year() does not set off a conversion back.
    connect(m_year, &QComboBox::activated, this, [this] { year_to_age(); });
    return block;
}

QWidget* PatientForm::build_convention_line(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(5, 3, 5, 3);
    m_convention_check = new QCheckBox(QStringLiteral("Patient conventionne"), row);
    m_convention_check->setFont(app_font(9));
    const db::Value convention = m_record[u"convention_id"];
    m_convention_check->setChecked(!convention.is_null() && !convention.to_text().isEmpty());

    m_convention_box = new QComboBox(row);
    m_convention_box->setEditable(false);
    m_convention_box->setFont(app_font(10));
    set_width_chars(m_convention_box, kConventionWidth);
    fit_popup_width(m_convention_box);
    // The blank entry at index 0 stands for no convention.
    QStringList names{QString()};
    for (const auto& c : m_conventions)
        names << c.text(u"entity_name");
    m_convention_box->addItems(names);
    // indexOf() gives -1 for a name missing from the list; the maximum with 0 turns that into the
    // blank entry instead of an empty selection.
    m_convention_box->setCurrentIndex(
        std::max<qsizetype>(0, names.indexOf(pr::convention_name_for(convention, m_conventions))));

    line->addWidget(m_convention_check);
    line->addWidget(m_convention_box);
    line->addStretch(1);
    return row;
}

QWidget* PatientForm::build_buttons(QWidget* parent, const Actions& actions) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 12, 10, 0);
    m_save =
        create_styled_button(row, QStringLiteral("Enregistrer"), actions.save, QStringLiteral("success"));
    m_cancel =
        create_styled_button(row, QStringLiteral("Annuler"), actions.cancel, QStringLiteral("secondary"));
    line->addWidget(m_save);
    line->addWidget(m_cancel);
    line->addStretch(1);
    // Decided once, while building: on a form opened for a new patient m_delete stays nullptr,
    // even after keep_stored() has made is_edit() true.
    if (is_edit()) {
        m_delete =
            create_styled_button(row, QStringLiteral("Supprimer"), actions.archive, QStringLiteral("danger"));
        line->addWidget(m_delete);
    }
    return row;
}

// Setting the texts in code starts no conversion, so the age shown is the one the rule returned
// for the stored date, not one worked out from the year.
void PatientForm::fill_birth_date() {
    const auto shown = pr::boxes_for_stored_date(stored_birth_date(), utils::today());
    m_day->setEditText(shown.boxes.day);
    m_month->setEditText(shown.boxes.month);
    m_year->setEditText(shown.boxes.year);
    m_age->setText(shown.age);
}

// Year box: a key release narrows the list, and leaving the box or pressing Return computes the
// age. Age box: the year waits for the same two events, so typing "45" does not convert the "4" on
// the way. The event then goes on to the base class, so the boxes still react to it as usual.
bool PatientForm::eventFilter(QObject* watched, QEvent* event) {
    const bool is_year =
        watched == m_year || (watched->parent() == m_year && qobject_cast<QLineEdit*>(watched));
    if (is_year) {
        // Acts on the release because by then the press has already changed the text that
        // narrow_year_list() reads.
        if (event->type() == QEvent::KeyRelease)
            narrow_year_list();
        else if (event->type() == QEvent::FocusOut || is_return(event))
            year_to_age();
    } else if (watched == m_age && (event->type() == QEvent::FocusOut || is_return(event))) {
        age_to_year();
    }
    return TableForm::eventFilter(watched, event);
}

// When the rule gives no age for the text, the age box keeps its content; age_to_year() treats the
// year box the same way.
void PatientForm::year_to_age() {
    if (const auto age = pr::age_for_year(m_year->currentText(), m_current_year))
        m_age->setText(*age);
}

void PatientForm::age_to_year() {
    if (const auto year = pr::year_for_age(m_age->text(), m_current_year))
        set_year_text(*year);
}

void PatientForm::narrow_year_list() {
    const QString typed = m_year->currentText();
    // Narrows from the full m_years, not from the entries now shown, so deleting a digit brings
    // years back.
    const QStringList wanted = pr::narrow_years(m_years, typed);
    // With nothing to change, the box is left alone; otherwise keys such as the arrows would
    // rebuild the list at each release.
    if (combo_items(m_year) == wanted)
        return;
    QLineEdit* edit = m_year->lineEdit();
    const int cursor = edit->cursorPosition();
    // Keeps the box's own signals quiet while it is emptied and refilled, as its text passes
    // through values the user did not type.
    const QSignalBlocker blocker(m_year);
    m_year->clear();
    m_year->addItems(wanted);
    // Refilling selects the first entry and overwrites the text, so the selection is dropped and
    // the typed text put back.
    m_year->setCurrentIndex(-1);
    m_year->setEditText(typed);
    // Setting the text moves the cursor to the end; restoring it lets the user go on correcting in
    // the middle of a year.
    edit->setCursorPosition(cursor);
}

pr::DateBoxes PatientForm::date_boxes() const {
    return {m_day->currentText(), m_month->currentText(), m_year->currentText()};
}

QString PatientForm::age_text() const {
    return m_age->text();
}

// Skips an equal text, which would otherwise move the cursor for no change.
void PatientForm::set_year_text(const QString& year) {
    if (m_year->currentText() != year)
        m_year->setEditText(year);
}

QString PatientForm::stored_birth_date() const {
    return m_record.text(u"birth_date");
}

// Worked out again from the stored date, not read from the widgets, so it ignores what the user
// has changed since. A form without a patient id has no such boxes.
std::optional<pr::DateBoxes> PatientForm::opened_date_boxes() const {
    if (!is_edit())
        return std::nullopt;
    return pr::boxes_for_stored_date(stored_birth_date(), utils::today()).boxes;
}

// Setting the id makes is_edit() true, so the next save passes this id and updates the patient.
void PatientForm::keep_stored(qint64 id) {
    m_patient_id = id;
    show_stored_band(QStringLiteral("Modifier patient"));
}

// Passes both the check box and the chosen name to the rule, since either can be set without the
// other.
db::Value PatientForm::convention_id() const {
    return pr::convention_id_for(m_convention_check->isChecked(), m_convention_box->currentText(),
                                 m_conventions);
}
