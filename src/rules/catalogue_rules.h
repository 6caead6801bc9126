#pragma once

#include "core/record.h"

#include <QDate>
#include <QString>

#include <optional>

// The rules of the catalogue sections and their edit dialogs, and of the
// imports, exports and backups of the settings.
namespace catalogue_rules {

// The list columns of a convention: "Reduction %" or "Tarifs dedies", and
// "10.0%" or "Par acte".
QString convention_mode_text(const db::Record& convention);
QString convention_reduction_text(const db::Record& convention);

// The first 60 characters of a message, "..." after them when it is longer.
QString whatsapp_preview(const QString& message);

// What a price box of the convention dialog gives on save.
struct PriceEntry {
    bool valid = true;           // false: the text is not a price
    std::optional<double> price; // nothing: the act keeps no price
};
// An empty box gives no price; any other text is read as a price in dinars
// (settings_rules::read_price). The dialog shows stored prices to the
// centime (constants::price_text), so an untouched box reads back as the
// price stored.
PriceEntry read_act_price(const QString& typed);

// The percentage box: empty is 0; nothing when it is not a number from 0
// to 100.
std::optional<double> read_percentage(const QString& text);

// The medication name of the preset dialog's search text: a chosen
// suggestion "NAME (GENERIC) - FORM DOSAGE" gives NAME, a typed text itself.
QString medication_name_of(const QString& search_text);
// A suggestion of the preset dialog: name, generic name in parentheses,
// " - ", form and dosages.
QString medication_suggestion(const db::Record& medication);
// The first of the comma-separated dosages, trimmed.
QString first_dosage(const QString& dosages);

// The name proposed for a copy of the database: calvenor_backup_20261226.db.
QString proposed_backup_name(const QDate& today);

// The patient import's result: "{imp} patients importes, {skip} ignores."
// then, with errors, a second line "{n} erreur(s).".
QString patient_import_message(int imported, int skipped, int errors);

// "Taille: 12.5 Ko" of a file of that many bytes.
QString size_in_kilobytes(qint64 bytes);

} // namespace catalogue_rules
