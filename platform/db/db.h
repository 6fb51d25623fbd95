// Named-database / query layer.
//
// A process-wide default Session owns named databases and the connections it
// opened.  A host opens a connection through the session and gets an opaque
// handle; a Database can be attached to such a handle (and detached again)
// without closing the host's connection, or it can connect by itself from its
// parameter list.  Queries name their database, hold their SQL as lines,
// derive their parameters from the text and fetch their whole result when
// opened.  Statements are sent exactly as written; dialect work belongs to the
// driver behind the session.
#pragma once

#include "db/error.h"
#include "db/params.h"
#include "db/variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace db {

// Opaque handle of an open connection, as a host hands it to a library.
// Only handles issued by the session (and not yet closed) are accepted.
using ConnectionHandle = std::uintptr_t;
constexpr ConnectionHandle kNoHandle = 0;

class Connection; // driver-side connection, internal
class Database;
class Query;

class Session {
public:
    // The process-wide default session.
    static Session& defaultSession();

    // What makes a new connection ready for its user (role, language
    // settings, company...), run on the connection itself right after it
    // opened.  A failure drops the new connection and reaches the caller.
    using SetUp = std::function<void(Connection&)>;

    // Opens a connection with the given parameters (at least "SERVER NAME";
    // "USER NAME" and "PASSWORD" are checked by the server), runs `setUp`
    // on it and returns its handle.  The parameters and the set-up are kept
    // (the password too, overwritten when the connection closes): a
    // connection found lost later is opened again behind the same handle
    // (liveConnectionFor).
    ConnectionHandle openConnection(const ParamList& params, SetUp setUp = {});
    // Closes a connection opened by openConnection.  Throws db::Error for an
    // unknown handle.  Databases attached to it are detached first.
    void closeConnection(ConnectionHandle h);
    bool isValidHandle(ConnectionHandle h) const;

    // Named databases (names compared without regard to case).
    Database* findDatabase(const std::string& name) const;
    Database& database(const std::string& name) const; // throws db::Error when unknown

    // internal
    void registerDatabase(Database* d);
    void unregisterDatabase(Database* d);
    std::shared_ptr<Connection> connectionFor(ConnectionHandle h) const; // throws when invalid
    // The connection behind a handle; one that was lost (its server ended
    // it, the server went away) is first replaced by a new one opened from
    // the same parameters with the same set-up.  When that fails the lost
    // connection stays (the next call tries again) and the failure reaches
    // the caller.  A handle issued for a connection made elsewhere
    // (issueHandle) keeps its connection, lost or not.
    std::shared_ptr<Connection> liveConnectionFor(ConnectionHandle h);
    ConnectionHandle issueHandle(std::shared_ptr<Connection> c);

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class Database {
public:
    // Registers the name with the session; a second database of the same name
    // (any case) is refused with db::Error.
    explicit Database(std::string name, Session& session = Session::defaultSession());
    ~Database(); // closes its datasets; detaches (never closes a host connection)
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& name() const { return name_; }

    // Parameter list used when the database connects by itself.  Changing it
    // while attached to a handle throws db::Error.
    const ParamList& params() const { return params_; }
    void setParams(const ParamList& p);

    // Attach to a handle of the session (kNoHandle detaches).  A handle the
    // session did not issue, or one already closed, is refused with db::Error.
    void setHandle(ConnectionHandle h);
    ConnectionHandle handle() const { return handle_; }
    bool attached() const { return handle_ != kNoHandle; }

    // Connected means attached or self-connected.
    bool connected() const;
    // Connects by itself from params() when not connected; fires afterConnect once.
    void open();
    // Closes every dataset on this database, then detaches or disconnects.
    void close();
    void closeDataSets();

    // Stops the statement that runs on this database's connection now: it
    // fails with db::Error "ORA-01013: user requested cancel of current
    // operation", and the connection stays usable as before.  Meant for
    // another thread than the one that runs the statement (one thread at a
    // time uses a connection; this is the exception).  Nothing happens when
    // the database is not connected or no statement runs.
    void cancel();

    // Fired after the database has connected by itself (never on attach).
    // An exception thrown here aborts the open: the connection is dropped.
    std::function<void(Database&)> afterConnect;

    // A piece of work whose statements rely on what the session holds from
    // one statement to the next (keyed lists filled, a position generated).
    // Outside a work every statement stands alone, and a connection found
    // lost (its server ended it or went away) is opened again before it
    // runs: a handle's through the session, the database's own from its
    // parameters with afterConnect.  A work's first statement does the
    // same; its later ones stay on the connection the first one used, and
    // once that is lost they fail ("ORA-03114: not connected to ORACLE"):
    // a work never goes on in a new session that lacks what it put in the
    // old one.  Works may nest; the outermost one counts.  One thread at a
    // time uses a database, as for its statements.
    class Work {
    public:
        explicit Work(Database& database);
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        Database& database_;
    };

    // internal
    std::shared_ptr<Connection> connection(); // opens by itself if needed
    void addDataSet(Query* q);
    void removeDataSet(Query* q);

private:
    std::string name_;
    Session& session_;
    ParamList params_;
    ConnectionHandle handle_ = kNoHandle;
    std::shared_ptr<Connection> own_; // self-opened connection
    std::vector<Query*> dataSets_;
    // Guards handle_ and own_ against cancel() from another thread.
    mutable std::mutex connectionMutex_;
    // The works under way and the connection their first statement used.
    int works_ = 0;
    bool workStarted_ = false;
    std::weak_ptr<Connection> workConnection_;
};

class Param {
public:
    const std::string& name() const { return name_; }
    ParamType type() const { return type_; }
    const Variant& value() const { return value_; }
    bool isNull() const { return value_.isEmptyOrNull(); }
    bool bound() const { return !value_.isEmpty(); } // a value (or null) was set

    void setAsFloat(double v);
    void setAsInteger(int32_t v);
    void setAsString(const std::string& v);
    void setAsDate(DateTime v); // time part dropped
    void setAsDateTime(DateTime v);
    void setNull(ParamType t = ParamType::Unknown);
    void clear(); // no value at all

    explicit Param(std::string name) : name_(std::move(name)) { }

private:
    friend class Query; // re-derivation keeps the object and takes the new spelling
    std::string name_;
    ParamType type_ = ParamType::Unknown;
    Variant value_;
};

class Field {
public:
    const std::string& name() const { return name_; }
    // Display label when one is set, otherwise the name.
    std::string displayName() const { return displayLabel_.empty() ? name_ : displayLabel_; }
    void setDisplayLabel(std::string s) { displayLabel_ = std::move(s); }
    FieldType type() const { return type_; }
    int index() const { return index_; }

    bool isNull() const;
    Variant value() const; // Integer -> Integer, Float -> Double, Date/DateTime -> Date, String -> String
    std::string asString() const; // "" for null; see Variant::toString
    double asFloat() const; // 0 for null
    int32_t asInteger() const; // 0 for null
    DateTime asDateTime() const; // 0 for null
    std::vector<unsigned char> asBytes() const;
    // Text as a grid would show it: dates as dd/mm/yyyy[ hh:nn:ss], numbers plain.
    std::string displayText() const;

    Field(const Query* q, int index, std::string name, FieldType t)
        : query_(q), index_(index), name_(std::move(name)), type_(t)
    {
    }

private:
    const Query* query_;
    int index_;
    std::string name_;
    std::string displayLabel_;
    FieldType type_;
};

// A query on a named database.  The result of open() is fetched whole; the
// cursor then moves over it.  Changing the SQL closes the query and re-derives
// the parameters: a ':' followed by a name is a parameter (one per name, case
// ignored), '::' is a literal colon, quoted text ('', "", ``) is skipped,
// comments are not recognised.  A parameter whose name still occurs keeps its
// value and type; one that no longer occurs is dropped.
class Query {
public:
    Query();
    explicit Query(const std::string& databaseName);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setDatabaseName(const std::string& name);
    const std::string& databaseName() const { return dbName_; }

    // SQL text as lines.
    const Lines& sql() const { return sql_; }
    void setSql(const Lines& lines);
    void setSqlText(const std::string& text); // split into lines
    std::string sqlText() const; // lines joined with CR LF
    void clearSql();
    void addLine(const std::string& line);
    void insertLine(int index, const std::string& line);
    void deleteLine(int index);
    int lineCount() const { return static_cast<int>(sql_.size()); }

    // Parameters, in order of first occurrence.
    int paramCount() const { return static_cast<int>(params_.size()); }
    Param& param(int i);
    Param* findParam(const std::string& name);
    Param& paramByName(const std::string& name); // throws db::Error "Parameter 'X' not found"
    std::vector<std::string> paramNames() const;

    std::function<void(Query&)> beforeOpen;
    std::function<void(Query&)> afterOpen;

    // open(): runs beforeOpen, sends the statement with every parameter
    // bound, fetches the rows, moves to the first row, runs afterOpen.
    // A statement that fails leaves the query closed; db::Error carries the
    // driver's message.
    void open();
    void execSql(); // statement that returns no rows (DML, blocks)
    void close();
    bool active() const { return active_; }
    int rowsAffected() const { return rowsAffected_; }

    // Cursor.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int recNo() const; // 0-based current row, -1 when empty
    void moveTo(int row); // 0-based; clamped

    int fieldCount() const;
    Field& field(int i);
    Field* findField(const std::string& name); // case-insensitive
    Field& fieldByName(const std::string& name); // throws db::Error when unknown

    // internal: current row access for Field
    const Variant& cell(int row, int col) const;
    int currentRow() const { return cur_; }

private:
    friend class Database; // a database going away closes and forgets its queries
    void deriveParams();
    std::shared_ptr<Connection> connection();

    std::string dbName_; // none until set: open() fails with db::Error
    Lines sql_;
    std::vector<std::unique_ptr<Param>> params_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::vector<Variant>> rows_;
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    bool active_ = false;
    int rowsAffected_ = 0;
    Database* registeredWith_ = nullptr;
};

// Parameter derivation, exposed for tests and for the driver: the parameter
// names of a text in order of first occurrence (one per name, case ignored).
std::vector<std::string> deriveParamNames(const std::string& sqlText);

} // namespace db
