/*
 * Looks the patient up by id and reports a missing row or a failed read itself, so callers need
 * only test the result.
 */
#include "views/base/reference_check.h"

#include "core/error.h"
#include "database/patients.h"
#include "views/base/prompt.h"

bool patient_found(QWidget* parent, qint64 patient_id) {
    try {
        if (db::get_patient(patient_id))
            return true;
        prompt::error(parent, QStringLiteral("Erreur"), QStringLiteral("Patient introuvable"));
    } catch (const std::exception& e) {
        prompt::error(parent, QStringLiteral("Erreur"), db::french_message(e));
    }
    return false;
}
