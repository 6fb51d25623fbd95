// Session, handles and named databases: attach, detach, self-connect; on
// the embedded file and on the PostgreSQL server alike, except where a case
// is about the embedded driver itself.
#include "db/db.h"
#include "db/driver.h"
#include "db/sqlite_server.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

using namespace db;

namespace {

// Checks who owns a connection and when it is opened, shared or dropped. A Database registers its
// name with the default Session; it either attaches to a handle that the host opened, and then
// only lets go of it, or connects by itself from its parameters when first used, and then runs
// afterConnect. Queries reach a Database only through its name, which is why the cases count ITEM
// rows by name to prove that a connection works. The SQLite-only fixture covers database files and
// the login hook.
class SessionTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    SessionTest() : EngineTest(GetParam(), dbtest::kItems, std::string()) { }

    ParamList params() const { return server->params(); }
    ParamList paramsFor(const std::string& p) const
    {
        ParamList l;
        l.setValue("SERVER NAME", p);
        return l;
    }
    // Opening the query connects the named database if it has no connection yet, so this doubles
    // as the trigger for self-connect. The query is gone on return and leaves no open dataset
    // behind.
    static int countItems(const std::string& dbName)
    {
        Query q(dbName);
        q.setSqlText("SELECT COUNT(*) AS N FROM ITEM");
        q.open();
        return q.fieldByName("N").asInteger();
    }
};
EST026_BOTH_ENGINES(SessionTest);

// Cases about the embedded driver itself: database files, and its server
// initializer hook (the real server's login is tested with the server
// driver's own tests).
class SessionSqliteTest : public dbtest::EngineTest {
protected:
    SessionSqliteTest() : EngineTest(dbtest::Engine::SQLite, dbtest::kItems, std::string()) { }
    void SetUp() override
    {
        // The base set-up comes first, since the path is read from the server it works with.
        EngineTest::SetUp();
        path = server->path();
    }
    ParamList paramsFor(const std::string& p) const
    {
        ParamList l;
        l.setValue("SERVER NAME", p);
        return l;
    }

    // The existing database file, for cases that build their own connection parameters.
    std::string path;
};

} // namespace

TEST_P(SessionTest, DatabaseNamesIgnoreCaseAndAreUnique)
{
    Database d("Data_Base_S1");
    Session& s = Session::defaultSession();
    // findDatabase returns null for an unknown name, while database() throws; both ignore case.
    EXPECT_EQ(s.findDatabase("data_base_s1"), &d);
    EXPECT_EQ(&s.database("DATA_BASE_S1"), &d);
    // The constructor itself refuses a name that differs only in case, so no second object comes
    // into being and the first keeps its registration.
    EXPECT_THROW(Database("DATA_base_s1"), Error);
    EXPECT_EQ(s.findDatabase("Data_Base_S1"), &d); // the refused one left no trace
    EXPECT_THROW(s.database("Outra"), Error);
    {
        // The inner scope shows that destruction removes the name again.
        Database other("Outra");
        EXPECT_EQ(s.findDatabase("OUTRA"), &other);
    }
    EXPECT_EQ(s.findDatabase("Outra"), nullptr);

    // A query finds its database by name in any case.
    d.setParams(params());
    EXPECT_EQ(countItems("DATA_BASE_S1"), 4);
    // A query naming no registered database is refused.
    Query q("Nenhuma");
    q.setSqlText("SELECT 1 AS X FROM ITEM");
    EXPECT_THROW(q.open(), Error);

    // A query that names no database reaches none, whatever is registered.
    Database usual("Data_Base");
    // Registered and able to connect, so the refusal below cannot be put down to a lack of
    // databases.
    usual.setParams(params());
    Query unnamed;
    EXPECT_EQ(unnamed.databaseName(), "");
    unnamed.setSqlText("SELECT 1 AS X FROM ITEM");
    try {
        unnamed.open();
        FAIL() << "a query without a database name opened";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Query has no database name");
    }
}

TEST_P(SessionTest, ForeignOrClosedHandlesAreRefused)
{
    Session& s = Session::defaultSession();
    Database d("Data_Base_S2");
    // The handle belongs to the test, not to d: opening a connection through the session attaches
    // no database.
    ConnectionHandle h = s.openConnection(params());
    EXPECT_TRUE(s.isValidHandle(h));
    // Never issued: numbers near a real handle, an address, zero.
    int local = 0;
    // A handle is valid only if the session issued it and it is still open. Attaching, looking up
    // and closing must each refuse a bad one, and the failed attach must leave d detached.
    for (ConnectionHandle bad : {h + 1, h - 1, reinterpret_cast<ConnectionHandle>(&local), ConnectionHandle(12345)}) {
        EXPECT_FALSE(s.isValidHandle(bad));
        EXPECT_THROW(d.setHandle(bad), Error);
        EXPECT_THROW(s.connectionFor(bad), Error);
        EXPECT_THROW(s.closeConnection(bad), Error);
        EXPECT_FALSE(d.attached());
    }
    // The no-handle value is not a valid handle either, although setHandle accepts it as the
    // request to detach.
    EXPECT_FALSE(s.isValidHandle(kNoHandle));
    // Closed: refused from then on, and never handed out again.
    s.closeConnection(h);
    EXPECT_FALSE(s.isValidHandle(h));
    EXPECT_THROW(d.setHandle(h), Error);
    EXPECT_THROW(s.closeConnection(h), Error);
    // Opened right after the close, when a recycled number would be most likely. Reuse would let a
    // stale handle reach somebody else's connection.
    ConnectionHandle h2 = s.openConnection(params());
    EXPECT_NE(h2, h);
    s.closeConnection(h2);
}

TEST_P(SessionTest, AttachAndDetachLeaveTheHostConnectionOpen)
{
    Session& s = Session::defaultSession();
    ConnectionHandle host = s.openConnection(params());
    // Fetched from the session and not through d, so it can show that the connection still
    // executes statements after d has let go of it.
    std::shared_ptr<Connection> hostConn = s.connectionFor(host);
    {
        Database d("Data_Base_S3");
        int afterConnectCalls = 0;
        d.afterConnect = [&](Database&) { ++afterConnectCalls; };
        d.setHandle(host);
        EXPECT_TRUE(d.attached());
        EXPECT_TRUE(d.connected());
        EXPECT_EQ(countItems("Data_Base_S3"), 4);
        // The connection belongs to the host, which has done any set-up it wants.
        EXPECT_EQ(afterConnectCalls, 0); // attaching runs no set-up

        // Parameters cannot change while attached.
        EXPECT_THROW(d.setParams(paramsFor("/elsewhere")), Error);

        Query open("Data_Base_S3");
        open.setSqlText("SELECT ID FROM ITEM");
        open.open();
        // Detaching closes the open query but not the connection under it.
        d.setHandle(kNoHandle); // detach closes its datasets
        EXPECT_FALSE(open.active());
        EXPECT_FALSE(d.attached());
        EXPECT_TRUE(s.isValidHandle(host));
        EXPECT_EQ(hostConn->execute("SELECT COUNT(*) AS N FROM ITEM", {}).rows.at(0).at(0).toInt32(), 4);

        d.setParams(params()); // allowed again once detached
        d.setHandle(host);
        d.close(); // close on an attached database only detaches
        EXPECT_FALSE(d.attached());
        EXPECT_TRUE(s.isValidHandle(host));
        // Attached once more, so that the destructor has something to let go of.
        d.setHandle(host);
    } // destroyed while attached
    EXPECT_TRUE(s.isValidHandle(host));
    EXPECT_EQ(hostConn->execute("SELECT COUNT(*) AS N FROM ITEM", {}).rows.at(0).at(0).toInt32(), 4);

    // Closing the host's connection detaches the databases on it.
    Database d2("Data_Base_S3b");
    d2.setHandle(host);
    // Works in the other direction too: a database must not go on holding a handle that its owner
    // has closed.
    s.closeConnection(host);
    EXPECT_FALSE(d2.attached());
}

TEST_P(SessionTest, SelfConnectFiresAfterConnectOncePerConnection)
{
    Database d("Data_Base_S4");
    d.setParams(params());
    int calls = 0;
    // The hook opens a query on the same database by name. The connection must already count as
    // open at that point, or the query would connect again and call the hook without end.
    d.afterConnect = [&](Database& db) {
        ++calls;
        EXPECT_EQ(&db, &d);
        // The set-up runs its own statements on the new connection.
        EXPECT_EQ(countItems("data_base_s4"), 4);
    };
    EXPECT_FALSE(d.connected());
    EXPECT_EQ(countItems("Data_Base_S4"), 4); // the first query connects
    EXPECT_TRUE(d.connected());
    EXPECT_FALSE(d.attached());
    EXPECT_EQ(countItems("Data_Base_S4"), 4);
    // Already connected, so this neither reconnects nor runs the hook again.
    d.open();
    EXPECT_EQ(calls, 1);
    // Here the database made the connection itself, so close() really ends it. The next query
    // connects anew, which brings the second call.
    d.close();
    EXPECT_FALSE(d.connected());
    EXPECT_EQ(countItems("Data_Base_S4"), 4);
    EXPECT_EQ(calls, 2);
}

TEST_P(SessionTest, AfterConnectFailureDropsTheConnection)
{
    Database d("Data_Base_S5");
    d.setParams(params());
    int calls = 0;
    // The exception leaves the hook, passes through the connect and comes out of the open() that
    // set it all off.
    d.afterConnect = [&](Database&) {
        ++calls;
        Query q("Data_Base_S5");
        q.setSqlText("SELECT NO_SUCH_COLUMN FROM ITEM"); // the set-up's first statement fails
        q.execSql();
    };
    Query q("Data_Base_S5");
    q.setSqlText("SELECT ID FROM ITEM");
    try {
        q.open();
        FAIL() << "the set-up's failure did not reach the opener";
    } catch (const Error& e) {
        const std::string noColumn = sqlite() ? "no such column" : "ORA-00904: invalid identifier";
        EXPECT_NE(std::string(e.what()).find(noColumn), std::string::npos) << e.what();
    }
    EXPECT_FALSE(q.active());
    // A connection whose set-up failed must not be kept, or later queries would run on a
    // half-prepared one.
    EXPECT_FALSE(d.connected());
    // The next attempt connects anew and runs the set-up again.
    EXPECT_THROW(q.open(), Error);
    EXPECT_EQ(calls, 2);
    // With the hook removed the same query and database work, so the failures left nothing
    // blocking behind.
    d.afterConnect = nullptr;
    q.open();
    EXPECT_TRUE(q.active());
}

TEST_F(SessionSqliteTest, ConnectingNeverCreatesADatabase)
{
    std::string missing = server->dir().file("nao-existe.db");
    Database d("Data_Base_S6");
    d.setParams(paramsFor(missing));
    try {
        d.open();
        FAIL() << "connected to a missing file";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("not found"), std::string::npos) << e.what();
    }
    // SQLite's plain open call creates a missing file, which would turn a mistyped path into an
    // empty database.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(d.connected());
    EXPECT_THROW(Session::defaultSession().openConnection(paramsFor(missing)), Error);
    // Parameters without a server name are refused as well.
    EXPECT_THROW(Session::defaultSession().openConnection(ParamList()), Error);
    ParamList other = paramsFor(path);
    // The path is good, so the driver name alone causes the refusal; oracle in lower case is
    // accepted.
    other.setValue("DRIVER", "INTRBASE");
    EXPECT_THROW(Session::defaultSession().openConnection(other), Error);
    other.setValue("DRIVER", "oracle");
    Session::defaultSession().closeConnection(Session::defaultSession().openConnection(other));
}

TEST_F(SessionSqliteTest, ServerInitializerSeesCredentialsAndMayRefuse)
{
    std::string seenUser;
    // Throwing from the initializer refuses the login. Its text must arrive unchanged and without
    // the password that was tried.
    sqlite::setServerInitializer([&](sqlite3*, const sqlite::ConnectionContext& ctx) {
        seenUser = ctx.userName;
        if (ctx.password != "certa") throw Error("ORA-01017: invalid username/password; logon denied");
    });
    ParamList p = paramsFor(path);
    p.setValue("USER NAME", "norva");
    p.setValue("PASSWORD", "errada-XYZ");
    Database d("Data_Base_S7");
    d.setParams(p);
    try {
        d.open();
        FAIL() << "a wrong password connected";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "ORA-01017: invalid username/password; logon denied");
        EXPECT_EQ(std::string(e.what()).find("errada-XYZ"), std::string::npos);
    }
    EXPECT_EQ(seenUser, "norva");
    EXPECT_FALSE(d.connected());
    p.setValue("PASSWORD", "certa");
    // The failed attempt left d unconnected, so corrected parameters can be set on the same
    // object.
    d.setParams(p);
    d.open();
    EXPECT_TRUE(d.connected());
    EXPECT_EQ(d.connection()->userName(), "norva");
}

TEST_P(SessionTest, ConnectionSettings)
{
    // Foreign keys on, LIKE tells case apart, double quotes name identifiers only.
    server->exec({"CREATE TABLE PAI (ID INTEGER PRIMARY KEY);"
                  "CREATE TABLE FILHO (ID INTEGER, PAI_ID INTEGER REFERENCES PAI(ID));",
                  "CREATE TABLE \"PAI\" (\"ID\" integer PRIMARY KEY);"
                  "CREATE TABLE \"FILHO\" (\"ID\" integer, \"PAI_ID\" integer REFERENCES \"PAI\"(\"ID\"));"});
    ConnectionHandle h = Session::defaultSession().openConnection(params());
    auto c = Session::defaultSession().connectionFor(h);
    // PAI is empty, so 99 has no parent row. SQLite checks foreign keys only on connections where
    // this is switched on.
    EXPECT_THROW(c->execute("INSERT INTO FILHO (ID, PAI_ID) VALUES (1, 99)", {}), Error);
    // SQLite's LIKE ignores ASCII case by default and would find Picanha here; the count must be
    // 0, as on the server.
    EXPECT_EQ(c->execute("SELECT COUNT(*) AS N FROM ITEM WHERE NAME LIKE 'pic%'", {}).rows.at(0).at(0).toInt32(), 0);
    EXPECT_EQ(c->execute("SELECT COUNT(*) AS N FROM ITEM WHERE NAME LIKE 'Pic%'", {}).rows.at(0).at(0).toInt32(), 1);
    // SQLite can take an unknown name in double quotes as a text literal, which would count one
    // row instead of failing.
    EXPECT_THROW(c->execute("SELECT COUNT(*) AS N FROM ITEM WHERE NAME = \"Picanha\"", {}), Error);
    Session::defaultSession().closeConnection(h);
}

TEST(ServerNames, FlattenedWithDoubleUnderscores)
{
    // Dots become double underscores and letters become capitals. Single underscores stay, so the
    // parts remain distinguishable, and a name without a dot gains nothing.
    EXPECT_EQ(sqlite::flattenName("NORVA_FIS.EMPRESA"), "NORVA_FIS__EMPRESA");
    EXPECT_EQ(sqlite::flattenName("norva.pkg_erro.mensagem_erro"), "NORVA__PKG_ERRO__MENSAGEM_ERRO");
    EXPECT_EQ(sqlite::flattenName("DUAL"), "DUAL");
}
