/*
 * Holds the standard table that drives both the sidebar and the screen area. Each row ties a
 * screen's name to its label and to the function that builds it. No screen is constructed here:
 * make_screen is only stored, and ScreenHost calls it when the screen is first shown.
 */
#include "app/screens.h"

#include "views/appointments/agenda_view.h"
#include "views/base/app_context.h"
#include "views/besoins/besoins_view.h"
#include "views/billing/billing_view.h"
#include "views/consultations/consultations_view.h"
#include "views/dashboard/dashboard_view.h"
#include "views/documents/documents_view.h"
#include "views/patients/patients_view.h"
#include "views/prescriptions/prescriptions_view.h"
#include "views/settings/settings_view.h"

// A finished screen goes in by its include and by naming its factory in
// its row, for example {..., make_screen<PatientsView>}.
const ScreenTable& default_screens() {
    // Filled on the first call and kept until the program exits, so the returned reference stays
    // valid for callers that do not copy it.
    static const ScreenTable table = {
        {screen::dashboard, QStringLiteral("Tableau de bord"), make_screen<DashboardView>},
        {screen::patients, QStringLiteral("Patients"), make_screen<PatientsView>},
        {screen::appointments, QStringLiteral("Agenda"), make_screen<AppointmentsView>},
        {screen::consultations, QStringLiteral("Consultations"), make_screen<ConsultationsView>},
        {screen::prescriptions, QStringLiteral("Ordonnances"), make_screen<PrescriptionsView>},
        {screen::documents, QStringLiteral("Documents"), make_screen<DocumentsView>},
        {screen::billing, QStringLiteral("Facturation"), make_screen<BillingView>},
        {screen::besoins, QStringLiteral("Besoins"), make_screen<BesoinsView>},
        {screen::settings, QStringLiteral("Parametres"), make_screen<SettingsView>},
    };
    return table;
}
