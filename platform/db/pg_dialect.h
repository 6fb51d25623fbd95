// PostgreSQL server driver: the dialect script a database needs and how the
// driver names a server.  For tools, the ERP database's creation code and
// tests; the module never includes it.
#pragma once

#include "db/db.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace db::pg {

// The script an administrator runs once in a new database, before the
// database's own schema: the extension pgcrypto, the tables
// public."DUAL" (one row 'X'), public."ORA_SCHEMAS"("NAME") and
// public."ORA_SESSION_OBJECTS"("SCHEMA_NAME", "OBJECT_NAME"), and the ora_*
// functions that translated statements call.  Safe to run again.
std::string dialectInstallSql();

// The settings the driver gives every session when it connects (name,
// value), after any the address or PGOPTIONS gives: how the server reads the
// translated text and plans its statements, whatever the role's or the
// database's own settings say.
const std::vector<std::pair<std::string, std::string>>& sessionSettings();

// True for a "SERVER NAME" that names a PostgreSQL database:
// postgresql://... or postgres://...
bool isServerUri(const std::string& serverName);

// Connects to the PostgreSQL database named by "SERVER NAME" (a URI without a
// password) as "USER NAME" (upper-cased) with "PASSWORD" (or libpq's password
// file when empty).  Errors are Oracle's texts and never carry the password.
std::shared_ptr<Connection> connect(const ParamList& params);

} // namespace db::pg
