#pragma once
// Brings the shop database to the schema this program knows: the files newer than the database's
// schema_version row are applied in order, in one transaction, under a lock, so that two tills
// starting at once apply each file once.
#include "core/shopdb/pg_connection.h"

namespace vendaro::shopdb {

// The version of the newest schema file.
int KnownSchemaVersion();

// Returns the database's version afterwards. Throws DatabaseError when a file cannot be applied
// (nothing of it stays) or when the database is newer than this program (it would misread it).
int ApplySchema(PgConnection& c);

}  // namespace vendaro::shopdb
