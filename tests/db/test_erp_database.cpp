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
                const std::string file = sqliteDir->file("erp.db");
                erp::DemoOptions o;
                o.boxes = 60;
                o.seed = 7;
                o.userName = kUser;
                o.password = kPassword;
                o.rolePassword = kRolePassword;
                o.hashIterations = 1000; // throw-away database: cheap logins
                erp::createDemoDatabase(file, o);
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
