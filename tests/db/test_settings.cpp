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

// Feeds settings files and environment variables to loadSettings and checks either the values it
// returns or the message it refuses with, then reads back what writeSettings wrote. The
// environment is shared by the whole process, so the fixture empties the variables listed here
// before each test and restores them afterwards; a variable missing from the list would carry over
// from the machine or from another test. Most cases write a file into a temporary folder and point
// EST026_SETTINGS at it before loading. Error texts are also searched for the password, which must
// not appear in them.
const char* const kVars[] = {"EST026_SETTINGS", "EST026_SERVER_NAME",   "EST026_USER_NAME",
                             "EST026_PASSWORD", "EST026_ROLE_PASSWORD", "EST026_DEFAULT_COMPANY"};

// Clears the settings variables for one test and puts them back afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : kVars) {
            const char* cur = std::getenv(v);
            // Copied into a string before unsetenv, since the pointer from getenv need not stay
            // valid after it. An unset variable is kept as nullopt, apart from one set to empty
            // text.
            saved.emplace_back(v, cur ? std::optional<std::string>(cur) : std::nullopt);
            unsetenv(v);
        }
    }
    void TearDown() override
    {
        // A variable that was unset before is removed again, not set to empty, so the surroundings
        // end up exactly as found.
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
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the mode changes. Binary mode leaves the CR and LF bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    // Set explicitly because the mode of a newly created file depends on the umask, and the loader
    // judges the exact bits.
    chmod(path.c_str(), mode);
}

// What loadSettings() refuses with ("" when it reads).
std::string loadError()
{
    try {
        loadSettings();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST_F(SettingsTest, NothingIsBuiltIn)
{
    // With no file named and no variable set, loading succeeds with empty values instead of
    // failing.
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
    // Keys ignore case, and blanks around them and around the value are dropped. The value starts
    // after the first '=', so a=b#c stays whole: '#' opens a comment only at the start of a line,
    // indented or not. Unknown keys are skipped, and so is a line without '=' that does not begin
    // with a known key.
    writeFile(f,
              "# deployment\r\n"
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

    // The environment is applied over the file, one setting at a time, so the server name still
    // comes from the file.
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

// Files as other editors write them: a byte-order mark and CR LF line ends
// read as plain lines; a file that still cannot be read says where and why,
// naming the file, the line and the key, never a value.
TEST_F(SettingsTest, FilesOfOtherEditorsReadOrSayWhatIsWrong)
{
    // A file's raw bytes with either the message part expected or null for a file that must load.
    struct Case {
        const char* what;
        std::string text;
        const char* error; // nullptr: reads with the values below
    };
    const std::string bom = "\xEF\xBB\xBF";
    // The password contains an '=' itself, so a split at the last one would show.
    const std::string good =
        "SERVER NAME=/srv/erp.db\r\nUSER NAME=NORVA\r\nPASSWORD=Pw=Secreto9\r\nDEFAULT COMPANY=7\r\n";
    const Case cases[] = {
        {"byte-order mark and CR LF", bom + good, nullptr},
        {"byte-order mark, LF",
         bom + "SERVER NAME=/srv/erp.db\nUSER NAME=NORVA\nPASSWORD=Pw=Secreto9\nDEFAULT COMPANY=7", nullptr},
        {"byte-order mark before a comment", bom + "# EST026\r\n" + good, nullptr},
        {"CR only", "SERVER NAME=/srv/erp.db\rUSER NAME=NORVA\rPASSWORD=Pw=Secreto9\rDEFAULT COMPANY=7\r", nullptr},
        {"UTF-16 little-endian",
         std::string("\xFF\xFE", 2) +
             std::string("P\0W\0=\0S\0e\0c\0r\0e\0t\0o\0"
                         "9\0",
                         22),
         "not UTF-8 text"},
        {"UTF-16 big-endian", std::string("\xFE\xFF", 2) + std::string("\0P\0W", 4), "not UTF-8 text"},
        {"a NUL byte", std::string("USER NAME=NORVA\nPASSWORD=Secreto9\0\n", 35), "not UTF-8 text"},
        {"key and value without '='", bom + "USER NAME=NORVA\r\nPASSWORD Secreto9\r\n",
         "line 2: the key PASSWORD has no '='"},
        {"key with a colon", "# x\n\nUSER NAME: NORVA\nPASSWORD=Secreto9\n", "line 3: the key USER NAME has no '='"},
        {"role password without '='", "ROLE PASSWORD\tSecreto9\n", "line 1: the key ROLE PASSWORD has no '='"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = dir.file("editor.conf");
        writeFile(f, c.text);
        setenv("EST026_SETTINGS", f.c_str(), 1);
        if (!c.error) {
            Settings s;
            ASSERT_NO_THROW(s = loadSettings());
            EXPECT_EQ(s.serverName, "/srv/erp.db");
            EXPECT_EQ(s.userName, "NORVA");
            EXPECT_EQ(s.password, "Pw=Secreto9");
            EXPECT_EQ(s.defaultCompany, "7");
            continue;
        }
        // An empty result means that the file was accepted, and the search for the file name then
        // fails the case.
        const std::string m = loadError();
        EXPECT_NE(m.find("Settings file '" + f + "'"), std::string::npos) << m;
        EXPECT_NE(m.find(c.error), std::string::npos) << m;
        EXPECT_EQ(m.find("Secreto9"), std::string::npos) << m;
    }
}

// DEFAULT COMPANY: a whole number out of the range of a company code is
// refused naming the setting (and the file's line); a text that is no whole
// number is kept as it is (the module takes company 1 for it).
TEST_F(SettingsTest, DefaultCompanyOutOfRangeIsNamed)
{
    // The value, where it is placed, and the message part expected.
    struct Case {
        const char* value;
        bool fromEnvironment;
        const char* error; // nullptr: kept as given
    };
    const Case cases[] = {
        {"7", false, nullptr},
        {"2147483647", false, nullptr},
        {"-2147483648", false, nullptr},
        {"ABC", false, nullptr},
        {"7.5", false, nullptr},
        {"2147483648", false, "line 3: DEFAULT COMPANY is out of range"},
        {"-2147483649", false, "line 3: DEFAULT COMPANY is out of range"},
        {"99999999999999999999", false, "line 3: DEFAULT COMPANY is out of range"},
        {"99999999999999999999", true, "EST026_DEFAULT_COMPANY is out of range"},
        {"12", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.fromEnvironment ? " (environment)" : ""));
        const std::string f = dir.file("company.conf");
        // When the environment supplies the value, the file holds a plain 1, so only the variable
        // can cause the refusal.
        writeFile(f,
                  std::string("USER NAME=NORVA\nPASSWORD=Secreto9\nDEFAULT COMPANY=") +
                      (c.fromEnvironment ? "1" : c.value) + "\n");
        setenv("EST026_SETTINGS", f.c_str(), 1);
        // The variable is set or removed in every pass; one left from an earlier case would
        // override the file.
        if (c.fromEnvironment)
            setenv("EST026_DEFAULT_COMPANY", c.value, 1);
        else
            unsetenv("EST026_DEFAULT_COMPANY");
        if (!c.error) {
            EXPECT_EQ(loadSettings().defaultCompany, c.value);
            continue;
        }
        const std::string m = loadError();
        EXPECT_NE(m.find(c.error), std::string::npos) << m;
        EXPECT_NE(m.find("from -2147483648 to 2147483647"), std::string::npos) << m;
        // Compares two truth values: the file is named exactly when the value came from it.
        // Blaming the file for a variable would send the reader to the wrong place.
        EXPECT_EQ(m.find("Settings file '" + f + "'") != std::string::npos, !c.fromEnvironment) << m;
        EXPECT_EQ(m.find("Secreto9"), std::string::npos) << m;
    }
}

TEST_F(SettingsTest, UnreadableFileIsAnErrorWithoutValues)
{
    // Naming a file that does not exist is an error, unlike naming none at all, which loads empty
    // settings.
    setenv("EST026_SETTINGS", dir.file("missing.conf").c_str(), 1);
    EXPECT_THROW(loadSettings(), Error);
}

TEST_F(SettingsTest, WriterMakesAnOwnerOnlyFileThatReadsBack)
{
    std::string f = dir.file("demo.conf");
    writeFile(f, "old");
    // The old file is made readable by others first, so the writer has to tighten an existing
    // file's mode and not merely create new files with the right one.
    chmod(f.c_str(), 0644);
    // Filled by position: server name, user name, password, role password, default company.
    Settings s{"/srv/demo.db", "NORVA", "Senha Secreta 1", "ROLE9X", "1"};
    writeSettings(f, s);
    struct stat sb { };
    ASSERT_EQ(stat(f.c_str(), &sb), 0);
    // The mask drops the file type bits and leaves the nine permission bits.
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
    // Written out as it is, this value would add a second USER NAME line to the file.
    bad.password = "x\nUSER NAME=intruso";
    EXPECT_THROW(writeSettings(f, bad), Error);
    // The earlier content still loads, so the check comes before the file is opened for writing or
    // replaced.
    EXPECT_EQ(loadSettings().userName, "NORVA");
    // Missing folders are not created.
    EXPECT_THROW(writeSettings(dir.file("no/such/dir/x.conf"), s), Error);
}

// A file whose passwords others may know is refused, naming the file and the
// fix, and never quoting a value.
TEST_F(SettingsTest, FileOthersCanReadOrChangeIsRefused)
{
    // The file's mode and owner, with the command the message must suggest, or null where the file
    // must load.
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;
        const char* fix; // nullptr: accepted
    };
    // A single permission bit for group or others is enough to refuse, including write without
    // read. Ownership counts separately: 0600 does not help when the owner is another user, and
    // the advice changes to making an own copy with install.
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
        // The position in the array gives each case a file of its own, so one left read-only or
        // owned by another user does not get in the way of the next.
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
            // Records the failure and goes on, so the remaining modes are still tried.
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
    // Letters, digits, underscore, dollar and hash are accepted, and a password may consist of
    // digits alone.
    for (const char* ok : {"ROLE123", "lower_case", "Mixed$Case#9", "1234"}) EXPECT_TRUE(plainRolePassword(ok)) << ok;
    // Refused are the empty text, blanks, line breaks, quotes, semicolons, dashes and letters
    // outside ASCII.
    for (const char* bad : {"", "a b", "x;DROP", "quo\"te", "semi;", "dash-ed", "acentuação", "new\nline"})
        EXPECT_FALSE(plainRolePassword(bad)) << bad;
}
