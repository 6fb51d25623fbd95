// The est026-erp tool, run as a process.
#include "fixture.h"

#include "db/driver.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

using namespace erptest;

namespace {

// The code is -1 when popen failed or the shell did not exit normally, which no exit status can
// be; out holds stdout and stderr interleaved.
struct ToolRun {
    int code;
    std::string out;
};

// Runs the tool with a clean EST026_* environment plus the given settings file.
ToolRun tool(const std::string& args, const std::string& settingsFile = "")
{
    // Unsetting these keeps the settings of whoever runs the tests from deciding a result. env
    // handles its -u options first and its assignments afterwards, so the EST026_SETTINGS added
    // below survives its own -u.
    std::string cmd = "env -u EST026_SERVER_NAME -u EST026_USER_NAME -u EST026_PASSWORD -u EST026_ROLE_PASSWORD "
                      "-u EST026_DEFAULT_COMPANY -u EST026_RESTRICTED_PASSWORD -u EST026_SETTINGS ";
    if (!settingsFile.empty()) cmd += "EST026_SETTINGS='" + settingsFile + "' ";
    cmd += std::string(EST026_ERP_TOOL) + " " + args + " 2>&1";
    ToolRun r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    // The pipe is drained to its end before pclose: a tool with much output would otherwise block
    // on a full pipe or be cut short.
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    // pclose returns a wait status, not the exit code: on Linux a tool exiting with 1 gives 256,
    // from which WEXITSTATUS takes the 1.
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A file that cannot be opened gives an empty map, so a missing file shows up in the tests as
// missing keys. If a key is repeated, its last line wins.
std::map<std::string, std::string> readSettings(const std::string& path)
{
    std::ifstream f(path);
    std::map<std::string, std::string> m;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        // Splitting at the first '=' keeps later ones in the value: "PASSWORD=a=b" gives "a=b".
        // Nothing is trimmed, and a line without '=' is skipped.
        if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

} // namespace

TEST(ErpTool, SettingsFileIsPrivateAndHoldsFreshPasswords)
{
    const fs::path s1 = tempDir() / "tool-a.ini", s2 = tempDir() / "tool-b.ini";
    ASSERT_EQ(tool("settings --server " + (tempDir() / "x.db").string() + " " + s1.string()).code, 0);
    ASSERT_EQ(tool("settings " + s2.string()).code, 0);
    struct stat sb { };
    ASSERT_EQ(::stat(s1.c_str(), &sb), 0);
    // The mask drops the file type bits, which st_mode also carries.
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    auto a = readSettings(s1.string()), b = readSettings(s2.string());
    for (const char* key : {"SERVER NAME", "USER NAME", "PASSWORD", "ROLE PASSWORD", "DEFAULT COMPANY"})
        EXPECT_TRUE(a.count(key)) << key;
    EXPECT_EQ(a["SERVER NAME"], (tempDir() / "x.db").string());
    EXPECT_GE(a["PASSWORD"].size(), 16u);
    EXPECT_EQ(a["ROLE PASSWORD"].size(), 29u);
    for (char ch : a["ROLE PASSWORD"]) EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'));
    EXPECT_NE(a["PASSWORD"], b["PASSWORD"]);
    EXPECT_NE(a["ROLE PASSWORD"], b["ROLE PASSWORD"]);
    // No overwrite without --force.
    const std::string before = a["PASSWORD"];
    EXPECT_NE(tool("settings " + s1.string()).code, 0);
    // The file is read again from disk, since the exit code alone would not show that a refused
    // run left it untouched.
    EXPECT_EQ(readSettings(s1.string())["PASSWORD"], before);
    EXPECT_EQ(tool("settings --force " + s1.string()).code, 0);
    EXPECT_NE(readSettings(s1.string())["PASSWORD"], before);
}

TEST(ErpTool, CreateUsesTheSettingsAndRefusesWithoutThem)
{
    const fs::path settings = tempDir() / "tool-create.ini";
    const fs::path dbPath = tempDir() / "tool-create.db";
    ASSERT_EQ(tool("settings " + settings.string()).code, 0);

    // The settings file exists by now but is not passed on, so the refusal must come from the
    // missing setting and leave no database behind.
    ToolRun none = tool("create --boxes 50 " + dbPath.string());
    EXPECT_EQ(none.code, 1) << none.out;
    EXPECT_FALSE(fs::exists(dbPath));

    ToolRun ok = tool("create --boxes 120 --seed 3 --anchor 2025-06-30 " + dbPath.string(), settings.string());
    ASSERT_EQ(ok.code, 0) << ok.out;
    auto s = readSettings(settings.string());
    // An empty password would fail here too, because find("") returns 0 and not npos.
    EXPECT_EQ(ok.out.find(s["PASSWORD"]), std::string::npos);
    EXPECT_EQ(ok.out.find(s["ROLE PASSWORD"]), std::string::npos);
    {
        // The inner scope closes this connection before the tool runs again on the same database
        // file.
        Conn c(dbPath.string(), s["USER NAME"], s["PASSWORD"]);
        EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA"), 120);
        EXPECT_EQ(c.exec("SELECT ORA_SET_ROLE('NORVA_USER', " + lit(s["ROLE PASSWORD"]) + ")"), "");
        // 45838 is 2025-06-30 as a day number, so the newest production date must fall on the day
        // given as --anchor.
        EXPECT_EQ(c.count("SELECT MAX(CAST(DATA_PRODUCAO AS INTEGER)) FROM NORVA_PCP__LOTE_ENTRADA"), 45838);
    }
    EXPECT_EQ(tool("create --boxes 10 " + dbPath.string(), settings.string()).code, 1);
    {
        Conn c(dbPath.string(), s["USER NAME"], s["PASSWORD"]);
        EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA"), 120);
    }
    // The final count tells replacing from adding: 10 boxes if the database was made anew, 130 if
    // they had joined the 120 already there.
    ASSERT_EQ(tool("create --force --boxes 10 " + dbPath.string(), settings.string()).code, 0);
    Conn c(dbPath.string(), s["USER NAME"], s["PASSWORD"]);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA"), 10);
}

TEST(ErpTool, BadArgumentsAreRefused)
{
    const fs::path settings = tempDir() / "tool-args.ini";
    ASSERT_EQ(tool("settings " + settings.string()).code, 0);
    const std::string p = (tempDir() / "tool-args.db").string();
    // Valid settings are passed each time, so that a failure comes from the arguments. 2025-02-30
    // has the right form but is no real day; 30/06/2025 is a real day in the wrong form.
    for (const std::string& args :
         {std::string(""), std::string("create"), std::string("frobnicate x"), "create --boxes many " + p,
          "create --boxes -5 " + p, "create --anchor 2025-02-30 " + p, "create --anchor 30/06/2025 " + p,
          "create --unknown " + p}) {
        ToolRun r = tool(args, settings.string());
        EXPECT_NE(r.code, 0) << args;
        EXPECT_FALSE(fs::exists(p)) << args;
    }
}

// The role password goes unquoted into SET ROLE ... IDENTIFIED BY, where it is
// an identifier: every generated one must begin with a letter and be accepted
// by the module's own statement through the layer.
TEST(ErpTool, GeneratedRolePasswordsWorkInSetRole)
{
    erp::installServer();
    const fs::path dbPath = tempDir() / "role-words.db";
    const fs::path base = tempDir() / "role-words.ini";
    ASSERT_EQ(tool("settings " + base.string()).code, 0);
    ASSERT_EQ(tool("create --boxes 20 " + dbPath.string(), base.string()).code, 0);
    auto s = readSettings(base.string());
    // One password would prove little: if the first character were drawn from 26 letters and 10
    // digits alike, 40 in a row would all begin with a letter only about twice in a million runs.
    for (int i = 0; i < 40; ++i) {
        const fs::path p = tempDir() / ("role-word-" + std::to_string(i) + ".ini");
        erp::writeDemoSettings(p.string(), dbPath.string(), true);
        const std::string pw = readSettings(p.string())["ROLE PASSWORD"];
        ASSERT_FALSE(pw.empty());
        EXPECT_TRUE(pw[0] >= 'A' && pw[0] <= 'Z') << "role password must begin with a letter";
        // The statement parses (a wrong password is refused by the server, not by the parser).
        db::ParamList params;
        // The login itself uses the password the database was made with. Only the role password is
        // foreign, so connecting succeeds and SET ROLE alone is put to the test.
        params.setValue("SERVER NAME", dbPath.string());
        params.setValue("USER NAME", s["USER NAME"]);
        params.setValue("PASSWORD", s["PASSWORD"]);
        auto conn = db::connectDriver(params);
        try {
            conn->execute("SET ROLE NORVA_USER IDENTIFIED BY " + pw, {});
            ADD_FAILURE() << "a foreign role password was accepted";
        } catch (const db::Error& e) {
            // ORA-01979 is the server's answer to a wrong role password, so seeing it proves that
            // the word got past the parser; a syntax error would carry another code.
            EXPECT_NE(std::string(e.what()).find("ORA-01979"), std::string::npos) << e.what();
        }
    }
}
