// DDL of the development ERP database.  Internal to erp/.
#pragma once

namespace erp::schema {

// Tables, views and fixed rows of a new database (before the demo data).
extern const char* const kTables;
// Indexes, created after the bulk load.
extern const char* const kIndexes;
// Per-connection (TEMP) objects: keyed list, session rows, pending and
// recorded accounting inconsistencies, base-date position and its view,
// session roles.
extern const char* const kSessionObjects;

} // namespace erp::schema
