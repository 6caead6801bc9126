/*
 * Serves fields where a patient is chosen: typed text becomes a list of references, and an
 * identifier is checked against the database before use.
 */
#include "views/base/patient_picker.h"

#include "database/error.h"
#include "database/patients.h"
#include "rules/patient_reference.h"
#include "views/base/prompt.h"

QStringList patient_suggestions(const QString& typed) {
    return patient_reference::references_of(db::get_patient_names(typed));
}

bool patient_found(QWidget* parent, qint64 patient_id) {
    try {
        if (db::get_patient(patient_id))
            return true;
        prompt::error(parent, QStringLiteral("Erreur"), patient_reference::MSG_PATIENT_NOT_FOUND);
    } catch (const std::exception& e) {
        prompt::error(parent, QStringLiteral("Erreur"), db::french_message(e));
    }
    // Reached both when no record was found and when the query threw; the user has already seen
    // the message.
    return false;
}
