#pragma once

#include <QtGlobal>

class QWidget;

// The check that every save naming a patient makes first, so that nothing
// is stored for a reference to no patient ("xyz (999)"): true when the
// patient is stored; else "Erreur" over parent, saying "Patient introuvable"
// (or why the patient could not be read), and false.
bool patient_found(QWidget* parent, qint64 patient_id);
