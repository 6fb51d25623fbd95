// Queries on both drivers (the embedded file and the PostgreSQL server):
// binding, fetching, cursor, field types and texts, failures.
#include "db/db.h"
#include "db/driver.h"
#include "db/sqlite_server.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace db;

namespace {

// Runs Query objects against an ITEM table of four rows and checks what reaches the caller through
// the cursor, the fields and the exceptions. Cases on the parameterised fixture run once for each
// engine, and the SQLite-only fixture carries the clock case. The queries find their database by
// the name Data_Base_Q, while set-up and cross-checks go straight through server, so a result is
// confirmed by a second route. Where the engines differ, server->exec takes the SQLite text first
// and the PostgreSQL text second, and sqlite() picks the expected wording.
class QueryTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    QueryTest() : EngineTest(GetParam(), dbtest::kItems, "Data_Base_Q") { }
};
EST026_BOTH_ENGINES(QueryTest);

// The embedded driver's own clock hook.
class QuerySqliteTest : public dbtest::EngineTest {
protected:
    QuerySqliteTest() : EngineTest(dbtest::Engine::SQLite, dbtest::kItems, "Data_Base_Q") { }
};

} // namespace

TEST_P(QueryTest, EveryOccurrenceOfANameGetsTheOneValue)
{
    Query q("Data_Base_Q");
    // Parameter names ignore case, so :Id, :ID and :id share one value. With 1 bound the
    // conditions become ID = 1, ID = 3 and ID = 4, which leaves out row 2; an occurrence left
    // unbound would drop its row from the list.
    q.setSqlText("SELECT ID FROM ITEM WHERE ID = :Id OR ID = :ID + 2 OR ID = :id + 3 ORDER BY ID");
    q.paramByName("ID").setAsInteger(1);
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    std::vector<int> ids;
    for (q.first(); !q.eof(); q.next()) ids.push_back(q.fieldByName("id").asInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4}));
}

TEST_P(QueryTest, BindsEachParameterKind)
{
    // One way of setting :V, the condition it is used in, and the COUNT(*) expected from the four
    // rows.
    struct Case {
        const char* what;
        std::function<void(Param&)> set;
        const char* where;
        int expected;
    };
    // Rows 1 and 2 share the day 5 March 2024, but only row 2 has a time, 13:05:05. A date
    // parameter must therefore lose its time to match row 1 alone. The date-time case allows
    // 0.00001 of a day, about 0.86 seconds, because the value is a floating-point day count. The
    // null conditions do not depend on the row, so they count all four rows or none.
    const Case cases[] = {
        {"float", [](Param& p) { p.setAsFloat(12.5); }, "WEIGHT = :V", 1},
        {"integer", [](Param& p) { p.setAsInteger(4); }, "ID = :V", 1},
        {"text", [](Param& p) { p.setAsString("Cupim"); }, "NAME = :V", 1},
        {"date: whole day", [](Param& p) { p.setAsDate(makeDate(2024, 3, 5)); }, "MADE = :V", 1},
        {"date drops the time", [](Param& p) { p.setAsDate(makeDateTime(2024, 3, 5, 13, 5, 5)); }, "MADE = :V", 1},
        {"date-time", [](Param& p) { p.setAsDateTime(makeDateTime(2024, 3, 5, 13, 5, 5)); }, "ABS(MADE - :V) < 0.00001",
         1},
        {"null", [](Param& p) { p.setNull(db::ParamType::Float); }, ":V IS NULL", 4},
        {"null without a type", [](Param& p) { p.setNull(); }, ":V IS NULL", 4},
        {"null without a type is not NOT NULL", [](Param& p) { p.setNull(); }, ":V IS NOT NULL", 0},
        {"empty text binds as null", [](Param& p) { p.setAsString(""); }, ":V IS NULL", 4},
        {"text compared as text", [](Param& p) { p.setAsString("10"); }, "CODE = :V", 1},
    };
    for (const auto& c : cases) {
        Query q("Data_Base_Q");
        q.setSqlText(std::string("SELECT COUNT(*) AS N FROM ITEM WHERE ") + c.where);
        c.set(q.paramByName("V"));
        q.open();
        EXPECT_EQ(q.fieldByName("N").asInteger(), c.expected) << c.what;
    }
}

TEST_P(QueryTest, ParameterWithoutValueIsRefusedAtOpen)
{
    Query q("Data_Base_Q");
    // A parameter inside a comment is still a parameter of the query.
    q.setSqlText("SELECT ID FROM ITEM WHERE ID = :Id /* :Comentado */");
    // Only Id gets a value here, so the refusal has to come from the name inside the comment,
    // spelled as the text spells it.
    q.paramByName("id").setAsInteger(1);
    try {
        q.open();
        FAIL() << "opened with a parameter that has no value";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "No value for parameter 'Comentado'");
    }
    EXPECT_FALSE(q.active());
    // An explicit null counts as a value, unlike a parameter never set. The comment does not
    // affect the rows, so ID = 1 alone decides the count.
    q.paramByName("comentado").setNull();
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    // execSql refuses the same way
    Query d("Data_Base_Q");
    d.setSqlText("DELETE FROM ITEM WHERE ID = :x");
    EXPECT_THROW(d.execSql(), Error);
    // Counted outside the Query: the refused DELETE must not have removed anything.
    EXPECT_EQ(server->scalar("SELECT COUNT(*) FROM \"ITEM\""), 4);
}

TEST_P(QueryTest, FailureLeavesTheQueryClosedWithTheDriverMessageOnly)
{
    Query q("Data_Base_Q");
    q.setSqlText("SELECT ID FROM ITEM");
    // Opened successfully first, so that the failure below has a live result and field list to
    // clear away.
    q.open();
    ASSERT_TRUE(q.active());
    // Each driver's wording: SQLite's own, the server's in Oracle's words.
    const std::string noColumn = sqlite() ? "no such column" : "ORA-00904: invalid identifier";
    const std::string duplicate = sqlite() ? "UNIQUE" : "ORA-00001: unique constraint violated";
    // The literal is a marker: were the statement text quoted in the message, the marker or the
    // word SELECT would show up in it.
    q.setSqlText("SELECT NAO_EXISTE FROM ITEM WHERE NAME = 'marcador-do-texto'");
    try {
        q.open();
        FAIL() << "a bad statement opened";
    } catch (const Error& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find(noColumn), std::string::npos) << msg;
        EXPECT_EQ(msg.find("marcador-do-texto"), std::string::npos) << msg;
        EXPECT_EQ(msg.find("SELECT"), std::string::npos) << msg;
    }
    EXPECT_FALSE(q.active());
    // A failed open leaves no fields or rows from the earlier result, and moving the cursor throws
    // as on a query never opened.
    EXPECT_EQ(q.fieldCount(), 0);
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.next(), Error);
    // A run-time failure (after a successful prepare) too.
    q.setSqlText("INSERT INTO ITEM (ID, NAME) VALUES (1, 'duplicado')");
    try {
        q.execSql();
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(duplicate), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("duplicado"), std::string::npos) << e.what();
    }
}

TEST_P(QueryTest, ErrorsOfServerRoutinesArriveUnchanged)
{
    if (sqlite()) {
        // The initializer runs when a connection is made, so it has to be installed before
        // q.open() for FALHA to exist on that connection.
        sqlite::setServerInitializer([](sqlite3* db, const sqlite::ConnectionContext&) {
            sqlite3_create_function_v2(
                db, "FALHA", 0, SQLITE_UTF8, nullptr,
                [](sqlite3_context* ctx, int, sqlite3_value**) {
                    // The length -1 makes SQLite read the message up to its terminating NUL.
                    sqlite3_result_error(ctx, "ORA-20001: Empresa não informada!", -1);
                },
                nullptr, nullptr, nullptr);
        });
    } else {
        // A routine named without a schema is looked up as written, in lower case.
        server->exec({"", R"(CREATE FUNCTION public.falha() RETURNS integer LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'ORA-20001: Empresa não informada!'; END $$)"});
    }
    Query q("Data_Base_Q");
    q.setSqlText("SELECT FALHA() AS X FROM ITEM");
    try {
        q.open();
        FAIL();
    } catch (const Error& e) {
        // Compared whole, not searched: neither driver may add a prefix, a position or a context
        // line to a message raised by a routine.
        EXPECT_STREQ(e.what(), "ORA-20001: Empresa não informada!");
    }
}

TEST_P(QueryTest, ExecSqlCountsChangedRows)
{
    Query q("Data_Base_Q");
    // IDs 3 and 4 lie above 2, hence two rows changed. The DELETE further down matches nothing and
    // must report 0 rather than keep the earlier 2.
    q.setSqlText("UPDATE ITEM SET CODE = :c WHERE ID > :id");
    q.paramByName("c").setAsString("99");
    q.paramByName("id").setAsInteger(2);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 2);
    EXPECT_FALSE(q.active());
    EXPECT_EQ(server->scalar("SELECT COUNT(*) FROM \"ITEM\" WHERE \"CODE\" = '99'"), 2);
    q.setSqlText("DELETE FROM ITEM WHERE ID = 99");
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 0);
    // open() of a statement without a result set is an error
    q.setSqlText("DELETE FROM ITEM WHERE ID = 4");
    EXPECT_THROW(q.open(), Error);
    EXPECT_FALSE(q.active());
}

TEST_P(QueryTest, CursorWalksTheWholeResult)
{
    Query q("Data_Base_Q");
    q.setSqlText("SELECT ID FROM ITEM ORDER BY ID");
    // A query not yet open counts no rows and reports eof, so a plain eof loop would do nothing,
    // but positioning it explicitly is an error.
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.first(), Error);
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 0);
    // The reference is taken once and read after every move: a Field follows the cursor instead of
    // holding the value of the row it was fetched on.
    Field& id = q.fieldByName("ID");
    q.next();
    EXPECT_FALSE(q.bof());
    EXPECT_EQ(id.asInteger(), 2);
    // last() raises eof while the cursor stands on a real row, so eof does not mean that there is
    // no current row. prior() steps to row 3 and clears it.
    q.last();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(id.asInteger(), 4);
    q.next(); // past the end: stays on the last row
    EXPECT_EQ(id.asInteger(), 4);
    q.prior();
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(id.asInteger(), 3);
    q.moveTo(0);
    EXPECT_EQ(id.asInteger(), 1);
    // Already on the first row, so the cursor stays there and only bof changes. Being on row 1 is
    // not enough; the attempt to go before it raises the flag.
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(id.asInteger(), 1);
    // A position beyond the result is clamped to the last row, not refused.
    q.moveTo(99);
    EXPECT_EQ(id.asInteger(), 4);
    q.first();
    EXPECT_EQ(id.asInteger(), 1);
    // The two lookups differ only for an unknown name: fieldByName throws, findField returns null.
    EXPECT_THROW(q.fieldByName("NADA"), Error);
    EXPECT_EQ(q.findField("nada"), nullptr);

    // Backwards, as a report walks totals.
    std::vector<int> back;
    // After row 1 is collected, one more prior() raises bof and ends the loop, so each row is
    // visited exactly once.
    for (q.last(); !q.bof(); q.prior()) back.push_back(id.asInteger());
    EXPECT_EQ(back, (std::vector<int>{4, 3, 2, 1}));

    q.close();
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.recordCount(), 0);

    // An open but empty result is at both ends at once, with row number -1. Its fields still exist
    // and read as null, so code may look up columns without checking the row count first.
    q.setSqlText("SELECT ID FROM ITEM WHERE ID < 0");
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_EQ(q.recNo(), -1);
    EXPECT_TRUE(q.fieldByName("ID").isNull());
}

TEST_P(QueryTest, FieldTypesAndTexts)
{
    Query q("Data_Base_Q");
    // Six table columns, then three computed ones. The computed ones must get a type as well:
    // Float for WEIGHT * 2, Integer for ID + 0 and String for the concatenation.
    q.setSqlText("SELECT ID, NAME, WEIGHT, MADE, PICTURE, CODE, WEIGHT * 2 AS DOBRO, ID + 0 AS CALC, "
                 "NAME || '!' AS GRITO FROM ITEM ORDER BY ID");
    q.open();
    ASSERT_EQ(q.fieldCount(), 9);
    struct Col {
        const char* name;
        FieldType type;
    };
    const Col cols[] = {
        {"ID", FieldType::Integer},    {"NAME", FieldType::String},  {"WEIGHT", FieldType::Float},
        {"MADE", FieldType::DateTime}, {"PICTURE", FieldType::Blob}, {"CODE", FieldType::String},
        {"DOBRO", FieldType::Float},   {"CALC", FieldType::Integer}, {"GRITO", FieldType::String},
    };
    for (const auto& c : cols) EXPECT_EQ(q.fieldByName(c.name).type(), c.type) << c.name;
    EXPECT_EQ(q.field(2).index(), 2);

    // Row by row: display texts as a grid shows them.
    const std::vector<std::vector<std::string>> texts = {
        {"1", "Picanha", "12.5", "05/03/2024", "BM", "10", "25", "1", "Picanha!"},
        {"2", "Alcatra", "0.1", "05/03/2024 13:05:05", "", "20", "0.2", "2", "Alcatra!"},
        {"3", "Cupim", "", "", "", "", "", "3", "Cupim!"},
        {"4", "Fraldinha", "1234567.125", "01/01/1900", "", "40", "2469134.25", "4", "Fraldinha!"},
    };
    // Columns of texts follow the SELECT order. A whole day shows no time, a null shows as empty
    // text, and 1234567.125 keeps all its digits. The count after the loop guards against a result
    // that ends early and compares too little.
    int row = 0;
    for (q.first(); !q.eof(); q.next(), ++row) {
        for (int c = 0; c < q.fieldCount(); ++c)
            EXPECT_EQ(q.field(c).displayText(), texts[static_cast<size_t>(row)][static_cast<size_t>(c)])
                << "row " << row << " column " << q.field(c).name();
    }
    EXPECT_EQ(row, 4);

    q.first();
    EXPECT_EQ(q.fieldByName("ID").value().type(), VarType::Integer);
    EXPECT_EQ(q.fieldByName("WEIGHT").value().type(), VarType::Double);
    EXPECT_EQ(q.fieldByName("MADE").value().type(), VarType::Date);
    EXPECT_EQ(q.fieldByName("NAME").value().type(), VarType::String);
    EXPECT_EQ(q.fieldByName("PICTURE").asBytes(), (std::vector<unsigned char>{'B', 'M'}));
    // Dates are day counts from 30 December 1899, so 1 January 1900 is 2 and 5 March 2024 is
    // 45356.
    EXPECT_DOUBLE_EQ(q.fieldByName("MADE").asDateTime(), 45356);
    EXPECT_EQ(q.fieldByName("CODE").asInteger(), 10);
    // Position 2 is the third row, Cupim, with neither weight nor date. A null converts to 0 or to
    // empty text without an error, so only isNull() tells it from a real zero.
    q.moveTo(2);
    EXPECT_TRUE(q.fieldByName("WEIGHT").isNull());
    EXPECT_DOUBLE_EQ(q.fieldByName("WEIGHT").asFloat(), 0);
    EXPECT_EQ(q.fieldByName("MADE").asString(), "");
}

TEST_P(QueryTest, ColumnTypeFromValuesWhenNothingElseTells)
{
    // Column expressions carry no declared type: the values decide, and a
    // numeric column holding any real value is a float column.
    server->exec({"CREATE TABLE MISTO (K INTEGER, V);"
                  "INSERT INTO MISTO VALUES (1, 2), (2, 2.5), (3, NULL);",
                  "CREATE TABLE \"MISTO\" (\"K\" integer, \"V\" numeric);"
                  "INSERT INTO \"MISTO\" VALUES (1, 2), (2, 2.5), (3, NULL);"});
    Query q("Data_Base_Q");
    // The first row gives 2, the second 2.5 and the third null. Judging by the first value alone
    // would make NUM an integer column and lose the half.
    q.setSqlText("SELECT V + 0 AS NUM, K * 1 AS INTEIRO FROM MISTO ORDER BY K");
    q.open();
    EXPECT_EQ(q.fieldByName("NUM").type(), FieldType::Float);
    // The stored 2 is delivered as a Double too: the column's type holds for all its rows.
    EXPECT_EQ(q.fieldByName("NUM").value().type(), VarType::Double);
    EXPECT_EQ(q.fieldByName("INTEIRO").type(), FieldType::Integer);
    q.next();
    EXPECT_DOUBLE_EQ(q.fieldByName("NUM").asFloat(), 2.5);
}

TEST_P(QueryTest, BeforeOpenMayRewriteTheText)
{
    Query q("Data_Base_Q");
    q.setSqlText("SELECT ID FROM ITEM WHERE ID = :a");
    q.paramByName("a").setAsInteger(1);
    int afterCalls = 0;
    // The hook runs before the text is sent, so its rewrite is what executes. The value given to
    // :a earlier has to survive setSqlText, and :b needs one before the hook returns or the open
    // is refused.
    q.beforeOpen = [](Query& self) {
        // Keeps :a, adds :b with a value.
        self.setSqlText("SELECT ID FROM ITEM WHERE ID = :a OR ID = :b ORDER BY ID");
        self.paramByName("b").setAsInteger(2);
    };
    q.afterOpen = [&](Query& self) {
        ++afterCalls;
        EXPECT_TRUE(self.active());
        EXPECT_EQ(self.recordCount(), 2);
    };
    q.open();
    EXPECT_EQ(afterCalls, 1);
    EXPECT_EQ(q.recordCount(), 2);
    q.open(); // already open: nothing runs again
    EXPECT_EQ(afterCalls, 1);

    // beforeOpen that refuses keeps the query closed and sends nothing.
    Query r("Data_Base_Q");
    r.setSqlText("DELETE FROM ITEM");
    // The exception passes through open() to the caller, and the DELETE never reaches the table.
    r.beforeOpen = [](Query&) { throw Error("recusado"); };
    EXPECT_THROW(r.open(), Error);
    EXPECT_EQ(server->scalar("SELECT COUNT(*) FROM \"ITEM\""), 4);
}

TEST_P(QueryTest, DestroyedDatabaseClosesItsQueries)
{
    Query q("Data_Base_Q");
    q.setSqlText("SELECT ID FROM ITEM");
    q.open();
    // This closes the queries but keeps the database registered, so the same query can open again
    // straight afterwards.
    database->closeDataSets();
    EXPECT_FALSE(q.active());
    q.open();
    // The query outlives its database. Destroying the database closes it, and the next open looks
    // the name up afresh and finds nothing.
    database.reset();
    EXPECT_FALSE(q.active());
    EXPECT_THROW(q.open(), Error); // no database of that name any more
}

TEST_F(QuerySqliteTest, ServerClockIsReadOncePerStatement)
{
    int reads = 0;
    sqlite::setServerClock([&] {
        ++reads;
        // Each read moves the clock on by one second, so a second read within a statement would
        // give a different value.
        return makeDate(2030, 1, 1) + reads / 86400.0; // moves on every read
    });
    sqlite::setServerInitializer([](sqlite3* db, const sqlite::ConnectionContext&) {
        // The function is evaluated for the four rows and asks serverNow() each time; the driver
        // must answer all of them from one clock read.
        sqlite3_create_function_v2(
            db, "AGORA", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, sqlite::serverNow()); },
            nullptr, nullptr, nullptr);
    });
    Query q("Data_Base_Q");
    q.setSqlText("SELECT AGORA() AS T FROM ITEM");
    q.open();
    ASSERT_EQ(q.recordCount(), 4);
    double firstValue = q.fieldByName("T").asFloat();
    for (; !q.eof(); q.next()) EXPECT_DOUBLE_EQ(q.fieldByName("T").asFloat(), firstValue);
    EXPECT_EQ(reads, 1);
    // Closing and opening runs the statement anew, which must take a new reading instead of
    // keeping the old one.
    q.close();
    q.open();
    EXPECT_EQ(reads, 2);
    EXPECT_GT(q.fieldByName("T").asFloat(), firstValue);
    EXPECT_GT(sqlite::serverNow(), firstValue); // outside a statement: read afresh
    // The clock hook refers to the local counter, so it must not stay installed beyond this test.
    // Without a hook the server time follows the local clock, here to within one second.
    sqlite::setServerClock(nullptr);
    EXPECT_NEAR(sqlite::serverNow(), localNow(), 1.0 / 86400);
}

TEST_P(QueryTest, RepeatedRunsReuseTheStatementAndSeeNewData)
{
    // The same text runs many times on one connection: results follow the data.
    Query q("Data_Base_Q");
    q.setSqlText("SELECT COUNT(*) AS N FROM ITEM WHERE ID > :m");
    Query ins("Data_Base_Q");
    ins.setSqlText("INSERT INTO ITEM (ID, NAME) VALUES (:id, 'x')");
    for (int i = 0; i < 100; ++i) {
        // New IDs start at 100 and the query counts those above 99, so the four original rows
        // never count and pass i must see i + 1.
        ins.paramByName("id").setAsInteger(100 + i);
        ins.execSql();
        // open() does nothing on a query that is already open, so without this close the count
        // would stay at the previous pass's value.
        q.close();
        q.paramByName("m").setAsInteger(99);
        q.open();
        ASSERT_EQ(q.fieldByName("N").asInteger(), i + 1);
    }
}

TEST_P(QueryTest, ManyDistinctTextsCycleThroughTheCaches)
{
    // More distinct statements than either cache keeps: evicted entries are
    // rebuilt, and every text still gives its own answer.
    Query q("Data_Base_Q");
    // The second round asks for the same 700 texts again, after later ones have pushed earlier
    // ones out.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 700; ++i) {
            // The number written into the text makes each statement distinct and also marks its
            // answer. For i = 7 the limit is 2, rows 1 and 2 match, and N is 9; a statement mixed
            // up with another would give a different number.
            q.setSqlText("SELECT COUNT(*) + " + std::to_string(i) + " AS N FROM ITEM WHERE ID <= :m");
            q.paramByName("m").setAsInteger(i % 5);
            q.open();
            ASSERT_EQ(q.fieldByName("N").asInteger(), i + std::min(i % 5, 4)) << "round " << round << " text " << i;
        }
    }
}
