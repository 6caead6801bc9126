#pragma once

#include "core/record.h"
#include "database/save_pattern.h"

#include <QString>

#include <optional>

namespace db {

// Consultations with patient_name, newest consultation_date first.
Records get_consultations(std::optional<qint64> patient_id = std::nullopt, int limit = 100);
std::optional<Record> get_consultation(qint64 consultation_id);
// Save pattern (see save_pattern.h).
qint64 save_consultation(const Record& data, std::optional<qint64> consultation_id = std::nullopt);
// What one save of the consultation form writes.
struct ConsultationSave {
    Record data; // consultation columns
    std::optional<qint64> consultation_id;
    ActPrices acts;               // replace the consultation's acts as a whole set
    std::optional<Record> vitals; // one new vital-signs row
    Records attachments;          // new attachment rows
};
// All of it in one transaction: the consultation (save pattern), its acts,
// the vital-signs row and the attachment rows, each child row given the
// consultation's id. Returns that id. An update of a consultation that no
// longer exists (deleted from another workstation) raises db::Error and
// stores nothing, like any other failure.
qint64 save_consultation_all(const ConsultationSave& save);

// In one transaction: the consultation's acts go, its vital-sign rows and
// attachments stay in the patient's history (consultation_id set to NULL),
// then the consultation itself goes. Other records that name it (a prescription, a
// document, an invoice) make the database refuse, and nothing changes.
void delete_consultation(qint64 consultation_id);
// The latest non-empty reason of the patient's consultations, or "".
QString get_patient_last_motif(qint64 patient_id);

// The consultation's acts with act_name and code of their medical act.
Records get_consultation_acts(qint64 consultation_id);
// Replaces the consultation's acts as a whole set, in list order.
void save_consultation_acts(qint64 consultation_id, const ActPrices& acts);

// The patient's vital signs, newest measurement_date first.
Records get_vitals(qint64 patient_id, int limit = 50);
// Inserts one row (created_at stamped); there is no update.
qint64 save_vitals(const Record& data);

// The attachments folder: "attachments" in the data folder, always local.
QString attachments_dir();
// Inserts one row (created_at stamped); there is no update.
qint64 save_attachment(const Record& data);
// The consultation's attachments when a consultation is given (even if it
// has none), else the patient's, else none; newest first.
Records get_attachments(std::optional<qint64> patient_id = std::nullopt,
                        std::optional<qint64> consultation_id = std::nullopt);
// Deletes and commits the row, then removes its file when that file lies
// inside attachments_dir(); a file elsewhere, or one that cannot be
// removed, is left in place.
void delete_attachment(qint64 attachment_id);
// True when path names an existing file whose canonical form lies below
// the canonical form of folder, at a separator boundary ("attachments_old"
// is not inside "attachments"). Case is ignored on Windows.
bool file_inside_folder(const QString& path, const QString& folder);

} // namespace db
