/*
 * Builds a scrolling form from a table of sections and moves a record's values into and out of its
 * widgets. add_sections keeps a copy of the table and lays out one grid per section; add_field
 * makes the widgets and files them in m_fields under their keys. Reading, filling and checking
 * rely on that map and that copy, so they cover only the sections added so far. Fields of more
 * than 12 characters are given a reduced width, and m_narrowing remembers what they gave up so
 * that sizeHint can ask for it back.
 */
#include "views/base/form_builder.h"

#include "views/base/base_view.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/light_widgets.h"
#include "views/base/separators.h"
#include "views/base/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString entry_type(form::FieldKind kind) {
    switch (kind) {
    case form::FieldKind::Combo:
    case form::FieldKind::Choice:
        return QStringLiteral("combo");
    case form::FieldKind::Text:
        return QStringLiteral("text");
    default:
        return QStringLiteral("entry");
    }
}

void set_combo_text(QComboBox* box, const QString& value) {
    // findText gives -1 for a value that is not listed, which clears the selection. The text of an
    // editable box is written last, because changing the index also changes that text.
    const int index = box->findText(value);
    box->setCurrentIndex(index);
    if (box->isEditable())
        box->setEditText(value);
}

// The characters a field of that many keeps when its panel lacks room.
int least_chars(int chars) {
    // Multiplying before dividing keeps the precision: 30 characters give 20 and 20 give 13. For
    // 15 the result would be 10, so it is raised to 12.
    constexpr int kAlwaysWhole = 12;
    return chars <= kAlwaysWhole ? chars : std::max(kAlwaysWhole, chars * 2 / 3);
}

// Keeps a field as wide as its characters in whatever font it is given
// later (a font chosen in the settings, for example).
class CharacterWidth : public QObject {
public:
    // The field is the parent of this object, so the filter lives exactly as long as the field and
    // nobody has to delete it.
    CharacterWidth(QWidget* field, int chars)
        : QObject(field)
        , m_chars(chars) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The field already has its new font when this event arrives, so the width is measured
        // with the right one. The event is not consumed, and the field still handles it.
        if (event->type() == QEvent::FontChange)
            set_width_chars(static_cast<QWidget*>(watched), m_chars);
        return false;
    }

private:
    int m_chars;
};

QString band_colour(bool stored_record) {
    return stored_record ? QStringLiteral("warning") : QStringLiteral("success");
}

} // namespace

TableForm::TableForm(QWidget* parent)
    : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Narrower than its fields, the page scrolls sideways: the fields keep
    // the widths their characters need.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_page = new QWidget;
    set_background(m_page, QStringLiteral("bg_card"));
    m_layout = new QVBoxLayout(m_page);
    m_layout->setContentsMargins(0, 0, 0, 10);
    m_layout->setSpacing(6);
    // The scroll area takes ownership of the page here. The page already has its layout, as
    // QScrollArea requires for the content to show.
    setWidget(m_page);
    bind_mousewheel(this);
}

QLabel* TableForm::add_header_band(const QString& title, bool stored_record, int height) {
    QLabel* band = create_text_label(m_page, title, app_font(10, true), QStringLiteral("#FFFFFF"),
                                     {band_colour(stored_record)});
    band->setFixedHeight(height);
    band->setIndent(10);
    // Inserted at the top, so the band comes first even when sections were added before it.
    m_layout->insertWidget(0, band);
    m_band = band;
    return band;
}

void TableForm::show_stored_band(const QString& title) {
    if (!m_band)
        return;
    m_band->setText(title);
    paint_colors(m_band, QStringLiteral("#FFFFFF"), band_colour(true));
}

void TableForm::add_sections(const form::Table& table, const BlockMaker& blocks) {
    for (const form::Section& section : table) {
        // Keys must be unique across all the sections added: m_fields holds one widget a key, and
        // a second field with the same key would replace the first there.
        m_table.push_back(section);
        add_section(section, blocks);
    }
}

void TableForm::add_section(const form::Section& section, const BlockMaker& blocks) {
    QWidget* owner = m_page;
    QLabel* title = create_text_label(owner, section.title, 10, QStringLiteral("primary"), true);
    title->setContentsMargins(10, 8, 10, 0);
    m_layout->addWidget(title);
    m_layout->addWidget(section_separator(owner));

    auto* grid_owner = new QWidget(owner);
    auto* grid = new QGridLayout(grid_owner);
    grid->setContentsMargins(5, 0, 5, 0);
    // Labels sit in columns 0 and 2 and fields in 1 and 3, so the spare width goes to the field
    // columns.
    grid->setColumnStretch(1, 1);
    if (section.columns == 4)
        grid->setColumnStretch(3, 1);
    int row = 0;
    for (const form::FieldRow& r : section.rows) {
        if (!r.block.isEmpty()) {
            // The block maker may be empty or return null. The grid row is then left vacant, and
            // the rows after it keep their positions.
            if (QWidget* block = blocks ? blocks(r.block, grid_owner) : nullptr)
                grid->addWidget(block, row, 0, 1, section.columns);
        } else {
            if (r.left)
                add_field(grid_owner, *r.left, row, 0);
            if (r.right)
                add_field(grid_owner, *r.right, row, 2);
        }
        ++row;
    }
    m_layout->addWidget(grid_owner);
}

void TableForm::add_field(QWidget* grid_owner, const form::Field& f, int row, int col) {
    QWidget* widget = nullptr;
    if (f.kind == form::FieldKind::Check) {
        auto* check = new QCheckBox(f.label, grid_owner);
        check->setFont(app_font(9));
        check->setEnabled(!f.readonly);
        // The check box carries its own label, so it covers both the label column and the field
        // column. The cast relies on add_section having given grid_owner a QGridLayout.
        static_cast<QGridLayout*>(grid_owner->layout())->addWidget(check, row, col, 1, 2);
        widget = check;
    } else {
        // Read-only: no typing in an entry or a text, a choice from the list
        // only in a combo box.
        const bool readonly = f.kind == form::FieldKind::Choice || f.readonly;
        const LabelEntry pair = create_label_entry(grid_owner, f.label, row, col, f.width, QString(),
                                                   readonly, entry_type(f.kind));
        if (QComboBox* box = pair.combo()) {
            box->setInsertPolicy(QComboBox::NoInsert);
            if (f.choices)
                box->addItems(*f.choices);
            // Adding items to an empty box selects the first one; this undoes it, so a new form
            // starts with nothing chosen.
            box->setCurrentIndex(-1);
        }
        // What the labelled field made it: a combo box is two characters
        // narrower than its width.
        const int chars = pair.combo() ? f.width - 2 : f.width;
        // An entry of width 30 is laid out at 20 characters; a combo box of width 30 counts as 28
        // and gets 18.
        const int least = least_chars(chars);
        set_width_chars(pair.field, least);
        new CharacterWidth(pair.field, least);
        if (least < chars)
            m_narrowing[grid_owner].push_back({pair.field, col + 1, chars, least});
        widget = pair.field;
    }
    m_fields[f.key] = widget;
}

void TableForm::fill(const db::Record& record) {
    for (const auto& [key, widget] : m_fields) {
        // A key the record lacks empties its field, so nothing of a previously shown record stays
        // behind.
        const QString value = record.contains(key) ? record.text(key) : QString();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            set_entry_text(edit, value);
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            set_combo_text(box, value);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
            text->setPlainText(value);
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            check->setChecked(!value.isEmpty() && value != u"0");
        }
    }
}

// Entries and texts are trimmed, while combo boxes give their text unchanged. Check boxes become
// "1" or "0", the form in which fill reads them back.
db::Record TableForm::values() const {
    db::Record out;
    for (const form::Field* f : form::fields(m_table)) {
        QWidget* widget = m_fields.at(f->key);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            out.set(f->key, edit->text().trimmed());
        else if (auto* box = qobject_cast<QComboBox*>(widget))
            out.set(f->key, box->currentText());
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            out.set(f->key, text->toPlainText().trimmed());
        else if (auto* check = qobject_cast<QCheckBox*>(widget))
            out.set(f->key, check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return out;
}

std::optional<form::Invalid> TableForm::first_invalid() const {
    return form::first_invalid(m_table, values());
}

QSize TableForm::sizeHint() const {
    // The page's minimum counts the narrowed fields, so each grid is measured again with the width
    // its fields gave up, and the widest result wins.
    int width = m_page->minimumSizeHint().width();
    for (const auto& [grid, fields] : m_narrowing) {
        // What the grid's widest field of each column gives back.
        std::map<int, int> widened;
        // Fields of one column share its width, so only the largest difference counts. If two
        // fields in column 1 gave up 60 and 90 pixels and one in column 3 gave up 40, the grid
        // asks for 130 more.
        for (const Narrowing& n : fields)
            widened[n.column] = std::max(widened[n.column], width_for_chars(n.field, n.chars) -
                                                                width_for_chars(n.field, n.least));
        int grid_width = grid->minimumSizeHint().width();
        for (const auto& [column, extra] : widened)
            grid_width += extra;
        width = std::max(width, grid_width);
    }
    return {width + 2 * frameWidth() + verticalScrollBar()->sizeHint().width(),
            QScrollArea::sizeHint().height()};
}

QWidget* TableForm::field(const QString& key) const {
    // Widgets supplied by the block maker are not in this map, so asking for a block's name gives
    // nullptr unless a field has that key.
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? nullptr : it->second;
}
