/*
 * Supplies the common base and the building blocks of the settings sections: hooks that do nothing
 * by default, titled cards, grids of labelled boxes and helpers that put stored text into widgets.
 * A section takes a card from add_section_card(), adds its widgets to the layout that
 * card_column() returns, and can get labelled boxes from add_box_rows(), which files them by key
 * in the caller's map.
 */
#include "views/settings/settings_section.h"

#include "views/base/cards.h"
#include "views/base/labels.h"
#include "views/base/style.h"
#include "views/settings/settings_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVariant>

namespace {
constexpr const char* kLastCard = "calvenor_last_card";
} // namespace

// As a child of the view, the section is deleted along with it at the latest.
SettingsSection::SettingsSection(SettingsView& view)
    : QObject(&view)
    , m_view(view) {}

void SettingsSection::load(const SettingsMap& /*settings*/) {}

void SettingsSection::shown() {}

// Returns the content frame, not the outer one, so that callers add their widgets inside the card.
// The given frame must already have a layout, since the wrapper is added to it.
QFrame* add_section_card(QWidget* frame, const QString& title) {
    const Card card = create_card(frame, title);
    auto* column = new QVBoxLayout(card.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* wrapper = new QWidget(frame);
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(card.frame);
    frame->layout()->addWidget(wrapper);
    frame->setProperty(kLastCard, QVariant::fromValue<QObject*>(card.content));
    return card.content;
}

// Each new card overwrites the property, so this gives the latest one, or nullptr if the frame has
// had none.
QFrame* last_section_card(QWidget* frame) {
    return qobject_cast<QFrame*>(frame->property(kLastCard).value<QObject*>());
}

QVBoxLayout* card_column(const QFrame* card) {
    return qobject_cast<QVBoxLayout*>(card->layout());
}

QStringList box_keys(const std::vector<BoxRow>& rows) {
    QStringList keys;
    for (const BoxRow& r : rows)
        keys << QString::fromLatin1(r.key);
    return keys;
}

QGridLayout* add_box_rows(QWidget* parent, const std::vector<BoxRow>& rows, int label_chars, int box_chars,
                          std::map<QString, QLineEdit*>& entries) {
    auto* owner = new QWidget(parent);
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    int row = 0;
    // The boxes join whatever entries already holds; a key met twice keeps the later box.
    for (const BoxRow& r : rows)
        entries[QString::fromLatin1(r.key)] =
            add_box_row(grid, row++, QString::fromUtf8(r.label), label_chars, box_chars);
    return grid;
}

QLineEdit* add_box_row(QGridLayout* grid, int row, const QString& label, int label_chars, int box_chars) {
    QWidget* owner = grid->parentWidget();
    QLabel* text = create_text_label(owner, label, 9, QStringLiteral("text_secondary"));
    text->setMinimumWidth(chars_width(text, label_chars));
    auto* box = new QLineEdit(owner);
    box->setFont(app_font(10));
    fix_width_chars(box, box_chars);
    grid->addWidget(text, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(box, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    return box;
}

void fix_width_chars(QWidget* box, int n) {
    set_width_chars(box, n);
    box->setFixedWidth(box->minimumWidth());
}

QString setting_or(const SettingsMap& settings, const QString& key, const QString& fallback) {
    const auto it = settings.constFind(key);
    // A key stored with an empty value returns that empty value; the fallback serves a missing key
    // only.
    return it == settings.constEnd() ? fallback : it.value();
}

void fill_choice(QComboBox* box, const QString& text) {
    // The exact spelling wins; failing that, case is ignored, so a stored "ALGER" selects "Alger".
    int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = box->findText(text, Qt::MatchFixedString);
    if (index >= 0) {
        box->setCurrentIndex(index);
    } else if (box->isEditable()) {
        box->setEditText(text);
    } else {
        // In a fixed list an unknown value is appended and selected, so that it is not silently
        // swapped for another choice. A list of 3 items grows to 4 and index 3 is chosen.
        box->addItem(text);
        box->setCurrentIndex(box->count() - 1);
    }
}

void fill_switch(QCheckBox* box, const QString& stored) {
    box->setChecked(stored == QLatin1String("1"));
}
