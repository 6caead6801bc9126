#include "views/patients/patient_form.h"

#include "database/catalogues.h"
#include "database/error.h"
#include "database/patients.h"
#include "utils/clock.h"
#include "views/base/base_view.h"
#include "views/base/style.h"
#include "views/base/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace pr = patient_rules;

namespace {

constexpr int kHeaderHeight = 35;
constexpr int kFieldWidth = 30;
constexpr int kConventionWidth = 25;

QLabel* make_label(QWidget* parent, const QString& text, int size, const QString& colour, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setFont(app_font(size, bold));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style_color(colour)));
    return label;
}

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
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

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

void set_combo_text(QComboBox* box, const QString& value) {
    const int index = box->findText(value);
    if (index >= 0)
        box->setCurrentIndex(index);
    if (box->isEditable())
        box->setEditText(value);
}

bool is_return(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

PatientForm::PatientForm(QWidget* parent, std::optional<qint64> patient_id, Actions actions)
    : QScrollArea(parent)
    , m_patient_id(patient_id)
    , m_current_year(utils::today().year())
    , m_years(pr::year_choices(m_current_year)) {
    if (m_patient_id) {
        auto record = db::get_patient(*m_patient_id);
        if (!record)
            throw db::Error(
                QStringLiteral("Ce patient n'existe plus dans le registre (ID: %1).").arg(*m_patient_id));
        m_record = std::move(*record);
    }
    m_conventions = db::get_conventions();

    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    set_background(page, QStringLiteral("bg_card"));
    build(page, actions);
    setWidget(page);
    bind_mousewheel(this);
}

void PatientForm::build(QWidget* page, const Actions& actions) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(6);

    m_header =
        new QLabel(is_edit() ? QStringLiteral("Modifier patient") : QStringLiteral("Nouveau patient"), page);
    m_header->setFixedHeight(kHeaderHeight);
    m_header->setFont(app_font(10, true));
    m_header->setStyleSheet(
        QStringLiteral("background: %1; color: white; padding-left: 10px;")
            .arg(style_color(is_edit() ? QStringLiteral("warning") : QStringLiteral("success"))));
    layout->addWidget(m_header);

    for (const auto& section : pr::form_sections())
        add_section(layout, page, section);
    fill_birth_date();

    layout->addWidget(build_buttons(page, actions));
    layout->addStretch(1);
}

void PatientForm::add_section(QVBoxLayout* page_layout, QWidget* page, const pr::Section& section) {
    auto* title = make_label(page, section.title, 10, QStringLiteral("primary"), true);
    title->setContentsMargins(10, 8, 10, 0);
    page_layout->addWidget(title);
    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(style_color(QStringLiteral("border"))));
    page_layout->addWidget(line);

    auto* grid_owner = new QWidget(page);
    auto* grid = new QGridLayout(grid_owner);
    grid->setContentsMargins(5, 0, 5, 0);
    grid->setColumnStretch(1, 1);
    if (section.columns == 4)
        grid->setColumnStretch(3, 1);

    int row = 0;
    for (const auto& r : section.rows) {
        if (r.birth_date_block) {
            grid->addWidget(build_birth_date_block(grid_owner), row, 0, 1, 4);
        } else {
            if (r.left)
                add_field(grid_owner, *r.left, row, 0);
            if (r.right)
                add_field(grid_owner, *r.right, row, 2);
        }
        ++row;
    }
    page_layout->addWidget(grid_owner);
    if (section.convention_line)
        page_layout->addWidget(build_convention_line(page));
}

void PatientForm::add_field(QWidget* grid_owner, const pr::Field& f, int row, int col) {
    static const QString kinds[] = {QStringLiteral("entry"), QStringLiteral("combo"), QStringLiteral("text")};
    const QString value = m_record.text(f.key);
    const bool is_combo = f.kind == pr::FieldKind::Combo;
    const LabelEntry pair =
        create_label_entry(grid_owner, f.label, row, col, kFieldWidth, is_combo ? QString() : value, false,
                           kinds[static_cast<int>(f.kind)]);
    if (QComboBox* box = pair.combo()) {
        box->setInsertPolicy(QComboBox::NoInsert);
        if (f.choices)
            box->addItems(*f.choices);
        set_combo_text(box, value);
    }
    // The width in characters is what the field asks for; like the rest of
    // the grid it gives way when the panel is narrower than four of them.
    // Both field columns share the room evenly, whatever their contents.
    pair.field->setMinimumWidth(0);
    pair.field->setSizePolicy(QSizePolicy::Ignored, pair.field->sizePolicy().verticalPolicy());
    m_fields[f.key] = pair.field;
}

QWidget* PatientForm::build_birth_date_block(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* outer = new QVBoxLayout(block);
    outer->setContentsMargins(5, 3, 5, 3);
    outer->setSpacing(2);
    outer->addWidget(
        make_label(block, QStringLiteral("Date de naissance"), 8, QStringLiteral("text_secondary")));

    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    m_day = make_date_box(block, numbers_with_blank(31), 3);
    m_month = make_date_box(block, numbers_with_blank(12), 3);
    m_year = make_date_box(block, m_years, 5);
    m_age = new QLineEdit(block);
    m_age->setFont(app_font(10));
    set_width_chars(m_age, 4);
    m_age->setFixedWidth(m_age->minimumWidth());
    const auto caption = [&](const QString& text) {
        return make_label(block, text, 9, QStringLiteral("text"));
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
    connect(m_year, &QComboBox::activated, this, [this] { year_to_age(); });
    return block;
}

QWidget* PatientForm::build_convention_line(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 3, 10, 3);
    m_convention_check = new QCheckBox(QStringLiteral("Patient conventionne"), row);
    m_convention_check->setFont(app_font(9));
    const db::Value convention = m_record[u"convention_id"];
    m_convention_check->setChecked(!convention.is_null() && !convention.to_text().isEmpty());

    m_convention_box = new QComboBox(row);
    m_convention_box->setEditable(false);
    m_convention_box->setFont(app_font(10));
    set_width_chars(m_convention_box, kConventionWidth);
    QStringList names{QString()};
    for (const auto& c : m_conventions)
        names << c.text(u"entity_name");
    m_convention_box->addItems(names);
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
    if (is_edit()) {
        m_delete =
            create_styled_button(row, QStringLiteral("Supprimer"), actions.archive, QStringLiteral("danger"));
        line->addWidget(m_delete);
    }
    return row;
}

void PatientForm::fill_birth_date() {
    const auto shown = pr::boxes_for_stored_date(stored_birth_date());
    m_day->setEditText(shown.boxes.day);
    m_month->setEditText(shown.boxes.month);
    m_year->setEditText(shown.boxes.year);
    m_age->setText(shown.age);
}

bool PatientForm::eventFilter(QObject* watched, QEvent* event) {
    const bool is_year =
        watched == m_year || (watched->parent() == m_year && qobject_cast<QLineEdit*>(watched));
    if (is_year) {
        if (event->type() == QEvent::KeyRelease)
            narrow_year_list();
        else if (event->type() == QEvent::FocusOut || is_return(event))
            year_to_age();
    } else if (watched == m_age && (event->type() == QEvent::FocusOut || is_return(event))) {
        age_to_year();
    }
    return QScrollArea::eventFilter(watched, event);
}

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
    const QStringList wanted = pr::narrow_years(m_years, typed);
    if (combo_items(m_year) == wanted)
        return;
    QLineEdit* edit = m_year->lineEdit();
    const int cursor = edit->cursorPosition();
    const QSignalBlocker blocker(m_year);
    m_year->clear();
    m_year->addItems(wanted);
    m_year->setCurrentIndex(-1);
    m_year->setEditText(typed);
    edit->setCursorPosition(cursor);
}

db::Record PatientForm::field_values() const {
    db::Record values;
    for (const QString& key : pr::form_field_keys()) {
        QWidget* w = m_fields.at(key);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            values.set(key, edit->text().trimmed());
        else if (auto* box = qobject_cast<QComboBox*>(w))
            values.set(key, box->currentText());
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            values.set(key, text->toPlainText().trimmed());
    }
    return values;
}

pr::DateBoxes PatientForm::date_boxes() const {
    return {m_day->currentText(), m_month->currentText(), m_year->currentText()};
}

QString PatientForm::age_text() const {
    return m_age->text();
}

void PatientForm::set_year_text(const QString& year) {
    if (m_year->currentText() != year)
        m_year->setEditText(year);
}

QString PatientForm::stored_birth_date() const {
    return m_record.text(u"birth_date");
}

std::optional<pr::DateBoxes> PatientForm::opened_date_boxes() const {
    if (!is_edit())
        return std::nullopt;
    return pr::boxes_for_stored_date(stored_birth_date()).boxes;
}

db::Value PatientForm::convention_id() const {
    return pr::convention_id_for(m_convention_check->isChecked(), m_convention_box->currentText(),
                                 m_conventions);
}

QWidget* PatientForm::field(const QString& key) const {
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? nullptr : it->second;
}
