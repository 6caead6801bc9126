#pragma once

#include <QString>

#include <atomic>

namespace db {

// What a read made off the window's thread is handed: the file, named on
// the window's thread (the path rule reads a choice that thread may change
// meanwhile), and optionally a flag that, once true, interrupts the read's
// statements, which then raise db::Error.
struct ReadSource {
    QString path;
    const std::atomic<bool>* stop = nullptr;
};

} // namespace db
