/*
 * Flattens a form's table into one field order, section by section and left before right, which
 * field_keys lists and first_invalid follows, so the first error reported is the first in that
 * order.
 */
#include "rules/form_table.h"

namespace form {

// The pointers refer to fields inside table, which must outlive them unchanged. An empty side of a
// row is skipped.
std::vector<const Field*> fields(const Table& table) {
    std::vector<const Field*> out;
    for (const Section& section : table)
        for (const FieldRow& row : section.rows)
            for (const auto* f : {&row.left, &row.right})
                if (*f)
                    out.push_back(&**f);
    return out;
}

QStringList field_keys(const Table& table) {
    QStringList keys;
    for (const Field* f : fields(table))
        keys << f->key;
    return keys;
}

QString message_label(const QString& label) {
    QString plain = label.trimmed();
    // The first trim exposes the star, the last removes the blank before it: "Nom * " gives "Nom".
    if (plain.endsWith(u'*'))
        plain.chop(1);
    return plain.trimmed();
}

QString required_message(const QString& label) {
    return message_label(label) + QStringLiteral(" : ce champ est obligatoire.");
}

std::optional<Invalid> first_invalid(const Table& table, const db::Record& values) {
    for (const Field* f : fields(table)) {
        // A missing key counts as empty. An empty optional field skips its check, so checks
        // receive only trimmed, non-empty text.
        const QString value = values.contains(f->key) ? values.text(f->key).trimmed() : QString();
        if (value.isEmpty()) {
            if (f->required)
                return Invalid{f->key, f->label, required_message(f->label)};
            continue;
        }
        if (f->check) {
            if (const QString reason = f->check(value); !reason.isEmpty())
                return Invalid{f->key, f->label, message_label(f->label) + QStringLiteral(" : ") + reason};
        }
    }
    return std::nullopt;
}

} // namespace form
