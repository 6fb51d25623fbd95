// est026-sql run as a process on a real database: a file, or a database on
// the PostgreSQL server, which the tool reaches with the settings' login.
#include "db/settings.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <cstdio>

#ifdef EST026_SQL_TOOL

namespace {

using ToolRun = dbtest::CommandRun;

// Single quotes make the shell take every character as it stands. A quote inside the text closes
// the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives
// '', which still counts as an argument.
std::string shellQuoted(const std::string& s)
{
    std::string r = "'";
    for (char c : s) {
        if (c == '\'')
            r += "'\\''";
        else
            r += c;
    }
    return r + "'";
}

class SqlToolTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    SqlToolTest() : EngineTest(GetParam(), dbtest::kItems, std::string()) { }

    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base's SetUp returns only from that function, so it must be tested
        // here before server is used.
        if (IsSkipped()) return;
        path = server->params().value("SERVER NAME");
        if (!sqlite()) { // the server's login comes from a settings file
            // Written only for the server engine. With SQLite the path stays empty, and run() then
            // leaves the variable out.
            settings = dir.file("est026.conf");
            db::writeSettings(settings, db::Settings{path, server->user(), server->password(), "", ""});
        }
    }

    ToolRun run(const std::vector<std::string>& args)
    {
        // The tool must not pick up settings of the machine running the tests.
        std::string cmd = "env -u EST026_SETTINGS -u EST026_USER_NAME -u EST026_PASSWORD ";
        // The assignment has to follow the -u options and precede the program: env first removes
        // the inherited variables, then sets this one for the tool alone.
        if (!settings.empty()) cmd += "EST026_SETTINGS=" + shellQuoted(settings) + " ";
        cmd += shellQuoted(EST026_SQL_TOOL);
        // Quoting each argument by itself keeps a statement with spaces, quotes or a < sign as one
        // argument instead of shell syntax.
        for (const auto& a : args) cmd += " " + shellQuoted(a);
        return dbtest::runCommand(cmd, dir.file("stderr.txt"));
    }

    dbtest::TempDir dir;
    std::string path; // the file, or the server's URI
    std::string settings;
};
EST026_BOTH_ENGINES(SqlToolTest);

} // namespace

TEST_P(SqlToolTest, QueryPrintsHeaderAndTabSeparatedRows)
{
    ToolRun r = run({path, "SELECT ID, NAME, WEIGHT, MADE, CODE FROM ITEM ORDER BY ID"});
    EXPECT_EQ(r.code, 0) << r.err;
    // NULL prints as \N, which keeps it apart from empty text. A date at midnight prints without
    // its time, as in rows 1 and 4.
    EXPECT_EQ(r.out,
              "ID\tNAME\tWEIGHT\tMADE\tCODE\n"
              "1\tPicanha\t12.5\t2024-03-05\t10\n"
              "2\tAlcatra\t0.1\t2024-03-05T13:05:05\t20\n"
              "3\tCupim\t\\N\t\\N\t\\N\n"
              "4\tFraldinha\t1234567.125\t1900-01-01\t40\n");
    EXPECT_EQ(r.err, "");
}

TEST_P(SqlToolTest, ParametersOfEveryType)
{
    struct Case {
        const char* spec;
        const char* sql;
        const char* out;
    };
    // Parameter names match in any case (V against :v), and empty text is bound as NULL. The plain
    // date finds only row 1, since row 2 has a time on the same day. The datetime is compared
    // within 0.00001 of a day, about 0.9 seconds, because times are floating-point fractions.
    const Case cases[] = {
        {"V=number:12.5", "SELECT ID FROM ITEM WHERE WEIGHT = :V", "ID\n1\n"},
        {"V=integer:4", "SELECT NAME FROM ITEM WHERE ID = :v", "NAME\nFraldinha\n"},
        {"V=text:Cupim", "SELECT ID FROM ITEM WHERE NAME = :V", "ID\n3\n"},
        {"V=date:2024-03-05", "SELECT ID FROM ITEM WHERE MADE = :V", "ID\n1\n"},
        {"V=datetime:2024-03-05T13:05:05", "SELECT ID FROM ITEM WHERE ABS(MADE - :V) < 0.00001", "ID\n2\n"},
        {"V=null", "SELECT COUNT(*) AS N FROM ITEM WHERE :V IS NULL", "N\n4\n"},
        {"V=text:", "SELECT COUNT(*) AS N FROM ITEM WHERE :V IS NULL", "N\n4\n"},
    };
    for (const auto& c : cases) {
        ToolRun r = run({path, "-p", c.spec, c.sql});
        EXPECT_EQ(r.code, 0) << c.spec << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.spec;
    }
}

TEST_P(SqlToolTest, StatementsRunInOrderOnOneConnection)
{
    ToolRun r = run({path, "-p", "N=text:Maminha", "INSERT INTO ITEM (ID, NAME) VALUES (5, :N)",
                     "UPDATE ITEM SET CODE = 'x' WHERE ID > 2", "SELECT COUNT(*) AS N FROM ITEM WHERE CODE = 'x'"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The insert reports 1 row. The update reports 3 (IDs 3, 4 and the new 5), so it saw the
    // insert before it. Then come the query's header and its count.
    EXPECT_EQ(r.out, "1\n3\nN\n3\n");
    // Read back after the tool has ended: the inserted row must outlive the process.
    EXPECT_EQ(server->scalar("SELECT COUNT(*) FROM \"ITEM\" WHERE \"NAME\" = 'Maminha'"), 1);
}

TEST_P(SqlToolTest, TextsAreEscaped)
{
    // One spelling for each engine, as the character function is char in SQLite and chr in
    // PostgreSQL. The text holds a tab, a line feed and a single backslash.
    server->exec({"INSERT INTO ITEM (ID, NAME) VALUES (9, 'a' || char(9) || 'b' || char(10) || 'c\\d');",
                  "INSERT INTO \"ITEM\" (\"ID\", \"NAME\") VALUES (9, 'a' || chr(9) || 'b' || chr(10) || 'c\\d');"});
    ToolRun r = run({path, "SELECT NAME FROM ITEM WHERE ID = 9"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Escaping keeps one row on one line and its columns countable; the backslash is doubled so
    // that it can't be read as the start of an escape.
    EXPECT_EQ(r.out, "NAME\na\\tb\\nc\\\\d\n");
}

TEST_P(SqlToolTest, FailuresGoToStderrWithNonZeroExit)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* errPart;
        const char* outPart;
    };
    // each driver's wording
    const char* noColumn = sqlite() ? "no such column" : "ORA-00904: invalid identifier";
    const char* noDatabase = sqlite() ? "not found" : "ORA-12514";
    // Exit code 1 means that the database or a statement failed, 2 that the arguments were
    // refused. In the second case the first statement's rows are still printed before the next one
    // fails. The tool takes dates only as YYYY-MM-DD, although tryParseDateTime also reads
    // 05/03/2024.
    const std::vector<Case> cases = {
        {{path, "SELECT NADA FROM ITEM"}, 1, noColumn, ""},
        {{path, "SELECT ID FROM ITEM WHERE ID = 1", "SELECT NADA FROM ITEM"}, 1, noColumn, "ID\n1\n"},
        {{path, "SELECT ID FROM ITEM WHERE ID = :falta"}, 1, "No value for parameter 'falta'", ""},
        {{server->missingDatabase(), "SELECT 1"}, 1, noDatabase, ""},
        {{path, "-p", "X=real:1", "SELECT 1"}, 2, "unknown type", ""},
        {{path, "-p", "X=date:05/03/2024", "SELECT 1"}, 2, "YYYY-MM-DD", ""},
        {{path, "-p", "X=integer:1.5", "SELECT 1"}, 2, "not an integer", ""},
        {{path}, 2, "usage", ""},
    };
    for (const auto& c : cases) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.errPart;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_EQ(r.out, c.outPart) << c.errPart;
    }
    // SQLite by default creates a file that it is asked to open, so a failed run must also leave
    // no new database behind.
    EXPECT_TRUE(server->missingDatabaseAbsent());
}

#endif
