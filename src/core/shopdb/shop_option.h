#pragma once
// --shop-db UŽIVATEL@SERVER[:PORT]/DATABÁZE: the shop database for this run in place of the
// settings'. A password is refused there (any user of the machine sees a command line); it stays
// in the settings.
#include <string_view>

#include "core/base/outcome.h"
#include "core/shopdb/pg_connection.h"

namespace vendaro::shopdb {

// The connection without a password; refused (Czech) for anything else.
Outcome<ConnectionSettings> ParseShopDbOption(std::string_view text);

}  // namespace vendaro::shopdb
