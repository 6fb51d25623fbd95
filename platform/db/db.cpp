/*
 * Turns query objects into statements on a connection and keeps their whole results in memory for
 * reading. A Query looks its Database up by name in the default Session, registers with it, and
 * asks it for a connection at every statement. The Database answers with its own connection or
 * with the one behind its session handle, checking first that it still lives unless a Work has
 * already begun on it. Databases and queries point at each other without ownership, so each
 * destructor detaches itself from the other side. Session::Impl::mutex and
 * Database::connectionMutex_ let cancel() come from another thread.
 */
#include "db/db.h"
#include "db/driver.h"
#include "db/settings.h"
#include "text/strings.h"

#include <algorithm>
#include <map>
#include <random>

namespace db {

namespace {

bool sameText(const std::string& a, const std::string& b) { return text::equalsIgnoreCase(a, b); }

// Item `i` of a query's parameters or fields.
template <typename T> T& itemAt(const std::vector<std::unique_ptr<T>>& items, int i)
{
    // With three items, 0 to 2 pass and both -1 and 3 throw.
    if (i < 0 || static_cast<size_t>(i) >= items.size())
        throw Error("List index out of bounds (" + std::to_string(i) + ")");
    return *items[static_cast<size_t>(i)];
}

// The parameter or field of a query named `name` (in any case); null when none is.
template <typename T> T* findNamed(const std::vector<std::unique_ptr<T>>& items, const std::string& name)
{
    for (const auto& item : items)
        if (sameText(item->name(), name)) return item.get();
    return nullptr;
}
std::string lowerText(const std::string& s) { return text::toLowerAscii(s); }

bool isNameChar(char c)
{
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and fail the
    // 0x80 test below.
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
        u == '#' || u >= 0x80; // bytes of non-ASCII (UTF-8) letters
}

[[noreturn]] void closedDataSet() { throw Error("Cannot perform this operation on a closed dataset"); }

} // namespace

// ---------------------------------------------------------------- Session

struct Session::Impl {
    struct Entry {
        std::shared_ptr<Connection> connection;
        // What opens it again: its parameters (the password too) and set-up.
        bool reopenable = false;
        ParamList params;
        SetUp setUp;
    };
    // Guards the connections: a cancel reads them from another thread.
    mutable std::mutex mutex;
    std::map<ConnectionHandle, Entry> connections;
    // Not owned: each Database adds itself in its constructor and takes itself out in its
    // destructor.
    std::vector<Database*> databases;
    ConnectionHandle next = 0;

    // The entry of a handle; throws when the handle is not one of them.
    Entry& entry(ConnectionHandle h)
    {
        // Does not lock by itself: callers hold the mutex, and use the returned reference only
        // while they do.
        auto it = connections.find(h);
        if (h == kNoHandle || it == connections.end())
            throw Error("Invalid database handle: it was not issued by this session or is already closed");
        return it->second;
    }
    ConnectionHandle issue(Entry e)
    {
        // Takes the mutex itself, so it must not be called with it held; std::mutex is not
        // recursive.
        std::lock_guard<std::mutex> lock(mutex);
        next += 8;
        connections.emplace(next, std::move(e));
        return next;
    }
};

namespace {
// A new connection made ready by its set-up; dropped when the set-up fails.
std::shared_ptr<Connection> connectAndSetUp(const ParamList& params, const Session::SetUp& setUp)
{
    std::shared_ptr<Connection> c = connectDriver(params);
    // An empty std::function throws when called, hence the test.
    if (setUp) setUp(*c);
    return c;
}
} // namespace

Session::Session() : d(std::make_unique<Impl>())
{
    // Handles start at an arbitrary point so that a stray number is unlikely
    // to name a connection; they are never reused within the process.
    std::random_device rd;
    // If rd() gives 0x1234 in its low 16 bits, next becomes 0x123400 + 0x1000 = 0x124400 and the
    // first handle issued is 0x124408. The added 0x1000 keeps handles away from kNoHandle even
    // when those bits are all zero.
    d->next = (static_cast<ConnectionHandle>(rd() & 0xFFFFu) << 8) + 0x1000;
}

Session::~Session()
{
    // Detaching with kNoHandle neither asks the session about a handle nor changes this list, so
    // the loop can run over the list itself.
    for (Database* db : d->databases) {
        if (db->attached()) db->setHandle(kNoHandle);
    }
    // The kept parameters hold passwords, so they are overwritten before the map gives back their
    // memory.
    for (auto& [h, e] : d->connections) e.params.wipe();
}

Session& Session::defaultSession()
{
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race for it.
    static Session s;
    return s;
}

ConnectionHandle Session::openConnection(const ParamList& params, SetUp setUp)
{
    Impl::Entry e;
    // Runs before anything is stored: if connecting or the set-up throws, no handle is issued. The
    // set-up is moved into the entry only after it has been used here.
    e.connection = connectAndSetUp(params, setUp);
    e.reopenable = true;
    e.params = params;
    e.setUp = std::move(setUp);
    return d->issue(std::move(e));
}

ConnectionHandle Session::issueHandle(std::shared_ptr<Connection> c)
{
    // The entry keeps reopenable false because there are no parameters to connect with again;
    // liveConnectionFor then hands the connection out unchecked.
    if (!c) throw Error("No connection to issue a handle for");
    Impl::Entry e;
    e.connection = std::move(c);
    return d->issue(std::move(e));
}

void Session::closeConnection(ConnectionHandle h)
{
    {
        // The lock covers only the check and is released before the databases are detached.
        // Database::cancel() holds connectionMutex_ while it takes this mutex, so calling
        // setHandle(), which takes connectionMutex_, under this one could deadlock.
        std::lock_guard<std::mutex> lock(d->mutex);
        if (!d->connections.count(h)) throw Error("Invalid database handle");
    }
    // Copy: detaching may not change the list, but stay safe against it.
    std::vector<Database*> dbs = d->databases;
    for (Database* db : dbs)
        if (db->handle() == h) db->setHandle(kNoHandle);
    std::lock_guard<std::mutex> lock(d->mutex);
    // Searched again because the lock was given up in between; if another thread has closed the
    // handle by now, there is nothing left to do.
    auto it = d->connections.find(h);
    if (it == d->connections.end()) return;
    it->second.params.wipe();
    // Drops the session's share only. A caller still holding the pointer from connectionFor()
    // keeps the connection object until it lets go.
    d->connections.erase(it);
}

bool Session::isValidHandle(ConnectionHandle h) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return h != kNoHandle && d->connections.count(h) != 0;
}

std::shared_ptr<Connection> Session::connectionFor(ConnectionHandle h) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The copied pointer keeps the connection object in being after the lock is released, even if
    // the handle is closed meanwhile.
    return d->entry(h).connection;
}

std::shared_ptr<Connection> Session::liveConnectionFor(ConnectionHandle h)
{
    std::shared_ptr<Connection> current;
    ParamList params;
    SetUp setUp;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        Impl::Entry& e = d->entry(h);
        current = e.connection;
        if (!e.reopenable) return current;
    }
    // Looked at outside the lock: a cancel from another thread must not
    // wait for it.
    if (current->alive()) return current;
    {
        // The password is copied only now that the connection is known to be lost. The entry is
        // looked up anew, so a handle closed during the alive() check throws here.
        std::lock_guard<std::mutex> lock(d->mutex);
        Impl::Entry& e = d->entry(h);
        params = e.params;
        setUp = e.setUp;
    }
    std::shared_ptr<Connection> fresh;
    try {
        // Connecting also happens outside the lock, as it may take long. The local copy of the
        // parameters is overwritten on both ways out.
        fresh = connectAndSetUp(params, setUp);
    } catch (...) {
        params.wipe();
        throw;
    }
    params.wipe();
    std::lock_guard<std::mutex> lock(d->mutex);
    Impl::Entry& e = d->entry(h); // closed meanwhile: refused like any closed handle
    // Two threads may both find A lost and open B and C. The first stores B; the second sees that
    // the entry no longer holds A, returns B and lets C go, so all users of the handle share one
    // connection.
    if (e.connection == current) e.connection = fresh;
    return e.connection;
}

Database* Session::findDatabase(const std::string& name) const
{
    for (Database* db : d->databases)
        if (sameText(db->name(), name)) return db;
    return nullptr;
}

Database& Session::database(const std::string& name) const
{
    Database* db = findDatabase(name);
    if (!db) throw Error("Database '" + name + "' not found");
    return *db;
}

void Session::registerDatabase(Database* db)
{
    // Lookups return the first match, so names must stay unique without regard to case.
    if (findDatabase(db->name())) throw Error("Duplicate database name '" + db->name() + "'");
    d->databases.push_back(db);
}

void Session::unregisterDatabase(Database* db)
{
    d->databases.erase(std::remove(d->databases.begin(), d->databases.end(), db), d->databases.end());
}

// ---------------------------------------------------------------- Database

Database::Database(std::string name, Session& session) : name_(std::move(name)), session_(session)
{
    // A constructor that throws gets no destructor call, so the name is checked before registering
    // and a refused database leaves nothing behind in the session.
    if (name_.empty()) throw Error("Database name missing");
    session_.registerDatabase(this);
}

Database::~Database()
{
    closeDataSets();
    // A query may outlive its database. With the pointer cleared, its destructor does not call
    // back into a dead object, and its next statement looks the name up again.
    for (Query* q : dataSets_) q->registeredWith_ = nullptr;
    dataSets_.clear();
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        handle_ = kNoHandle; // detach only: the connection behind it is its owner's
        own_.reset();
    }
    session_.unregisterDatabase(this);
}

void Database::setParams(const ParamList& p)
{
    if (attached())
        throw Error("Cannot change the parameters of database '" + name_ +
                    "' while it is attached to a connection handle");
    params_ = p;
}

void Database::setHandle(ConnectionHandle h)
{
    // Setting the current handle again changes nothing and leaves the datasets open.
    if (h == handle_) return;
    // Checked before anything is closed, so a refused handle leaves the database as it was.
    if (h != kNoHandle && !session_.isValidHandle(h))
        throw Error("Invalid database handle: it was not issued by this session or is already closed");
    closeDataSets();
    std::lock_guard<std::mutex> lock(connectionMutex_);
    // A database has either a handle or its own connection, not both; cancel() and connection()
    // choose between the two on that basis.
    own_.reset();
    handle_ = h;
}

bool Database::connected() const { return attached() || own_ != nullptr; }

Database::Work::Work(Database& database) : database_(database)
{
    // Only the step from 0 to 1 forgets the earlier connection. A nested work takes the count from
    // 1 to 2 and stays bound to what the outer one uses.
    if (database_.works_++ == 0) {
        database_.workStarted_ = false;
        database_.workConnection_.reset();
    }
}

Database::Work::~Work()
{
    if (--database_.works_ == 0) {
        database_.workStarted_ = false;
        database_.workConnection_.reset();
    }
}

void Database::open()
{
    if (connected()) return;
    // Made before the lock is taken, so a cancel() from another thread does not wait for the
    // server.
    std::shared_ptr<Connection> made = connectDriver(params_);
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        own_ = std::move(made);
    }
    // own_ is already set here, so queries run by the callback find the database connected and do
    // not start a second open().
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            // The callback may have opened queries before it failed; they are closed before the
            // connection is dropped, and the next open() starts afresh.
            closeDataSets();
            std::lock_guard<std::mutex> lock(connectionMutex_);
            own_.reset();
            throw;
        }
    }
}

void Database::close()
{
    closeDataSets();
    std::lock_guard<std::mutex> lock(connectionMutex_);
    // After this a formerly attached database is simply unconnected: its next statement connects
    // from params_, not through the old handle.
    handle_ = kNoHandle;
    own_.reset();
}

void Database::cancel()
{
    std::shared_ptr<Connection> c;
    {
        // The lock is held only to copy the pointer. The copy keeps the connection object in being
        // while cancel() runs on it, even if its owner drops it at that moment.
        std::lock_guard<std::mutex> lock(connectionMutex_);
        if (own_) {
            c = own_;
        } else if (handle_ != kNoHandle) {
            try {
                c = session_.connectionFor(handle_);
            } catch (const Error&) {
                return; // the host closed it: nothing runs there
            }
        }
    }
    if (c) c->cancel();
}

void Database::closeDataSets()
{
    // Closed queries stay registered and can be opened again.
    std::vector<Query*> qs = dataSets_;
    for (Query* q : qs) q->close();
}

std::shared_ptr<Connection> Database::connection()
{
    // Inside a work that has begun, the connection it began on, lost or not.
    const bool kept = works_ > 0 && workStarted_;
    std::shared_ptr<Connection> c;
    if (attached()) {
        // connectionFor() neither checks nor replaces the connection, which is what a work under
        // way needs; liveConnectionFor() may put a new one behind the handle.
        c = kept ? session_.connectionFor(handle_) : session_.liveConnectionFor(handle_);
    } else {
        if (own_ && !kept && !own_->alive()) {
            // Lost: connected again from the parameters, afterConnect and all.
            std::lock_guard<std::mutex> lock(connectionMutex_);
            // With own_ empty, connected() is false and the open() below really connects. Open
            // datasets keep their rows, which are already in memory.
            own_.reset();
        }
        // Does nothing when own_ is still there.
        open();
        c = own_;
    }
    if (works_ > 0) {
        if (!workStarted_) {
            // Held weakly, so a work does not keep a dropped connection alive. Once it is gone,
            // lock() gives null, which differs from c, and the next statement of the work is
            // refused.
            workConnection_ = c;
            workStarted_ = true;
        } else if (workConnection_.lock() != c) {
            // Another user of the handle opened it again: the work's session is gone.
            throw Error("ORA-03114: not connected to ORACLE");
        }
    }
    return c;
}

void Database::addDataSet(Query* q)
{
    // A second entry would be harmless to remove but closed twice; the list holds each query once.
    if (std::find(dataSets_.begin(), dataSets_.end(), q) == dataSets_.end()) dataSets_.push_back(q);
}

void Database::removeDataSet(Query* q)
{
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), q), dataSets_.end());
}

// ---------------------------------------------------------------- Param

void Param::setAsFloat(double v)
{
    type_ = ParamType::Float;
    value_ = Variant::fromDouble(v);
}
void Param::setAsInteger(int32_t v)
{
    type_ = ParamType::Integer;
    value_ = Variant::fromInteger(v);
}
void Param::setAsString(const std::string& v)
{
    type_ = ParamType::String;
    value_ = Variant::fromString(v);
}
void Param::setAsDate(DateTime v)
{
    type_ = ParamType::Date;
    // The whole part is the day and the fraction the time: 45000.75 becomes 45000.
    value_ = Variant::fromDate(std::trunc(v));
}
void Param::setAsDateTime(DateTime v)
{
    type_ = ParamType::DateTime;
    value_ = Variant::fromDate(v);
}
void Param::setNull(ParamType t)
{
    type_ = t;
    // A null counts as a value: bound() is true afterwards and the statement can be sent.
    value_ = Variant::null();
}
void Param::clear()
{
    type_ = ParamType::Unknown;
    // An empty Variant makes bound() false, so open() and execSql() refuse the query until a value
    // is set.
    value_ = Variant();
}

// ---------------------------------------------------------------- Field

bool Field::isNull() const { return value().isEmptyOrNull(); }

Variant Field::value() const
{
    // A closed query throws, while an open one without rows has current row -1 and reads as null.
    if (!query_->active()) closedDataSet();
    int row = query_->currentRow();
    if (row < 0) return Variant::null();
    return query_->cell(row, index_);
}

std::string Field::asString() const { return value().toString(); }
double Field::asFloat() const { return value().toDouble(); }
int32_t Field::asInteger() const { return value().toInt32(); }
DateTime Field::asDateTime() const { return value().toDateTime(); }

std::vector<unsigned char> Field::asBytes() const
{
    Variant v = value();
    // A blob is returned byte for byte; any other type gives the bytes of its text form.
    if (v.type() == VarType::Blob) return v.blob();
    std::string s = v.toString();
    return std::vector<unsigned char>(s.begin(), s.end());
}

std::string Field::displayText() const
{
    Variant v = value();
    if (v.isEmptyOrNull()) return {};
    // Either the column type or the value itself can mark a date. A date column whose value is
    // neither a number nor a date, such as text, falls through to its plain text.
    if (type_ == FieldType::Date || type_ == FieldType::DateTime || v.type() == VarType::Date) {
        if (v.isNumeric() || v.type() == VarType::Date) return formatShortDateTime(v.toDouble());
    }
    return v.toString();
}

// ---------------------------------------------------------------- parameters of a text

std::vector<std::string> deriveParamNames(const std::string& s)
{
    // Traced on "a := :x + :X": the first colon is followed by '=', so it is stepped over; ":x"
    // gives the name x; ":X" has the same lower-case key and adds nothing. The result is {x}.
    std::vector<std::string> names;
    std::vector<std::string> seen; // lower-case, parallel to names
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            size_t j = s.find(c, i + 1); // a doubled quote closes and reopens: same effect
            // A quote that is not closed swallows the rest of the text, so no names are found
            // after it.
            i = (j == std::string::npos) ? n : j + 1;
        } else if (c == ':') {
            if (i + 1 < n && s[i + 1] == ':') { // literal colon
                // Both colons are passed at once; otherwise the second one could start a name, as
                // in "::x".
                i += 2;
            } else if (i + 1 < n && isNameChar(s[i + 1])) {
                // Digits may also come first, so ":1" is the parameter 1, and an unquoted 12:30
                // yields the parameter 30.
                size_t j = i + 1;
                while (j < n && isNameChar(s[j])) ++j;
                std::string name = s.substr(i + 1, j - i - 1);
                std::string key = lowerText(name);
                if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
                    seen.push_back(key);
                    // The spelling of the first occurrence is the one reported.
                    names.push_back(std::move(name));
                }
                i = j;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return names;
}

// ---------------------------------------------------------------- Query

namespace {
// A statement's text may carry a password (SET ROLE ... IDENTIFIED BY):
// texts are overwritten before their memory is given back.
void wipe(std::string& s) { wipeSecret(s); }
// Runs a statement's text, which is overwritten afterwards (also on failure).
ResultSet executeWiped(Connection& conn, std::string text, const std::vector<BoundParam>& bound)
{
    // `text` is this function's own copy, so overwriting it leaves the query's lines intact for
    // the next run.
    try {
        ResultSet rs = conn.execute(text, bound);
        wipe(text);
        return rs;
    } catch (...) {
        wipe(text);
        throw;
    }
}
void wipe(Lines& lines)
{
    // clear() alone would free the strings without overwriting their characters.
    for (auto& l : lines) wipe(l);
    lines.clear();
}
} // namespace

Query::Query() = default;

Query::Query(const std::string& databaseName) : dbName_(databaseName) { }

Query::~Query()
{
    close();
    wipe(sql_);
    // Null when the query never ran a statement or its database has already gone.
    if (registeredWith_) registeredWith_->removeDataSet(this);
}

void Query::setDatabaseName(const std::string& name)
{
    // Compared exactly, so even a change of letter case closes the query. The new name is not
    // looked up here but at the next statement.
    if (name == dbName_) return;
    close();
    if (registeredWith_) {
        registeredWith_->removeDataSet(this);
        registeredWith_ = nullptr;
    }
    dbName_ = name;
}

void Query::setSql(const Lines& lines)
{
    // A single element holding line breaks is split like a text.
    Lines norm;
    for (const auto& l : lines) {
        if (l.find_first_of("\r\n") == std::string::npos) {
            norm.push_back(l);
        } else {
            for (auto& part : splitLines(l)) norm.push_back(std::move(part));
        }
    }
    // The new lines are complete before the old ones are wiped, so a caller may pass this query's
    // own sql().
    close();
    wipe(sql_);
    sql_ = std::move(norm);
    deriveParams();
}

void Query::setSqlText(const std::string& text)
{
    Lines lines = splitLines(text);
    setSql(lines);
    wipe(lines);
}

std::string Query::sqlText() const { return joinLines(sql_); }

// With no text left, every parameter is dropped along with its value.
void Query::clearSql() { setSql({}); }

void Query::addLine(const std::string& line)
{
    // All the line edits change a copy and go through setSql(), so they too close the query,
    // re-derive the parameters and split a line that holds breaks.
    Lines l = sql_;
    l.push_back(line);
    setSql(l);
}

void Query::insertLine(int index, const std::string& line)
{
    // An index equal to lineCount() is allowed and appends; deleteLine() refuses it.
    if (index < 0 || index > lineCount()) throw Error("List index out of bounds (" + std::to_string(index) + ")");
    Lines l = sql_;
    l.insert(l.begin() + index, line);
    setSql(l);
}

void Query::deleteLine(int index)
{
    if (index < 0 || index >= lineCount()) throw Error("List index out of bounds (" + std::to_string(index) + ")");
    Lines l = sql_;
    l.erase(l.begin() + index);
    setSql(l);
}

void Query::deriveParams()
{
    // Example: Id and Name have values and the new text uses :NAME and :Day. Name's object is kept
    // and respelled NAME, Day starts without a value, and Id is dropped.
    std::vector<std::string> names = deriveParamNames(sqlText());
    std::vector<std::unique_ptr<Param>> next;
    next.reserve(names.size());
    for (auto& name : names) {
        std::unique_ptr<Param> kept;
        for (auto& old : params_) {
            // An entry already taken over is null after the move, so it must be tested before its
            // name is read.
            if (old && sameText(old->name_, name)) {
                kept = std::move(old);
                break;
            }
        }
        if (kept) {
            kept->name_ = name;
            next.push_back(std::move(kept));
        } else {
            next.push_back(std::make_unique<Param>(name));
        }
    }
    // Kept parameters stay at the same address, so references to them remain valid; those to
    // dropped parameters do not.
    params_ = std::move(next);
}

Param& Query::param(int i) { return itemAt(params_, i); }
Param* Query::findParam(const std::string& name) { return findNamed(params_, name); }

Param& Query::paramByName(const std::string& name)
{
    Param* p = findParam(name);
    if (!p) throw Error("Parameter '" + name + "' not found");
    return *p;
}

std::vector<std::string> Query::paramNames() const
{
    std::vector<std::string> r;
    r.reserve(params_.size());
    for (const auto& p : params_) r.push_back(p->name());
    return r;
}

std::shared_ptr<Connection> Query::connection()
{
    if (dbName_.empty()) throw Error("Query has no database name");
    // Looked up by name at each statement, so the database may be created after the query; an
    // unknown name throws.
    Database& db = Session::defaultSession().database(dbName_);
    // Registration happens on first use, so that the database can close this query when it
    // detaches or goes away.
    if (registeredWith_ != &db) {
        if (registeredWith_) registeredWith_->removeDataSet(this);
        db.addDataSet(this);
        registeredWith_ = &db;
    }
    return db.connection();
}

namespace {
std::vector<BoundParam> boundParams(const std::vector<std::unique_ptr<Param>>& params)
{
    std::vector<BoundParam> out;
    out.reserve(params.size());
    for (const auto& p : params) {
        // Callers do this before asking for a connection, so a forgotten value fails without
        // connecting or sending anything.
        if (!p->bound()) throw Error("No value for parameter '" + p->name() + "'");
        out.push_back(BoundParam{p->name(), p->type(), p->value()});
    }
    return out;
}
} // namespace

void Query::open()
{
    // Opening an open query does nothing: the hooks do not run and the rows are not fetched again.
    // Close it first to refresh.
    if (active_) return;
    if (beforeOpen) beforeOpen(*this); // may change the text: parameters are re-derived then
    if (sql_.empty()) throw Error("No SQL statement available");
    std::vector<BoundParam> bound = boundParams(params_);
    ResultSet rs = executeWiped(*connection(), sqlText(), bound);
    // The statement has already run by this point, so whatever it did on the server is not
    // prevented by this error; use execSql() for such statements.
    if (rs.columns.empty()) throw Error("The statement returned no result set");

    // Nothing of the query's result state changes before this line, so a failure above leaves it
    // closed. Field pointers taken from an earlier open are dead after it.
    fields_.clear();
    fields_.reserve(rs.columns.size());
    for (size_t i = 0; i < rs.columns.size(); ++i)
        fields_.push_back(std::make_unique<Field>(this, static_cast<int>(i), rs.columns[i].name, rs.columns[i].type));
    rows_ = std::move(rs.rows);
    rowsAffected_ = rs.rowsAffected;
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    // Set before afterOpen, so that the hook can already read fields and move the cursor.
    active_ = true;
    if (afterOpen) afterOpen(*this);
}

void Query::execSql()
{
    // Ends an open result first. Unlike open(), this runs neither beforeOpen nor afterOpen, and it
    // keeps only the affected row count.
    close();
    if (sql_.empty()) throw Error("No SQL statement available");
    std::vector<BoundParam> bound = boundParams(params_);
    ResultSet rs = executeWiped(*connection(), sqlText(), bound);
    rowsAffected_ = rs.rowsAffected;
}

void Query::close()
{
    active_ = false;
    // Destroys the Field objects, so pointers and references to them end here. The text, the
    // parameters and rowsAffected_ survive.
    fields_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    cur_ = -1;
    eof_ = true;
    bof_ = true;
}

void Query::first()
{
    if (!active_) closedDataSet();
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
}

void Query::next()
{
    if (!active_) closedDataSet();
    if (cur_ + 1 < static_cast<int>(rows_.size())) {
        ++cur_;
        bof_ = false;
        eof_ = false;
    } else {
        // The cursor stays on the last row: with three rows, next() from row 2 leaves cur_ at 2
        // and only raises eof, so fields still read that row.
        eof_ = true;
    }
}

void Query::prior()
{
    if (!active_) closedDataSet();
    if (cur_ > 0) {
        --cur_;
        eof_ = false;
        bof_ = false;
    } else {
        // Mirrors next(): on row 0, or without rows, the cursor stays and only bof changes.
        bof_ = true;
    }
}

void Query::last()
{
    if (!active_) closedDataSet();
    cur_ = static_cast<int>(rows_.size()) - 1;
    // eof is set at once, not after a further next(), so a loop that tests eof() right after
    // last() does not run. Walk back with prior().
    eof_ = true;
    bof_ = rows_.empty();
}

// A closed query reports both ends, so loops on either flag stop instead of throwing.
bool Query::eof() const { return !active_ || eof_; }
bool Query::bof() const { return !active_ || bof_; }
int Query::recordCount() const { return active_ ? static_cast<int>(rows_.size()) : 0; }
int Query::recNo() const { return active_ ? cur_ : -1; }

void Query::moveTo(int row)
{
    if (!active_) closedDataSet();
    // std::clamp needs its lower bound not above the upper one, which would be -1 here without
    // rows.
    if (rows_.empty()) return;
    int n = static_cast<int>(rows_.size());
    cur_ = std::clamp(row, 0, n - 1);
    // The flags use the requested row, not the clamped one. With three rows, 5 lands on row 2 with
    // eof set, 2 lands on the same row without it, and both 0 and -1 land on row 0 with bof set.
    bof_ = row <= 0;
    eof_ = row >= n;
}

int Query::fieldCount() const { return static_cast<int>(fields_.size()); }

Field& Query::field(int i) { return itemAt(fields_, i); }
Field* Query::findField(const std::string& name) { return findNamed(fields_, name); }

Field& Query::fieldByName(const std::string& name)
{
    Field* f = findField(name);
    if (!f) throw Error("Field '" + name + "' not found");
    return *f;
}

const Variant& Query::cell(int row, int col) const
{
    // The reference points into rows_ and lasts until the query is closed. An index outside the
    // result throws std::out_of_range rather than db::Error; a negative one wraps to a huge value
    // and fails the same way.
    return rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(col));
}

} // namespace db
