#pragma once

// Formatting that reaches up into the data store, which includes it back.
#include "database/patients.h"
