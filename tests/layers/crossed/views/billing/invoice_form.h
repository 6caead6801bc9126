#pragma once

#include "views/base/shared.h"
