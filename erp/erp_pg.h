// The development ERP database on a PostgreSQL server (15, with
// pgcrypto).  Same schemas, tables, views and demo data as the SQLite file;
// the routines are PL/pgSQL and SQL functions; ERP users are LOGIN roles.
// See erp/README.md, "PostgreSQL database".
#pragma once

#include "erp_server.h"

#include <string>

typedef struct pg_conn PGconn;

namespace erp::pg {

// Creates the database named by the URI on its server, connecting as an
// administrator (user from the URI or libpq's defaults; the password only
// from libpq's password file, never from the URI, which is refused when it
// carries one).  Runs the dialect script, the schema, the roles and the
// demo data; refuses an existing database unless options.force (then
// dropped first).  On failure nothing of the new database stays.
DemoSummary createDemoDatabase(const std::string& uri, const DemoOptions& options);

// The NOLOGIN role that owns the database's SECURITY DEFINER routines, one
// per database: "<database>_routines" (a long name cut and told apart by a
// hash).  It stays when the database is dropped; whoever drops the database
// for good drops it too.
std::string routineOwnerName(const std::string& dbname);

// Runs the database layer's dialect script (ora_* functions, DUAL,
// ORA_SCHEMAS, ORA_SESSION_OBJECTS, pgcrypto) on a new database.
void installDialect(PGconn* conn);

// Runs a script of several statements; throws std::runtime_error with the
// server's message (prefixed by what) on failure.
void execScript(PGconn* conn, const std::string& sql, const char* what);

} // namespace erp::pg
