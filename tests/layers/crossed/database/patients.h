#pragma once

#include "core/record.h"
#include "utils/reads_records.h"
