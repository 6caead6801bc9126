#pragma once

// A form described by a table: its sections, their grid lines and fields,
// and what each field accepts. The window side builds, fills and reads the
// widgets from it (views/base/form_builder.h); what a field accepts is
// decided here, without a window.

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace form {

enum class FieldKind {
    Entry,  // one line
    Combo,  // editable combo box: its choices, or any typed text
    Choice, // read-only combo box: one of its choices only
    Text,   // multi-line, four lines high
    Check,  // check box: "1" when ticked, "0" when not
};

struct Field {
    QString key; // column of the record
    QString label;
    FieldKind kind = FieldKind::Entry;
    // Choices of a combo box (nothing for the other kinds).
    const QStringList* choices = nullptr;
    // Width in characters of the font the field is shown in.
    int width = 30;
    bool required = false;
    bool readonly = false;
    // The reason a read-back value is refused, or empty text when it is
    // accepted. Runs on non-empty values only; nothing accepts everything.
    std::function<QString(const QString&)> check;
};

// One grid line: a field in the left pair of columns, optionally one in the
// right pair; or, when block is named, a part of the screen's own across
// the whole line (the birth-date boxes of the patient form, for example).
struct FieldRow {
    std::optional<Field> left;
    std::optional<Field> right;
    QString block;
};

struct Section {
    QString title;
    // Four columns (label, field, label, field) or two (label, field).
    int columns = 4;
    std::vector<FieldRow> rows;
};

using Table = std::vector<Section>;

// The fields of the table in display order, left before right.
std::vector<const Field*> fields(const Table& table);
QStringList field_keys(const Table& table);

// How a message names a field: its label without the trailing "*" that
// marks a required one ("Nom *" is "Nom").
QString message_label(const QString& label);
// The message for a required field left empty.
QString required_message(const QString& label);

struct Invalid {
    QString key;
    QString label;
    QString message; // names the field by its label
};
// The first field, in display order, whose value the table refuses: a
// required one left empty, or one its check refuses. Values missing from
// the map count as empty.
std::optional<Invalid> first_invalid(const Table& table, const db::Record& values);

} // namespace form
