#pragma once

#include "database/patients.h"
