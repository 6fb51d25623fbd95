// The layer on a real ERP database made by the erp code: login check,
// set-up statements with the role password, and est026-sql with settings;
// on the embedded file and on the PostgreSQL server alike.
#include "db/db.h"
#include "db/driver.h"
#include "db/settings.h"
#include "engine.h"
#include "erp/erp_server.h"

#include "../erp_pg/fixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "text/numbers.h"
#include <memory>
#include <random>
#include <set>
#include <string>

using namespace db;
using dbtest::Engine;

namespace {

const char* kUser = "EST026_TESTE";
// Credentials of the throwaway database, made afresh for every run (a role
// password is an identifier: it begins with a letter).
std::string freshSecret(size_t n)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::string s(1, alphabet[rd() % 26]);
    while (s.size() < n) s += alphabet[rd() % alphabet.size()];
    return s;
}
const std::string kPasswordText = "pw-" + freshSecret(12);
const std::string kRolePasswordText = freshSecret(12);
const char* kPassword = kPasswordText.c_str();
const char* kRolePassword = kRolePasswordText.c_str();

// One demo database per engine for the whole suite: a file in a private
// folder, or a database of its own on the test instance (its login role's
// name is unique to it, as roles belong to the whole instance).
class ErpDatabaseTest : public ::testing::TestWithParam<Engine> {
protected:
    static void TearDownTestSuite()
    {
        sqliteDir.reset();
        server.reset();
    }
    void SetUp() override
    {
        if (GetParam() == Engine::SQLite) {
            if (!sqliteDir) {
                sqliteDir = std::make_unique<dbtest::TempDir>();
                erp::createDemoDatabase(sqliteDir->file("erp.db"), demoOptions(7));
            }
            erp::installServer();
            path = sqliteDir->file("erp.db");
            user = kUser;
            password = kPassword;
            return;
        }
        if (!pgtest::adminUri() || !*pgtest::adminUri())
            GTEST_SKIP() << "no PostgreSQL instance: start one with "
                            "eval \"$(bash scripts/pg-instance.sh start)\" (sets EST026_PG_ADMIN_URI)";
        if (!server) {
            server = std::make_unique<pgtest::Database>(60, 7);
            server->options().rolePassword = kRolePassword;
            server->create();
        }
        // The URI a client names the database by: no user, no password.
        const pgtest::Server s = pgtest::server();
        path = "postgresql:///" + server->name() + "?host=" + s.host + "&port=" + s.port;
        user = server->user();
        password = server->password();
    }

    bool sqlite() const { return GetParam() == Engine::SQLite; }

    // A 60-box plant of the file, with the suite's credentials.
    static erp::DemoOptions demoOptions(uint64_t seed)
    {
        erp::DemoOptions o;
        o.boxes = 60;
        o.seed = seed;
        o.userName = kUser;
        o.password = kPassword;
        o.rolePassword = kRolePassword;
        o.hashIterations = 1000; // throw-away database: cheap logins
        return o;
    }

    ParamList params(const std::string& u, const std::string& pw) const
    {
        ParamList p;
        p.setValue("SERVER NAME", path);
        p.setValue("USER NAME", u);
        p.setValue("PASSWORD", pw);
        p.setValue("DEFAULT COMPANY", "1");
        return p;
    }

    // Stores the hash of a new password of the role NORVA_USER, as the
    // administrator does.
    void setRolePassword(const std::string& pw)
    {
        if (sqlite()) {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, "UPDATE NORVA__PAPEL SET SENHA_HASH = ?1", -1, &st, nullptr);
            const std::string hash = erp::hashPassword(pw, 1000);
            sqlite3_bind_text(st, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
            sqlite3_close(raw);
        } else {
            // cheapest bcrypt cost: a throw-away database
            auto admin = server->admin();
            EXPECT_EQ(admin->exec("UPDATE \"NORVA\".\"PAPEL\" SET \"SENHA_HASH\" = "
                                  "public.crypt($1, public.gen_salt('bf', 4))",
                                  {pw}),
                      "");
        }
    }

    static std::unique_ptr<dbtest::TempDir> sqliteDir;
    static std::unique_ptr<pgtest::Database> server;
    std::string path; // SERVER NAME: the file, or the server's URI
    std::string user, password;
};
std::unique_ptr<dbtest::TempDir> ErpDatabaseTest::sqliteDir;
std::unique_ptr<pgtest::Database> ErpDatabaseTest::server;
EST026_BOTH_ENGINES(ErpDatabaseTest);

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

} // namespace

TEST_P(ErpDatabaseTest, LoginIsCheckedAndErrorsHoldNoPassword)
{
    Session& s = Session::defaultSession();
    struct Case {
        std::string user;
        std::string password;
        bool ok;
    };
    const Case cases[] = {
        {user, password, true},
        {user, "senha-errada-5521", false},
        {"NINGUEM", password, false},
        {user, "", false},
    };
    for (const auto& c : cases) {
        try {
            ConnectionHandle h = s.openConnection(params(c.user, c.password));
            EXPECT_TRUE(c.ok) << c.user << " connected with a wrong password";
            EXPECT_EQ(s.connectionFor(h)->userName(), c.user);
            s.closeConnection(h);
        } catch (const Error& e) {
            EXPECT_FALSE(c.ok) << e.what();
            EXPECT_TRUE(contains(e.what(), "ORA-01017")) << e.what();
            EXPECT_FALSE(contains(e.what(), password));
            if (!c.password.empty()) { EXPECT_FALSE(contains(e.what(), c.password)); }
        }
    }
}

TEST_P(ErpDatabaseTest, SelfConnectRunsTheSetUpOnItsOwnConnection)
{
    std::string rolePassword;
    Database d("Data_Base_E1");
    d.setParams(params(user, password));
    d.afterConnect = [&](Database& self) {
        Query q(self.name());
        q.setSqlText("SET ROLE NORVA_USER IDENTIFIED BY " + rolePassword);
        q.execSql();
        q.setSqlText("BEGIN NORVA.SET_NLS_PARAMETERS; END;");
        q.execSql();
        q.setSqlText("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;");
        q.paramByName("empresa").setAsFloat(text::readDecimal(self.params().value("DEFAULT COMPANY")).value());
        q.execSql();
    };
    Query empresa("Data_Base_E1");
    empresa.setSqlText("select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual");

    rolePassword = "ERRADA77";
    try {
        empresa.open();
        FAIL() << "a wrong role password went through";
    } catch (const Error& e) {
        EXPECT_TRUE(contains(e.what(), "ORA-")) << e.what();
        EXPECT_FALSE(contains(e.what(), "ERRADA77")) << e.what();
        EXPECT_FALSE(contains(e.what(), "IDENTIFIED")) << e.what();
    }
    EXPECT_FALSE(d.connected());

    rolePassword = kRolePassword;
    empresa.open();
    EXPECT_TRUE(d.connected());
    EXPECT_EQ(empresa.fieldByName("EMPRESA").asInteger(), 1);
}

#ifdef EST026_SQL_TOOL
namespace {
struct ToolResult {
    int code = -1;
    std::string out, err;
};

ToolResult runTool(const std::string& settingsFile, const std::string& dbPath, const std::string& sql,
                   const std::string& errFile)
{
    std::string cmd = "env -u EST026_USER_NAME -u EST026_PASSWORD EST026_SETTINGS='" + settingsFile + "' '" +
        EST026_SQL_TOOL + "' '" + dbPath + "' '" + sql + "' 2>'" + errFile + "'";
    ToolResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
}
} // namespace

TEST_P(ErpDatabaseTest, SqlToolLogsInWithTheDeploymentSettings)
{
    dbtest::TempDir dir;
    std::string good = dir.file("good.conf"), bad = dir.file("bad.conf"), err = dir.file("err.txt");
    writeSettings(good, Settings{path, user, password, kRolePassword, "1"});
    writeSettings(bad, Settings{path, user, "senha-errada-8812", kRolePassword, "1"});

    ToolResult r = runTool(good, path, "select count(*) n from norva_pcp.lote_entrada", err);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "N\n60\n");

    r = runTool(bad, path, "select count(*) n from norva_pcp.lote_entrada", err);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "ORA-01017")) << r.err;
    EXPECT_FALSE(contains(r.err, "senha-errada-8812"));
    EXPECT_FALSE(contains(r.err, password));
}
#endif

// The role password is checked as written: the server stores the hash of the
// text with its case, so a password with lower-case letters logs in, and the
// same letters in another case do not.
TEST_P(ErpDatabaseTest, RolePasswordsKeepTheirCase)
{
    const std::string suffix = std::string(kRolePassword).substr(1, 6);
    for (const std::string& pw : {"lower_case_" + suffix, "Mixed$Case#" + suffix, std::string(kRolePassword)}) {
        setRolePassword(pw);
        Database d("Data_Base_Case");
        d.setParams(params(user, password));
        d.open();
        Query q("Data_Base_Case");
        q.setSqlText("SET ROLE NORVA_USER IDENTIFIED BY " + pw);
        EXPECT_NO_THROW(q.execSql()) << pw;
        std::string other = pw;
        for (char& c : other)
            c = std::islower((unsigned char)c) ? (char)std::toupper((unsigned char)c)
                                               : (char)std::tolower((unsigned char)c);
        q.setSqlText("SET ROLE NORVA_USER IDENTIFIED BY " + other);
        try {
            q.execSql();
            ADD_FAILURE() << "the password in another case logged in: " << pw;
        } catch (const Error& e) {
            EXPECT_TRUE(contains(e.what(), "ORA-01979")) << e.what();
        }
        d.close();
    }
    // the suite's own role password stays in place
}

namespace {

// A write of the ERP's administrator, in the engine's own SQL: upper-case
// names as the file spells them (SCHEMA__NAME) or quoted on the server
// ("SCHEMA"."NAME", every column quoted).
std::string nativeSql(const std::string& sql, bool sqlite)
{
    static const std::set<std::string> keywords = {"SELECT", "FROM",   "WHERE", "AND",    "OR",  "UPDATE", "SET",
                                                   "DELETE", "INSERT", "INTO",  "VALUES", "MIN", "MAX",    "NULL"};
    std::string out;
    for (size_t i = 0; i < sql.size();) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (!(std::isupper(c) || c == '_')) {
            out += sql[i++];
            continue;
        }
        size_t j = i;
        while (j < sql.size() &&
               (std::isupper(static_cast<unsigned char>(sql[j])) || std::isdigit(static_cast<unsigned char>(sql[j])) ||
                sql[j] == '_'))
            ++j;
        std::string word = sql.substr(i, j - i);
        if (keywords.count(word)) {
            out += word;
        } else if (sqlite) {
            out += word;
        } else if (const size_t p = word.find("__"); p != std::string::npos) {
            out += "\"" + word.substr(0, p) + "\".\"" + word.substr(p + 2) + "\"";
        } else {
            out += "\"" + word + "\"";
        }
        i = j;
    }
    return out;
}

} // namespace

// The value per kg of every box is the routine's value as its plain
// definition gives it (the cost of the box's product for the most recent
// reference month at or before its production date, 0 without one), after
// every kind of change to costs and boxes; and what the stock statement reads
// for a box of the position views (the engine's faster form of the routine)
// is what the routine gives.  Nothing is kept with the boxes, so nothing can
// be left behind by a change.
TEST_P(ErpDatabaseTest, BoxValueFollowsCostsAndBoxes)
{
    struct Step {
        const char* what;
        const char* sql; // see nativeSql
        bool changesValues; // some box's value differs afterwards
    };
    // The boxes named hold costed products in the plant of seed 11.
    const Step steps[] = {
        {"as loaded", nullptr, false},
        {"a product's costs raised",
         "UPDATE NORVA_CST__CUSTO_PRODUTO_ACABADO SET VALOR_KG = VALOR_KG + 1.5 WHERE SEQUENCIAL_PRODUTO = "
         "(SELECT SEQUENCIAL_PRODUTO FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000015)",
         true},
        {"the cost of a box's month removed",
         "DELETE FROM NORVA_CST__CUSTO_PRODUTO_ACABADO WHERE SEQUENCIAL_PRODUTO = 503 AND MES_REFERENCIA = (SELECT "
         "MAX(MES_REFERENCIA) FROM NORVA_CST__CUSTO_PRODUTO_ACABADO WHERE SEQUENCIAL_PRODUTO = 503 AND "
         "MES_REFERENCIA <= (SELECT DATA_PRODUCAO FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000016))",
         true},
        {"the cost of a box's month moved to the newest box's time",
         "UPDATE NORVA_CST__CUSTO_PRODUTO_ACABADO SET MES_REFERENCIA = (SELECT MAX(DATA_PRODUCAO) FROM "
         "NORVA_PCP__LOTE_ENTRADA) WHERE SEQUENCIAL_PRODUTO = 501 AND MES_REFERENCIA = (SELECT MAX(MES_REFERENCIA) "
         "FROM NORVA_CST__CUSTO_PRODUTO_ACABADO WHERE SEQUENCIAL_PRODUTO = 501 AND MES_REFERENCIA <= (SELECT "
         "DATA_PRODUCAO FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000017))",
         true},
        {"a cost in the middle of a month, between two boxes of that month",
         "INSERT INTO NORVA_CST__CUSTO_PRODUTO_ACABADO (SEQUENCIAL_PRODUTO, MES_REFERENCIA, VALOR_KG) SELECT "
         "SEQUENCIAL_PRODUTO, DATA_PRODUCAO, 99.125 FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000018",
         true},
        {"a box's product changed",
         "UPDATE NORVA_PCP__LOTE_ENTRADA SET SEQUENCIAL_PRODUTO = 510 WHERE NUMERO_CAIXA = 1000020", true},
        {"a box's production date moved to the oldest cost month",
         "UPDATE NORVA_PCP__LOTE_ENTRADA SET DATA_PRODUCAO = (SELECT MIN(MES_REFERENCIA) FROM "
         "NORVA_CST__CUSTO_PRODUTO_ACABADO WHERE SEQUENCIAL_PRODUTO = 513) WHERE NUMERO_CAIXA = 1000021",
         true},
        {"a new box of a product without cost",
         "INSERT INTO NORVA_PCP__LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, "
         "CODIGO_ALMOXARIFADO, DATA_PRODUCAO) SELECT 2000001, 533, 10, 1, 1, MAX(DATA_PRODUCAO) FROM "
         "NORVA_PCP__LOTE_ENTRADA",
         false},
        {"a first cost for that product, from the oldest box on",
         "INSERT INTO NORVA_CST__CUSTO_PRODUTO_ACABADO (SEQUENCIAL_PRODUTO, MES_REFERENCIA, VALOR_KG) SELECT 533, "
         "MIN(DATA_PRODUCAO), 7.25 FROM NORVA_PCP__LOTE_ENTRADA",
         true},
        {"a product's costs all removed",
         "DELETE FROM NORVA_CST__CUSTO_PRODUTO_ACABADO WHERE SEQUENCIAL_PRODUTO = (SELECT SEQUENCIAL_PRODUTO FROM "
         "NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000022)",
         true},
    };
    // A database of its own: the steps change it.
    dbtest::TempDir dir;
    std::unique_ptr<pgtest::Database> own;
    std::string where = path, who = user, secret = password;
    if (sqlite()) {
        where = dir.file("valores.db");
        erp::createDemoDatabase(where, demoOptions(11));
    } else {
        own = std::make_unique<pgtest::Database>(60, 11);
        own->options().rolePassword = kRolePassword;
        own->create();
        const pgtest::Server s = pgtest::server();
        where = "postgresql:///" + own->name() + "?host=" + s.host + "&port=" + s.port;
        who = own->user();
        secret = own->password();
    }
    auto write = [&](const std::string& sql) {
        const std::string native = nativeSql(sql, sqlite());
        if (sqlite()) {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(where.c_str(), &raw), SQLITE_OK);
            char* err = nullptr;
            const int rc = sqlite3_exec(raw, native.c_str(), nullptr, nullptr, &err);
            EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << native;
            sqlite3_free(err);
            EXPECT_GT(sqlite3_changes(raw), 0) << native;
            sqlite3_close(raw);
        } else {
            EXPECT_EQ(own->admin()->exec(native), "") << native;
        }
    };

    Database data("ValorCaixa");
    ParamList p;
    p.setValue("SERVER NAME", where);
    p.setValue("USER NAME", who);
    p.setValue("PASSWORD", secret);
    data.setParams(p);
    auto count = [&](const std::string& sql) {
        Query q("ValorCaixa");
        q.setSqlText(sql);
        q.open();
        return static_cast<long>(q.field(0).asFloat());
    };
    // The routine called with an expression stays a call of the routine.
    const std::string routine = "NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(L.NUMERO_CAIXA + 0)";
    const std::string definition =
        "NVL((SELECT C.VALOR_KG FROM NORVA_CST.CUSTO_PRODUTO_ACABADO C WHERE C.SEQUENCIAL_PRODUTO = "
        "L.SEQUENCIAL_PRODUTO AND C.MES_REFERENCIA = (SELECT MAX(C2.MES_REFERENCIA) FROM "
        "NORVA_CST.CUSTO_PRODUTO_ACABADO C2 WHERE C2.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND "
        "C2.MES_REFERENCIA <= L.DATA_PRODUCAO)), 0)";
    std::vector<long> valued; // sum of the boxes' values (in thousandths) after each step
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.sql) write(step.sql);
        EXPECT_EQ(
            count("SELECT COUNT(*) FROM NORVA_PCP.LOTE_ENTRADA L WHERE NVL(" + routine + ", -1) <> " + definition), 0);
        // what a statement reads for a row of the box table or of the position view is the routine's value
        EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA_PCP.LOTE_ENTRADA L WHERE "
                        "NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(L.NUMERO_CAIXA) <> " +
                        routine),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM NORVA.V_POSICAO_ETIQUETA V, NORVA_PCP.LOTE_ENTRADA L WHERE "
                        "L.NUMERO_CAIXA = V.NUMERO_CAIXA AND "
                        "NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) <> " +
                        routine),
                  0);
        valued.push_back(count("SELECT ROUND(SUM(NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx("
                               "L.NUMERO_CAIXA)) * 1000) FROM NORVA_PCP.LOTE_ENTRADA L"));
    }
    for (size_t i = 1; i < valued.size(); ++i)
        EXPECT_EQ(valued[i] != valued[i - 1], steps[i].changesValues) << steps[i].what;
}

// The file while the plant writes: a report reading it in the middle of its
// rows holds back no writer (a writer that would wait gets SQLITE_BUSY at
// once here), and writers whose connections run triggers recursively write
// boxes and costs like any other; every box is then worth what its
// definition gives.
TEST_P(ErpDatabaseTest, FileWritersAreNotHeldBackAndRecursiveTriggersChangeNothing)
{
    if (!sqlite()) GTEST_SKIP() << "the file's own locking and trigger settings";
    dbtest::TempDir dir;
    const std::string file = dir.file("planta.db");
    erp::createDemoDatabase(file, demoOptions(11));
    sqlite3* report = nullptr;
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &report), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    sqlite3_busy_timeout(writer, 0);
    auto run = [&](const std::string& sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << sql;
        sqlite3_free(err);
    };
    run("PRAGMA recursive_triggers = ON");
    const long long before = dbtest::scalar(file, "SELECT COUNT(*) FROM NORVA__V_POSICAO_ETIQUETA");
    {
        sqlite3_stmt* rows = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(report,
                                     "SELECT V.NUMERO_CAIXA, V.PESO FROM NORVA__V_POSICAO_ETIQUETA V "
                                     "ORDER BY V.NUMERO_CAIXA",
                                     -1, &rows, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW); // the report is in the middle of its rows
        run("INSERT INTO NORVA_PCP__LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, "
            "CODIGO_ALMOXARIFADO, DATA_PRODUCAO) SELECT 2000001, SEQUENCIAL_PRODUTO, 10, 1, 1, DATA_PRODUCAO + 3 "
            "FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000015");
        run("UPDATE NORVA_CST__CUSTO_PRODUTO_ACABADO SET VALOR_KG = VALOR_KG + 2.5 WHERE SEQUENCIAL_PRODUTO = "
            "(SELECT SEQUENCIAL_PRODUTO FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000015)");
        run("UPDATE NORVA_PCP__LOTE_ENTRADA SET SEQUENCIAL_PRODUTO = 510, DATA_PRODUCAO = DATA_PRODUCAO - 40 "
            "WHERE NUMERO_CAIXA BETWEEN 1000020 AND 1000030");
        run("INSERT INTO NORVA_CST__CUSTO_PRODUTO_ACABADO (SEQUENCIAL_PRODUTO, MES_REFERENCIA, VALOR_KG) "
            "SELECT 510, DATA_PRODUCAO, 77.5 FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000025");
        // the report still reads the moment it started at: the new box is not among its rows
        int boxes = 1;
        bool seenNew = false;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            ++boxes;
            seenNew = seenNew || sqlite3_column_int64(rows, 0) == 2000001;
        }
        EXPECT_FALSE(seenNew);
        EXPECT_EQ(boxes, before);
        sqlite3_finalize(rows);
    }
    sqlite3_close(report);
    sqlite3_close(writer);

    Database data("PlantaArquivo");
    ParamList p;
    p.setValue("SERVER NAME", file);
    p.setValue("USER NAME", kUser);
    p.setValue("PASSWORD", kPassword);
    data.setParams(p);
    Query q("PlantaArquivo");
    q.setSqlText("SELECT COUNT(*) FROM NORVA.V_POSICAO_ETIQUETA V, NORVA_PCP.LOTE_ENTRADA L WHERE L.NUMERO_CAIXA = "
                 "V.NUMERO_CAIXA AND NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) <> "
                 "NVL((SELECT C.VALOR_KG FROM NORVA_CST.CUSTO_PRODUTO_ACABADO C WHERE C.SEQUENCIAL_PRODUTO = "
                 "L.SEQUENCIAL_PRODUTO AND C.MES_REFERENCIA = (SELECT MAX(C2.MES_REFERENCIA) FROM "
                 "NORVA_CST.CUSTO_PRODUTO_ACABADO C2 WHERE C2.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND "
                 "C2.MES_REFERENCIA <= L.DATA_PRODUCAO)), 0)");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
    q.close();
    q.setSqlText("SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) FROM "
                 "NORVA.V_POSICAO_ETIQUETA V WHERE V.NUMERO_CAIXA = 1000025");
    q.open();
    EXPECT_DOUBLE_EQ(q.field(0).asFloat(), 77.5);
}

// A file made before the value stopped being kept with the boxes (a
// VALOR_KG column its triggers kept, listed in ORA_KEPT_VALUES, and no list
// of routine forms) still opens, and its kept column is never read: a copy
// that may have gone stale is not the box's value.
TEST_P(ErpDatabaseTest, FileOfTheKeptValueStillOpensAndItsCopyIsNeverRead)
{
    if (!sqlite()) GTEST_SKIP() << "a file's own history";
    dbtest::TempDir dir;
    const std::string file = dir.file("antigo.db");
    erp::createDemoDatabase(file, demoOptions(11));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        const char* older =
            "DROP TABLE ORA_ROUTINE_FORMS;"
            "ALTER TABLE NORVA_PCP__LOTE_ENTRADA ADD COLUMN VALOR_KG NUMBER;"
            "UPDATE NORVA_PCP__LOTE_ENTRADA SET VALOR_KG = 1234.5;"
            "CREATE TABLE ORA_KEPT_VALUES (ROUTINE_NAME VARCHAR2(100), OBJECT_NAME VARCHAR2(100), "
            "KEY_COLUMN VARCHAR2(30), VALUE_COLUMN VARCHAR2(30));"
            "INSERT INTO ORA_KEPT_VALUES VALUES ('NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX', "
            "'NORVA.V_POSICAO_ETIQUETA', 'NUMERO_CAIXA', 'VALOR_KG'), "
            "('NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX', 'NORVA_PCP.LOTE_ENTRADA', 'NUMERO_CAIXA', "
            "'VALOR_KG');"
            "DROP VIEW NORVA__V_POSICAO_ETIQUETA;"
            "CREATE VIEW NORVA__V_POSICAO_ETIQUETA AS SELECT L.NUMERO_CAIXA AS NUMERO_CAIXA, "
            "L.SEQUENCIAL_PRODUTO AS SEQUENCIAL_PRODUTO, L.VALOR_KG AS VALOR_KG FROM NORVA_PCP__LOTE_ENTRADA L;";
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(raw, older, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(raw);
    }
    Database data("Antigo");
    ParamList p;
    p.setValue("SERVER NAME", file);
    p.setValue("USER NAME", kUser);
    p.setValue("PASSWORD", kPassword);
    data.setParams(p);
    Query q("Antigo");
    q.setSqlText("SELECT COUNT(*) N FROM NORVA.V_POSICAO_ETIQUETA_DBASE");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
    q.close();
    q.setSqlText("SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) VALOR FROM "
                 "NORVA.V_POSICAO_ETIQUETA V WHERE V.NUMERO_CAIXA = 1000015");
    q.open();
    EXPECT_DOUBLE_EQ(q.field(0).asFloat(), 8.2914);
}
