// Shared helpers of the tests of the ERP database on PostgreSQL: a database
// of its own per test on the instance named by EST026_PG_ADMIN_URI (made by
// the erp code, dropped afterwards), connections as the ERP's users set up
// as the driver sets them up, small query helpers.
#pragma once

#include "erp/erp_pg.h"
#include "erp/erp_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "text/numbers.h"
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace pgtest {

namespace fs = std::filesystem;

// The alphabet must not be empty, since its size is the divisor. A length of 0 gives an empty
// string.
inline std::string randomText(size_t n, const std::string& alphabet)
{
    static std::random_device rd;
    std::string s;
    while (s.size() < n) s += alphabet[rd() % alphabet.size()];
    return s;
}
// n must be at least 1: with 0, n - 1 wraps round to the largest size_t. freshSecret(18) is one
// capital letter and 17 characters of the wider alphabet.
inline std::string freshSecret(size_t n)
{
    return randomText(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") +
        randomText(n - 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-!");
}

// 2025-06-30 as a day number.
inline double anchor() { return 45838.0; }

// Null when the variable is unset. server() hands the pointer straight to libpq, so a test has to
// pass PG_REQUIRED before anything here connects.
inline const char* adminUri() { return std::getenv("EST026_PG_ADMIN_URI"); }

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself; in a
// helper it would end only the helper.
#define PG_REQUIRED()                                                                                                  \
    do {                                                                                                               \
        if (!pgtest::adminUri())                                                                                       \
            GTEST_SKIP() << "EST026_PG_ADMIN_URI is not set: start an instance with "                                  \
                            "eval \"$(bash scripts/pg-instance.sh start)\"";                                           \
    } while (0)

// host, port and user of the admin URI.
struct Server {
    std::string host, port, user;
};
inline Server server()
{
    Server s;
    char* err = nullptr;
    PQconninfoOption* o = PQconninfoParse(adminUri(), &err);
    if (!o) throw std::runtime_error("bad EST026_PG_ADMIN_URI");
    // The array ends with an entry whose keyword is null. Options the URI does not mention have a
    // null value and leave their field empty.
    for (PQconninfoOption* p = o; p->keyword; ++p) {
        if (!p->val) continue;
        const std::string k = p->keyword;
        if (k == "host") s.host = p->val;
        if (k == "port") s.port = p->val;
        if (k == "user") s.user = p->val;
    }
    PQconninfoFree(o);
    return s;
}

inline std::string uriFor(const std::string& dbname)
{
    const Server s = server();
    std::string u = "postgresql:///" + dbname + "?host=" + s.host + "&port=" + s.port;
    if (!s.user.empty()) u += "&user=" + s.user;
    return u;
}

// A raw connection.  With login, as that user with that password, like the
// driver: ora_session_start() runs right after connecting.
class Conn {
public:
    // A refused login does not throw: ok() turns false and loginError() holds the message, so that
    // tests can check refusals. A failing session start does throw.
    Conn(const std::string& dbname, const std::string& user, const std::string& password, bool sessionStart = true)
    {
        const Server s = server();
        const char* k[] = {"host", "port", "dbname", "user", "password", nullptr};
        // The values must stand in the order of the keywords above, both lists ending in null.
        // They point into s and the arguments, which outlive the connect call.
        const char* v[] = {s.host.c_str(), s.port.c_str(), dbname.c_str(), user.c_str(), password.c_str(), nullptr};
        c_ = PQconnectdbParams(k, v, 0);
        // Without a processor of its own, libpq prints the server's notices to stderr.
        PQsetNoticeProcessor(
            c_, [](void*, const char*) {}, nullptr);
        if (PQstatus(c_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it.
            error_ = PQerrorMessage(c_);
            PQfinish(c_);
            c_ = nullptr;
            return;
        }
        if (sessionStart) {
            const std::string e = exec("SELECT public.ora_session_start()");
            if (!e.empty()) throw std::runtime_error("session start: " + e);
        }
    }
    // As the administrator of the instance (libpq password file).
    explicit Conn(const std::string& dbname)
    {
        const Server s = server();
        const char* k[] = {"host", "port", "dbname", "user", nullptr};
        // A null value counts as not given, and libpq then falls back to its default user.
        const char* v[] = {s.host.c_str(), s.port.c_str(), dbname.c_str(), s.user.empty() ? nullptr : s.user.c_str(),
                           nullptr};
        c_ = PQconnectdbParams(k, v, 0);
        PQsetNoticeProcessor(
            c_, [](void*, const char*) {}, nullptr);
        if (PQstatus(c_) != CONNECTION_OK) {
            const std::string m = PQerrorMessage(c_);
            PQfinish(c_);
            // Unlike a refused login, a failed administrator connection is never what a test looks
            // for, so it throws.
            throw std::runtime_error("admin connection: " + m);
        }
    }
    ~Conn()
    {
        if (c_) PQfinish(c_);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    bool ok() const { return c_ != nullptr; }
    const std::string& loginError() const { return error_; }
    PGconn* get() const { return c_; }

    // Runs a statement with text parameters; returns the server's primary
    // message on failure ("" on success) and keeps the SQLSTATE.
    std::string exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {})
    {
        // Dropping the old result first means that nothing can read rows of an earlier statement
        // after this one fails.
        last_.reset();
        PGresult* r = run(sql, params);
        const ExecStatusType st = PQresultStatus(r);
        std::string m;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const char* p = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            // Both fields can be null when the error arose in libpq, for example on a lost
            // connection. The SQLSTATE is then empty as after a success, so success is to be
            // judged by the returned string. The texts belong to r and are copied before it is
            // cleared.
            m = p ? p : "error";
            state_ = s ? s : "";
            PQclear(r);
            return m;
        }
        state_.clear();
        last_.reset(r);
        return "";
    }
    const std::string& sqlState() const { return state_; }

    // Rows of a query as text (nullopt for NULL); throws on failure.
    std::vector<std::vector<std::optional<std::string>>>
    rows(const std::string& sql, const std::vector<std::optional<std::string>>& params = {})
    {
        const std::string e = exec(sql, params);
        if (!e.empty()) throw std::runtime_error(e + " in: " + sql);
        std::vector<std::vector<std::optional<std::string>>> out;
        PGresult* r = last_.get();
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<std::optional<std::string>> row;
            // PQgetvalue returns an empty string for NULL too, so only PQgetisnull tells the two
            // apart.
            for (int j = 0; j < PQnfields(r); ++j)
                row.push_back(PQgetisnull(r, i, j) ? std::nullopt : std::optional<std::string>(PQgetvalue(r, i, j)));
            out.push_back(std::move(row));
        }
        return out;
    }
    std::optional<std::string> text(const std::string& sql, const std::vector<std::optional<std::string>>& params = {})
    {
        auto r = rows(sql, params);
        // No row, no column and a NULL in the first field all give nullopt.
        return r.empty() || r[0].empty() ? std::nullopt : r[0][0];
    }
    double num(const std::string& sql, const std::vector<std::optional<std::string>>& params = {})
    {
        auto t = text(sql, params);
        if (!t) throw std::runtime_error("NULL result: " + sql);
        // The class has a method called text, but a name before :: is looked up among namespaces
        // and types only, so this still reaches the namespace.
        return text::readDecimal(*t).value();
    }
    // The number passes through a double, which is exact for counts up to 2^53.
    int64_t count(const std::string& sql) { return static_cast<int64_t>(num(sql)); }

private:
    struct Clear {
        void operator()(PGresult* r) const { PQclear(r); }
    };
    PGresult* run(const std::string& sql, const std::vector<std::optional<std::string>>& params)
    {
        std::vector<const char*> v;
        // A null pointer stands for SQL NULL. The others point into params, which must live until
        // the call returns.
        for (const auto& p : params) v.push_back(p ? p->c_str() : nullptr);
        // The null type list lets the server infer the types, and the final 0 asks for results as
        // text. PQexecParams accepts a single statement; a script of several needs PQexec on
        // get().
        return PQexecParams(c_, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    }
    PGconn* c_ = nullptr;
    std::string error_, state_;
    // Destroyed after the destructor has closed the connection, which is fine because a PGresult
    // does not depend on its connection.
    std::unique_ptr<PGresult, Clear> last_;
};

// A demo database of its own on the instance, with users of its own (role
// names are cluster-wide, tests run in parallel), dropped with the object.
class Database {
public:
    // Only names, secrets and options are made here; the server is not touched until create(), so
    // a test can still change options() in between.
    explicit Database(int64_t boxes = 600, uint64_t seed = 26)
    {
        const std::string tag = randomText(10, "abcdefghijklmnopqrstuvwxyz0123456789");
        name_ = "est026_t_" + tag;
        // A tag "ab12" would give the database est026_t_ab12 and the user NORVA_T_AB12. The
        // capitals make quotes necessary in SQL, where PostgreSQL folds unquoted names to lower
        // case.
        user_ = "NORVA_T_" + upper(tag);
        restricted_ = "NORVA_R_" + upper(tag);
        password_ = freshSecret(18);
        restrictedPassword_ = freshSecret(14) + " 42";
        rolePassword_ = freshSecret(29);
        options_.boxes = boxes;
        options_.seed = seed;
        options_.anchorDate = anchor();
        options_.userName = user_;
        options_.password = password_;
        options_.rolePassword = rolePassword_;
        options_.restrictedUserName = restricted_;
        options_.restrictedPassword = restrictedPassword_;
        options_.hashIterations = 1000;
    }
    // The database goes first, since a role cannot be dropped while objects in it belong to the
    // role or grant it rights. FORCE ends sessions still open there. The messages exec returns are
    // ignored, so one failed drop does not stop the next, and no exception may leave a destructor.
    ~Database()
    {
        try {
            // PostgreSQL cannot drop the database a session is connected to, hence the connection
            // to another one.
            Conn admin("postgres");
            admin.exec("DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
            admin.exec("DROP ROLE IF EXISTS \"" + user_ + "\"");
            admin.exec("DROP ROLE IF EXISTS \"" + restricted_ + "\"");
            admin.exec("DROP ROLE IF EXISTS \"" + erp::pg::routineOwnerName(name_) + "\"");
        } catch (...) {
        }
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    erp::DemoOptions& options() { return options_; }
    erp::DemoSummary create() { return erp::createDemoDatabase(uri(), options_); }

    std::string uri() const { return uriFor(name_); }
    const std::string& name() const { return name_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    const std::string& restricted() const { return restricted_; }
    const std::string& restrictedPassword() const { return restrictedPassword_; }
    const std::string& rolePassword() const { return rolePassword_; }

    // The result is never null, even when the server refused the login; ok() has to be asked
    // before running statements.
    std::unique_ptr<Conn> login() const { return std::make_unique<Conn>(name_, user_, password_); }
    std::unique_ptr<Conn> loginRestricted() const
    {
        return std::make_unique<Conn>(name_, restricted_, restrictedPassword_);
    }
    std::unique_ptr<Conn> admin() const { return std::make_unique<Conn>(name_); }

private:
    static std::string upper(std::string s)
    {
        // toupper is undefined for negative values other than EOF, which a plain char can hold.
        for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    std::string name_, user_, restricted_, password_, restrictedPassword_, rolePassword_;
    erp::DemoOptions options_;
};

// Asking from the postgres database works whether or not the named one exists. The name is put
// into the literal as it is, so it must hold no single quote, and it is compared with its exact
// case.
inline bool databaseExists(const std::string& name)
{
    Conn admin("postgres");
    return admin.count("SELECT COUNT(*) FROM pg_database WHERE datname = '" + name + "'") > 0;
}
inline bool roleExists(const std::string& name)
{
    Conn admin("postgres");
    return admin.count("SELECT COUNT(*) FROM pg_roles WHERE rolname = '" + name + "'") > 0;
}

inline fs::path tempDir()
{
    // Runs once per process, so the tests in it share one directory and need distinct file names.
    static fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "est026-erp-pg-XXXXXX").string();
        // mkdtemp replaces the six X in place, which is why the path is built in a writable string
        // first.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        return fs::path(tmpl);
    }();
    return dir;
}

} // namespace pgtest
