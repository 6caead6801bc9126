#pragma once

#include "core/record.h"
#include "rules/form_table.h"

#include <QScrollArea>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

// A form built from a field table (rules/form_table.h), on a page that
// scrolls vertically, and horizontally when the panel is narrower than the
// fields' least widths: a field of up to 12 characters (a date, a code, an
// amount) keeps the width its characters take in its font; a longer one
// may narrow to two thirds of its characters, never below 12, when the
// panel lacks room. The form's state is its widgets.
//
// Sections come in table order, each opened by its title above a line;
// parts of the screen's own (a FieldRow's block) are asked of the block
// maker and span their line. The caller adds what follows the sections
// (buttons, lists) to page_layout(). A form derived from this one adds its
// sections from its own constructor, once its members are set.
class TableForm : public QScrollArea {
    Q_OBJECT
public:
    // Builds the widget of a named block inside parent.
    using BlockMaker = std::function<QWidget*(const QString& block, QWidget* parent)>;

    explicit TableForm(QWidget* parent);

    // Appends the table's sections to the page.
    void add_sections(const form::Table& table, const BlockMaker& blocks = {});

    // The band across the top of a form: "warning" with a "Modifier..."
    // title for a stored record, "success" with a "Nouveau..." one for a
    // new record; white bold 10-point text, height in pixels.
    QLabel* add_header_band(const QString& title, bool stored_record, int height);
    // The band becomes a stored record's, with that title: the form of a
    // record just stored, when it could not be rebuilt on the stored record.
    void show_stored_band(const QString& title);
    // Where the sections go; what the caller adds comes after them.
    QVBoxLayout* page_layout() const { return m_layout; }
    QWidget* page() const { return m_page; }

    // Every field shows the record's value under its key (empty when the
    // record has none); a combo box shows the value typed in when its list
    // does not hold it, a read-only one shows it only when listed.
    void fill(const db::Record& record);
    // The fields' values under their keys: entries trimmed, combo boxes as
    // they stand, multi-line texts trimmed, check boxes "1" or "0".
    db::Record values() const;
    // The first field, in display order, whose value the table refuses.
    std::optional<form::Invalid> first_invalid() const;

    // The field's widget (QLineEdit, QComboBox, QPlainTextEdit or
    // QCheckBox), or nullptr for a key the table does not hold.
    QWidget* field(const QString& key) const;

    // The width at which every field shows all its characters, unbounded
    // (a scroll area's own hint stops at 36 lines of text).
    QSize sizeHint() const override;

private:
    // A field that may narrow: its grid column and its characters, whole
    // and at the least.
    struct Narrowing {
        QWidget* field;
        int column;
        int chars;
        int least;
    };

    void add_section(const form::Section& section, const BlockMaker& blocks);
    void add_field(QWidget* grid_owner, const form::Field& f, int row, int col);

    form::Table m_table;
    QLabel* m_band = nullptr;
    QWidget* m_page = nullptr;
    QVBoxLayout* m_layout = nullptr;
    std::map<QString, QWidget*> m_fields;
    std::map<QWidget*, std::vector<Narrowing>> m_narrowing; // by grid
};
