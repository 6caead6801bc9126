#pragma once

#include <QString>
#include <QStringList>

// What every patient picker suggests for the typed text: the references of
// the active patients found by it (ten at most). The pickers' suggestion
// source (AutocompleteEntry); a failure of the data store raises.
QStringList patient_suggestions(const QString& typed);
