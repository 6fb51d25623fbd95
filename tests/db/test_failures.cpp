// A database that fails under a running program: locked by another
// connection, removed, statements that try to be more than one.  Each gives a
// clear error after a bounded wait, and nothing is half done.  The files'
// cases are the embedded driver's; one text being one statement holds on
// both engines.
#include "db/db.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace db;

namespace {

// The error a statement gives through the layer ("<no error>" when none).
std::string errorOfStatement(const std::string& dbName, const std::string& sql, bool exec)
{
    Query q(dbName);
    q.setSqlText(sql);
    try {
        if (exec)
            q.execSql();
        else
            q.open();
    } catch (const Error& e) {
        return e.what();
    }
    return "<no error>";
}

// The embedded driver's database file.
class FailureTest : public dbtest::ScriptedDatabaseTest {
protected:
    FailureTest() : ScriptedDatabaseTest(dbtest::kItemsScript, "Data_Base_F") { }

    std::string errorOf(const std::string& sql, bool exec) { return errorOfStatement("Data_Base_F", sql, exec); }
};

class StatementsTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    StatementsTest() : EngineTest(GetParam(), dbtest::kItems, "Data_Base_F") { }

    std::string errorOf(const std::string& sql, bool exec) { return errorOfStatement("Data_Base_F", sql, exec); }
};
EST026_BOTH_ENGINES(StatementsTest);

} // namespace

TEST_P(StatementsTest, OneTextIsOneStatement)
{
    struct Case {
        const char* sql;
        bool exec;
    };
    const Case cases[] = {
        {"SELECT 1 FROM DUAL; DELETE FROM ITEM", false},
        {"DELETE FROM ITEM WHERE ID = 1; DELETE FROM ITEM", true},
        {"UPDATE ITEM SET NAME = 'x'; DROP TABLE ITEM", true},
        {"SELECT NAME FROM ITEM WHERE ID = 1 ; ; SELECT 2 FROM DUAL", false},
    };
    for (const Case& c : cases) {
        const std::string err = errorOf(c.sql, c.exec);
        EXPECT_NE(err.find("ORA-00933"), std::string::npos) << c.sql << ": " << err;
    }
    // nothing of any of them ran
    EXPECT_EQ(server->scalar("SELECT COUNT(*) FROM \"ITEM\""), 4);
    EXPECT_EQ(server->scalar("SELECT COUNT(*) FROM \"ITEM\" WHERE \"NAME\" = 'x'"), 0);
    // a closing semicolon is still fine
    EXPECT_EQ(errorOf("SELECT NAME FROM ITEM WHERE ID = 1;", false), "<no error>");
}

// Another connection holds the file locked: the statement waits a bounded
// time, then fails with SQLite's "locked" error; the data stays as it was.
TEST_F(FailureTest, LockedDatabaseIsAnErrorAfterABoundedWait)
{
    ASSERT_EQ(errorOf("SELECT COUNT(*) FROM ITEM", false), "<no error>"); // connected
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string err = errorOf("UPDATE ITEM SET NAME = 'changed' WHERE ID = 1", true);
    EXPECT_NE(err.find("locked"), std::string::npos) << err;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(dbtest::scalar(path, "SELECT COUNT(*) FROM ITEM WHERE NAME = 'changed'"), 0);
    // once the lock is gone the same statement runs
    EXPECT_EQ(errorOf("UPDATE ITEM SET NAME = 'changed' WHERE ID = 1", true), "<no error>");
    EXPECT_EQ(dbtest::scalar(path, "SELECT COUNT(*) FROM ITEM WHERE NAME = 'changed'"), 1);
}

// The file is removed while the program runs: a new connection is refused
// with a clear error; no empty database is made in its place.
TEST_F(FailureTest, RemovedDatabaseIsAnErrorAndIsNotRecreated)
{
    std::filesystem::remove(path);
    const std::string err = errorOf("SELECT COUNT(*) FROM ITEM", false);
    EXPECT_NE(err.find("not found"), std::string::npos) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The file cannot be written by the user running the program (made
// read-only, or another user's): reading goes on, a change is refused with a
// clear error and nothing of it is done.  Root ignores file modes, so the
// program side runs in a child process as an unprivileged user then.
TEST_F(FailureTest, ReadOnlyDatabaseIsReadAndRefusesChanges)
{
    namespace fs = std::filesystem;
    const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(path, readable);
    fs::permissions(fs::path(path).parent_path(),
                    fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::add);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        int code = 0;
        const std::string read = errorOf("SELECT COUNT(*) FROM ITEM", false);
        if (read != "<no error>") {
            std::cerr << "read: " << read << "\n";
            code |= 1;
        }
        for (const char* change : {"UPDATE ITEM SET NAME = 'changed' WHERE ID = 1", "DELETE FROM ITEM",
                                   "INSERT INTO ITEM (ID, NAME) VALUES (99, 'new')"}) {
            const std::string err = errorOf(change, true);
            if (err.find("readonly") == std::string::npos) {
                std::cerr << change << ": " << err << "\n";
                code |= 2;
            }
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reading failed, 2: a change was not refused, 90: no unprivileged user";
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(dbtest::scalar(path, "SELECT COUNT(*) FROM ITEM"), 4);
    EXPECT_EQ(dbtest::scalar(path, "SELECT COUNT(*) FROM ITEM WHERE NAME IN ('changed', 'new')"), 0);
}
