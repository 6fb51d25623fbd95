// Embedded SQLite driver: serves the ERP database of development and demo
// deployments.  Statements arrive in the Oracle dialect; each distinct text
// is translated once (process-wide cache) and prepared once per connection
// (per-connection cache), then bound by parameter name and run.
#include "db/driver.h"
#include "db/lru_cache_p.h"
#include "db/oracle/translate_p.h"
#include "db/pg_dialect.h"
#include "db/sqlite_server.h"
#include "db/sqlite_statement.h"
#include "text/secrets.h"
#include "text/strings.h"

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <sys/stat.h>

namespace db {

namespace sqlite {

namespace {

// Guards the two hooks and the clock below. Users copy the function out under the lock and call
// the copy after letting go, so a slow hook blocks no other connection and a hook may itself call
// a setter without deadlock.
std::mutex g_hookMutex;
ServerInitializer g_initializer;
ServerFinalizer g_finalizer;
std::function<DateTime()> g_clock;
// Lets readClock() skip the mutex while no clock is installed. It is only a hint: the copy taken
// under the lock decides.
std::atomic<bool> g_hasClock{false};

// Oracle evaluates SYSDATE once per statement: while the driver runs a
// statement the clock is read once and held.
thread_local int t_clockDepth = 0;
// Holds a meaningful value only while t_clockDepth is above zero on this thread.
thread_local DateTime t_statementNow = 0;

} // namespace

void setServerInitializer(ServerInitializer init)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_initializer = std::move(init);
}

void setServerFinalizer(ServerFinalizer fin)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_finalizer = std::move(fin);
}

void setServerClock(std::function<DateTime()> clock)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_clock = std::move(clock);
    // An empty function turns the flag off, which sends readClock() back to the local time.
    g_hasClock = static_cast<bool>(g_clock);
}

namespace {
DateTime readClock()
{
    if (g_hasClock.load(std::memory_order_acquire)) {
        std::function<DateTime()> c;
        {
            std::lock_guard<std::mutex> lock(g_hookMutex);
            c = g_clock;
        }
        // The clock may have been removed between the flag test and the copy; an empty copy falls
        // through to the local time.
        if (c) return c();
    }
    return localNow();
}

// Holds the server clock for the duration of one statement (nested
// statements run by server routines see the same instant).
class StatementClock {
public:
    StatementClock()
    {
        // Only the step from 0 to 1 reads the clock. A nested statement goes from 1 to 2 and keeps
        // the instant already held.
        if (t_clockDepth++ == 0) t_statementNow = readClock();
    }
    ~StatementClock() { --t_clockDepth; }
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;
};
} // namespace

// Inside a statement this gives the held instant, however long the statement runs; outside one,
// each call reads the clock afresh.
DateTime serverNow()
{
    if (t_clockDepth > 0) return t_statementNow;
    return readClock();
}

// With no handle to ask, the words come from the result code alone. The text is built at once
// because later calls on the same connection replace SQLite's message.
std::string errorText(sqlite3* db, int rc)
{
    const char* said = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const std::string words = said ? said : sqlite3_errstr(rc);
    // Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY. Without the mask such variants would miss their case.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "ORA-30006: resource busy; acquire with WAIT timeout expired (" + words + ")";
    case SQLITE_FULL: return "ORA-01652: unable to extend temp segment (" + words + ")";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "ORA-01578: ORACLE data block corrupted (" + words + ")";
    default: return words;
    }
}

// Works character by character: Erp."Pkg".Run becomes ERP__PKG__RUN. A dot inside quotes is turned
// into two underscores like any other.
std::string flattenName(const std::string& dottedName)
{
    std::string out;
    out.reserve(dottedName.size() + 4);
    for (char c : dottedName) {
        if (c == '.') {
            out += "__";
        } else if (c == '"') {
            continue; // quoted parts name the same object
        } else {
            out += text::upperAscii(c);
        }
    }
    return out;
}

} // namespace sqlite

namespace {

// ------------------------------------------------------------ translations

class TranslationCache {
public:
    // A translation that carries a password is never kept: it is handed back
    // through `secret` too, for the caller to clear after use.
    std::shared_ptr<const oracle::Translation> get(const std::string& sql, const oracle::Options& options,
                                                   const std::string& schemaKey,
                                                   std::shared_ptr<oracle::Translation>& secret)
    {
        // The options shape the translation, so their key is part of the cache key: connections
        // with equal options share entries, others never see them. The separator keeps the end of
        // one part from running into the other.
        std::string key;
        key.reserve(schemaKey.size() + 1 + sql.size());
        key += schemaKey;
        key += '\x1f';
        key += sql;
        {
            std::lock_guard<std::mutex> lock(m_);
            // The shared pointer is copied while the lock is still held, so the caller's
            // translation stays alive even if the entry is later dropped from the cache.
            if (auto* held = cache_.find(key)) return *held;
        }
        // Translate outside the lock; a failure is not cached.
        auto made = std::make_shared<oracle::Translation>(oracle::translate(sql, options));
        if (made->holdsSecret()) {
            // Both pointers name the same object, so wiping through `secret` also clears what the
            // caller sees through the returned one. Wipe only after the last run.
            secret = made;
            return made;
        }
        // Two threads that miss on the same text both translate it and both get here; the caller
        // goes on with whatever put() hands back.
        std::shared_ptr<const oracle::Translation> tr = made;
        std::lock_guard<std::mutex> lock(m_);
        return cache_.put(std::move(key), std::move(tr));
    }

private:
    std::mutex m_;
    LruCache<std::string, std::shared_ptr<const oracle::Translation>> cache_{512};
};

TranslationCache& translationCache()
{
    static TranslationCache cache;
    return cache;
}

// ------------------------------------------------------------ column types

FieldType typeFromDecl(const char* decl)
{
    // SQLite gives no declared type for a column that is an expression rather than a plain table
    // column.
    if (!decl) return FieldType::Unknown;
    std::string d = text::toUpperAscii(decl);
    auto p = d.find('(');
    // Length and precision are cut off before comparing: "VARCHAR2(30)" is matched as "VARCHAR2",
    // "NUMBER(10,2)" as "NUMBER".
    if (p != std::string::npos) d.resize(p);
    while (!d.empty() && d.back() == ' ') d.pop_back();
    size_t b = d.find_first_not_of(' ');
    if (b == std::string::npos) return FieldType::Unknown;
    d = d.substr(b);
    if (d == "DATE" || d == "DATETIME" || d == "TIMESTAMP") return FieldType::DateTime;
    if (d == "INTEGER" || d == "INT" || d == "SMALLINT" || d == "BIGINT") return FieldType::Integer;
    // With the precision gone, NUMBER(10) and NUMBER(10,2) look alike, so both count as float; a
    // whole number in such a column is read as a double.
    if (d == "NUMBER" || d == "REAL" || d == "FLOAT" || d == "NUMERIC" || d == "DECIMAL" || d == "DOUBLE" ||
        d == "DOUBLE PRECISION")
        return FieldType::Float;
    if (d == "BLOB" || d == "RAW" || d == "LONG RAW") return FieldType::Blob;
    if (d == "CHAR" || d == "VARCHAR" || d == "VARCHAR2" || d == "NCHAR" || d == "NVARCHAR2" || d == "NVARCHAR" ||
        d == "TEXT" || d == "CLOB" || d == "NCLOB" || d == "CHARACTER" || d == "LONG")
        return FieldType::String;
    // An unlisted name is no error: run() then settles the type from the values with settleType().
    return FieldType::Unknown;
}

std::string columnText(sqlite3_stmt* st, int c)
{
    // The text is fetched before its length, since that call may convert the value and so change
    // the byte count. Using the length rather than a terminator keeps embedded zero bytes.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, c))) : std::string();
}

// One value of the current row, converted to the column's type where the
// stored value allows it (SQLite columns may hold any storage class).
Variant readValue(sqlite3_stmt* st, int c, FieldType ft)
{
    // The storage class is asked first: after a converting read, SQLite no longer defines what
    // sqlite3_column_type() returns.
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL: return Variant::null();
    case SQLITE_INTEGER: {
        int64_t x = sqlite3_column_int64(st, c);
        switch (ft) {
        case FieldType::Float: return Variant::fromDouble(static_cast<double>(x));
        case FieldType::Date:
        case FieldType::DateTime: return Variant::fromDate(static_cast<double>(x));
        case FieldType::String: return Variant::fromString(std::to_string(x));
        default: return integerVariant(x);
        }
    }
    case SQLITE_FLOAT: {
        double x = sqlite3_column_double(st, c);
        switch (ft) {
        case FieldType::Integer:
            // 9.2e18 lies just below 2^63 (about 9.223e18), so the cast cannot overflow. 3.0
            // becomes the integer 3; 2.5, infinities and NaN fail the test and stay doubles.
            if (x == std::trunc(x) && std::fabs(x) < 9.2e18) return integerVariant(static_cast<int64_t>(x));
            return Variant::fromDouble(x);
        case FieldType::Date:
        case FieldType::DateTime: return Variant::fromDate(x);
        // Goes through Variant so that a real number in a text column is written the way Variant
        // writes doubles elsewhere.
        case FieldType::String: return Variant::fromString(Variant::fromDouble(x).toString());
        default: return Variant::fromDouble(x);
        }
    }
    case SQLITE_TEXT: {
        std::string s = columnText(st, c);
        if (ft == FieldType::Date || ft == FieldType::DateTime) {
            DateTime d;
            // Text that does not parse as a date is not an error; it falls through and is returned
            // as the string it is.
            if (tryParseDateTime(s, d)) return Variant::fromDate(d);
        } else if (ft == FieldType::Float || ft == FieldType::Integer) {
            double d;
            if (tryParseNumber(s, d)) {
                // In an integer column the text "42" gives an integer and "42.5" a double; text
                // that is no number drops to the string return below. A row's value can therefore
                // differ in type from its column.
                if (ft == FieldType::Integer && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                    return integerVariant(static_cast<int64_t>(d));
                return Variant::fromDouble(d);
            }
        }
        return Variant::fromString(std::move(s));
    }
    case SQLITE_BLOB: {
        auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
        int n = sqlite3_column_bytes(st, c);
        if (ft == FieldType::String)
            return Variant::fromString(std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
        return Variant::fromBlob(std::vector<unsigned char>(p, p + n));
    }
    }
    return Variant::null();
}

// Type of a column whose type neither the translation, a parameter nor the
// declaration tells: from its values (a numeric column that holds any real
// value is a float column).
FieldType settleType(std::vector<std::vector<Variant>>& rows, size_t c)
{
    // The first value with a recognized type decides, and nulls are passed over. Later values
    // change the outcome only in the integer-to-float case below.
    FieldType t = FieldType::Unknown;
    bool anyReal = false;
    for (auto& r : rows) {
        const Variant& v = r[c];
        switch (v.type()) {
        case VarType::Integer:
        case VarType::Int64:
            if (t == FieldType::Unknown) t = FieldType::Integer;
            break;
        case VarType::Double:
            if (t == FieldType::Unknown) t = FieldType::Float;
            anyReal = true;
            break;
        case VarType::String:
            if (t == FieldType::Unknown) t = FieldType::String;
            break;
        case VarType::Blob:
            if (t == FieldType::Unknown) t = FieldType::Blob;
            break;
        default: break;
        }
    }
    // For 1, 2.5, 3 the first value says integer and the second sets anyReal, so the column
    // becomes float and 1 and 3 are rewritten as doubles, leaving one numeric type in the column.
    // Had 2.5 come first, the type would already be float and the integers would stay as read.
    if (t == FieldType::Integer && anyReal) {
        t = FieldType::Float;
        for (auto& r : rows) {
            Variant& v = r[c];
            if (v.type() == VarType::Integer || v.type() == VarType::Int64)
                v = Variant::fromDouble(static_cast<double>(v.toInt64()));
        }
    }
    // No rows, or nothing but nulls, gives a string column, so callers never receive Unknown from
    // here.
    return t == FieldType::Unknown ? FieldType::String : t;
}

// The parameter's declared type wins over the type of the value it holds; the value's own type is
// consulted only when the declared one is Unknown.
void bindValue(sqlite3_stmt* st, int idx, const BoundParam& p)
{
    const Variant& v = p.value;
    // Nulls are settled before the conversions below, so a missing number or date is bound as NULL
    // and not as 0.
    if (v.isEmptyOrNull()) {
        sqlite3_bind_null(st, idx);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy at once. That is needed because the callers
    // pass temporary strings that are gone before the statement is stepped.
    auto bindText = [&](const std::string& s) {
        // Oracle stores the empty string as NULL.
        if (s.empty())
            sqlite3_bind_null(st, idx);
        else
            sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    };
    switch (p.type) {
    case ParamType::Float: sqlite3_bind_double(st, idx, v.toDouble()); return;
    case ParamType::Integer: sqlite3_bind_int64(st, idx, v.toInt64()); return;
    case ParamType::String: bindText(v.toString()); return;
    case ParamType::Date:
    // Dates travel as real numbers, the form readValue() turns back into a date for a date column.
    case ParamType::DateTime: sqlite3_bind_double(st, idx, v.toDateTime()); return;
    case ParamType::Unknown: break;
    }
    if (v.isInteger() || v.type() == VarType::Boolean)
        sqlite3_bind_int64(st, idx, v.toInt64());
    else if (v.isNumeric() || v.type() == VarType::Date) // float, currency or date
        sqlite3_bind_double(st, idx, v.toDouble());
    else if (v.type() == VarType::Blob)
        sqlite3_bind_blob(st, idx, v.blob().data(), static_cast<int>(v.blob().size()), SQLITE_TRANSIENT);
    else
        bindText(v.toString());
}

// ------------------------------------------------------------ connection

std::atomic<int64_t> g_connectionIds{0};

// One open database file. A call goes from executeHeld(), which tracks nesting and cancellation,
// to executeStatements(), which translates and wraps blocks in a savepoint, to run(), which
// borrows a prepared statement, binds, steps and gives it back. The handle is opened without
// SQLite's own locking, so two threads must not run statements on it at once; running_ and
// cancelled_ are atomic so that cancel() can be called from another thread.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const ParamList& params);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    ResultSet executeHeld(const std::string& sql, const std::vector<BoundParam>& params) override;
    std::string userName() const override { return ctx_.userName; }
    void cancel() override;

private:
    ResultSet executeStatements(const std::string& sql, const std::vector<BoundParam>& params);
    // Reads the code and message of the connection's latest failure, so it must be called before
    // any other SQLite call on db_.
    [[noreturn]] void fail() const { throw Error(sqlite::errorText(db_)); }
    // A statement that carries a password is prepared for one run and
    // finalized after it, never kept.
    sqlite::Statement acquire(const std::string& sql, bool secret = false);
    void release(const std::string& sql, sqlite::Statement st, bool secret = false);
    void exec(const char* sql);
    // Returns the number of rows changed, or 0 for a statement that yields rows. Rows are
    // collected only when `out` is given; otherwise they are stepped through and dropped.
    int run(const oracle::SqlStatement& s, const std::vector<BoundParam>& params, ResultSet* out);
    void closeDb();

    // Null once closed; executeHeld() refuses to work then, and closeDb() does nothing the second
    // time.
    sqlite3* db_ = nullptr;
    sqlite::ConnectionContext ctx_;
    oracle::Options options_;
    // Key of options_ in the shared translation cache. It must be recomputed if options_ ever
    // changes after construction, or translations made for other options would be reused.
    std::string schemaKey_;

    // Prepared statements by their text, kept while not in use.
    LruCache<std::string, sqlite::Statement> statements_{64};

    // Statements of the application running now (a server routine's own
    // statements run inside one of them), and whether cancel() stopped one.
    std::atomic<int> running_{0};
    // Cleared when an outermost call starts, set by cancel(), and consumed when that outermost
    // call fails.
    std::atomic<bool> cancelled_{false};
    int depth_ = 0; // nested execute() calls (server routines calling back)
};

const char* const kCancelledText = "ORA-01013: user requested cancel of current operation";

SqliteConnection::SqliteConnection(const ParamList& params)
{
    ctx_.path = params.value("SERVER NAME");
    ctx_.userName = params.value("USER NAME");
    ctx_.password = params.value("PASSWORD");
    ctx_.id = ++g_connectionIds;
    if (ctx_.path.empty()) throw Error("Unable to connect: the parameter SERVER NAME names no database");
    struct stat sb { };
    // Checked before opening so that a missing path or a directory gets a clear message; the name
    // is masked in it.
    if (::stat(ctx_.path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
        throw Error("Unable to connect: database file '" + text::maskedDatabaseName(ctx_.path) + "' not found");
    // SQLite would take an empty file for a new database, and the first
    // server routine would be reported missing.
    if (sb.st_size == 0)
        throw Error("Unable to connect: database file '" + text::maskedDatabaseName(ctx_.path) +
                    "' is empty (not an ERP database)");

    // Without the CREATE flag SQLite never makes a new file, even if the file disappears after the
    // check above.
    int rc = sqlite3_open_v2(ctx_.path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails. The message is read from it
        // first, then the handle is closed.
        std::string msg = sqlite::errorText(db_, rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error("Unable to connect: " + msg);
    }
    // The destructor does not run for an object whose constructor throws, so each failure from
    // here on has to close the handle itself.
    try {
        sqlite3_extended_result_codes(db_, 1);
        // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        // Turns off SQLite's habit of reading an unknown double-quoted name as a string literal,
        // so a misspelled quoted column is an error, as in Oracle, and not a constant.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        // SQLite keeps this setting per connection, so it has to be made for each one opened.
        exec("PRAGMA foreign_keys = ON");
        exec("PRAGMA case_sensitive_like = ON"); // Oracle's LIKE tells case apart
        oracle::registerBuiltins(db_, ctx_.userName);
        sqlite::ServerInitializer init;
        {
            std::lock_guard<std::mutex> lock(sqlite::g_hookMutex);
            init = sqlite::g_initializer;
        }
        // A throw here refuses the connection: the catch below closes the file and passes the
        // error on.
        if (init) init(db_, ctx_);

        // Known schema names, when the database lists them.
        if (sqlite::Statement(
                db_, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND upper(name) = 'ORA_SCHEMAS'")
                .step()) {
            // The table is optional; without it options_.schemas stays empty.
            sqlite::Statement names(db_, "SELECT NAME FROM ORA_SCHEMAS");
            while (names.step()) {
                std::string s = text::toUpperAscii(columnText(names.get(), 0));
                if (!s.empty()) options_.schemas.push_back(s);
            }
        }
        // Faster forms of routines over rows, when the database lists them.
        if (sqlite::Statement(db_,
                              "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND upper(name) = "
                              "'ORA_ROUTINE_FORMS'")
                .step()) {
            // The sorting gives the list a fixed order, independent of how the rows happen to be
            // stored.
            sqlite::Statement forms(db_,
                                    "SELECT upper(ROUTINE_NAME), upper(OBJECT_NAME), upper(KEY_COLUMN), FORM "
                                    "FROM ORA_ROUTINE_FORMS ORDER BY 1, 2, 3");
            while (forms.step())
                options_.routineForms.push_back({columnText(forms.get(), 0), columnText(forms.get(), 1),
                                                 columnText(forms.get(), 2), columnText(forms.get(), 3)});
        }
        // Comes last because it must cover the schemas and routine forms just read.
        schemaKey_ = oracle::optionsKey(options_);
    } catch (...) {
        // This also runs the finalizer, which may therefore meet a connection whose initializer
        // failed halfway or never ran.
        closeDb();
        throw;
    }
}

SqliteConnection::~SqliteConnection() { closeDb(); }

void SqliteConnection::closeDb()
{
    if (!db_) return;
    sqlite::ServerFinalizer fin;
    {
        std::lock_guard<std::mutex> lock(sqlite::g_hookMutex);
        fin = sqlite::g_finalizer;
    }
    if (fin) {
        try {
            // Runs while the handle is still open, so the hook can execute statements on it.
            fin(db_, ctx_);
        } catch (...) {
            // closing goes on whatever the server's clean-up says
        }
    }
    // Cached statements are finalized before the close; with any left, sqlite3_close_v2() would
    // keep the connection alive until the last one goes.
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteConnection::exec(const char* sql)
{
    char* err = nullptr;
    if (const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
        // SQLite allocates this text and the caller must free it. The error thrown is built from
        // the handle instead, so that it carries the Oracle codes of errorText().
        sqlite3_free(err);
        throw Error(sqlite::errorText(db_, rc));
    }
}

// Gives a statement ready to bind, from the cache or newly prepared. The caller owns it until it
// hands it back through release().
sqlite::Statement SqliteConnection::acquire(const std::string& sql, bool secret)
{
    // Taken out while in use, so that a nested run of the same text (a
    // server routine calling back) prepares its own.
    if (!secret)
        if (auto held = statements_.take(sql)) return std::move(*held);
    // Points into `sql` itself, so it is valid only as long as that string is.
    const char* tail = nullptr;
    sqlite::Statement st;
    try {
        st = sqlite::Statement(db_, sql, secret ? 0 : SQLITE_PREPARE_PERSISTENT, &tail);
    } catch (const Error& e) {
        // SET ROLE on a file the ERP's server does not serve.
        if (sql.rfind("SELECT ORA_SET_ROLE(", 0) == 0 &&
            std::string_view(e.what()).find("no such function") != std::string_view::npos)
            throw Error("ORA-01919: role does not exist: database file '" + text::maskedDatabaseName(ctx_.path) +
                        "' holds no ERP objects (not an ERP database)");
        throw;
    }
    if (!st) throw Error("ORA-00900: invalid SQL statement"); // nothing but blanks or comments
    // One text is one statement: anything after the first is refused, never
    // silently dropped.
    for (const char* p = tail; p && p < sql.c_str() + sql.size(); ++p) {
        // "DELETE FROM T; " passes, while "DELETE FROM T; DELETE FROM U" stops at the second D. A
        // comment after the semicolon is refused too.
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';') continue;
        throw Error("ORA-00933: SQL command not properly ended");
    }
    return st;
}

void SqliteConnection::release(const std::string& sql, sqlite::Statement st, bool secret)
{
    // Done before caching: the reset ends the run and frees its locks, and clearing the bindings
    // keeps one run's values from reaching the next.
    st.rewind();
    // A nested run of the same text may have put its own copy back already. The surplus statement,
    // like one with a secret, is finalized when `st` goes out of scope.
    if (!secret && !statements_.contains(sql)) statements_.put(sql, std::move(st));
}

void SqliteConnection::cancel()
{
    // Only a statement of the application is stopped, never the driver's
    // own clean-up of a block (ROLLBACK TO).  SQLite stops every statement
    // of the connection until none runs any more.
    if (running_.load() > 0) {
        // Set before the interrupt, so that the thread whose statement fails already finds the
        // flag and reports a cancel.
        cancelled_ = true;
        sqlite3_interrupt(db_);
    }
}

int SqliteConnection::run(const oracle::SqlStatement& s, const std::vector<BoundParam>& params, ResultSet* out)
{
    // Counts this run from before the preparation until after the statement is given back, on
    // failure as well.
    struct Running {
        std::atomic<int>& n;
        explicit Running(std::atomic<int>& count) : n(count) { ++n; }
        ~Running() { --n; }
    } running{running_};
    sqlite::Statement held = acquire(s.sql, s.holdsSecret);
    // Declared after `held`, so it is destroyed first and can still move the statement back. It
    // also runs when binding or stepping throws; fail() has built its message by then, before the
    // reset.
    struct Releaser {
        SqliteConnection* c;
        const std::string& sql;
        sqlite::Statement& st;
        bool secret;
        ~Releaser() { c->release(sql, std::move(st), secret); }
    } releaser{this, s.sql, held, s.holdsSecret};
    sqlite3_stmt* st = held.get();

    // SQLite numbers parameters from 1, while paramNames starts at 0. Where the translation gives
    // no name, SQLite's own is used without its prefix character: ":ID" is looked up as "ID".
    const int nParams = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= nParams; ++i) {
        std::string name;
        if (static_cast<size_t>(i) <= s.paramNames.size())
            name = s.paramNames[static_cast<size_t>(i) - 1];
        else if (const char* pn = sqlite3_bind_parameter_name(st, i))
            name = pn + 1;
        const BoundParam* p = findBound(params, name);
        if (!p) throw Error("No value for parameter '" + name + "'");
        bindValue(st, i, *p);
    }

    const int nCols = sqlite3_column_count(st);
    if (out && s.returnsRows && nCols > 0) {
        out->columns.resize(static_cast<size_t>(nCols));
        std::vector<FieldType> types(static_cast<size_t>(nCols), FieldType::Unknown);
        for (int c = 0; c < nCols; ++c) {
            auto uc = static_cast<size_t>(c);
            // Sources are tried from most to least specific: the translation's hint, the type of
            // the parameter the column echoes, then the table declaration. What is still Unknown
            // waits for the values.
            FieldType t = FieldType::Unknown;
            if (uc < s.columnHints.size()) t = s.columnHints[uc];
            if (t == FieldType::Unknown && uc < s.columnParams.size() && !s.columnParams[uc].empty()) {
                if (const BoundParam* p = findBound(params, s.columnParams[uc])) t = typeFromParam(p->type);
            }
            if (t == FieldType::Unknown) t = typeFromDecl(sqlite3_column_decltype(st, c));
            types[uc] = t;
            out->columns[uc].type = t;
            if (uc < s.columnNames.size() && !s.columnNames[uc].empty()) {
                out->columns[uc].name = s.columnNames[uc];
            } else {
                const char* n = sqlite3_column_name(st, c);
                out->columns[uc].name = n ? n : "";
            }
        }
        int rc;
        // All rows are copied out before returning, so the result does not depend on the
        // statement, which may be reused right away.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<Variant> row;
            row.reserve(static_cast<size_t>(nCols));
            for (int c = 0; c < nCols; ++c) row.push_back(readValue(st, c, types[static_cast<size_t>(c)]));
            out->rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) fail();
        // Possible only now, since settleType() needs all the rows. Values of these columns were
        // read in their stored type.
        for (int c = 0; c < nCols; ++c) {
            auto uc = static_cast<size_t>(c);
            if (types[uc] == FieldType::Unknown) out->columns[uc].type = settleType(out->rows, uc);
        }
        return 0;
    }

    int rc;
    // Rows are stepped through even though nobody reads them, because functions called by the
    // statement take effect only as it runs.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE) fail();
    // sqlite3_changes64() keeps the count of an earlier change when a statement changes nothing
    // itself, so read-only statements and those with result columns report 0.
    return (nCols == 0 && !sqlite3_stmt_readonly(st)) ? static_cast<int>(sqlite3_changes64(db_)) : 0;
}

ResultSet SqliteConnection::executeHeld(const std::string& sql, const std::vector<BoundParam>& params)
{
    if (!db_) throw Error("Connection is closed");
    // Only an outermost call clears the flag; a nested one would otherwise erase a cancel meant
    // for the statement around it.
    if (depth_ == 0) cancelled_ = false;
    ++depth_;
    try {
        ResultSet rs = executeStatements(sql, params);
        --depth_;
        return rs;
    } catch (const Error&) {
        // Each way out must undo the increment, or later calls would count as nested. A nested
        // failure is passed on unchanged; only the outermost call replaces it with the cancel
        // message, and exchange() consumes the flag.
        --depth_;
        // A stopped statement fails with SQLite's "interrupted", or with
        // whatever a server routine made of it.
        if (depth_ == 0 && cancelled_.exchange(false)) throw Error(kCancelledText);
        throw;
    } catch (...) {
        --depth_;
        throw;
    }
}

ResultSet SqliteConnection::executeStatements(const std::string& sql, const std::vector<BoundParam>& params)
{
    // Stays null unless the translation carries a password; the guard below then wipes it after
    // the run, also when the run throws.
    std::shared_ptr<oracle::Translation> secret;
    std::shared_ptr<const oracle::Translation> tr = translationCache().get(sql, options_, schemaKey_, secret);
    struct Wipe {
        std::shared_ptr<oracle::Translation>& t;
        ~Wipe()
        {
            if (t) t->wipe();
        }
    } wipe{secret};
    // Spans the whole text, so all statements of a block see the same SYSDATE.
    sqlite::StatementClock clock;
    ResultSet rs;
    // A text that translates to no statements succeeds with an empty result.
    if (tr->statements.empty()) return rs;
    if (tr->statements.size() == 1) {
        // A single statement needs no savepoint, since SQLite undoes a failed one by itself; this
        // is also the only path that returns rows.
        rs.rowsAffected = run(tr->statements.front(), params, &rs);
        return rs;
    }
    // A block runs whole or not at all.
    exec("SAVEPOINT est026_block");
    try {
        // Changed rows are added up over the block: statements changing 2 and 3 rows report 5. Any
        // rows they yield are discarded.
        for (const auto& s : tr->statements) rs.rowsAffected += run(s, params, nullptr);
    } catch (...) {
        try {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow.
            // Nested blocks can share the name because SQLite picks the innermost savepoint so
            // called.
            exec("ROLLBACK TO est026_block");
            exec("RELEASE est026_block");
        } catch (...) {
            // the statement's own failure is the one to report
        }
        throw;
    }
    // When no transaction was open before the block, this release is what commits it.
    exec("RELEASE est026_block");
    return rs;
}

} // namespace

// Names match without regard to case and the first match wins. The pointer leads into `params` and
// is valid only while that vector is unchanged; null means no such parameter.
const BoundParam* findBound(const std::vector<BoundParam>& params, const std::string& name)
{
    for (const auto& p : params)
        if (text::equalsIgnoreCase(p.name, name)) return &p;
    return nullptr;
}

// Takes the narrowest type that fits: 2147483647 becomes a 32-bit integer, 2147483648 a 64-bit
// one.
Variant integerVariant(int64_t x)
{
    if (x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max())
        return Variant::fromInteger(static_cast<int32_t>(x));
    return Variant::fromInt64(x);
}

FieldType typeFromParam(ParamType t)
{
    switch (t) {
    case ParamType::Float: return FieldType::Float;
    case ParamType::Integer: return FieldType::Integer;
    case ParamType::String: return FieldType::String;
    case ParamType::Date: return FieldType::Date;
    case ParamType::DateTime: return FieldType::DateTime;
    case ParamType::Unknown: break;
    }
    return FieldType::Unknown;
}

// Default for connections that do not override it, the embedded one among them.
Connection::Sent Connection::describe(const std::string&, const std::vector<BoundParam>&)
{
    throw Error("This connection does not reach a database server");
}

// Picks the driver from DRIVER and, when that is empty or ORACLE, from the form of SERVER NAME.
// ORACLE with a file path opens the embedded database, since both drivers here take Oracle-dialect
// texts; an explicit SQLITE skips the URI test and always treats the name as a path.
std::shared_ptr<Connection> connectDriver(const ParamList& params)
{
    std::string driver = text::toUpperAscii(params.value("DRIVER"));
    // a server URI names a PostgreSQL database; a path stays an embedded file
    if (driver == "POSTGRESQL" ||
        ((driver.empty() || driver == "ORACLE") && pg::isServerUri(params.value("SERVER NAME"))))
        return pg::connect(params);
    if (!driver.empty() && driver != "SQLITE" && driver != "ORACLE")
        throw Error("Unknown database driver '" + params.value("DRIVER") + "'");
    return std::make_shared<SqliteConnection>(params);
}

} // namespace db
