/*
 * Sweeps leftover attachments, then makes the optional daily backup, on a thread whose cancel and
 * running flags are atomics shared with the owner.
 */
#include "app/startup_chores.h"

StartupChores::StartupChores(db::AttachmentSweep sweep, std::optional<db::DailyBackup> backup,
                             QObject* parent)
    : QObject(parent)
    , m_sweep(std::move(sweep))
    , m_backup(std::move(backup)) {}

StartupChores::~StartupChores() {
    cancel();
    // A std::thread still joinable when destroyed would end the program through std::terminate.
    if (m_thread.joinable())
        m_thread.join();
}

void StartupChores::start() {
    if (m_thread.joinable())
        return;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void StartupChores::cancel() {
    m_cancel = true;
}

void StartupChores::run() {
    try {
        if (!m_cancel)
            db::remove_leftover_attachments(m_sweep);
        if (m_backup && !m_cancel)
            db::auto_backup(*m_backup, {&m_cancel, [this] { emit copying(); }});
    } catch (...) {
        // Both swallow their own failures; nothing may end the program here.
    }
    // Cleared first, so that receivers of finished() read running() as false.
    m_running = false;
    emit finished();
}
