// The development ERP database on a PostgreSQL server: creation of the
// database, its schema, roles and demo data (loaded with COPY).

#include "db/pg_dialect.h"
#include "erp_pg.h"

#include "demo_sink.h"
#include "pg_schema.h"

#include "db/variant.h"

#include <libpq-fe.h>

#include "text/numbers.h"
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace erp::pg {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("demo database: " + what); }

std::string serverMessage(PGconn* c)
{
    std::string m = c ? PQerrorMessage(c) : "out of memory";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

// One statement with bound text parameters; throws with the server's text.
Result run(PGconn* c, const std::string& sql, const std::vector<const char*>& params, const char* what)
{
    Result r(
        PQexecParams(c, sql.c_str(), static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0));
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(std::string(what) + ": " + serverMessage(c));
    return r;
}

// Runs a statement that may fail; "" on success, else the SQLSTATE, with
// the server's primary message (never the statement) in message.
std::string sqlState(PGconn* c, const std::string& sql, std::string* message = nullptr)
{
    Result r(PQexec(c, sql.c_str()));
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return "";
    const char* s = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    const char* m = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (message) *message = m ? m : "connection lost";
    return s ? s : "XX000";
}

std::string ident(PGconn* c, const std::string& name)
{
    char* q = PQescapeIdentifier(c, name.c_str(), name.size());
    if (!q) fail("bad name: " + serverMessage(c));
    std::string out = q;
    PQfreemem(q);
    return out;
}

std::string literal(PGconn* c, const std::string& text)
{
    char* q = PQescapeLiteral(c, text.c_str(), text.size());
    if (!q) fail("bad text: " + serverMessage(c));
    std::string out = q;
    PQfreemem(q);
    return out;
}

// --- URI -----------------------------------------------------------------

struct Target {
    std::vector<std::string> keys, values; // connection options of the URI
    std::string dbname;
};

Target parseUri(const std::string& uri)
{
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
    if (!opts) {
        std::string m = err ? err : "out of memory";
        if (err) PQfreemem(err);
        while (!m.empty() && m.back() == '\n') m.pop_back();
        fail("invalid database URI: " + m);
    }
    Target t;
    bool password = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val) continue;
        const std::string k = o->keyword;
        if (k == "password") {
            password = true;
        } else if (k == "dbname") {
            t.dbname = o->val;
        } else {
            t.keys.push_back(k);
            t.values.push_back(o->val);
        }
    }
    PQconninfoFree(opts);
    if (password)
        fail("the database URI must not contain a password: use the settings file (PASSWORD) or a libpq password "
             "file");
    if (t.dbname.empty()) fail("the database URI names no database");
    if (t.dbname == "postgres" || t.dbname == "template0" || t.dbname == "template1")
        fail("'" + t.dbname + "' is a server's own database, not a place for an ERP database");
    return t;
}

Conn connectTo(const Target& t, const std::string& dbname)
{
    std::vector<const char*> k, v;
    for (size_t i = 0; i < t.keys.size(); ++i) {
        k.push_back(t.keys[i].c_str());
        v.push_back(t.values[i].c_str());
    }
    k.push_back("dbname");
    v.push_back(dbname.c_str());
    k.push_back("application_name");
    v.push_back("est026-erp");
    k.push_back(nullptr);
    v.push_back(nullptr);
    Conn c(PQconnectdbParams(k.data(), v.data(), 0));
    if (!c || PQstatus(c.get()) != CONNECTION_OK) fail("cannot connect to " + dbname + ": " + serverMessage(c.get()));
    run(c.get(), "SET client_min_messages = warning", {}, "session set-up");
    return c;
}

// --- COPY sink -----------------------------------------------------------

// "SCHEMA__NAME" of the generator as "SCHEMA"."NAME".
std::string qualified(const std::string& table)
{
    const size_t p = table.find("__");
    if (p == std::string::npos) return "public.\"" + table + "\"";
    return "\"" + table.substr(0, p) + "\".\"" + table.substr(p + 2) + "\"";
}

void appendDate(std::string& out, double day)
{
    const long long secs = std::llround(day * 86400.0);
    long long days = secs / 86400;
    long long rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y, m, d, hh, mi, ss;
    db::decodeDateTime(static_cast<double>(days), y, m, d, hh, mi, ss);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02lld:%02lld:%02lld", y, m, d, rest / 3600, rest / 60 % 60,
                  rest % 60);
    out += buf;
}

void appendText(std::string& out, const std::string& s)
{
    for (char ch : s) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
}

class CopyTable : public demo::TableWriter {
public:
    CopyTable(PGconn* c, const std::string& table, const std::vector<std::string>& columns) : c_(c)
    {
        command_ = "COPY " + qualified(table) + " (";
        for (size_t k = 0; k < columns.size(); ++k) command_ += (k ? ", \"" : "\"") + columns[k] + "\"";
        command_ += ") FROM STDIN";
        buffer_.reserve(kChunk + 4096);
    }
    void row(const std::vector<demo::Cell>& cells) override
    {
        char num[64];
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k) buffer_ += '\t';
            const demo::Cell& c = cells[k];
            switch (c.kind) {
            case demo::Cell::Null: buffer_ += "\\N"; break;
            case demo::Cell::Int:
                std::snprintf(num, sizeof num, "%lld", static_cast<long long>(c.i));
                buffer_ += num;
                break;
            case demo::Cell::Real: buffer_ += text::significantText(c.d, 15); break;
            case demo::Cell::Date: appendDate(buffer_, c.d); break;
            case demo::Cell::Text: appendText(buffer_, c.s); break;
            case demo::Cell::Blob: {
                static const char* hex = "0123456789abcdef";
                buffer_ += "\\\\x";
                for (uint8_t b : c.b) {
                    buffer_ += hex[b >> 4];
                    buffer_ += hex[b & 15];
                }
                break;
            }
            }
        }
        buffer_ += '\n';
        if (buffer_.size() >= kChunk) send();
    }
    void finish() override
    {
        if (!buffer_.empty()) send();
    }

private:
    static constexpr size_t kChunk = 4 << 20;

    void send()
    {
        Result r(PQexec(c_, command_.c_str()));
        if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN) fail("cannot load " + command_ + ": " + serverMessage(c_));
        if (PQputCopyData(c_, buffer_.data(), static_cast<int>(buffer_.size())) != 1 || PQputCopyEnd(c_, nullptr) != 1)
            fail("cannot load data: " + serverMessage(c_));
        bool ok = true;
        while (PGresult* res = PQgetResult(c_)) {
            if (PQresultStatus(res) != PGRES_COMMAND_OK) ok = false;
            PQclear(res);
        }
        if (!ok) fail("cannot load data: " + serverMessage(c_));
        buffer_.clear();
    }

    PGconn* c_;
    std::string command_;
    std::string buffer_;
};

class CopySink : public demo::Sink {
public:
    explicit CopySink(PGconn* c) : c_(c) { }
    std::unique_ptr<demo::TableWriter> table(const std::string& table, const std::vector<std::string>& columns) override
    {
        return std::make_unique<CopyTable>(c_, table, columns);
    }
    // The server keeps the users' passwords as SCRAM verifiers.
    bool storesLoginHashes() const override { return false; }

private:
    PGconn* c_;
};

// --- roles -----------------------------------------------------------------

const char* const kRoleName = "NORVA_USER";

std::string roleName(const std::string& userName)
{
    std::string r;
    for (char ch : userName) r += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const bool ok = !r.empty() && r.size() <= 63 && std::isalpha(static_cast<unsigned char>(r[0])) &&
        r.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#") == std::string::npos;
    if (!ok) fail("user name '" + userName + "' is not a valid role name (letters, digits, _ $ #; a letter first)");
    if (r == kRoleName) fail("user name '" + userName + "' is the name of the ERP's role");
    return r;
}

struct LoginRole {
    std::string name;
    const std::string* password;
    bool active;
};

// Creates or resets the login roles; adds the names it created anew to
// created (as it goes, so that a failure can drop them).
void createRoles(PGconn* admin, const std::vector<LoginRole>& users, std::vector<std::string>& created)
{
    const std::string group = ident(admin, kRoleName);
    std::string message;
    if (const std::string st = sqlState(admin, "CREATE ROLE " + group + " NOLOGIN", &message);
        !st.empty() && st != "42710" && st != "23505")
        fail("cannot create role " + std::string(kRoleName) + ": " + message);
    // Altered only when needed: creations running side by side on one server
    // would otherwise update the same catalog row at once.
    Result g = run(admin, "SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1 AND rolcanlogin", {kRoleName}, "roles");
    if (PQntuples(g.get()) > 0) run(admin, "ALTER ROLE " + group + " NOLOGIN", {}, "role NORVA_USER");
    for (const auto& u : users) {
        const char* p[] = {u.name.c_str()};
        Result r = run(
            admin,
            "SELECT rolsuper OR rolcreaterole OR rolreplication OR rolbypassrls FROM pg_catalog.pg_roles WHERE rolname = $1",
            {p[0]}, "roles");
        if (PQntuples(r.get()) == 1 && std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0)
            fail("the role " + u.name + " administers the server; it cannot become an ERP user");
        char* verifier = PQencryptPasswordConn(admin, u.password->c_str(), u.name.c_str(), "scram-sha-256");
        if (!verifier) fail("cannot compute the password verifier: " + serverMessage(admin));
        const std::string v = literal(admin, verifier);
        PQfreemem(verifier);
        const std::string who = ident(admin, u.name);
        const std::string attrs = std::string(u.active ? " LOGIN" : " NOLOGIN") +
            " NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS INHERIT CONNECTION LIMIT -1 "
            "VALID UNTIL 'infinity' PASSWORD " +
            v;
        // The statements carry the verifier: errors report the server's
        // primary message only, never the statement.
        const std::string st =
            PQntuples(r.get()) == 0 ? sqlState(admin, "CREATE ROLE " + who + attrs, &message) : std::string("42710");
        if (st.empty()) {
            created.push_back(u.name);
        } else if (st == "42710" || st == "23505") {
            if (!sqlState(admin, "ALTER ROLE " + who + " WITH" + attrs, &message).empty())
                fail("cannot reset role " + u.name + ": " + message);
        } else {
            fail("cannot create role " + u.name + ": " + message);
        }
        run(admin, "GRANT " + group + " TO " + who, {}, "role membership");
    }
}

// The owner of the routines that run with more than their caller's rights
// (SECURITY DEFINER): a NOLOGIN role of this database alone, never the
// administrator running the creation.  One left by an earlier creation of
// the same database is reset; a role of that name that can log in,
// administers the server or belongs to other roles is refused.
void createRoutineOwner(PGconn* admin, const std::string& owner, std::vector<std::string>& created)
{
    Result r = run(admin,
                   "SELECT rolcanlogin OR rolsuper OR rolcreaterole OR rolcreatedb OR rolreplication OR rolbypassrls "
                   "OR EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m WHERE m.member = a.oid) "
                   "FROM pg_catalog.pg_roles a WHERE a.rolname = $1",
                   {owner.c_str()}, "roles");
    const std::string who = ident(admin, owner);
    const std::string attrs =
        " NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS NOINHERIT PASSWORD NULL";
    if (PQntuples(r.get()) == 1) {
        if (std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0)
            fail("the role " + owner +
                 " exists and can log in, has rights on the server or belongs to other roles; it cannot own the "
                 "database's routines");
        run(admin, "ALTER ROLE " + who + " WITH" + attrs, {}, "routine owner");
        // nobody keeps a way to act as it
        Result m = run(admin,
                       "SELECT m.member::pg_catalog.regrole::text FROM pg_catalog.pg_auth_members m "
                       "JOIN pg_catalog.pg_roles a ON a.oid = m.roleid WHERE a.rolname = $1",
                       {owner.c_str()}, "roles");
        for (int i = 0; i < PQntuples(m.get()); ++i)
            run(admin, "REVOKE " + who + " FROM " + PQgetvalue(m.get(), i, 0), {}, "routine owner");
        return;
    }
    std::string message;
    if (const std::string st = sqlState(admin, "CREATE ROLE " + who + attrs, &message); !st.empty())
        fail("cannot create role " + owner + ": " + message);
    created.push_back(owner);
}

// Hands the SECURITY DEFINER routines over to their owner, which may read
// the role hashes and compute bcrypt, nothing else.  Changing a routine's
// owner asks, of one who is no superuser, membership in the new owner and
// the owner's right to create in the routine's schema: both are given for
// the change only.
void handOverRoutines(PGconn* c, const std::string& owner)
{
    const std::string who = ident(c, owner);
    std::string sql;
    sql += "GRANT " + who + " TO CURRENT_USER;\n";
    sql += "GRANT CREATE ON SCHEMA public TO " + who + ";\n";
    sql += "ALTER FUNCTION public.ora_role_password_ok(text, text) OWNER TO " + who + ";\n";
    sql += "REVOKE CREATE ON SCHEMA public FROM " + who + ";\n";
    sql += "REVOKE " + who + " FROM CURRENT_USER;\n";
    sql += "GRANT USAGE ON SCHEMA public, \"NORVA\" TO " + who + ";\n";
    sql += "GRANT SELECT ON \"NORVA\".\"PAPEL\" TO " + who + ";\n";
    execScript(c, sql, "routine owner");
    // bcrypt: given where PUBLIC's right was taken (see grantRights)
    Result crypt = run(c,
                       "SELECT pg_catalog.has_function_privilege('public', p.oid, 'EXECUTE') FROM pg_catalog.pg_proc p "
                       "WHERE p.oid = 'public.crypt(text, text)'::pg_catalog.regprocedure",
                       {}, "routine owner");
    if (std::strcmp(PQgetvalue(crypt.get(), 0, 0), "f") == 0)
        run(c, "GRANT EXECUTE ON FUNCTION public.crypt(text, text) TO " + who, {}, "routine owner");
}

// Reading rights go to NORVA_USER; connecting to this database only to its
// own users (NORVA_USER is the server's, shared by every ERP database on it).
// PUBLIC keeps nothing: no use of schema public, no routine to call; the
// users may call the ERP's routines and the dialect's, not the extensions'.
void grantRights(PGconn* c, const std::string& dbname, const std::vector<LoginRole>& users)
{
    const std::string group = ident(c, kRoleName);
    const std::string db = ident(c, dbname);
    std::string members;
    for (const auto& u : users) members += (members.empty() ? "" : ", ") + ident(c, u.name);
    const std::string schemas = "\"NORVA\", \"NORVA_FIS\", \"NORVA_MAT\", \"NORVA_VEN\", \"NORVA_PCP\", \"NORVA_CST\"";
    std::string sql;
    sql += "REVOKE ALL ON DATABASE " + db + " FROM PUBLIC;\n";
    sql += "GRANT CONNECT, TEMPORARY ON DATABASE " + db + " TO " + members + ";\n";
    sql += "REVOKE ALL ON SCHEMA public FROM PUBLIC;\n";
    sql += "GRANT USAGE ON SCHEMA public, " + schemas + " TO " + group + ";\n";
    sql += "GRANT SELECT ON ALL TABLES IN SCHEMA " + schemas + " TO " + group + ";\n";
    const std::string dialectTables =
        "public.\"DUAL\", public.\"ORA_SCHEMAS\", public.\"ORA_SESSION_OBJECTS\", public.\"ORA_ROUTINE_FORMS\"";
    sql += "REVOKE ALL ON " + dialectTables + " FROM PUBLIC;\n";
    sql += "GRANT SELECT ON " + dialectTables + " TO " + group + ";\n";
    sql += "REVOKE ALL ON \"NORVA\".\"PAPEL\" FROM " + group + ", PUBLIC;\n";
    sql += "REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA " + schemas + " FROM PUBLIC;\n";
    sql += "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA " + schemas + " TO " + group + ";\n";
    // In schema public: the dialect's routines and the session's go to the
    // users; the extensions' to nobody (where the creator may take them
    // from PUBLIC: a trusted extension's belong to the server's superuser).
    const char* const publicRoutines = R"SQL(
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN SELECT p.proname, pg_catalog.pg_get_function_identity_arguments(p.oid) AS args, p.proowner,
                  EXISTS (SELECT 1 FROM pg_catalog.pg_depend d
                           WHERE d.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass
                             AND d.objid = p.oid AND d.deptype = 'e') AS extension
             FROM pg_catalog.pg_proc p
            WHERE p.pronamespace = 'public'::pg_catalog.regnamespace LOOP
    IF NOT f.extension OR pg_catalog.pg_has_role(f.proowner, 'USAGE') THEN
      EXECUTE pg_catalog.format('REVOKE ALL ON FUNCTION public.%I(%s) FROM PUBLIC', f.proname, f.args);
    END IF;
    IF NOT f.extension THEN
      EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION public.%I(%s) TO "NORVA_USER"', f.proname, f.args);
    END IF;
  END LOOP;
END $$;
)SQL";
    sql += publicRoutines;
    execScript(c, sql, "rights");
}

} // namespace

void execScript(PGconn* conn, const std::string& sql, const char* what)
{
    Result r(PQexec(conn, sql.c_str()));
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
        fail(std::string(what) + ": " + serverMessage(conn));
}

std::string routineOwnerName(const std::string& dbname)
{
    static const std::string suffix = "_routines";
    if (dbname.size() + suffix.size() <= 63) return dbname + suffix;
    // too long for the server's names: cut, told apart by a hash of the whole
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (unsigned char ch : dbname) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    std::string head = dbname.substr(0, 63 - suffix.size() - 17);
    // never half a UTF-8 character
    while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) head.pop_back();
    if (!head.empty() && (static_cast<unsigned char>(head.back()) & 0x80)) head.pop_back();
    return head + "_" + hex + suffix;
}

void installDialect(PGconn* conn) { execScript(conn, db::pg::dialectInstallSql(), "dialect"); }

DemoSummary createDemoDatabase(const std::string& uri, const DemoOptions& o)
{
    const Target t = parseUri(uri);
    std::vector<LoginRole> users;
    users.push_back({roleName(o.userName), &o.password, true});
    if (!o.restrictedPassword.empty() && !o.restrictedUserName.empty()) {
        users.push_back({roleName(o.restrictedUserName), &o.restrictedPassword, !o.restrictedInactive});
        if (users[1].name == users[0].name) fail("the restricted user must differ from the main user");
    }
    const double anchor = o.anchorDate > 0 ? std::floor(o.anchorDate) : demo::todayLocal();

    Conn admin = connectTo(t, "postgres");
    const std::string db = ident(admin.get(), t.dbname);
    {
        Result r = run(admin.get(), "SELECT 1 FROM pg_catalog.pg_database WHERE datname = $1", {t.dbname.c_str()},
                       "databases");
        if (PQntuples(r.get()) > 0) {
            if (!o.force) fail("database " + t.dbname + " already exists (use force to replace it)");
            run(admin.get(), "DROP DATABASE " + db + " WITH (FORCE)", {}, "cannot drop the existing database");
        }
    }
    run(admin.get(), "CREATE DATABASE " + db + " TEMPLATE template0 ENCODING 'UTF8'", {}, "cannot create the database");

    std::vector<std::string> newRoles;
    DemoSummary sum;
    try {
        // Dates typed as text in the session's format (dd/mm/yyyy) read day first.
        run(admin.get(), "ALTER DATABASE " + db + " SET datestyle = 'ISO, DMY'", {}, "database settings");
        Conn c = connectTo(t, t.dbname);
        installDialect(c.get());
        execScript(c.get(), pg_schema::kTables, "schema");
        execScript(c.get(), pg_schema::kRoutines, "routines");
        run(c.get(),
            "INSERT INTO \"NORVA\".\"PAPEL\" (\"NOME_PAPEL\", \"SENHA_HASH\") "
            "VALUES ('NORVA_USER', public.crypt($1, public.gen_salt('bf', 12)))",
            {o.rolePassword.c_str()}, "role password");
        CopySink sink(c.get());
        demo::generate(sink, o, anchor, sum);
        execScript(c.get(), pg_schema::kConstraints, "references and indexes");
        createRoles(admin.get(), users, newRoles);
        const std::string owner = routineOwnerName(t.dbname);
        createRoutineOwner(admin.get(), owner, newRoles);
        grantRights(c.get(), t.dbname, users); // while the creator owns every routine
        handOverRoutines(c.get(), owner);
        // (a database owner that is no superuser is told, table by table, of the
        // server's own tables it may not analyze)
        execScript(c.get(), "SET client_min_messages = error; ANALYZE; SET client_min_messages = warning",
                   "statistics");
    } catch (...) {
        sqlState(admin.get(), "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
        for (const auto& r : newRoles) sqlState(admin.get(), "DROP ROLE IF EXISTS " + ident(admin.get(), r));
        throw;
    }
    return sum;
}

} // namespace erp::pg
