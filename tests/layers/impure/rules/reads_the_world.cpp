// A rule that reads the clock, the disk and the database: every line the
// layer check must refuse, beside the plain value headers it allows.
#include "core/error.h"
#include "core/record.h"
#include "database/patients.h"
#include "utils/clock.h"
#include "utils/constants.h"

#include <QFile>
#include <QtCore/QDir>

// Only a comment: utils::now() is fine here.
int age() {
    return utils::today().year();
}
