// Hooks the ERP server into the embedded SQLite driver of the database layer.
#include "erp_server.h"

#include "server_internal.h"

#include "db/error.h"
#include "db/sqlite_server.h"

namespace erp {

void installServer()
{
    db::sqlite::setServerInitializer([](sqlite3* conn, const db::sqlite::ConnectionContext& c) {
        try {
            server::initConnection(conn, c.userName, c.password);
        } catch (const server::LogonError& e) {
            throw db::Error(e.what());
        }
    });
    db::sqlite::setServerFinalizer(
        [](sqlite3* conn, const db::sqlite::ConnectionContext&) { server::finalizeConnection(conn); });
}

} // namespace erp
