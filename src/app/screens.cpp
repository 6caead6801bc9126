#include "app/screens.h"

#include "views/base/app_context.h"
#include "views/besoins/besoins_view.h"
#include "views/consultations/consultations_view.h"
#include "views/patients/patients_view.h"
#include "views/settings/settings_view.h"

// A finished screen goes in by its include and by naming its factory in
// its row, for example {..., make_screen<PatientsView>}.
const ScreenTable& default_screens() {
    static const ScreenTable table = {
        {screen::dashboard, QStringLiteral("Tableau de bord"), {}},
        {screen::patients, QStringLiteral("Patients"), make_screen<PatientsView>},
        {screen::appointments, QStringLiteral("Agenda"), {}},
        {screen::consultations, QStringLiteral("Consultations"), make_screen<ConsultationsView>},
        {screen::prescriptions, QStringLiteral("Ordonnances"), {}},
        {screen::documents, QStringLiteral("Documents"), {}},
        {screen::billing, QStringLiteral("Facturation"), {}},
        {screen::besoins, QStringLiteral("Besoins"), make_screen<BesoinsView>},
        {screen::settings, QStringLiteral("Parametres"), make_screen<SettingsView>},
    };
    return table;
}
