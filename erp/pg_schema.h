// DDL of the development ERP database on PostgreSQL.  Internal to erp/.
#pragma once

#include <string>

namespace erp::pg_schema {

// Schemas, tables (keys and checks, no references yet), views and the
// fixed rows of public."ORA_SCHEMAS" / public."ORA_SESSION_OBJECTS".
extern const std::string kTables;
// The routines, public.ora_session_start(), public.ora_role_password_ok()
// and public.ora_set_role().
extern const std::string kRoutines;
// References and indexes, added after the bulk load.
extern const char* const kConstraints;

} // namespace erp::pg_schema
