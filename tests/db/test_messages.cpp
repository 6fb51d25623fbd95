// Messages about a database name: no password the name holds is ever shown
// (the drivers refuse such names, the refusal and every other message the
// tools print about it keep it out), and a file that is no ERP database says
// so instead of naming a server routine it lacks.
#include "db/db.h"
#include "db/settings.h"
#include "engine.h"
#include "text/numbers.h"
#include "text/secrets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

TEST(SecretMessages, PasswordsOfADatabaseNameAreMasked)
{
    struct Case {
        const char* name;
        const char* masked;
    };
    const Case cases[] = {
        {"/srv/erp/erp.db", "/srv/erp/erp.db"},
        {"postgresql:///erp?host=/run/pg&port=5432&user=norva", "postgresql:///erp?host=/run/pg&port=5432&user=norva"},
        {"postgresql://norva:S3cret@db.local/erp", "postgresql://norva:***@db.local/erp"},
        {"postgres://norva:S3c%40ret@db.local:5432/erp?sslmode=require",
         "postgres://norva:***@db.local:5432/erp?sslmode=require"},
        {"postgresql:///erp?host=/run/pg&password=S3cret&user=x", "postgresql:///erp?host=/run/pg&password=***&user=x"},
        {"postgresql:///erp?PASSWORD=S3cret", "postgresql:///erp?PASSWORD=***"},
        {"host=/run/pg password=S3cret dbname=erp", "host=/run/pg password=*** dbname=erp"},
        {"host=/run/pg password = 'S3 cret\\'x' dbname=erp", "host=/run/pg password = *** dbname=erp"},
        {"norva:S3cret@db.local/erp", "norva:***@db.local/erp"},
        {"postgresql://norva:S3cret@h/erp?password=Other#frag", "postgresql://norva:***@h/erp?password=***#frag"},
        {"postgresql://norva@h/erp", "postgresql://norva@h/erp"},
        {"passwords.db", "passwords.db"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text::maskedDatabaseName(c.name), c.masked) << c.name;

    // A message that repeats the name, or only its password (raw or decoded).
    const std::string name = "postgresql://norva:S3c%40ret@db.local/erp";
    EXPECT_EQ(text::withoutSecretsOf("cannot open " + name + ": token \"S3c%40ret\" or S3c@ret", name),
              "cannot open postgresql://norva:***@db.local/erp: token \"***\" or ***");
    EXPECT_EQ(text::withoutSecretsOf("nothing secret here", "/srv/erp.db"), "nothing secret here");
}

TEST(ValueMessages, WholeNumbersOutOfRangeAreToldApart)
{
    using text::WholeNumber;
    struct Case {
        const char* text;
        std::int64_t min, max;
        WholeNumber result;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", 0, 10, WholeNumber::Read, 0},
        {"10", 0, 10, WholeNumber::Read, 10},
        {"+7", 0, 10, WholeNumber::Read, 7},
        {"-0", 0, 10, WholeNumber::Read, 0},
        {"007", 0, 10, WholeNumber::Read, 7},
        {"11", 0, 10, WholeNumber::OutOfRange, 0},
        {"-1", 0, 10, WholeNumber::OutOfRange, 0},
        {"2147483647", INT32_MIN, INT32_MAX, WholeNumber::Read, INT32_MAX},
        {"2147483648", INT32_MIN, INT32_MAX, WholeNumber::OutOfRange, 0},
        {"-2147483648", INT32_MIN, INT32_MAX, WholeNumber::Read, INT32_MIN},
        {"-2147483649", INT32_MIN, INT32_MAX, WholeNumber::OutOfRange, 0},
        {"9223372036854775807", INT64_MIN, INT64_MAX, WholeNumber::Read, INT64_MAX},
        {"9223372036854775808", INT64_MIN, INT64_MAX, WholeNumber::OutOfRange, 0},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, WholeNumber::Read, INT64_MIN},
        {"-9223372036854775809", INT64_MIN, INT64_MAX, WholeNumber::OutOfRange, 0},
        {"99999999999999999999", INT64_MIN, INT64_MAX, WholeNumber::OutOfRange, 0},
        {"184467440737095516160", INT64_MIN, INT64_MAX, WholeNumber::OutOfRange, 0}, // 2^64 * 10: no wrap
        {"99999999999999999999x", INT64_MIN, INT64_MAX, WholeNumber::NotWholeNumber, 0},
        {"", 0, 10, WholeNumber::NotWholeNumber, 0},
        {"-", 0, 10, WholeNumber::NotWholeNumber, 0},
        {" 7", 0, 10, WholeNumber::NotWholeNumber, 0},
        {"7 ", 0, 10, WholeNumber::NotWholeNumber, 0},
        {"1,5", 0, 10, WholeNumber::NotWholeNumber, 0},
        {"1.5", 0, 10, WholeNumber::NotWholeNumber, 0},
        {"0x2", 0, 10, WholeNumber::NotWholeNumber, 0},
        {"nan", 0, 10, WholeNumber::NotWholeNumber, 0},
        {"1e3", 0, 10000, WholeNumber::NotWholeNumber, 0},
        {"--1", -10, 10, WholeNumber::NotWholeNumber, 0},
        {"\xD9\xA3", 0, 10, WholeNumber::NotWholeNumber, 0}, // Arabic-Indic three
    };
    for (const Case& c : cases) {
        std::int64_t out = -42;
        EXPECT_EQ(text::readWholeNumber(c.text, c.min, c.max, out), c.result) << c.text;
        EXPECT_EQ(out, c.result == WholeNumber::Read ? c.value : -42) << c.text;
    }
}

std::string quoted(const std::string& s)
{
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// A tool run in `dir` (its working folder and home), with the settings file
// given and none of the machine's.
dbtest::CommandRun runTool(const std::string& dir, const std::string& settings, const std::vector<std::string>& args)
{
    std::string cmd = "cd " + quoted(dir) +
        " && env -u EST026_USER_NAME -u EST026_PASSWORD -u EST026_SERVER_NAME "
        "-u EST026_ROLE_PASSWORD -u EST026_DEFAULT_COMPANY HOME=" +
        quoted(dir) + " XDG_DATA_HOME=" + quoted(dir) +
        " QT_QPA_PLATFORM=offscreen EST026_SETTINGS=" + quoted(settings);
    for (const auto& a : args) cmd += " " + quoted(a);
    return dbtest::runCommand(cmd, dir + "/stderr.txt");
}

#if defined(EST026_SQL_TOOL) && defined(EST026_ERP_TOOL) && defined(EST026_REPORT_TOOL)

// Every tool that takes a database name, with names that carry a password
// in each form: refused or failed, and the password nowhere in what they
// print.
TEST(SecretMessages, ToolsNeverPrintThePasswordOfADatabaseName)
{
    dbtest::TempDir dir;
    const std::string work = dir.file("");
    const std::string settings = dir.file("est026.conf");
    db::writeSettings(settings, db::Settings{"", "NORVA_APP", "SettingsPw1", "ROLE1234", "1"});
    struct Case {
        std::string name;
        std::vector<std::string> secrets; // each must not appear
        bool server; // a server's URI (the report tool would make a demo file of any other name)
    };
    const Case cases[] = {
        {"postgresql://norva:UriPw1234@127.0.0.1:1/erp", {"UriPw1234"}, true},
        {"postgres://norva:Uri%50w1234@127.0.0.1:1/erp", {"Uri%50w1234", "UriPw1234"}, true},
        {"postgresql:///erp?host=/nonexistent&password=QueryPw99", {"QueryPw99"}, true},
        {"postgresql:///erp?host=/nonexistent&password=Bad%zzPw99", {"Bad%zzPw99"}, true},
        {"postgresql://h/erp?password=Bad%zzPw99&x", {"Bad%zzPw99"}, true},
        {"postgresq://norva:TypoPw123@h/erp", {"TypoPw123"}, false},
        {"host=/nonexistent password=KeyPw1234 dbname=erp", {"KeyPw1234"}, false},
        {"norva:PlainPw99@nowhere/erp.db", {"PlainPw99"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
            {"est026-sql", {EST026_SQL_TOOL, c.name, "SELECT 1 FROM DUAL"}},
            {"est026-erp create", {EST026_ERP_TOOL, "create", "--boxes", "0", c.name}},
        };
        if (c.server)
            runs.push_back({"est026-report", {EST026_REPORT_TOOL, "--pdf", dir.file("out.pdf"), "--database", c.name}});
        for (const auto& [tool, args] : runs) {
            SCOPED_TRACE(tool + " " + c.name);
            const dbtest::CommandRun r = runTool(work, settings, args);
            EXPECT_EQ(r.code, 1) << r.out << r.err; // refused or failed at the database, not at the options
            EXPECT_FALSE(r.err.empty());
            for (const std::string& s : c.secrets) {
                EXPECT_EQ(r.err.find(s), std::string::npos) << r.err;
                EXPECT_EQ(r.out.find(s), std::string::npos) << r.out;
            }
            EXPECT_EQ(r.err.find("SettingsPw1"), std::string::npos) << r.err;
        }
    }
}

// A zero-length file, or a file without the ERP's objects, named as the
// database of the tools: said so, with the file named.
TEST(SecretMessages, FilesThatAreNoErpDatabaseSaySo)
{
    dbtest::TempDir dir;
    const std::string work = dir.file("");
    const std::string settings = dir.file("est026.conf");
    db::writeSettings(settings, db::Settings{"", "NORVA_APP", "SettingsPw1", "ROLE1234", "1"});
    const std::string empty = dir.file("vazio.db");
    std::ofstream(empty).close();
    const std::string plain = dir.file("outro.db");
    dbtest::runScript(plain, dbtest::kItemsScript);
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{EST026_SQL_TOOL, empty, "SELECT 1 FROM DUAL"},
         "database file '" + empty + "' is empty (not an ERP database)"},
        {{EST026_REPORT_TOOL, "--pdf", dir.file("out.pdf"), "--database", empty},
         "database file '" + empty + "' is empty (not an ERP database)"},
        {{EST026_SQL_TOOL, plain, "SET ROLE NORVA_USER IDENTIFIED BY ROLE1234"},
         "'" + plain + "' holds no ERP objects (not an ERP database)"},
        {{EST026_REPORT_TOOL, "--pdf", dir.file("out.pdf"), "--database", plain},
         "'" + plain + "' holds no ERP objects (not an ERP database)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const dbtest::CommandRun r = runTool(work, settings, c.args);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("no such function"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ROLE1234"), std::string::npos) << r.err;
    }
    // Nothing was written into either file.
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_EQ(dbtest::scalar(plain, "SELECT COUNT(*) FROM ITEM"), 4);
}

// Values out of range are said to be so, naming the option or the setting:
// before the database is opened, nothing is run.
TEST(ValueMessages, CompanyOutOfRangeNamesTheOptionOrSetting)
{
    dbtest::TempDir dir;
    const std::string work = dir.file("");
    const std::string settings = dir.file("est026.conf");
    const std::string database = dir.file("erp.db");
    struct Case {
        std::string defaultCompany;
        std::vector<std::string> options;
        int code;
        std::string expected;
    };
    const Case cases[] = {
        {"1",
         {"--company", "99999999999999999999"},
         2,
         "--company: out of range (0 to 999999999): 99999999999999999999"},
        {"1", {"--company", "-5"}, 2, "--company: not a whole number: -5"},
        {"1", {"--warehouse", "+99999999999"}, 2, "--warehouse: out of range (0 to 999999999): +99999999999"},
        {"1", {"--chamber", "-99999999999"}, 2, "--chamber: out of range (-999999999 to 999999999): -99999999999"},
        {"1", {"--company", "1,5"}, 2, "--company: not a whole number: 1,5"},
        {"99999999999999999999",
         {},
         1,
         "DEFAULT COMPANY is out of range: a company code is a whole number from -2147483648 to 2147483647"},
        {"3000000000", {}, 1, "DEFAULT COMPANY is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultCompany + (c.options.empty() ? "" : " " + c.options[0] + " " + c.options[1]));
        db::writeSettings(settings, db::Settings{database, "NORVA_APP", "SettingsPw1", "ROLE1234", c.defaultCompany});
        std::vector<std::string> args = {EST026_REPORT_TOOL, "--pdf", dir.file("out.pdf"), "--database", database};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const dbtest::CommandRun r = runTool(work, settings, args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        if (c.options.empty()) { // the file and the line named
            EXPECT_NE(r.err.find("Settings file '" + settings + "': line "), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.err.find("overflow"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(database)); // nothing made or opened
    }
}

#endif

} // namespace
