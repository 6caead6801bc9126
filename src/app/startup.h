#pragma once

#include "app/screens.h"
#include "core/record.h"

#include <QObject>
#include <QPointer>

#include <optional>

class LoginWindow;
class MainApplication;
class QTimer;

namespace startup {

// True when the administrator account given still has the installation's
// initial password (false without an account).
bool admin_has_default_password(const std::optional<db::Record>& admin);
// The shared file that the local file's settings name, and what the start
// made of it.
struct SharedFileAtStart {
    enum class State {
        None,          // no shared file named
        InUse,         // the session works on it
        FolderMissing, // its folder cannot be reached (an unmounted share)
        FileMissing,   // the folder is there without the file
    };
    State state = State::None;
    QString path;
};
// Applies the network database path stored in the local file's settings
// (before anything is prepared), so that the login, the session and the
// audit log all use the shared file. An unreadable local file is left for
// the preparation to report.
SharedFileAtStart apply_local_network_db_path();
// The warning shown before the first window when the shared file named
// cannot be used and the session works on this workstation's own file;
// empty when none is due.
QString shared_file_warning(const SharedFileAtStart& shared);
// The shared file that the last start could not use (empty when none): the
// session stays on the local file, and the main window does not switch to
// that file should it come back meanwhile.
QString unreachable_shared_file();

inline const QString kSharedFileTitle = QStringLiteral("Base de donnees partagee");

inline const QString kWelcomeTitle = QStringLiteral("Bienvenue");
inline const QString kWelcomeText =
    QStringLiteral("Bienvenue sur Dr Calvenor !\n\n"
                   "Veuillez definir votre identifiant et votre mot de passe\n"
                   "dans Parametres > Cabinet > Medecin principal.");
inline constexpr int kWelcomeDelayMs = 500;

} // namespace startup

// Runs the start-up sequence and moves between the windows: one window at
// a time, on the one event loop of the program.
class StartupController : public QObject {
    Q_OBJECT
public:
    explicit StartupController(ScreenTable screens = default_screens(), QObject* parent = nullptr);
    ~StartupController() override;

    // Prepares the database and opens the login window or the main window.
    // A failure is shown in an "Erreur" box and ends the run (status 1).
    void start_app();

    LoginWindow* login_window() const;
    MainApplication* main_window() const;
    // The pending "Bienvenue" box's delay, while the main window that it
    // belongs to lives; nullptr when no welcome is due.
    QTimer* welcome_timer() const;

signals:
    void main_window_opened(MainApplication* window);
    // The run is over: 0 after a quit or a closed login window.
    void finished(int exit_status);

private:
    void open_login();
    void open_main(const db::Record& user, bool welcome);
    void on_logged_in(const db::Record& user);
    void on_logged_out();
    void on_quit();
    void on_login_dismissed();
    void fail(const QString& message);
    template <class Window> static void release(QPointer<Window>& window);

    ScreenTable m_screens;
    QPointer<LoginWindow> m_login;
    QPointer<MainApplication> m_main;
    QPointer<QTimer> m_welcome;
};
