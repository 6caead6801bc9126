#pragma once

#include <QtGlobal>

namespace db {

// How many transactions that changed rows the connections of this process
// have committed since it started: a screen that keeps figures tells by it
// that nothing of this program wrote since it read them.
quint64 committed_writes();

} // namespace db
