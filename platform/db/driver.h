// Driver side of the database layer: what a driver connection offers to the
// session, databases and queries.  Internal to platform/db and to tools that
// need raw access; the module never includes it.
#pragma once

#include "db/error.h"
#include "db/params.h"
#include "db/variant.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace db {

struct ColumnInfo {
    std::string name;
    FieldType type = FieldType::Unknown;
};

struct ResultSet {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Variant>> rows;
    int rowsAffected = 0;
};

struct BoundParam {
    std::string name; // as derived from the text (case as first written)
    ParamType type = ParamType::Unknown;
    Variant value; // Empty or Null binds SQL NULL
};

class Connection {
public:
    virtual ~Connection() = default;
    // Sends one statement as the application wrote it (the driver translates
    // its dialect).  Every occurrence of a parameter is bound from `params`
    // (matched by name without regard to case).  A statement that returns no
    // rows gives an empty ResultSet with rowsAffected set.
    //
    // One thread at a time uses a connection.  A call of execute() or
    // alive() from another thread while one is inside fails at once with
    // db::Error ("connection in use by another thread") and leaves that
    // thread's statement alone; the thread inside may call again (a server
    // routine's own statements).  cancel() is the one call meant for
    // another thread.
    ResultSet execute(const std::string& sql, const std::vector<BoundParam>& params);
    // Database user of this connection.
    virtual std::string userName() const = 0;
    // Whether the connection can still take a statement: false once it is
    // known lost, or when the server has closed it meanwhile (what waits
    // on it is read; nothing is sent and nothing waits for the server).
    bool alive();
    // Stops the statement that runs on this connection now, from any
    // thread: it fails with ORA-01013 and the connection stays usable as
    // before (what a block had done is undone).  Nothing happens when no
    // statement runs; a statement started afterwards runs normally.
    virtual void cancel() { }

    // What a server driver sends for one statement: the server's text and
    // the values in the order of its placeholders, as text (nullopt: NULL).
    // For measuring the driver against the server's own client; statements
    // carrying a password, blocks and drivers without a server are refused
    // with db::Error.
    struct Sent {
        std::string text;
        std::vector<std::optional<std::string>> values;
    };
    virtual Sent describe(const std::string& sql, const std::vector<BoundParam>& params);

protected:
    // The driver's parts of execute() and alive(), run on the thread that
    // holds the connection.
    virtual ResultSet executeHeld(const std::string& sql, const std::vector<BoundParam>& params) = 0;
    virtual bool aliveHeld() { return true; }

private:
    class Entry; // the calling thread inside the connection, for its scope
    // The thread inside the connection (none: a default id) and how deep
    // its calls are nested; only that thread changes the depth.
    std::atomic<std::thread::id> holder_{};
    int depth_ = 0;
};

// Helpers both drivers share.
// Field type of a result column that is a bare parameter: its bound type.
FieldType typeFromParam(ParamType t);
// The bound value of a parameter, by name without regard to case; nullptr
// when there is none.
const BoundParam* findBound(const std::vector<BoundParam>& params, const std::string& name);
// An integer result: a 32-bit variant when it fits, else a 64-bit one.
Variant integerVariant(int64_t x);

// Opens a driver connection from a parameter list.  The driver is chosen by
// the parameter "DRIVER" ("SQLITE" when absent; "ORACLE" is taken to mean the
// ERP database; "POSTGRESQL" the server driver) and by "SERVER NAME", which
// names the database: a file path for the embedded driver, a URI
// postgresql://... or postgres://... (without a password) for the PostgreSQL
// server driver (db/pg_dialect.h).  Errors never carry the password.
std::shared_ptr<Connection> connectDriver(const ParamList& params);

} // namespace db
