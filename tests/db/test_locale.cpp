// Numbers through the layer in the users' locale: a process whose C library
// and C++ locales write a decimal comma (a Qt program started with
// LANG=pt_BR.UTF-8) gets the same values from ROUND, TRUNC, TO_NUMBER,
// numeric columns and bound floats as one in the "C" locale, on the
// embedded file and on the server.
#include "db/db.h"
#include "engine.h"
#include "text/in_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace db;

namespace {

class LocaleTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    LocaleTest() : EngineTest(GetParam(), dbtest::kItems, "Data_Base") { }
};
EST026_BOTH_ENGINES(LocaleTest);

struct Case {
    const char* sql;
    double param; // bound as a float to :p when the text has one
    double value;
    const char* text; // the field's text
};

// The report's unit value is ROUND(SUM(weight * value) / SUM(weight), 3):
// its 15-digit text once read "1.2922e+01" as 1 under a decimal comma.
const Case kCases[] = {
    {"select round(sum(weight * 12.922) / nullif(sum(weight), 0), 3) v from item", 0, 12.922, "12.922"},
    {"select round(sum(weight * 14.1666) / sum(weight), 3) v from item where id < 3", 0, 14.167, "14.167"},
    {"select round(14.165, 2) v from dual", 0, 14.17, "14.17"},
    {"select round(-2.675, 2) v from dual", 0, -2.68, "-2.68"},
    {"select round(1234.5, -2) v from dual", 0, 1200, "1200"},
    {"select trunc(712.3219, 3) v from dual", 0, 712.321, "712.321"},
    {"select to_number('12.5') v from dual", 0, 12.5, "12.5"},
    {"select to_number('-0.75') * 2 v from dual", 0, -1.5, "-1.5"},
    {"select weight v from item where id = 4", 0, 1234567.125, "1234567.125"},
    {"select weight v from item where id = 2", 0, 0.1, "0.1"},
    {"select sum(weight) v from item where weight > :p", 0.15, 1234579.625, "1234579.625"},
    {"select :p * 4 v from dual", 0.25, 1, "1"},
    {"select :p v from dual", 2.5, 2.5, "2.5"},
    {"select nvl(weight, :p) v from item where id = 3", 1.75, 1.75, "1.75"},
};

void runCases(const std::string& where)
{
    for (const auto& c : kCases) {
        Query q("Data_Base");
        q.setSqlText(c.sql);
        if (q.paramCount() > 0) q.paramByName("p").setAsFloat(c.param);
        q.open();
        ASSERT_FALSE(q.eof()) << c.sql;
        Field& f = q.fieldByName("V");
        EXPECT_DOUBLE_EQ(f.asFloat(), c.value) << c.sql << where;
        EXPECT_EQ(f.asString(), c.text) << c.sql << where;
    }
}

TEST_P(LocaleTest, NumbersAreTheSameInEveryLocale)
{
    runCases(" (C locale)");
    for (const char* name : testlocale::kCommaLocales) {
        testlocale::InLocale in(name);
        ASSERT_TRUE(in.ok()) << name << " is not installed: scripts/locales.sh makes it";
        runCases(std::string(" under ") + name);
        // Text the layer reads as a number: the decimal point only.
        EXPECT_EQ(Variant::fromString("12.922").toDouble(), 12.922) << name;
        EXPECT_THROW(Variant::fromString("12,922").toDouble(), Error) << name;
        EXPECT_EQ(Variant::fromDouble(0.5).toString(), "0.5") << name;
    }
}

} // namespace
