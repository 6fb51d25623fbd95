// Every statement text the module sends translates, prepares against the
// development copies of the ERP objects, and (for queries) runs.
#include "erp_fixture.h"
#include "module_texts.h"
#include "report_text.h"

#include <gtest/gtest.h>

using namespace dialect_test;


TEST(ModuleTexts, EveryTextTranslatesPreparesAndRuns)
{
    Db db;
    createErp(db);
    for (const Text& t : texts()) {
        SCOPED_TRACE(t.what);
        db::oracle::Translation tr;
        ASSERT_NO_THROW(db.run(t.sql, {{"EMPRESA", 1LL}, {"1", std::string("x")}, {"CHAVE", 2LL}}, &tr));
        EXPECT_EQ(tr.statements.size(), t.statements);
        EXPECT_EQ(tr.returnsRows, t.rows);
    }
}

TEST(ModuleTexts, ReportWithEverySectionOnExceptOneSourceRuns)
{
    Db db;
    createErp(db);
    // exactly one of the two FROM stretches must stay on
    for (const char* off : {"P_DATA_BASE", "P_EXPEDIDO"}) {
        SCOPED_TRACE(off);
        std::string sql = switchOff(kReport, off);
        EXPECT_NO_THROW(db.run(sql, reportParams()));
    }
}

TEST(ModuleTexts, BothSourcesOnIsRefused)
{
    Db db;
    createErp(db);
    EXPECT_THROW(db.run(kReport, reportParams()), db::Error);
}

TEST(ModuleTexts, ReportWithEachSectionSwitchedOffRuns)
{
    Db db;
    createErp(db);
    for (const char* name : kSections) {
        SCOPED_TRACE(name);
        std::string sql = switchOff(kReport, name);
        if (std::string(name) != "P_DATA_BASE" && std::string(name) != "P_EXPEDIDO")
            sql = switchOff(sql, "P_DATA_BASE");
        db::oracle::Translation tr;
        ASSERT_NO_THROW(db.run(sql, reportParams(), &tr));
        // a switched-off section's parameter is gone from the statement
        const auto& names = tr.statements[0].paramNames;
        if (std::string(name) == "P_ALMOXARIFADO") {
            EXPECT_EQ(std::count(names.begin(), names.end(), "P_ALMOXARIFADO"), 0);
        }
    }
}

TEST(ModuleTexts, ReportAllSectionsOffAsTheBeforeOpenStepLeavesThem)
{
    Db db;
    createErp(db);
    std::string sql = kReport;
    for (const char* name : kSections) sql = switchOff(sql, name);
    // all off leaves no FROM at all: Oracle refuses that text as well
    EXPECT_THROW(db.run(sql, reportParams()), db::Error);
    std::string sql2 = kReport;
    for (const char* name : kSections)
        if (std::string(name) != "P_EXPEDIDO") sql2 = switchOff(sql2, name);
    db::oracle::Translation tr;
    EXPECT_NO_THROW(db.run(sql2, reportParams(), &tr));
    ASSERT_EQ(tr.statements.size(), 1u);
    EXPECT_EQ(tr.statements[0].columnNames.size(), 30u);
}
