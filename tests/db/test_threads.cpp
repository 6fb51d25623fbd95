// One thread at a time uses a connection: a second thread that enters a
// connection while a statement of another runs there is turned away at
// once, on both drivers, and the statement running goes on undisturbed;
// one after the other, threads share a connection freely.
#include "db/db.h"
#include "db/driver.h"
#include "db/sqlite_server.h"
#include "engine.h"
#include "support/time_limit.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace db;

namespace {

// 2,000 numbers: a count over three copies of them joined with each other
// runs for minutes, until it is stopped.
const dbtest::Script kNumbers{
    R"(
CREATE TABLE N (V INTEGER);
WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000) INSERT INTO N SELECT X FROM C;
)",
    R"(
CREATE TABLE "N" ("V" integer);
INSERT INTO "N" SELECT generate_series(1, 2000);
)"};

const char* const kLongCount = "SELECT COUNT(*) FROM N a, N b, N c";
const char* const kInUse = "Database connection in use by another thread: a connection serves one thread at a time";

class OneThreadTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    OneThreadTest() : EngineTest(GetParam(), kNumbers, "Data_Base_T") { }

    static long long count(const std::string& sql)
    {
        Query q("Data_Base_T");
        q.setSqlText(sql);
        q.open();
        return q.field(0).asInteger();
    }
};
EST026_BOTH_ENGINES(OneThreadTest);

// A statement running on a thread of its own until it is cancelled.
class Runner {
public:
    explicit Runner(Database& database) : database_(database)
    {
        thread_ = std::thread([this] {
            Query q(database_.name());
            q.setSqlText(kLongCount);
            try {
                q.open();
            } catch (const Error& e) {
                error_ = e.what();
            }
            ended_ = true;
        });
        // Well inside the statement, which runs for minutes.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~Runner() { stop(); }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    bool ended() const { return ended_; }
    // Cancels the statement and waits for its thread: what it failed with.
    std::string stop()
    {
        if (thread_.joinable()) {
            database_.cancel();
            thread_.join();
        }
        return error_;
    }

private:
    Database& database_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    std::string error_;
};

} // namespace

TEST_P(OneThreadTest, ASecondThreadIsTurnedAwayWhileAStatementRuns)
{
    // Two threads let into one server session would wait for each other
    // for good: the test fails rather than waits.
    testsupport::TimeLimit limit(120);
    database->open();
    const std::shared_ptr<Connection> connection = database->connection();
    Runner runner(*database);
    ASSERT_FALSE(runner.ended());

    // Through the layer, as a window would, and on the driver's connection
    // itself: refused at once, before anything reaches the database.
    struct Way {
        const char* what;
        std::function<void()> call;
    };
    const Way ways[] = {
        {"a query", [] { count("SELECT COUNT(*) FROM N"); }},
        {"a statement without rows",
         [] {
             Query q("Data_Base_T");
             q.setSqlText("DELETE FROM N");
             q.execSql();
         }},
        {"the driver's connection", [&] { connection->execute("DELETE FROM N", {}); }},
        {"whether the connection is alive (it reads what waits on the session)", [&] { connection->alive(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        try {
            way.call();
            ADD_FAILURE() << "a second thread ran a statement on a connection in use";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kInUse);
        }
        EXPECT_FALSE(runner.ended()) << "refused at once, not after waiting: the running statement goes on";
    }

    // The statement that ran is the one stopped, and nothing was deleted.
    EXPECT_EQ(runner.stop(), "ORA-01013: user requested cancel of current operation");
    EXPECT_EQ(count("SELECT COUNT(*) FROM N"), 2000);
}

TEST_P(OneThreadTest, ThreadsOneAfterTheOtherShareTheConnection)
{
    testsupport::TimeLimit limit(120);
    database->open();
    std::shared_ptr<Connection> before = database->connection();
    for (int round = 0; round < 3; ++round) {
        long long seen = -1;
        std::string error;
        std::thread t([&] {
            try {
                seen = count("SELECT COUNT(*) FROM N WHERE V <= 10");
            } catch (const Error& e) {
                error = e.what();
            }
        });
        t.join();
        EXPECT_EQ(error, "") << "round " << round;
        EXPECT_EQ(seen, 10) << "round " << round;
        EXPECT_EQ(count("SELECT COUNT(*) FROM N WHERE V <= 20"), 20) << "round " << round;
    }
    // A refused thread leaves the connection to the next one, and a failed
    // statement leaves it free too.
    {
        Runner runner(*database);
        std::string refused;
        std::thread t([&] {
            try {
                count("SELECT COUNT(*) FROM N");
            } catch (const Error& e) {
                refused = e.what();
            }
        });
        t.join();
        EXPECT_EQ(refused, kInUse);
    }
    EXPECT_THROW(count("SELECT COUNT(*) FROM NO_SUCH_TABLE"), Error);
    std::string error;
    std::thread t([&] {
        try {
            EXPECT_EQ(count("SELECT COUNT(*) FROM N"), 2000);
        } catch (const Error& e) {
            error = e.what();
        }
    });
    t.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(database->connection(), before) << "the same connection all along";
}

// A server routine of the embedded database that runs statements of its
// own on the connection calling it: the same thread, one level deeper.
TEST(OneThreadSqlite, AServerRoutineCallingBackRunsOnTheSameThread)
{
    dbtest::TempDir dir;
    const std::string path = dir.file("erp.db");
    dbtest::runScript(path, kNumbers.sqlite);
    static std::function<long long()> callBack;
    db::sqlite::setServerInitializer([](sqlite3* handle, const db::sqlite::ConnectionContext&) {
        sqlite3_create_function(
            handle, "CALL_BACK", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value**) {
                try {
                    sqlite3_result_int64(ctx, callBack());
                } catch (const std::exception& e) {
                    sqlite3_result_error(ctx, e.what(), -1);
                }
            },
            nullptr, nullptr);
    });
    {
        Database d("Data_Base_R");
        ParamList p;
        p.setValue("SERVER NAME", path);
        d.setParams(p);
        std::shared_ptr<Connection> c = d.connection();
        callBack = [&] { return c->execute("SELECT COUNT(*) FROM N WHERE V <= 7", {}).rows.at(0).at(0).toInt64(); };
        EXPECT_EQ(c->execute("SELECT CALL_BACK() + 1 FROM N WHERE V = 1", {}).rows.at(0).at(0).toInt64(), 8);
        // Afterwards the connection is free for another thread.
        long long seen = -1;
        std::thread t([&] {
            try {
                seen = c->execute("SELECT COUNT(*) FROM N", {}).rows.at(0).at(0).toInt64();
            } catch (const Error&) {
            }
        });
        t.join();
        EXPECT_EQ(seen, 2000);
    }
    callBack = nullptr;
    db::sqlite::setServerInitializer(nullptr);
}
