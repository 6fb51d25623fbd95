// The PostgreSQL server driver through the session, databases and queries:
// logging in, session-private objects, SET ROLE, errors, a lost connection
// and bound values of every kind.
#include "db/driver.h"
#include "pg_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ios>
#include <thread>

using namespace pg_test;

namespace {

// Works on its own copy, so the caller's address stays as it was. An empty `from` must not be
// passed: it is found at each position, and with a non-empty `to` the loop would never end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    // The search resumes behind the text just put in, so a replacement that contains `from` is not
    // replaced again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

} // namespace

// Goes through the session for the login that must succeed, then straight to db::connectDriver for
// the refusals, so that each case makes its own attempt and its message can be checked as the
// driver raises it.
TEST(PgConnect, LogsInWithTheSettingsAndRefusesWhatItMust)
{
    // Has to stand in the test's own body and ahead of TestDatabase: GTEST_SKIP returns from the
    // function it is written in, and the TestDatabase constructor already connects as
    // administrator.
    EST026_NEED_SERVER();
    TestDatabase server;
    // Letters, digits and a hyphen only, so the password can be put into the addresses further
    // down without percent-encoding. The random part keeps the later search for it in the error
    // texts from matching by chance.
    const std::string password = "S3nha-" + randomSuffix();
    // The name to log in with is the returned one, not the stem: createLogin appends the
    // database's random suffix and upper-cases the whole, so "Operador" becomes "OPERADOR_" plus
    // that suffix.
    const std::string user = server.createLogin("Operador", password);
    // This role is NOLOGIN but has the same password, so its refusal further down cannot come from
    // a wrong password.
    const std::string locked = server.createLogin("Inativo", password, false);
    const std::string uri = server.uri();

    // the user's name is upper-cased, whatever its case in the settings
    std::string lower = user;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    db::Session& session = db::Session::defaultSession();
    db::ConnectionHandle h = session.openConnection(loginParams(uri, lower, password));
    EXPECT_EQ(session.connectionFor(h)->userName(), user);
    {
        // a host hands its connection to a database of the module
        db::Database attached("pg_attached_" + randomSuffix());
        // The database gets an open connection instead of parameters. The inner block ends its
        // life before closeConnection is called on the handle, so it never outlives the connection
        // it was handed.
        attached.setHandle(h);
        db::Query q(attached.name());
        // USER stands beside an aggregate with no GROUP BY, and in lower case; the column must
        // still come back under the upper-case name USER.
        q.setSqlText("select user, count(*) from dual");
        q.open();
        EXPECT_EQ(q.field(0).asString(), user);
        EXPECT_EQ(q.fieldByName("USER").asString(), user);
    }
    session.closeConnection(h);

    // The host is a socket directory that does not exist, so the attempt fails on the client's
    // side and no other server on the machine can answer it.
    const std::string otherHost = "postgresql:///" + server.name() + "?host=/nonexistent-est026-socket&port=5999";
    // The slash and the question mark are part of the search text, so just the database part of
    // the address is exchanged and the host and port after it stay valid.
    const std::string unknownDb = replaceAll(uri, "/" + server.name() + "?", "/no_such_database_est026?");
    struct Case {
        const char* what;
        db::ParamList params;
        const char* expected; // the message starts with it
    };
    // Each row departs from a working login in one respect, so the expected text can be traced to
    // that respect. The last three use the right password, but place it in the address, where it
    // must be refused even though the separate password is right too.
    const std::vector<Case> cases = {
        {"wrong password", loginParams(uri, user, password + "x"),
         "ORA-01017: invalid username/password; logon denied"},
        {"unknown user", loginParams(uri, "NINGUEM_EST026", password),
         "ORA-01017: invalid username/password; logon denied"},
        {"no password", loginParams(uri, user, ""), "ORA-01017: invalid username/password; logon denied"},
        {"user that may not log in", loginParams(uri, locked, password), "ORA-28000: the account is locked"},
        {"no server", loginParams(otherHost, user, password), "ORA-12541: TNS:no listener"},
        {"unknown database", loginParams(unknownDb, user, password), "ORA-12514"},
        {"password in the address",
         loginParams(replaceAll(uri, "postgresql:///", "postgresql://" + user + ":" + password + "@/"), user, password),
         "Unable to connect: the database address must not contain a password"},
        {"password as an address parameter", loginParams(uri + "&password=" + password, user, password),
         "Unable to connect: the database address must not contain a password"},
        {"password in a postgres:// address",
         loginParams(replaceAll(uri, "postgresql:///", "postgres://x:" + password + "@/"), user, password),
         "Unable to connect: the database address must not contain a password"},
    };
    for (const Case& c : cases) {
        // errorOf gives "<no error>" when the login succeeds, which matches none of the expected
        // beginnings, so a login wrongly let in fails the next check.
        const std::string err = errorOf([&] { db::connectDriver(c.params); });
        EXPECT_EQ(err.rfind(c.expected, 0), 0u) << c.what << ": " << err;
        // The wrong password is the right one plus "x", so searching for the right one finds a
        // leak of either.
        EXPECT_EQ(err.find(password), std::string::npos) << c.what << ": " << err;
    }

    // DRIVER names the server driver too; a path stays the embedded driver's file
    db::ParamList explicitDriver = loginParams(uri, user, password);
    explicitDriver.setValue("DRIVER", "POSTGRESQL");
    EXPECT_EQ(db::connectDriver(explicitDriver)->userName(), user);
    const std::string fileErr =
        errorOf([&] { db::connectDriver(loginParams("/nonexistent/est026.db", user, password)); });
    EXPECT_NE(fileErr.find("database file '/nonexistent/est026.db' not found"), std::string::npos) << fileErr;
}

// A database without the dialect's tables and functions is connected to all
// the same (no schemas, no session objects, no session start).
TEST(PgConnect, DatabaseWithoutTheDialectStillConnects)
{
    EST026_NEED_SERVER();
    // With false the constructor creates the database but does not run the dialect script.
    TestDatabase server(false);
    const std::string password = "S3nha" + randomSuffix();
    const std::string user = server.createLogin("Leitor", password);
    db::Database d("pg_plain_" + randomSuffix());
    d.setParams(loginParams(server.uri(), user, password));
    db::Query q(d.name());
    q.setSqlText("SELECT 'x' X, USER FROM DUAL");
    EXPECT_EQ(errorOf([&] { q.open(); }).rfind("ORA-00904", 0), 0u); // no ora_user(): the script was not run
    // The same query object goes on after the failed open. This text needs none of the dialect's
    // functions, so its success shows that the connection itself was good and just the USER call
    // was missing.
    q.setSqlText("SELECT 'x' X FROM DUAL");
    q.open();
    EXPECT_EQ(q.fieldByName("X").asString(), "x");
}

// Objects listed in ORA_SESSION_OBJECTS are each session's own temporary
// tables, made by the database's ora_session_start(); routines are
// "SCHEMA"."PACKAGE__NAME".
TEST(PgConnect, SessionObjectsArePrivateAndRoutinesAreNamedByTheConvention)
{
    EST026_NEED_SERVER();
    PgDb a;
    TestDatabase& server = a.server();
    // Runs before either connection sends a statement, because the private tables are made when a
    // session starts. The grants at the end are needed as createLogin covers tables in schema
    // public only, not those in "NORVA".
    server.exec(R"(
INSERT INTO public."ORA_SCHEMAS" VALUES ('NORVA');
INSERT INTO public."ORA_SESSION_OBJECTS" VALUES ('NORVA', 'CLAUSULA_IN'), (NULL, 'SESSION_ROLES');
CREATE FUNCTION public.ora_session_start() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  CREATE TEMP TABLE IF NOT EXISTS "NORVA__CLAUSULA_IN" ("CHAVE" integer, "NUMERO" numeric, "DATA" timestamp(0), "CARACTER" varchar(100));
  CREATE TEMP TABLE IF NOT EXISTS "SESSION_ROLES" ("ROLE" text);
  INSERT INTO pg_temp."SESSION_ROLES" VALUES ('PUBLIC');
END $$;
CREATE SCHEMA "NORVA";
CREATE TABLE "NORVA"."EMPRESA" ("CODIGO_EMPRESA" integer PRIMARY KEY, "NOME" varchar(60));
INSERT INTO "NORVA"."EMPRESA" VALUES (1, 'Frigorífico'), (2, 'Indústria');
CREATE FUNCTION "NORVA"."PKG_TESTE__DOBRO"(n numeric) RETURNS numeric LANGUAGE sql AS $$ SELECT n * 2 $$;
CREATE FUNCTION "NORVA"."PKG_TESTE__EMPRESA_ATUAL"() RETURNS integer LANGUAGE sql AS $$ SELECT 1 $$;
CREATE FUNCTION "NORVA"."PKG_TESTE__GUARDA"(n numeric) RETURNS void LANGUAGE plpgsql AS
  $$ BEGIN INSERT INTO pg_temp."NORVA__CLAUSULA_IN" ("CHAVE", "NUMERO") VALUES (9, n); END $$;
GRANT USAGE ON SCHEMA "NORVA" TO PUBLIC;
GRANT SELECT ON ALL TABLES IN SCHEMA "NORVA" TO PUBLIC;
)");
    // a second connection of the same user to the same database
    db::Database b("pg_second_" + randomSuffix());
    // Both connections log in as the same user, so if their rows stay apart it is by session and
    // not by role.
    b.setParams(loginParams(server.uri(), a.user(), a.password()));
    // Takes the database by name, since a db::Query finds its connection that way. The parameters
    // are written :chave and :numero but looked up in upper case.
    auto insert = [](const std::string& dbName, int key, double number) {
        db::Query q(dbName);
        q.setSqlText("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:chave, :numero)");
        q.paramByName("CHAVE").setAsInteger(key);
        q.paramByName("NUMERO").setAsFloat(number);
        q.execSql();
        EXPECT_EQ(q.rowsAffected(), 1);
    };
    // Both sessions store under key 2, so the key cannot tell their rows apart: a sees 226 and
    // 1811, b sees 4507, and a shared table would show three rows to each.
    insert(a.database().name(), 2, 226);
    insert(a.database().name(), 2, 1811);
    insert(b.name(), 2, 4507);
    // The order also shows that NUMERO is compared as a number: sorted as text, "1811" would come
    // before "226".
    EXPECT_EQ(a.run("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = :c ORDER BY NUMERO", {{"C", 2LL}}),
              (std::vector<Row>{{"226"}, {"1811"}}));
    db::Query qb(b.name());
    qb.setSqlText("SELECT C.NUMERO FROM NORVA.CLAUSULA_IN C");
    qb.open();
    ASSERT_EQ(qb.recordCount(), 1);
    EXPECT_EQ(qb.field(0).asString(), "4507");
    qb.close();
    // the report's IN clause over the keyed list, and a table of the schema
    EXPECT_EQ(a.run("SELECT E.NOME FROM NORVA.EMPRESA E WHERE E.CODIGO_EMPRESA IN "
                    "(SELECT NUMERO / 226 FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2)"),
              (std::vector<Row>{{"Frigorífico"}}));
    // SESSION_ROLES is listed with a NULL schema and is therefore named without a prefix. Its row
    // comes from ora_session_start(), which inserts without checking, so a second run in the same
    // session would make the count 2.
    EXPECT_EQ(a.value("SELECT COUNT(*) FROM SESSION_ROLES WHERE ROLE = 'PUBLIC'"), "1");
    // routines: packaged calls with and without arguments, in a block
    EXPECT_EQ(a.value("SELECT NORVA.PKG_TESTE.DOBRO(:n) FROM DUAL", {{"N", 21LL}}), "42");
    // A call without arguments is written without parentheses, like a column, and must still reach
    // the function PKG_TESTE__EMPRESA_ATUAL.
    EXPECT_EQ(a.value("SELECT NORVA.PKG_TESTE.EMPRESA_ATUAL FROM DUAL"), "1");
    // The text begins with BEGIN, so PgDb::run executes it and returns no rows. One bound value
    // serves both uses of :n, storing 7 and 7 + 1 = 8 under key 9.
    a.run("BEGIN NORVA.PKG_TESTE.GUARDA(:n); NORVA.PKG_TESTE.GUARDA(:n + 1); END;", {{"N", 7LL}});
    EXPECT_EQ(a.run("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 9 ORDER BY 1"),
              (std::vector<Row>{{"7"}, {"8"}}));
    // deleting the whole list clears only this session's rows
    a.run("DELETE FROM NORVA.CLAUSULA_IN");
    // Four rows of this session are gone by now: 226, 1811, 7 and 8.
    EXPECT_EQ(a.value("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN"), "0");
    qb.setSqlText("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN");
    qb.open();
    // The row left is b's 4507.
    EXPECT_EQ(qb.field(0).asString(), "1");
}

// SET ROLE ... IDENTIFIED BY: the password travels as a bound value, never
// in the statement text that other sessions (and server logs) see.
TEST(PgConnect, SetRolePasswordNeverInTheStatementText)
{
    EST026_NEED_SERVER();
    PgDb db;
    const std::string rolePassword = "R0le" + randomSuffix();
    // The server makes the hash, with a low bcrypt cost to keep it quick. Running crypt on a
    // password with this hash as the salt gives the same hash again only if the password is the
    // right one, which is what the function below compares.
    const std::string hash = db.server().rows("SELECT crypt('" + rolePassword + "', gen_salt('bf', 4))")[0][0];
    // The sleep keeps each call running for 0.8 s; with a look about each 20 ms the watcher gets
    // many chances to see it. It comes before the password check, so the refused call is just as
    // visible.
    db.server().exec(R"(
CREATE FUNCTION public.ora_set_role(role text, password text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_sleep(0.8);
  IF role <> 'NORVA_USER' OR password IS NULL OR crypt(password, ')" +
                     hash + R"(') <> ')" + hash + R"(' THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', role;
  END IF;
END $$;)");
    // what other sessions see of this database's statements while they run
    std::atomic<bool> done{false};
    // Filled by the watcher thread alone and read here only after join(), so it needs no lock.
    std::vector<std::string> seen;
    // The watcher has an administrator's connection of its own, because a superuser may read the
    // statement text of other roles. The filter on the application name picks out the driver's
    // connections in this database.
    std::thread watcher([&] {
        AdminConnection admin(db.server().name());
        while (!done) {
            for (auto& r : admin.rows("SELECT query FROM pg_stat_activity WHERE application_name = 'est026' AND "
                                      "datname = current_database()"))
                seen.push_back(r[0]);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::string okError, badError;
    // The error is kept as text instead of leaving the test: unwinding past a std::thread that is
    // still joinable would end the whole program with std::terminate.
    try {
        // The password is unquoted here and has letters of both cases. It must arrive with its
        // case unchanged, or the hash comparison would fail.
        db.run("SET ROLE NORVA_USER IDENTIFIED BY " + rolePassword);
    } catch (const std::exception& e) {
        okError = e.what();
    }
    // The quoted form, with one character too many. The quotes must not become part of the
    // password, and the message must be the one the function raises.
    badError = errorOf([&] { db.run("SET ROLE NORVA_USER IDENTIFIED BY \"" + rolePassword + "x\""); });
    // The flag is set before join(), since the watcher's loop ends on nothing else.
    done = true;
    watcher.join();
    EXPECT_EQ(okError, "");
    EXPECT_EQ(badError, "ORA-01979: missing or invalid password for role 'NORVA_USER'");
    // Guards against an empty success: had the watcher seen no statements, the search for the
    // password would pass without having checked anything. The call must therefore have been seen,
    // with its two placeholders.
    bool sawCall = false;
    for (const auto& q : seen) {
        EXPECT_EQ(q.find(rolePassword), std::string::npos) << q;
        if (q.find("ora_set_role($1, $2)") != std::string::npos) sawCall = true;
    }
    EXPECT_TRUE(sawCall) << seen.size() << " statements seen";
}

// Ends the server process behind an open connection and compares what happens inside a
// db::Database::Work with what happens after it. Inside, a silent reconnect would let later
// statements run without the effect of the earlier ones, so they must fail; outside there is
// nothing to lose.
TEST(PgConnect, LostConnectionEndsAWorksStatementsAndIsOpenedAgainOutsideIt)
{
    EST026_NEED_SERVER();
    PgDb db;
    const std::string pid = db.value("SELECT PG_BACKEND_PID() FROM DUAL");
    ASSERT_FALSE(pid.empty());
    // A separate connection, because the one being ended cannot be used to wait for its own end.
    // It is declared after db and so closes before the test database is dropped.
    AdminConnection admin(db.server().name());
    {
        db::Database::Work work(db.database());
        // Uses the connection once within the work, so the loss falls in the middle of it and not
        // before its first statement.
        EXPECT_EQ(db.value("SELECT 1 FROM DUAL"), "1");
        // waits until the server process is gone
        admin.exec("SELECT pg_terminate_backend(" + pid + ", 10000)");
        // The first statement to meet the dead connection reports the kill itself; the one after
        // it finds no connection and gets a different error.
        const std::string first = errorOf([&] { db.value("SELECT 1 FROM DUAL"); });
        EXPECT_EQ(first, "ORA-00028: your session has been killed");
        const std::string later = errorOf([&] { db.value("SELECT 1 FROM DUAL"); });
        EXPECT_EQ(later, "ORA-03114: not connected to ORACLE");
    }
    // outside the work the next statement connects anew
    EXPECT_EQ(db.value("SELECT 2 FROM DUAL"), "2");
    // A different server process id proves that this is a new connection and not the old one still
    // answering.
    EXPECT_NE(db.value("SELECT PG_BACKEND_PID() FROM DUAL"), pid);
}

// Provokes each error with a real statement on small tables and compares the beginning of the
// message, so details that the driver adds after it do not matter.
TEST(PgConnect, ServerErrorsBecomeOracleTexts)
{
    EST026_NEED_SERVER();
    PgDb db;
    // The login may use these tables although they are created after it, because createLogin also
    // set default privileges for the administrator's later tables in public. The one FILHO row
    // refers to PAI 1, which is what makes the DELETE below fail.
    db.server().exec(R"(
CREATE TABLE "PAI" ("ID" integer PRIMARY KEY);
CREATE TABLE "FILHO" ("ID" integer PRIMARY KEY, "PAI" integer REFERENCES "PAI", "NOME" varchar(5) NOT NULL, "QTD" numeric(5,1),
  "DIA" timestamp(0));
INSERT INTO "PAI" VALUES (1);
INSERT INTO "FILHO" VALUES (1, 1, 'a', 1);
CREATE FUNCTION public.falha() RETURNS integer LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'ORA-20001: Data base não informada.'; END $$;)");
    struct Case {
        const char* sql;
        std::map<std::string, Value> params;
        const char* expected; // the message starts with it
    };
    // The statements that would change data all have to fail, so the tables stay as set up and the
    // order of the rows does not matter. The empty text bound to :n counts as NULL, hence
    // ORA-01400 on the NOT NULL column.
    const Case cases[] = {
        {"INSERT INTO FILHO (ID, PAI, NOME) VALUES (1, 1, 'b')", {}, "ORA-00001: unique constraint violated"},
        {"INSERT INTO FILHO (ID, PAI, NOME) VALUES (2, 1, :n)",
         {{"N", std::string()}},
         "ORA-01400: cannot insert NULL"},
        {"INSERT INTO FILHO (ID, PAI, NOME) VALUES (3, 5, 'c')", {}, "ORA-02291: integrity constraint violated"},
        {"DELETE FROM PAI", {}, "ORA-02292: integrity constraint violated"},
        {"INSERT INTO FILHO (ID, PAI, NOME) VALUES (4, 1, 'longo demais')",
         {},
         "ORA-12899: value too large for column"},
        {"SELECT ID FROM FILHO WHERE QTD = :q", {{"Q", std::string("abc")}}, "ORA-01722: invalid number"},
        {"SELECT 1 / :z FROM DUAL", {{"Z", 0LL}}, "ORA-01476: divisor is equal to zero"},
        {"SELECT * FROM NAO_EXISTE", {}, "ORA-00942: table or view does not exist"},
        {"SELECT NAO_EXISTE FROM FILHO", {}, "ORA-00904: invalid identifier"},
        {"SELECT FALHA() FROM DUAL", {}, "ORA-20001: Data base não informada."},
        {"SELECT NAO_EXISTE(1) FROM DUAL", {}, "ORA-00904: invalid identifier"},
        {"SELECT SUBSTR('a') FROM DUAL", {}, "ORA-00909: invalid number of arguments"},
        {"SELECT ORA_SUBSTR('a') FROM DUAL", {}, "ORA-00909: invalid number of arguments"},
        {"SELECT FROM", {}, "ORA-00936"},
        // a text bound to a date column is read by the server
        {"UPDATE FILHO SET DIA = :d",
         {{"D", std::string("31/02/2024")}},
         "ORA-01839: date not valid for month specified"},
        {"UPDATE FILHO SET DIA = :d",
         {{"D", std::string("amanhã")}},
         "ORA-01861: literal does not match format string"},
    };
    // A statement that wrongly succeeds is caught too: valueOrError then returns a value or "<no
    // row>", and neither begins with the expected text.
    for (const Case& c : cases) {
        const std::string err = db.valueOrError(c.sql, c.params);
        EXPECT_EQ(err.rfind(c.expected, 0), 0u) << c.sql << ": " << err;
    }
    // the connection goes on after every failure
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM FILHO"), "1");
}

// Checks both outcomes of a block of several statements: one failure takes back what the block did
// before it, and a success counts the rows of all its statements.
TEST(PgConnect, BlockRunsWholeOrNotAtAll)
{
    EST026_NEED_SERVER();
    PgDb db;
    db.server().exec("CREATE TABLE \"K\" (\"ID\" integer PRIMARY KEY, \"V\" varchar(10))");
    // The second INSERT repeats key 1, so it is the first one, already carried out, that must be
    // undone; the count of 0 below shows it.
    EXPECT_NE(db.valueOrError("BEGIN INSERT INTO K (ID, V) VALUES (1, :v); INSERT INTO K (ID, V) VALUES (1, :v); END;",
                              {{"V", std::string("x")}})
                  .find("ORA-00001"),
              std::string::npos);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM K"), "0");
    db::Query q(db.database().name());
    // The line ends are CR LF on purpose, to run a block in that form as well. The single value
    // bound to :v serves both inserts.
    q.setSqlText("BEGIN\r\n  INSERT INTO K (ID, V) VALUES (1, :v);\r\n  INSERT INTO K (ID, V) VALUES (2, :v);\r\n  "
                 "UPDATE K SET V = 'y' WHERE ID = 2;\r\nEND;");
    q.paramByName("V").setAsString("x");
    q.execSql();
    // The count is the sum over the block: two inserts of one row each and one update of one row.
    EXPECT_EQ(q.rowsAffected(), 3);
    EXPECT_EQ(db.run("SELECT ID, V FROM K ORDER BY ID"), (std::vector<Row>{{"1", "x"}, {"2", "y"}}));
}

// Values bound through a query, and through the driver with every variant
// tag, come back as they went, with the field types the embedded driver
// gives for the same Oracle types.
TEST(PgConnect, BoundValuesOfEveryKindRoundTrip)
{
    EST026_NEED_SERVER();
    PgDb db;
    // Row 0 is written by the administrator and carries the bytes, the date and the whole number.
    // Its other columns stay NULL, which matters for the type checks below.
    db.server().exec(R"(CREATE TABLE "R" ("ID" bigint PRIMARY KEY, "F" numeric(14,3), "S" varchar(40), "D" timestamp(0),
 "N" integer, "X" numeric, "B" bytea, "FLAG" smallint, "DIA" date, "C" numeric(10,0));
INSERT INTO "R" ("ID", "B", "DIA", "C") VALUES (0, decode('00ff10', 'hex'), date '2024-03-10', 7);)");
    const db::DateTime day = db::makeDate(2024, 3, 10);
    const db::DateTime moment = db::makeDateTime(2024, 3, 10, 18, 30, 15);
    db::Query ins(db.database().name());
    ins.setSqlText("INSERT INTO R (ID, F, S, D, N, X) VALUES (:id, :f, :s, :d, :n, :x)");
    ins.paramByName("ID").setAsInteger(1);
    ins.paramByName("F").setAsFloat(1234.567);
    ins.paramByName("S").setAsString("ação 'x' \"y\" ; --");
    ins.paramByName("D").setAsDateTime(moment);
    // A NULL bound with a declared type, in contrast to the untyped one sent through the driver
    // further down.
    ins.paramByName("N").setNull(db::ParamType::Integer);
    ins.paramByName("X").setAsFloat(-0.125);
    ins.execSql();
    ins.paramByName("ID").setAsInteger(2);
    ins.paramByName("S").setAsString(""); // Oracle's empty text is NULL
    ins.paramByName("D").setAsDate(moment); // the time of day is dropped
    ins.paramByName("N").setAsInteger(-7);
    ins.paramByName("X").setAsFloat(1e15);
    ins.execSql();

    db::Query q(db.database().name());
    q.setSqlText("SELECT ID, F, S, D, N, X, B FROM R ORDER BY ID");
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    // The query stands on row 0, where F, S, D, N and X are NULL, so these types have to come from
    // the columns and cannot be guessed from the values.
    EXPECT_EQ(q.fieldByName("ID").type(), db::FieldType::Integer);
    EXPECT_EQ(q.fieldByName("F").type(), db::FieldType::Float);
    EXPECT_EQ(q.fieldByName("S").type(), db::FieldType::String);
    EXPECT_EQ(q.fieldByName("D").type(), db::FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("N").type(), db::FieldType::Integer);
    EXPECT_EQ(q.fieldByName("B").type(), db::FieldType::Blob);
    // The zero byte comes first, so reading the value as a C string would give nothing at all.
    EXPECT_EQ(q.fieldByName("B").asBytes(), (std::vector<unsigned char>{0x00, 0xff, 0x10}));
    {
        // a date column is Date; a number without decimals Integer
        db::Query t(db.database().name());
        t.setSqlText("SELECT DIA, C FROM R WHERE ID = 0");
        t.open();
        EXPECT_EQ(t.fieldByName("DIA").type(), db::FieldType::Date);
        EXPECT_DOUBLE_EQ(t.fieldByName("DIA").asDateTime(), day);
        EXPECT_EQ(t.fieldByName("C").type(), db::FieldType::Integer);
        EXPECT_EQ(t.fieldByName("C").asInteger(), 7);
    }
    q.next();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 1);
    EXPECT_DOUBLE_EQ(q.fieldByName("F").asFloat(), 1234.567);
    EXPECT_EQ(q.fieldByName("S").asString(), "ação 'x' \"y\" ; --");
    EXPECT_DOUBLE_EQ(q.fieldByName("D").asDateTime(), moment);
    EXPECT_TRUE(q.fieldByName("N").isNull());
    EXPECT_DOUBLE_EQ(q.fieldByName("X").asFloat(), -0.125);
    q.next();
    EXPECT_TRUE(q.fieldByName("S").isNull());
    // The row was bound with setAsDate from 2024-03-10 18:30:15 and must read back as midnight of
    // that day.
    EXPECT_DOUBLE_EQ(q.fieldByName("D").asDateTime(), day);
    EXPECT_EQ(q.fieldByName("N").asInteger(), -7);
    EXPECT_DOUBLE_EQ(q.fieldByName("X").asFloat(), 1e15);

    // a bare parameter in the select list keeps its bound type
    db::Query p(db.database().name());
    // PostgreSQL takes a parameter of unknown type with nothing around it to be text, so the types
    // checked below can only come from how each value was bound.
    p.setSqlText("SELECT :i I, :f F, :s S, :d D, :t T FROM DUAL");
    p.paramByName("I").setAsInteger(42);
    p.paramByName("F").setAsFloat(2.5);
    p.paramByName("S").setAsString("texto");
    p.paramByName("D").setAsDate(day);
    p.paramByName("T").setAsDateTime(moment);
    p.open();
    EXPECT_EQ(p.fieldByName("I").type(), db::FieldType::Integer);
    EXPECT_EQ(p.fieldByName("I").asInteger(), 42);
    EXPECT_EQ(p.fieldByName("F").type(), db::FieldType::Float);
    EXPECT_DOUBLE_EQ(p.fieldByName("F").asFloat(), 2.5);
    EXPECT_EQ(p.fieldByName("S").asString(), "texto");
    EXPECT_EQ(p.fieldByName("D").type(), db::FieldType::Date);
    EXPECT_DOUBLE_EQ(p.fieldByName("D").asDateTime(), day);
    EXPECT_EQ(p.fieldByName("T").type(), db::FieldType::DateTime);
    EXPECT_DOUBLE_EQ(p.fieldByName("T").asDateTime(), moment);

    // every variant tag through the driver, with no declared parameter type
    auto conn = db::connectDriver(loginParams(db.server().uri(), db.user(), db.password()));
    struct Case {
        const char* column;
        db::Variant value;
        std::string expected; // as the column's value reads back (Variant::toString)
    };
    // Several values lie where a wrong conversion shows. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold; 4000000000 is beyond a signed 32-bit integer; 65535 and 200 would turn
    // negative if read as signed 16-bit and 8-bit numbers.
    const Case cases[] = {
        {"N", db::Variant::fromSmallInt(-12), "-12"},
        {"N", db::Variant::fromInteger(123456), "123456"},
        {"ID", db::Variant::fromInt64(9007199254740993LL), "9007199254740993"},
        {"N", db::Variant::fromShortInt(-8), "-8"},
        {"N", db::Variant::fromByte(200), "200"},
        {"N", db::Variant::fromWord(65535), "65535"},
        {"ID", db::Variant::fromLongWord(4000000000u), "4000000000"},
        {"ID", db::Variant::fromUInt64(12345678901ULL), "12345678901"},
        {"F", db::Variant::fromSingle(0.5f), "0.5"},
        {"F", db::Variant::fromDouble(-1.25), "-1.25"},
        {"F", db::Variant::fromCurrency(99.99), "99.99"},
        {"FLAG", db::Variant::fromBoolean(true), "1"},
        {"S", db::Variant::fromString("cadeia"), "cadeia"},
        {"S", db::Variant::fromUString("ünicode"), "ünicode"},
        {"S", db::Variant::fromOleStr("ole"), "ole"},
        {"D", db::Variant::fromDate(moment), "2024-03-10T18:30:15"},
        {"B", db::Variant::fromBlob({1, 2, 0, 255}), "\x01\x02"},
        {"S", db::Variant::null(), ""},
    };
    // Starts well above the rows 0 to 2 already there. It goes up by one for each case that does
    // not test ID itself, so the first such row is 101; the ID cases use their own value as the
    // key.
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const bool isId = std::string(c.column) == "ID";
        const std::string key = isId ? "" : std::to_string(++id);
        std::vector<db::BoundParam> params = {{"V", db::ParamType::Unknown, c.value}};
        if (isId) {
            // The tested value is itself the primary key, so the same parameter both stores the
            // row and finds it again.
            conn->execute("INSERT INTO R (ID) VALUES (:v)", params);
            auto rs = conn->execute("SELECT ID FROM R WHERE ID = :v", params);
            ASSERT_EQ(rs.rows.size(), 1u);
            EXPECT_EQ(rs.rows[0][0].toString(), c.expected);
            continue;
        }
        params.push_back({"K", db::ParamType::Integer, db::Variant::fromInteger(id)});
        conn->execute(std::string("INSERT INTO R (ID, ") + c.column + ") VALUES (:k, :v)", params);
        // The list still holds V, which this text does not mention: parameters are matched by
        // name, not by position.
        auto rs = conn->execute(std::string("SELECT ") + c.column + " FROM R WHERE ID = :k", params);
        ASSERT_EQ(rs.rows.size(), 1u);
        const db::Variant& got = rs.rows[0][0];
        // Bytes are compared as bytes, since the sample 1, 2, 0, 255 has a zero in the middle at
        // which the expected C string would end.
        if (got.type() == db::VarType::Blob)
            EXPECT_EQ(got.blob(), c.value.blob());
        else
            EXPECT_EQ(got.toString(), c.expected);
    }
}

// A setting of the login role changes nothing of how the server reads the
// driver's text: the driver fixes those settings when it connects, and
// settings sent at connect outrank the role's.  Each case connects anew
// with the role's setting in force, then checks a reading that the setting
// would change.
TEST(PgConnect, RoleSettingsDoNotChangeHowTheTextIsRead)
{
    EST026_NEED_SERVER();
    PgDb db;
    // The sum is computed by the server and is not exactly 0.3: as a double it needs 17
    // significant digits, which makes it a good probe for lost digits at the end of the test.
    db.server().exec(R"(CREATE TABLE "LIDO" ("ID" integer PRIMARY KEY, "D" timestamp(0), "F" double precision);
INSERT INTO "LIDO" ("ID", "F") VALUES (1, 0.1::float8 + 0.2::float8);)");
    struct Case {
        const char* setting;
        const char* value;
        std::string oracle;
        std::string expected;
    };
    // What the role's setting would do if it took effect: \t and \n in the path become a tab and a
    // line break, the backslash in 'a\' swallows the closing quote, 01/02/2025 is read as 2
    // January, and NULL = NULL counts one row.
    const Case cases[] = {
        // backslashes are plain characters in Oracle's literals
        {"standard_conforming_strings", "off", R"(SELECT 'C:\temp\novo' FROM DUAL)", R"(C:\temp\novo)"},
        {"standard_conforming_strings", "off", R"(SELECT LENGTH('a\') FROM DUAL)", "2"},
        // the dialect's functions are found whatever the role's path
        {"search_path", "pg_catalog", "SELECT NVL(SUBSTR('abc', 2), 'x') FROM DUAL", "bc"},
        // dd/mm/yyyy text reads day first
        {"DateStyle", "'SQL, MDY'", "SELECT TO_CHAR(D, 'YYYY-MM-DD') FROM LIDO WHERE ID = 2", "2025-02-01"},
        // nothing equals NULL
        {"transform_null_equals", "on", "SELECT COUNT(*) FROM DUAL WHERE NULL = NULL", "0"},
    };
    // Quoted because the role's name is in upper case and PostgreSQL folds unquoted names to lower
    // case.
    const std::string role = "\"" + db.user() + "\"";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " = " + c.value);
        // Each pass inserts row 2 again, so the one from the pass before must go first or the
        // primary key would refuse it.
        db.server().exec("DELETE FROM \"LIDO\" WHERE \"ID\" = 2");
        db.server().exec("ALTER ROLE " + role + " SET " + c.setting + " = " + c.value);
        // ALTER ROLE ... SET reaches only sessions begun afterwards. Without closing here the next
        // statement would run on the old connection and the case would prove nothing.
        db.database().close();
        EXPECT_NO_THROW(db.run("INSERT INTO LIDO (ID, D) VALUES (2, '01/02/2025')"));
        EXPECT_EQ(db.valueOrError(c.oracle), c.expected);
        // Clears the setting before the next pass, so that each case is tested with its own
        // setting alone.
        db.server().exec("ALTER ROLE " + role + " RESET ALL");
    }
    // floating-point values come back exactly, with few digits asked by the role
    db.server().exec("ALTER ROLE " + role + " SET extra_float_digits = -15");
    db.database().close();
    db::Query q(db.database().name());
    q.setSqlText("SELECT F FROM LIDO WHERE ID = 1");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // Compared with EXPECT_EQ and not EXPECT_DOUBLE_EQ, which would accept a neighbouring value;
    // the point is that no bit is lost. The message prints in hexadecimal so that a difference in
    // the last bit can be seen.
    EXPECT_EQ(q.fieldByName("F").asFloat(), 0.1 + 0.2) << "read as " << std::hexfloat << q.fieldByName("F").asFloat();
    db.server().exec("ALTER ROLE " + role + " RESET ALL");
}
