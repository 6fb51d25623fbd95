// The data module: design-time parameters from the settings, the set-up of
// a connection it opens by itself, SetEmpresa, and secrets kept out of every
// text that leaves it.
#include "fixture.h"

#include "data/U_Datamodule_Library.h"
#include "data/helpers.h"
#include "db/db.h"
#include "module/exports.h"
#include "module/module.h"

#include <stdexcept>

using namespace moduletest;

namespace {

// An empty part counts as absent. std::string::find reports an empty string at position 0, which
// would make a case without a secret look like a leak.
bool contains(const std::string& text, const std::string& part)
{
    return !part.empty() && text.find(part) != std::string::npos;
}

// The current company of Data_Base's own connection, as the module reads it.
double empresaDoModulo()
{
    // Opening this query connects Data_Base if it is not yet connected. Several tests call the
    // function for that effect as much as for the number.
    db::Query q("Data_Base");
    q.setSqlText("select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual");
    q.open();
    return q.fieldByName("EMPRESA").asFloat();
}

} // namespace

TEST_F(ModuleTest, DesignTimeParametersComeFromTheSettings)
{
    startModule();
    const db::ParamList& p = DataModule_Library->Database1().params();
    EXPECT_EQ(p.value("SERVER NAME"), demo().path);
    EXPECT_EQ(p.value("USER NAME"), demo().user);
    EXPECT_EQ(p.value("PASSWORD"), demo().password);
    EXPECT_EQ(p.value("DEFAULT COMPANY"), "1"); // not in the settings
    const std::vector<std::pair<std::string, std::string>> fixed = {
        {"NET PROTOCOL", "TNS"},          {"OPEN MODE", "READ/WRITE"}, {"SCHEMA CACHE SIZE", "8"},
        {"LANGDRIVER", "BLLT1PT0"},       {"SQLQRYMODE", "SERVER"},    {"SQLPASSTHRU MODE", "SHARED AUTOCOMMIT"},
        {"SCHEMA CACHE TIME", "-1"},      {"MAX ROWS", "-1"},          {"BATCH COUNT", "200"},
        {"ENABLE SCHEMA CACHE", "FALSE"}, {"SCHEMA CACHE DIR", ""},    {"ENABLE BCD", "FALSE"},
        {"ENABLE INTEGERS", "FALSE"},     {"LIST SYNONYMS", "NONE"},   {"ROWSET SIZE", "20"},
        {"BLOBS TO CACHE", "6144"},       {"BLOB SIZE", "8192"},
    };
    for (const auto& [name, value] : fixed) {
        EXPECT_TRUE(p.has(name)) << name;
        EXPECT_EQ(p.value(name), value) << name;
    }
    // The 17 fixed entries plus server, user, password and default company make 21, so an
    // unexpected extra parameter fails here.
    EXPECT_EQ(p.lines().size(), fixed.size() + 4);
    // The role password is no parameter.
    EXPECT_FALSE(contains(p.text(), demo().rolePassword));
    EXPECT_EQ(DataModule_Library->Database1().name(), "Data_Base");
    // Starting the module and reading its parameters opens no connection.
    EXPECT_FALSE(DataModule_Library->Database1().connected());
}

TEST_F(ModuleTest, SelfOpenedConnectionIsSetToTheDefaultCompany)
{
    // Text that is not a number and a missing setting both give company 1, while blanks around a
    // number are accepted.
    const struct {
        const char* label;
        const char* setting; // nullptr: not set
        double expected;
    } cases[] = {
        {"seven", "7", 7},
        {"letters", "abc", 1},
        {"not set", nullptr, 1},
        {"number with blanks", " 3 ", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The missing setting has to be removed explicitly, or the value of the previous round
        // would still be in the environment.
        if (c.setting)
            setSetting("EST026_DEFAULT_COMPANY", c.setting);
        else
            unsetenv("EST026_DEFAULT_COMPANY");
        // The setting must be in place by now. LibExit at the end of the round matters too,
        // because starting a module that is already started changes nothing.
        startModule();
        EXPECT_EQ(DataModule_Library->EmpresaPadrao(), c.expected);
        // The first query opens Data_Base by itself and runs the set-up.
        EXPECT_EQ(empresaDoModulo(), c.expected);
        EXPECT_TRUE(DataModule_Library->Database1().connected());
        // Attached would mean working on a handle received from the host; here the module opened
        // the connection itself.
        EXPECT_FALSE(DataModule_Library->Database1().attached());
        EXPECT_EQ(EmpresaAtual().toInt32(), static_cast<int32_t>(c.expected));
        LibExit();
    }
}

TEST_F(ModuleTest, AttachingRunsNoSetUp)
{
    setSetting("EST026_DEFAULT_COMPANY", "7");
    startModule();
    const db::ConnectionHandle h = openHost();
    const double before = empresa(h);
    // If the host were already on company 7, a set-up run by mistake would go unnoticed.
    ASSERT_NE(before, 7);
    // The setting and the published row both name company 7, so applying either of them would
    // show.
    publish(h, {{"*BDE*DEFAULT COMPANY", "7", 1}});
    DBSync(0, h, 0);
    EXPECT_EQ(empresaDoModulo(), before);
    EXPECT_EQ(empresa(h), before);
}

TEST_F(ModuleTest, SetEmpresaSetsTheCompanyOfTheSession)
{
    startModule();
    const db::ConnectionHandle h = openHost();
    DBSync(0, h, 0);
    // Neighbouring codes differ, so a call that did nothing would leave the previous company and
    // fail.
    for (const double code : {2.0, 5.0, 1.0}) {
        DataModule_Library->SetEmpresa(code);
        EXPECT_EQ(empresa(h), code); // the host's connection: the module works on it
        EXPECT_EQ(empresaDoModulo(), code);
    }
}

TEST_F(ModuleTest, FailingConnectionOrRoleNeverShowsASecret)
{
    // The wrong values can never equal the real ones by chance: the password has 18 characters
    // instead of 20, and the role password starts with W instead of R.
    const struct {
        const char* label;
        const char* envName;
        std::string value;
    } cases[] = {
        {"wrong password", "EST026_PASSWORD", randomSecret(18)},
        {"wrong role password", "EST026_ROLE_PASSWORD", "W" + randomSecret(28)},
        {"role password that would extend the statement", "EST026_ROLE_PASSWORD", randomSecret(8) + "; DROP TABLE X"},
        {"no role password", "EST026_ROLE_PASSWORD", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        setSetting(c.envName, c.value);
        // For the case without a value the variable is removed altogether, not left set to an
        // empty text.
        if (c.value.empty()) unsetenv(c.envName);
        startModule();
        // The two secrets in force in this round: the one replaced by the case, and the demo
        // database's value for the other.
        const std::string pwd = std::string(c.envName) == "EST026_PASSWORD" ? c.value : demo().password;
        const std::string role = std::string(c.envName) == "EST026_ROLE_PASSWORD" ? c.value : demo().rolePassword;
        std::string message;
        try {
            // Only the attempt to connect matters; the result is dropped.
            empresaDoModulo();
            ADD_FAILURE() << "the connection should have been refused";
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(contains(message, pwd)) << message;
        EXPECT_FALSE(contains(message, role)) << message;
        // The real role password is checked as well, even in the rounds that replaced it.
        EXPECT_FALSE(contains(message, demo().rolePassword)) << message;
        // The set-up stopped: no half-opened connection stays behind.
        EXPECT_FALSE(DataModule_Library->Database1().connected());
        // The parameter list holds no role password; and the report export
        // fails the same way without echoing either secret.
        EXPECT_FALSE(contains(DataModule_Library->Database1().params().text(), role));
        try {
            Ex_F_REstoqueFisicoValorizadoQuelmar(0, 0);
            ADD_FAILURE() << "the report should have failed";
        } catch (const std::exception& e) {
            EXPECT_FALSE(contains(e.what(), pwd)) << e.what();
            EXPECT_FALSE(contains(e.what(), role)) << e.what();
        }
        // Ends this round's module so that the next start reads the settings again.
        LibExit();
        // Restore the good values for the next case.
        setSetting("EST026_PASSWORD", demo().password);
        setSetting("EST026_ROLE_PASSWORD", demo().rolePassword);
    }
}

TEST_F(ModuleTest, AfterDBSyncTheParameterListCarriesNoSecretTheHostKeptBack)
{
    startModule();
    const db::ConnectionHandle h = openHost();
    // The host publishes server, user and language but leaves the password out.
    publish(h, {{"*BDE*SERVER NAME", demo().path, 1}, {"*BDE*USER NAME", demo().user, 2}, {"*BDE*LANGUAGE", "1", 3}});
    DBSync(0, h, 0);
    const std::string text = DataModule_Library->Database1().params().text();
    EXPECT_FALSE(contains(text, demo().password));
    EXPECT_FALSE(contains(text, demo().rolePassword));
    // startModule had put the password from the settings into this list, so DBSync must drop that
    // entry and not merely refrain from adding one.
    EXPECT_FALSE(DataModule_Library->Database1().params().has("PASSWORD"));
}
