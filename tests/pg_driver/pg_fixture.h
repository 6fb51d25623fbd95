// A database of its own on the test PostgreSQL instance (EST026_PG_ADMIN_URI,
// password from PGPASSFILE): created with a random name, given the dialect
// script, dropped afterwards with the login roles made for it.  Statements
// of the tests themselves go through db::Session / db::Database / db::Query
// exactly as the module sends them.
#pragma once

#include "db/db.h"
#include "db/pg_dialect.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace pg_test {

inline const char* adminUri() { return std::getenv("EST026_PG_ADMIN_URI"); }

#define EST026_NEED_SERVER()                                                                                           \
    do {                                                                                                               \
        if (!pg_test::adminUri() || !*pg_test::adminUri())                                                             \
            GTEST_SKIP() << "no PostgreSQL instance: start one with "                                                  \
                            "eval \"$(bash scripts/pg-instance.sh start)\" (sets EST026_PG_ADMIN_URI)";                \
    } while (0)

inline std::string randomSuffix()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    std::string s;
    static const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 10; ++i) s += digits[rd() % 36];
    return s + std::to_string(++counter);
}

// An administrator's connection (superuser of the test instance).
class AdminConnection {
public:
    explicit AdminConnection(const std::string& dbname = std::string())
    {
        const char* keys[] = {"dbname", "dbname", nullptr};
        const char* vals[] = {adminUri(), dbname.empty() ? nullptr : dbname.c_str(), nullptr};
        if (dbname.empty()) keys[1] = nullptr;
        conn_ = PQconnectdbParams(keys, vals, 1);
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string m = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw std::runtime_error("admin connection: " + m);
        }
    }
    ~AdminConnection() { PQfinish(conn_); }
    AdminConnection(const AdminConnection&) = delete;
    AdminConnection& operator=(const AdminConnection&) = delete;

    PGconn* get() const { return conn_; }

    void exec(const std::string& sql)
    {
        PGresult* r = PQexec(conn_, sql.c_str());
        ExecStatusType st = PQresultStatus(r);
        std::string m = PQresultErrorMessage(r);
        PQclear(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw std::runtime_error("admin: " + m);
    }
    // Rows of a query as text ("NULL" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        PGresult* r = PQexec(conn_, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::string m = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("admin: " + m);
        }
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<std::string> row;
            for (int c = 0; c < PQnfields(r); ++c) row.push_back(PQgetisnull(r, i, c) ? "NULL" : PQgetvalue(r, i, c));
            out.push_back(row);
        }
        PQclear(r);
        return out;
    }

private:
    PGconn* conn_ = nullptr;
};

// A fresh database with the dialect installed.
class TestDatabase {
public:
    // `dialect`: run the dialect script (a database without it is no ERP database)
    explicit TestDatabase(bool dialect = true) : name_("est026_t_" + randomSuffix())
    {
        AdminConnection admin;
        admin.exec("CREATE DATABASE " + name_);
        AdminConnection db(name_);
        if (dialect) db.exec(db::pg::dialectInstallSql());
    }
    ~TestDatabase()
    {
        try {
            AdminConnection admin;
            admin.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
            for (const auto& r : roles_) admin.exec("DROP ROLE IF EXISTS \"" + r + "\"");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& name() const { return name_; }

    // The URI a client names the database by: same socket and port as the
    // administrator's, no user, no password.
    std::string uri() const
    {
        AdminConnection admin;
        std::string host = PQhost(admin.get());
        std::string port = PQport(admin.get());
        return "postgresql:///" + name_ + "?host=" + host + "&port=" + port;
    }

    // Runs plain PostgreSQL text as the administrator in this database.
    void exec(const std::string& sql)
    {
        AdminConnection db(name_);
        db.exec(sql);
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        AdminConnection db(name_);
        return db.rows(sql);
    }

    // A login role (upper-case name, unique to this database) whose password
    // the server stores as a SCRAM verifier computed here; it may read and
    // write the tables of schema public.  Returns the role's name.
    std::string createLogin(const std::string& stem, const std::string& password, bool canLogin = true)
    {
        std::string role = stem + "_" + name_.substr(9);
        for (auto& c : role) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        AdminConnection db(name_);
        char* verifier = PQencryptPasswordConn(db.get(), password.c_str(), role.c_str(), "scram-sha-256");
        if (!verifier) throw std::runtime_error(PQerrorMessage(db.get()));
        std::string v = verifier;
        PQfreemem(verifier);
        db.exec("CREATE ROLE \"" + role + "\" " + (canLogin ? "LOGIN" : "NOLOGIN") + " PASSWORD '" + v + "'");
        roles_.push_back(role);
        db.exec("GRANT USAGE ON SCHEMA public TO \"" + role + "\"");
        db.exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO \"" + role + "\"");
        db.exec("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO \"" +
                role + "\"");
        return role;
    }

private:
    std::string name_;
    std::vector<std::string> roles_;
};

// Connection parameters as the settings give them.
inline db::ParamList loginParams(const std::string& uri, const std::string& user, const std::string& password)
{
    db::ParamList p;
    p.setValue("SERVER NAME", uri);
    p.setValue("USER NAME", user);
    p.setValue("PASSWORD", password);
    return p;
}

// The message of the db::Error a call raises ("<no error>" when none).
template <class F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const db::Error& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace pg_test
