// DBSync: the host's published session rows become the parameters of
// Data_Base, are deleted, and LANGUAGE picks the module's language.
#include "fixture.h"

#include "data/U_Datamodule_Library.h"
#include "module/exports.h"
#include "ui/language.h"

#include <sqlite3.h>

#include <stdexcept>

using namespace moduletest;

using Lines = std::vector<std::string>;

TEST_F(ModuleTest, PublishedRowsBecomeTheParameterListAndAreDeleted)
{
    startModule();
    const db::ConnectionHandle h = openHost();
    publish(h,
            {
                {"*BDE*LANGUAGE", "2", 50},
                {"*BDE*A*BDE*B", "x", 10},
                {"*BDE*", "prefix only", 20},
                {"*BDE*LANGUAGE", "3", 30},
                {"*BDE*MULTI", "line1\r\nline2", 40},
                {"OTHER", "kept", 5},
                {"x*BDE*Y", "kept too", 60},
                {"*bde*lower", "kept as well", 70},
            });
    DBSync(0, h, 0);

    // In N_VALUE order, prefix removed everywhere, a line break splits the value.
    EXPECT_EQ(params(), (Lines{"AB=x", "=prefix only", "LANGUAGE=3", "MULTI=line1", "line2", "LANGUAGE=2"}));
    // The first LANGUAGE wins, whatever the case of the name asked for.
    EXPECT_EQ(ui::activeLanguage(), 3);
    EXPECT_EQ(DataModule_Library->Database1().params().value("language"), "3");
    // Every published row is gone; rows of other names are untouched.
    EXPECT_EQ(sessionNames(h), (Lines{"OTHER", "x*BDE*Y", "*bde*lower"}));
    // Data_Base works on the host's connection, attached.
    EXPECT_TRUE(DataModule_Library->Database1().attached());
    EXPECT_EQ(DataModule_Library->Database1().handle(), h);
}

TEST_F(ModuleTest, LeParametrosSessaoEndsEveryLineWithCrLf)
{
    startModule();
    const db::ConnectionHandle h = openHost();
    publish(h, {{"*BDE*SERVER NAME", "alias", 1}, {"*BDE*MULTI", "a\nb", 2}, {"*BDE*EMPTY", "", 3}});
    DataModule_Library->Database1().setHandle(h);
    EXPECT_EQ(DataModule_Library->LeParametrosSessao(), "SERVER NAME=alias\r\nMULTI=a\nb\r\nEMPTY=\r\n");
    EXPECT_TRUE(sessionNames(h).empty());
    // Nothing left: the empty text.
    EXPECT_EQ(DataModule_Library->LeParametrosSessao(), "");
}

TEST_F(ModuleTest, LanguageFromThePublishedRows)
{
    struct Case {
        const char* label;
        bool publishIt;
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {"missing", false, "", 1},      {"empty", true, "", 1},
        {"letters", true, "abc", 1},    {"digits then letters", true, "2x", 1},
        {"blank", true, " ", 1},        {"Portuguese", true, "1", 1},
        {"Spanish", true, "2", 2},      {"English", true, "3", 3},
        {"out of range", true, "7", 1},
    };
    startModule();
    const db::ConnectionHandle h = openHost();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ui::setActiveLanguage(c.expected == 3 ? 2 : 3); // anything but the expected one
        std::vector<SessionRow> rows = {{"*BDE*USER NAME", "someone", 1}};
        if (c.publishIt) rows.push_back({"*BDE*LANGUAGE", c.value, 2});
        publish(h, rows);
        DBSync(0, h, 0);
        EXPECT_EQ(ui::activeLanguage(), c.expected);
    }
}

TEST_F(ModuleTest, SecondDBSyncWithoutNewRowsEmptiesTheListAndFallsBackToPortuguese)
{
    startModule();
    const db::ConnectionHandle h = openHost();
    publish(h, {{"*BDE*LANGUAGE", "3", 1}, {"*BDE*DEFAULT COMPANY", "2", 2}});
    DBSync(0, h, 0);
    ASSERT_EQ(ui::activeLanguage(), 3);
    ASSERT_EQ(params().size(), 2u);

    DBSync(0, h, 0);
    EXPECT_TRUE(params().empty());
    EXPECT_EQ(ui::activeLanguage(), 1);
    EXPECT_TRUE(DataModule_Library->Database1().attached());
}

TEST_F(ModuleTest, DBSyncReplacesTheDesignTimeListWhollyAndKeepsTheHostConnection)
{
    startModule();
    ASSERT_TRUE(DataModule_Library->Database1().params().has("PASSWORD"));
    const db::ConnectionHandle h = openHost();
    publish(h, {{"*BDE*USER NAME", demo().user, 1}});
    DBSync(0, h, 0);
    EXPECT_EQ(params(), (Lines{"USER NAME=" + demo().user}));
    // The host's connection is still there and usable after the module let go.
    LibExit();
    EXPECT_TRUE(db::Session::defaultSession().isValidHandle(h));
    EXPECT_TRUE(sessionNames(h).empty());
}

TEST_F(ModuleTest, DBSyncRefusesAHandleTheSessionDidNotIssue)
{
    startModule();
    const db::ConnectionHandle h = openHost();
    db::Session::defaultSession().closeConnection(h);
    // A closed one, one never issued, and none at all.
    for (const db::ConnectionHandle bad : {h, db::ConnectionHandle(0x7777), db::kNoHandle}) {
        EXPECT_THROW(DBSync(0, bad, 0), std::exception) << bad;
        EXPECT_FALSE(DataModule_Library->Database1().connected()) << bad;
    }
    EXPECT_FALSE(DataModule_Library->Database1().attached());
}

namespace {

// A plain SQLite file (no ERP) whose session table refuses deletes.
std::string sessionFileRefusingDelete(const std::string& path, bool withTable)
{
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    std::string sql = "CREATE TABLE ORA_SCHEMAS(NAME VARCHAR2(30));"
                      "INSERT INTO ORA_SCHEMAS VALUES ('NORVA');";
    if (withTable)
        sql += "CREATE TABLE NORVA__NORVA_SESSION(NAME VARCHAR2(100), C_VALUE VARCHAR2(4000), N_VALUE NUMBER);"
               "INSERT INTO NORVA__NORVA_SESSION VALUES ('*BDE*LANGUAGE', '3', 1);"
               "CREATE TRIGGER NO_DELETE BEFORE DELETE ON NORVA__NORVA_SESSION "
               "BEGIN SELECT RAISE(ABORT, 'ORA-20001: delete refused'); END;";
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(raw);
    return path;
}

} // namespace

TEST_F(ModuleTest, FailingSessionQueryOrDeletePropagatesAndNoPartialListIsUsed)
{
    const struct {
        const char* label;
        bool withTable;
    } cases[] = {{"session query fails", false}, {"delete fails", true}};
    startModule();
    const Lines designTime = params();
    ASSERT_FALSE(designTime.empty());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path =
            sessionFileRefusingDelete(demo().dir + "/plain" + std::to_string(++n) + ".db", c.withTable);
        db::ParamList p;
        p.setValue("SERVER NAME", path);
        const db::ConnectionHandle h = db::Session::defaultSession().openConnection(p);
        hosts_.push_back(h);
        ui::setActiveLanguage(2);
        EXPECT_THROW(DBSync(0, h, 0), std::exception);
        // Steps done stay done (attached), but the list and the language are untouched.
        EXPECT_EQ(params(), designTime);
        EXPECT_EQ(ui::activeLanguage(), 2);
    }
}
