#include "app/screens.h"

#include "views/patients/patients_view.h"

// A finished screen goes in by its include and by naming its factory in
// its row, for example {..., make_screen<PatientsView>}.
const ScreenTable& default_screens() {
    static const ScreenTable table = {
        {QStringLiteral("dashboard"), QStringLiteral("Tableau de bord"), {}},
        {QStringLiteral("patients"), QStringLiteral("Patients"), make_screen<PatientsView>},
        {QStringLiteral("appointments"), QStringLiteral("Agenda"), {}},
        {QStringLiteral("consultations"), QStringLiteral("Consultations"), {}},
        {QStringLiteral("prescriptions"), QStringLiteral("Ordonnances"), {}},
        {QStringLiteral("documents"), QStringLiteral("Documents"), {}},
        {QStringLiteral("billing"), QStringLiteral("Facturation"), {}},
        {QStringLiteral("besoins"), QStringLiteral("Besoins"), {}},
        {QStringLiteral("settings"), QStringLiteral("Parametres"), {}},
    };
    return table;
}
