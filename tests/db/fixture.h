// Small SQLite files for the database layer's own tests, made with raw
// sqlite3 in a private temporary folder.
#pragma once

#include "db/db.h"
#include "db/sqlite_server.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <sys/wait.h>

namespace dbtest {

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "est026-dbtest-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Runs a script of plain SQLite statements on a (new) database file.
inline void runScript(const std::string& path, const std::string& script)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + path);
    }
    char* err = nullptr;
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("fixture script failed: " + msg);
}

// A command line run by the shell: its exit status, its standard output, and
// its standard error (kept in `errFile`, which the command must not name).
struct CommandRun {
    int code = -1;
    std::string out;
    std::string err;
};

inline CommandRun runCommand(const std::string& command, const std::string& errFile)
{
    CommandRun r;
    FILE* p = popen((command + " 2>'" + errFile + "'").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* e = std::fopen(errFile.c_str(), "rb")) {
        while ((n = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
        std::fclose(e);
    }
    return r;
}

// Reads one integer with raw sqlite3 (independent of the layer under test).
inline long long scalar(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

// A stock-like table with every column kind the layer maps.
// Dates are REAL day numbers since 1899-12-30 (45356 = 2024-03-05).
inline const char* kItemsScript = R"(
CREATE TABLE ITEM (
  ID INTEGER PRIMARY KEY,
  NAME VARCHAR2(40),
  WEIGHT NUMBER(12,3),
  MADE DATE,
  PICTURE BLOB,
  CODE VARCHAR2(10)
);
INSERT INTO ITEM VALUES (1, 'Picanha', 12.5, 45356.0, x'424D', '10');
INSERT INTO ITEM VALUES (2, 'Alcatra', 0.1, 45356.5451967593, NULL, '20');
INSERT INTO ITEM VALUES (3, 'Cupim', NULL, NULL, NULL, NULL);
INSERT INTO ITEM VALUES (4, 'Fraldinha', 1234567.125, 2.0, NULL, '40');
)";

// A database file made by a script for each test, attached to a database of
// the given name with only its SERVER NAME set.  The server's initializer and
// clock are put back afterwards.
class ScriptedDatabaseTest : public ::testing::Test {
protected:
    ScriptedDatabaseTest(const char* script, std::string name) : script_(script), name_(std::move(name)) { }

    void SetUp() override
    {
        path = dir.file("erp.db");
        runScript(path, script_);
        prepareServer();
        db::ParamList p;
        p.setValue("SERVER NAME", path);
        database = std::make_unique<db::Database>(name_);
        database->setParams(p);
    }
    void TearDown() override
    {
        database.reset();
        db::sqlite::setServerInitializer(nullptr);
        db::sqlite::setServerClock(nullptr);
    }
    // Runs after the script, before the database is made (server routines).
    virtual void prepareServer() { }

    TempDir dir;
    std::string path;
    std::unique_ptr<db::Database> database;

private:
    const char* script_;
    std::string name_;
};

} // namespace dbtest
