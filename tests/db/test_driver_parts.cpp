// Parts the driver is built from: the bounded cache and the owning
// statement handle, on a real in-memory SQLite database.
#include "db/lru_cache_p.h"
#include "db/sqlite_statement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(LruCache, ForgetsTheLeastRecentlyUsedBeyondItsCapacity)
{
    db::LruCache<std::string, int> c(2);
    c.put("a", 1);
    c.put("b", 2);
    ASSERT_NE(c.find("a"), nullptr); // "a" is now the most recent
    c.put("c", 3); // "b" goes
    EXPECT_EQ(c.size(), 2u);
    EXPECT_FALSE(c.contains("b"));
    EXPECT_EQ(*c.find("a"), 1);
    EXPECT_EQ(*c.find("c"), 3);
    // A key already held keeps its value.
    EXPECT_EQ(c.put("a", 99), 1);
    EXPECT_EQ(*c.find("a"), 1);
    // Taking hands the value over and frees the place.
    EXPECT_EQ(c.take("c"), 3);
    EXPECT_FALSE(c.take("c").has_value());
    EXPECT_EQ(c.size(), 1u);
    c.clear();
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(c.find("a"), nullptr);
}

TEST(LruCache, EvictedAndClearedValuesAreReleased)
{
    auto probe = std::make_shared<int>(7);
    db::LruCache<int, std::shared_ptr<int>> c(1);
    c.put(1, probe);
    EXPECT_EQ(probe.use_count(), 2);
    c.put(2, std::make_shared<int>(8)); // evicts 1
    EXPECT_EQ(probe.use_count(), 1);
    db::LruCache<int, std::unique_ptr<int>> owned(3); // move-only values
    owned.put(1, std::make_unique<int>(5));
    std::optional<std::unique_ptr<int>> back = owned.take(1);
    ASSERT_TRUE(back && *back);
    EXPECT_EQ(**back, 5);
}

class StatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        sqlite3_exec(db_, "CREATE TABLE T (K INTEGER); INSERT INTO T VALUES (1), (2);", nullptr, nullptr, nullptr);
    }
    void TearDown() override { EXPECT_EQ(sqlite3_close(db_), SQLITE_OK); } // fails while a statement is open
    sqlite3* db_ = nullptr;
};

TEST_F(StatementTest, StepsRowsAndIsFinalizedWhenItGoes)
{
    {
        db::sqlite::Statement q(db_, "SELECT K FROM T ORDER BY K");
        ASSERT_TRUE(q);
        ASSERT_TRUE(q.step());
        EXPECT_EQ(sqlite3_column_int(q.get(), 0), 1);
        ASSERT_TRUE(q.step());
        EXPECT_FALSE(q.step());
        q.rewind();
        ASSERT_TRUE(q.step());
        EXPECT_EQ(sqlite3_column_int(q.get(), 0), 1);

        db::sqlite::Statement moved(std::move(q));
        EXPECT_FALSE(q);
        EXPECT_TRUE(moved);
        db::sqlite::Statement other(db_, "SELECT 2");
        other = std::move(moved); // the one it held is finalized
        EXPECT_TRUE(other);
    }
    EXPECT_EQ(sqlite3_next_stmt(db_, nullptr), nullptr);
}

TEST_F(StatementTest, FailuresCarrySqlitesMessage)
{
    try {
        db::sqlite::Statement q(db_, "SELECT NOPE FROM T");
        FAIL() << "prepared";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no such column"), std::string::npos) << e.what();
    }
    db::sqlite::Statement blank(db_, "  -- nothing\n");
    EXPECT_FALSE(blank);
    db::sqlite::Statement ins(db_, "INSERT INTO T VALUES (CAST('x' AS INTEGER) / 0 + abs(-9223372036854775807 - 1))");
    EXPECT_THROW(ins.step(), db::Error);
    EXPECT_EQ(sqlite3_next_stmt(db_, nullptr), ins.get());
}

} // namespace
