#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of a screen's own for its slow reads, run one after the other in
// the order given, so that the window's loop answers while they run. A job
// reads nothing of the program but what it captured, opens its own
// connections, touches no widget, lets no exception out, and hands its
// result to the screen with QMetaObject::invokeMethod(screen, ...,
// Qt::QueuedConnection). That is safe because the screen owns the worker:
// the worker's destruction sets the flag its jobs are given (a read that
// watches it ends at once), drops the jobs not begun and waits for the one
// under way, and a result still queued then goes with the screen.
class ReadWorker {
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    ReadWorker() = default;
    ~ReadWorker();
    ReadWorker(const ReadWorker&) = delete;
    ReadWorker& operator=(const ReadWorker&) = delete;

    // The thread starts with the first job.
    void post(Job job);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};
