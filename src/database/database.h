#pragma once

// The data store: plain functions over the one database file, each call on
// its own connection use (see connection.h).
#include "database/backup.h"
#include "database/bilan.h"
#include "database/connection.h"
#include "database/error.h"
#include "database/global_search.h"
#include "database/medications.h"
#include "database/paths.h"
#include "database/record.h"
#include "database/schema.h"
#include "database/secret_store.h"
#include "database/seeds.h"
#include "database/settings.h"
#include "database/statistics.h"
#include "database/text_fold.h"
#include "database/users.h"
#include "database/whatsapp.h"
