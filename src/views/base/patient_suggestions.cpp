/*
 * Turns the patient names found for the typed text into references.
 */
#include "views/base/patient_suggestions.h"

#include "database/patients.h"
#include "rules/patient_reference.h"

QStringList patient_suggestions(const QString& typed) {
    return patient_reference::references_of(db::get_patient_names(typed));
}
