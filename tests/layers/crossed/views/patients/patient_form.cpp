// A screen that reaches into another area, into the shell and into the
// file itself.
#include "app/main_window.h"
#include "database/patients.h"
#include "views/base/shared.h"
#include "views/billing/invoice_form.h"

void save() {
    db::Connection conn;
}
