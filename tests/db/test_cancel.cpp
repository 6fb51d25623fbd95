// Stopping a running statement from another thread, on both drivers: the
// statement fails with ORA-01013 soon after, what a block had done is
// undone, and the connection goes on as before.
#include "db/db.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace db;
using Clock = std::chrono::steady_clock;

namespace {

// 2,000 numbers: a count over three copies of them joined with each other
// walks 8,000,000,000 rows, far longer than any test waits.
const dbtest::Script kNumbers{
    R"(
CREATE TABLE N (V INTEGER);
WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000) INSERT INTO N SELECT X FROM C;
CREATE TABLE MARK (V INTEGER);
)",
    R"(
CREATE TABLE "N" ("V" integer);
INSERT INTO "N" SELECT generate_series(1, 2000);
CREATE TABLE "MARK" ("V" integer);
)"};

class CancelTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    CancelTest() : EngineTest(GetParam(), kNumbers, "Data_Base_C") { }

    long long count(const std::string& sql)
    {
        Query q("Data_Base_C");
        q.setSqlText(sql);
        q.open();
        return q.field(0).asInteger();
    }
};
EST026_BOTH_ENGINES(CancelTest);

struct Stopped {
    std::string error; // what the statement failed with
    double secondsAfterCancel = 0;
};

// Runs `sql` on a thread of its own (open or execSql), lets it work, stops
// it once with Database::cancel() and waits for it.
Stopped runAndCancel(Database& database, const std::string& sql, bool rows)
{
    Stopped out;
    std::atomic<bool> ended{false};
    Clock::time_point endedAt;
    std::thread worker([&] {
        Query q(database.name());
        q.setSqlText(sql);
        try {
            if (rows)
                q.open();
            else
                q.execSql();
        } catch (const Error& e) {
            out.error = e.what();
        }
        endedAt = Clock::now();
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // well inside the statement
    const bool endedBefore = ended;
    const auto cancelAt = Clock::now();
    database.cancel();
    worker.join();
    EXPECT_FALSE(endedBefore) << "the statement ended by itself: " << out.error;
    out.secondsAfterCancel = std::chrono::duration<double>(endedAt - cancelAt).count();
    return out;
}

} // namespace

TEST_P(CancelTest, StopsTheRunningStatementAndTheConnectionGoesOn)
{
    database->open();
    struct Case {
        const char* what;
        const char* sql;
        bool rows;
    };
    const Case cases[] = {
        {"a query", "SELECT COUNT(*) FROM N a, N b, N c", true},
        {"a statement without rows", "INSERT INTO MARK SELECT COUNT(*) FROM N a, N b, N c", false},
        {"a block", "BEGIN INSERT INTO MARK VALUES (1); INSERT INTO MARK SELECT COUNT(*) FROM N a, N b, N c; END;",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Stopped s = runAndCancel(*database, c.sql, c.rows);
        EXPECT_EQ(s.error, "ORA-01013: user requested cancel of current operation");
        // Stopped, not finished: the whole statement would take minutes.
        EXPECT_LT(s.secondsAfterCancel, 10.0);
        // Nothing of it stays, and the same connection answers as before.
        EXPECT_EQ(count("SELECT COUNT(*) FROM MARK"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM N a, N b WHERE a.V = b.V"), 2000);
    }
    Query q("Data_Base_C");
    q.setSqlText("INSERT INTO MARK VALUES (:v)");
    q.paramByName("v").setAsInteger(7);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 1);
    EXPECT_EQ(count("SELECT SUM(V) FROM MARK"), 7);
}

TEST_P(CancelTest, WithNothingRunningChangesNothing)
{
    // Not connected yet: nothing to stop, nothing opened.
    database->cancel();
    EXPECT_FALSE(database->connected());
    database->open();
    database->cancel();
    // A statement started afterwards runs whole.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N a, N b WHERE a.V <= 3 AND b.V <= 1000"), 3000);
    Database other("Data_Base_C2");
    other.cancel(); // neither attached nor connected
    EXPECT_FALSE(other.connected());
}
