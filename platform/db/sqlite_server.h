// Server-side hooks of the embedded SQLite driver.  The development ERP
// database installs its routines, session-private tables and login check
// here; the layer itself knows nothing of the ERP.
#pragma once

#include "db/variant.h"

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

namespace db::sqlite {

struct ConnectionContext {
    std::string path; // database file
    std::string userName; // "USER NAME" parameter (may be empty)
    std::string password; // "PASSWORD" parameter; never log or show it
    int64_t id = 0; // unique per connection within the process
};

// Called for every new connection after the file is open and the Oracle
// built-ins are registered.  It may register functions, create temporary
// (connection-private) tables and check the credentials; throwing db::Error
// refuses the connection with that message.
using ServerInitializer = std::function<void(sqlite3*, const ConnectionContext&)>;
void setServerInitializer(ServerInitializer init);

// Called just before a connection is closed.
using ServerFinalizer = std::function<void(sqlite3*, const ConnectionContext&)>;
void setServerFinalizer(ServerFinalizer fin);

// Clock behind SYSDATE (local time of this machine by default).  Tests set
// an offset or a fixed value; nullptr restores the default.
void setServerClock(std::function<DateTime()> clock);
DateTime serverNow();

// Naming convention of the embedded ERP database: an Oracle object
// SCHEMA.NAME is the SQLite object SCHEMA__NAME; a packaged routine
// SCHEMA.PACKAGE.NAME is the SQLite function SCHEMA__PACKAGE__NAME.  The
// schema names a database knows are the rows of its table ORA_SCHEMAS(NAME).
std::string flattenName(const std::string& dottedName);

} // namespace db::sqlite
