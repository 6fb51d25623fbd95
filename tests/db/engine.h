// The same small database on either engine: an embedded SQLite file in a
// private folder, or a PostgreSQL database of its own (random name) on the
// test instance named by EST026_PG_ADMIN_URI, with a login role of a random
// password, dropped afterwards.  The tests then talk to it only through
// db::Session / db::Database / db::Query, as the module does.
#pragma once

#include "fixture.h"
#include "pg_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace dbtest {

enum class Engine { SQLite, PostgreSQL };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

inline void PrintTo(Engine e, std::ostream* os) { *os << (e == Engine::SQLite ? "SQLite" : "PostgreSQL"); }

#define EST026_BOTH_ENGINES(Fixture)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::Values(dbtest::Engine::SQLite, dbtest::Engine::PostgreSQL),  \
                             dbtest::engineName)

// One fixture written for each engine: plain SQLite text, and PostgreSQL
// text with upper-case quoted names and Oracle-like types (NUMBER(p,s) as
// numeric(p,s), VARCHAR2 as varchar, DATE as timestamp(0), BLOB as bytea).
struct Script {
    const char* sqlite;
    const char* pg;
};

// The items of kItemsScript, as the server holds them.
inline const char* kItemsPgScript = R"(
CREATE TABLE "ITEM" (
  "ID" integer PRIMARY KEY,
  "NAME" varchar(40),
  "WEIGHT" numeric(12,3),
  "MADE" timestamp(0),
  "PICTURE" bytea,
  "CODE" varchar(10)
);
INSERT INTO "ITEM" VALUES (1, 'Picanha', 12.5, '2024-03-05 00:00:00', '\x424D', '10');
INSERT INTO "ITEM" VALUES (2, 'Alcatra', 0.1, '2024-03-05 13:05:05', NULL, '20');
INSERT INTO "ITEM" VALUES (3, 'Cupim', NULL, NULL, NULL, NULL);
INSERT INTO "ITEM" VALUES (4, 'Fraldinha', 1234567.125, '1900-01-01 00:00:00', NULL, '40');
)";

inline const Script kItems{kItemsScript, kItemsPgScript};

// A fresh database on one engine, built by a script.
class EngineDatabase {
public:
    EngineDatabase(Engine engine, const Script& script) : engine_(engine)
    {
        if (engine_ == Engine::SQLite) {
            dir_ = std::make_unique<TempDir>();
            path_ = dir_->file("erp.db");
            runScript(path_, script.sqlite);
        } else {
            server_ = std::make_unique<pg_test::TestDatabase>();
            server_->exec(script.pg);
            user_ = server_->createLogin("TESTER", password_);
            grantEverything();
        }
    }
    EngineDatabase(const EngineDatabase&) = delete;
    EngineDatabase& operator=(const EngineDatabase&) = delete;

    Engine engine() const { return engine_; }
    bool sqlite() const { return engine_ == Engine::SQLite; }

    // What the settings would give to reach the database.
    db::ParamList params() const
    {
        db::ParamList p;
        if (sqlite()) {
            p.setValue("SERVER NAME", path_);
        } else {
            p = pg_test::loginParams(server_->uri(), user_, password_);
        }
        return p;
    }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    // What names another database beside this one, which does not exist:
    // a file in the same folder, or a database on the same instance.
    std::string missingDatabase() const
    {
        if (sqlite()) return dir_->file("nao-existe.db");
        std::string uri = server_->uri();
        return uri.replace(uri.find(server_->name()), server_->name().size(), server_->name() + "_nao_existe");
    }
    // Whether missingDatabase() still does not exist.
    bool missingDatabaseAbsent()
    {
        if (sqlite()) return !std::filesystem::exists(missingDatabase());
        return server_->rows("SELECT COUNT(*) FROM pg_database WHERE datname = '" + server_->name() +
                             "_nao_existe'")[0][0] == "0";
    }
    // The database file (embedded engine only).
    const std::string& path() const { return path_; }
    TempDir& dir() { return *dir_; }

    // Runs the engine's own text beside the layer: as the file's owner, or as
    // the administrator (what it makes is granted to the login role).
    void exec(const Script& script)
    {
        if (sqlite()) {
            runScript(path_, script.sqlite);
        } else {
            server_->exec(script.pg);
            grantEverything();
        }
    }

    // One integer read beside the layer.  Names written upper-case quoted
    // ("ITEM") read the same table on both engines; a schema's table is
    // named with table().
    long long scalar(const std::string& sql)
    {
        if (sqlite()) return dbtest::scalar(path_, sql);
        auto rows = server_->rows(sql);
        if (rows.empty() || rows[0].empty() || rows[0][0] == "NULL") return -1;
        return std::stoll(rows[0][0]);
    }

    // The table SCHEMA.NAME as the engine holds it, for text run beside the
    // layer.
    std::string table(const std::string& schema, const std::string& name) const
    {
        return sqlite() ? schema + "__" + name : "\"" + schema + "\".\"" + name + "\"";
    }

private:
    void grantEverything()
    {
        server_->exec("DO $$ DECLARE s text; BEGIN "
                      "FOR s IN SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                      "AND nspname <> 'information_schema' LOOP "
                      "EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I', s, '" +
                      user_ +
                      "'); "
                      "EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO %I', s, '" +
                      user_ + "'); END LOOP; END $$");
    }

    Engine engine_;
    std::unique_ptr<TempDir> dir_;
    std::string path_;
    std::unique_ptr<pg_test::TestDatabase> server_;
    std::string user_;
    std::string password_ = "Pw-" + pg_test::randomSuffix();
};

// A test on one engine with its database built by a script, attached to a
// named db::Database with the settings' parameters (none when the name is
// empty: the test makes its own).  PostgreSQL cases skip
// when no instance is named.  The embedded server's initializer and clock
// are put back afterwards.
class EngineTest : public ::testing::Test {
protected:
    EngineTest(Engine engine, const Script& script, std::string name)
        : engine_(engine), script_(script), name_(std::move(name))
    {
    }

    void SetUp() override
    {
        if (engine_ == Engine::PostgreSQL && (!pg_test::adminUri() || !*pg_test::adminUri()))
            GTEST_SKIP() << "no PostgreSQL instance: start one with "
                            "eval \"$(bash scripts/pg-instance.sh start)\" (sets EST026_PG_ADMIN_URI)";
        server = std::make_unique<EngineDatabase>(engine_, script_);
        if (name_.empty()) return;
        database = std::make_unique<db::Database>(name_);
        database->setParams(server->params());
    }
    void TearDown() override
    {
        database.reset(); // disconnects before the server's database goes
        server.reset();
        db::sqlite::setServerInitializer(nullptr);
        db::sqlite::setServerClock(nullptr);
    }

    bool sqlite() const { return engine_ == Engine::SQLite; }
    Engine engine() const { return engine_; }

    std::unique_ptr<EngineDatabase> server;
    std::unique_ptr<db::Database> database;

private:
    Engine engine_;
    Script script_;
    std::string name_;
};

} // namespace dbtest
