#pragma once

#include "database/backup.h"
#include "database/leftovers.h"

#include <QObject>

#include <atomic>
#include <optional>
#include <thread>

// The work that opening the main window starts and that needs no window:
// the sweep of the attachments left by an interrupted save, then the daily
// copy of the database and its check. It runs on a thread of its own, so
// that the window answers meanwhile; that thread reads nothing of the
// program but what it is given, opens its own connections, never touches
// a widget, and lets no exception out. Its signals reach receivers on the
// thread that created it.
class StartupChores : public QObject {
    Q_OBJECT
public:
    StartupChores(db::AttachmentSweep sweep, std::optional<db::DailyBackup> backup,
                  QObject* parent = nullptr);
    // Stops the work and waits for it: a copy under way is dropped whole
    // (never left under its final name).
    ~StartupChores() override;

    void start();
    // Asks the work to stop soon; returns at once.
    void cancel();
    bool running() const { return m_running; }

signals:
    // The daily copy has begun (it is due today).
    void copying();
    // Everything is done, or was stopped or failed (failures stay silent).
    void finished();

private:
    void run();

    db::AttachmentSweep m_sweep;
    std::optional<db::DailyBackup> m_backup;
    std::atomic<bool> m_cancel = false;
    std::atomic<bool> m_running = false;
    std::thread m_thread;
};
