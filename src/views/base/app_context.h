#pragma once

#include "core/record.h"

#include <QString>

class BaseView;

// The names of the nine screens, in sidebar order: the keys of the main
// window's table of screens and the names that show_view and hand_off take.
namespace screen {
inline const QString dashboard = QStringLiteral("dashboard");
inline const QString patients = QStringLiteral("patients");
inline const QString appointments = QStringLiteral("appointments");
inline const QString consultations = QStringLiteral("consultations");
inline const QString prescriptions = QStringLiteral("prescriptions");
inline const QString documents = QStringLiteral("documents");
inline const QString billing = QStringLiteral("billing");
inline const QString besoins = QStringLiteral("besoins");
inline const QString settings = QStringLiteral("settings");
} // namespace screen

// What a screen may ask of the application that hosts it. The main window
// implements it; screens never see the window itself.
class AppContext {
public:
    virtual ~AppContext() = default;

    // The logged-in account, shared by every screen: a rename made by one
    // is seen by all.
    virtual db::Record& current_user() = 0;
    // Shows the screen, building it first when needed. Raises what the
    // screen's refresh raises.
    virtual void show_view(const QString& name) = 0;
    // Shows the screen and opens its empty form for the patient. A failure
    // is shown in an "Erreur" box; false then.
    virtual bool hand_off(const QString& name, qint64 patient_id) = 0;
    // The built screen under name, or nullptr.
    virtual BaseView* view(const QString& name) const = 0;
};
