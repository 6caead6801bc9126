#pragma once

#include "views/billing/invoice_form.h"
#include "views/patients/patient_form.h"
