#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What every patient picker shares: its suggestions and the check that
// each save naming a patient makes first.

// The suggestion source of the pickers: the references ("Nom Prenom (12)")
// of the active patients whose last or first name holds each typed word,
// ten at most.
QStringList patient_suggestions(const QString& typed);

// Before a save that names patient_id, so that nothing is stored for a
// reference to no patient ("xyz (999)"): true when the patient is stored;
// else "Erreur" over parent, saying "Patient introuvable" (or why the
// patient could not be read), and false.
bool patient_found(QWidget* parent, qint64 patient_id);
