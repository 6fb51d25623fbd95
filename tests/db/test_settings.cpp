// Deployment settings: file, environment, and the file writer.
#include "db/db.h"
#include "db/settings.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace db;

namespace {

const char* const kVars[] = {"EST026_SETTINGS", "EST026_SERVER_NAME", "EST026_USER_NAME", "EST026_PASSWORD",
                             "EST026_ROLE_PASSWORD", "EST026_DEFAULT_COMPANY"};

// Clears the settings variables for one test and puts them back afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : kVars) {
            const char* cur = std::getenv(v);
            saved.emplace_back(v, cur ? std::optional<std::string>(cur) : std::nullopt);
            unsetenv(v);
        }
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    dbtest::TempDir dir;
};

// A settings file as its owner keeps it: readable by nobody else.
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0600)
{
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

} // namespace

TEST_F(SettingsTest, NothingIsBuiltIn)
{
    Settings s = loadSettings();
    EXPECT_EQ(s.serverName, "");
    EXPECT_EQ(s.userName, "");
    EXPECT_EQ(s.password, "");
    EXPECT_EQ(s.rolePassword, "");
    EXPECT_EQ(s.defaultCompany, "");
}

TEST_F(SettingsTest, FileThenEnvironment)
{
    std::string f = dir.file("est026.conf");
    writeFile(f, "# deployment\r\n"
                 "SERVER NAME = /srv/erp.db\r\n"
                 "user name=NORVA\n"
                 "PASSWORD=a=b#c\n"
                 "  # indented comment\n"
                 "ROLE PASSWORD=ROLE123\n"
                 "DEFAULT COMPANY=7\n"
                 "UNKNOWN KEY=x\n"
                 "no equals sign\n");
    setenv("EST026_SETTINGS", f.c_str(), 1);
    Settings s = loadSettings();
    EXPECT_EQ(s.serverName, "/srv/erp.db");
    EXPECT_EQ(s.userName, "NORVA");
    EXPECT_EQ(s.password, "a=b#c");
    EXPECT_EQ(s.rolePassword, "ROLE123");
    EXPECT_EQ(s.defaultCompany, "7");

    setenv("EST026_USER_NAME", "OUTRO", 1);
    setenv("EST026_PASSWORD", "pw-env", 1);
    setenv("EST026_DEFAULT_COMPANY", "", 1); // empty: does not override
    s = loadSettings();
    EXPECT_EQ(s.userName, "OUTRO");
    EXPECT_EQ(s.password, "pw-env");
    EXPECT_EQ(s.defaultCompany, "7");
    EXPECT_EQ(s.serverName, "/srv/erp.db");

    ParamList p = connectionParams(s);
    EXPECT_EQ(p.value("SERVER NAME"), "/srv/erp.db");
    EXPECT_EQ(p.value("user name"), "OUTRO");
    EXPECT_EQ(p.value("PASSWORD"), "pw-env");
    EXPECT_EQ(p.value("DEFAULT COMPANY"), "7");
    EXPECT_FALSE(p.has("ROLE PASSWORD")); // the role password is no connection parameter
}

TEST_F(SettingsTest, UnreadableFileIsAnErrorWithoutValues)
{
    setenv("EST026_SETTINGS", dir.file("missing.conf").c_str(), 1);
    EXPECT_THROW(loadSettings(), Error);
}

TEST_F(SettingsTest, WriterMakesAnOwnerOnlyFileThatReadsBack)
{
    std::string f = dir.file("demo.conf");
    writeFile(f, "old");
    chmod(f.c_str(), 0644);
    Settings s{"/srv/demo.db", "NORVA", "Senha Secreta 1", "ROLE9X", "1"};
    writeSettings(f, s);
    struct stat sb { };
    ASSERT_EQ(stat(f.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    setenv("EST026_SETTINGS", f.c_str(), 1);
    Settings r = loadSettings();
    EXPECT_EQ(r.serverName, s.serverName);
    EXPECT_EQ(r.userName, s.userName);
    EXPECT_EQ(r.password, s.password);
    EXPECT_EQ(r.rolePassword, s.rolePassword);
    EXPECT_EQ(r.defaultCompany, s.defaultCompany);

    // A value with a line break would add a line of its own: refused, file untouched.
    Settings bad = s;
    bad.password = "x\nUSER NAME=intruso";
    EXPECT_THROW(writeSettings(f, bad), Error);
    EXPECT_EQ(loadSettings().userName, "NORVA");
    EXPECT_THROW(writeSettings(dir.file("no/such/dir/x.conf"), s), Error);
}

// A file whose passwords others may know is refused, naming the file and the
// fix, and never quoting a value.
TEST_F(SettingsTest, FileOthersCanReadOrChangeIsRefused)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;
        const char* fix; // nullptr: accepted
    };
    const Case cases[] = {
        {"owner only", 0600, false, nullptr},
        {"owner read-only", 0400, false, nullptr},
        {"world-readable", 0644, false, "chmod 600"},
        {"group-readable", 0640, false, "chmod 600"},
        {"group-writable", 0620, false, "chmod 600"},
        {"world-writable", 0602, false, "chmod 600"},
        {"owned by another user", 0600, true, "install -m 600"},
    };
    for (const Case& c : cases) {
        std::string f = dir.file(std::string("s-") + std::to_string(&c - cases) + ".conf");
        writeFile(f, "USER NAME=NORVA\nPASSWORD=TopSecret77\n", c.mode);
        if (c.otherOwner) {
            if (geteuid() != 0) continue; // only root can give a file away
            ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
        }
        setenv("EST026_SETTINGS", f.c_str(), 1);
        if (!c.fix) {
            EXPECT_EQ(loadSettings().password, "TopSecret77") << c.what;
            continue;
        }
        try {
            loadSettings();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(f), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find(c.fix), std::string::npos) << c.what << ": " << m;
            EXPECT_EQ(m.find("TopSecret77"), std::string::npos) << c.what;
        }
    }
    setenv("EST026_SETTINGS", dir.file("").c_str(), 1); // a folder is no settings file
    EXPECT_THROW(loadSettings(), Error);
}

TEST_F(SettingsTest, PlainRolePasswords)
{
    for (const char* ok : {"ROLE123", "lower_case", "Mixed$Case#9", "1234"})
        EXPECT_TRUE(plainRolePassword(ok)) << ok;
    for (const char* bad : {"", "a b", "x;DROP", "quo\"te", "semi;", "dash-ed", "acentuação", "new\nline"})
        EXPECT_FALSE(plainRolePassword(bad)) << bad;
}
