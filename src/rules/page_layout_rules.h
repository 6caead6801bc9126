#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

// The print layout of the prescription as the settings store keeps it: the
// six patient fields, their positions in pixels of the full-size
// stationery image, and their options.
namespace page_layout {

inline constexpr int FIELD_COUNT = 6;
// Field keys in their fixed order (form rows, stored members, editor
// buttons), and their labels.
extern const std::array<QString, FIELD_COUNT> FIELD_KEYS;
extern const std::array<QString, FIELD_COUNT> FIELD_LABELS;
// Label of a field key ("Zone Rx" for the medication start, "_med").
QString field_label(const QString& key);

struct FieldPosition {
    qint64 x = 0;
    qint64 y = 0;
};
struct FieldOptions {
    bool active = true;
    bool bold = false;
    std::optional<qint64> size;
};
// What a field gets where the stored options say nothing of it: shown, in
// bold for the last and first names only, at the base size. The settings
// form shows these and the printed page prints them, so the form shows what
// the page prints before the section was ever saved.
FieldOptions default_options(const QString& key);

// {"date": {"x": 400, "y": 80}, "nom": ...}: all six fields in order.
QString fields_json(const std::array<FieldPosition, FIELD_COUNT>& positions);
// {"date": {"active": 1, "bold": 0}, "nom": {"active": 1, "bold": 1, "size": 14}, ...}.
QString field_options_json(const std::array<FieldOptions, FIELD_COUNT>& options);

// What the X and Y boxes of a field show from the stored positions.
struct PositionTexts {
    QString x;
    QString y;
};
// The fields present in the stored JSON, with the texts of their x and y
// ("0" for a missing member); empty for a text that is not a JSON object.
std::map<QString, PositionTexts> read_field_positions(const QString& json);

// What the Actif, Gras and Taille widgets of a field show.
struct OptionState {
    bool active = true;
    bool bold = false;
    QString size;
};
// Every field's state from the stored JSON: a missing field or member, or
// a text that is not a JSON object, gives default_options.
std::array<OptionState, FIELD_COUNT> read_field_options(const QString& json);

} // namespace page_layout
