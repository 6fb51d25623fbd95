// The layer on a real ERP database made by the erp code: login check,
// set-up statements with the role password, and est026-sql with settings.
#include "db/db.h"
#include "db/driver.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include <random>
#include <string>

using namespace db;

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

class ErpDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new dbtest::TempDir;
        path = dir->file("erp.db");
        erp::DemoOptions o;
        o.boxes = 60;
        o.seed = 7;
        o.userName = kUser;
        o.password = kPassword;
        o.rolePassword = kRolePassword;
        o.hashIterations = 1000; // throw-away database: cheap logins
        erp::createDemoDatabase(path, o);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { erp::installServer(); }

    static ParamList params(const std::string& user, const std::string& password)
    {
        ParamList p;
        p.setValue("SERVER NAME", path);
        p.setValue("USER NAME", user);
        p.setValue("PASSWORD", password);
        p.setValue("DEFAULT COMPANY", "1");
        return p;
    }

    static dbtest::TempDir* dir;
    static std::string path;
};
dbtest::TempDir* ErpDatabaseTest::dir = nullptr;
std::string ErpDatabaseTest::path;

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

} // namespace

TEST_F(ErpDatabaseTest, LoginIsCheckedAndErrorsHoldNoPassword)
{
    Session& s = Session::defaultSession();
    struct Case {
        const char* user;
        const char* password;
        bool ok;
    };
    const Case cases[] = {
        {kUser, kPassword, true},
        {kUser, "senha-errada-5521", false},
        {"NINGUEM", kPassword, false},
        {kUser, "", false},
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
            EXPECT_FALSE(contains(e.what(), kPassword));
            if (*c.password) {
                EXPECT_FALSE(contains(e.what(), c.password));
            }
        }
    }
}

TEST_F(ErpDatabaseTest, SelfConnectRunsTheSetUpOnItsOwnConnection)
{
    std::string rolePassword;
    Database d("Data_Base_E1");
    d.setParams(params(kUser, kPassword));
    d.afterConnect = [&](Database& self) {
        Query q(self.name());
        q.setSqlText("SET ROLE NORVA_USER IDENTIFIED BY " + rolePassword);
        q.execSql();
        q.setSqlText("BEGIN NORVA.SET_NLS_PARAMETERS; END;");
        q.execSql();
        q.setSqlText("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;");
        q.paramByName("empresa").setAsFloat(std::stod(self.params().value("DEFAULT COMPANY")));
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
    std::string cmd = "env -u EST026_USER_NAME -u EST026_PASSWORD EST026_SETTINGS='" + settingsFile + "' '" + EST026_SQL_TOOL + "' '" + dbPath + "' '" + sql + "' 2>'" + errFile + "'";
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

TEST_F(ErpDatabaseTest, SqlToolLogsInWithTheDeploymentSettings)
{
    std::string good = dir->file("good.conf"), bad = dir->file("bad.conf"), err = dir->file("err.txt");
    writeSettings(good, Settings{path, kUser, kPassword, kRolePassword, "1"});
    writeSettings(bad, Settings{path, kUser, "senha-errada-8812", kRolePassword, "1"});

    ToolResult r = runTool(good, path, "select count(*) n from norva_pcp.lote_entrada", err);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "N\n60\n");

    r = runTool(bad, path, "select count(*) n from norva_pcp.lote_entrada", err);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "ORA-01017")) << r.err;
    EXPECT_FALSE(contains(r.err, "senha-errada-8812"));
    EXPECT_FALSE(contains(r.err, kPassword));
}
#endif

// The role password is checked as written: the server stores the hash of the
// text with its case, so a password with lower-case letters logs in, and the
// same letters in another case do not.
TEST_F(ErpDatabaseTest, RolePasswordsKeepTheirCase)
{
    auto setRolePassword = [](const std::string& pw) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "UPDATE NORVA__PAPEL SET SENHA_HASH = ?1", -1, &st, nullptr);
        const std::string hash = erp::hashPassword(pw, 1000);
        sqlite3_bind_text(st, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(raw);
    };
    const std::string suffix = std::string(kRolePassword).substr(1, 6);
    for (const std::string& pw : {"lower_case_" + suffix, "Mixed$Case#" + suffix, std::string(kRolePassword)}) {
        setRolePassword(pw);
        Database d("Data_Base_Case");
        d.setParams(params(kUser, kPassword));
        d.open();
        Query q("Data_Base_Case");
        q.setSqlText("SET ROLE NORVA_USER IDENTIFIED BY " + pw);
        EXPECT_NO_THROW(q.execSql()) << pw;
        std::string other = pw;
        for (char& c : other)
            c = std::islower((unsigned char)c) ? (char)std::toupper((unsigned char)c) : (char)std::tolower((unsigned char)c);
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
