#pragma once

#include "core/error.h"
#include "database/connection.h"

#include <sqlite3.h>

// From the first write use on, every use that opens fails as one that meets
// another workstation's lock for longer than the busy wait does: the save's
// own transaction commits, and everything after it (the audit entry, the
// reload of the list, the rebuild of the form) is refused at once, with no
// wait. Lifted when it goes, or by lift().
class BusyAfterFirstWrite {
public:
    BusyAfterFirstWrite() {
        db::set_use_hook_for_tests([this](db::Access access) {
            if (m_written) {
                ++m_refused;
                throw db::Error("database is locked", SQLITE_BUSY);
            }
            m_written = access == db::Access::Write;
        });
    }
    ~BusyAfterFirstWrite() { lift(); }
    BusyAfterFirstWrite(const BusyAfterFirstWrite&) = delete;
    BusyAfterFirstWrite& operator=(const BusyAfterFirstWrite&) = delete;

    void lift() { db::set_use_hook_for_tests({}); }
    // How many uses were refused: none means nothing followed the write.
    int refused() const { return m_refused; }

private:
    bool m_written = false;
    int m_refused = 0;
};
