/*
 * Pins down how dates and loosely typed values are represented, converted, compared and written as
 * text. A date is a double counting days from 30 December 1899, with the time of day as its
 * fraction. The date tests fix that scale in both directions, and the later ones rest on it: 45356
 * stands for 5 March 2024 throughout. The Variant tests then cover text output, conversions that
 * round or throw, and equality across types. The tests share no state and open no database, so
 * they can run in any order.
 */
#include "db/db.h"
#include "db/variant.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace db;

TEST(DateScale, KnownDayNumbers)
{
    struct Case {
        int y, m, d;
        double day;
    };
    // 1900 had no leap day: 1 January is 2, adding 31 and 28 days gives 61 for 1 March. 2000 did
    // have one, hence 29 February 2000. Days before the start are negative.
    const Case cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},   {1900, 1, 1, 2},     {1900, 3, 1, 61},
        {2000, 2, 29, 36585}, {2024, 1, 1, 45292}, {2024, 3, 5, 45356}, {1899, 12, 29, -1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(makeDate(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d, hh, nn, ss;
        decodeDateTime(c.day, y, m, d, hh, nn, ss);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
        // A whole day number must decode to exactly midnight; the sum checks the three parts at
        // once.
        EXPECT_EQ(hh + nn + ss, 0);
    }
}

TEST(DateScale, TimeIsTheFractionAndRoundsToTheSecond)
{
    DateTime v = makeDateTime(2024, 3, 5, 13, 5, 5);
    EXPECT_NEAR(v - 45356, (13 * 3600 + 5 * 60 + 5) / 86400.0, 1e-12);
    int y, m, d, hh, nn, ss;
    decodeDateTime(v, y, m, d, hh, nn, ss);
    EXPECT_EQ(hh, 13);
    EXPECT_EQ(nn, 5);
    EXPECT_EQ(ss, 5);
    // A value a hair below midnight (floating noise) is the next midnight.
    decodeDateTime(45356.99999999, y, m, d, hh, nn, ss);
    // The value is about 0.0009 seconds short of midnight. Rounding to the second has to carry
    // into the date, giving the 6th at 00:00:00 rather than the 5th at 24:00:00.
    EXPECT_EQ(d, 6);
    EXPECT_EQ(hh + nn + ss, 0);
    // Before day 0 the time still runs forward from the date.
    DateTime before = makeDateTime(1899, 12, 29, 6, 0, 0);
    // The date part is -1 and 06:00 adds a quarter away from zero, so the result is -1.25, not
    // -0.75. Plain addition of the fraction would be wrong for negative days.
    EXPECT_DOUBLE_EQ(before, -1.25);
    decodeDateTime(before, y, m, d, hh, nn, ss);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(hh, 6);
}

TEST(DateScale, Formats)
{
    // The time is left out only at exact midnight; a single second past it brings back the whole
    // time part.
    EXPECT_EQ(formatShortDateTime(makeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(formatShortDateTime(makeDateTime(2024, 3, 5, 0, 0, 1)), "05/03/2024 00:00:01");
    EXPECT_EQ(formatShortDateTime(makeDateTime(2024, 12, 31, 23, 59, 59)), "31/12/2024 23:59:59");
    EXPECT_EQ(formatIsoDate(makeDate(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(formatIsoDate(makeDateTime(2024, 3, 5, 7, 8, 9)), "2024-03-05T07:08:09");
}

TEST(DateScale, ParsesTextDates)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Slashed dates are read day first, and the seconds may be missing. Impossible dates are
    // refused, not rolled over into the next month, and so is text left over after a valid date.
    const Case cases[] = {
        {"2024-03-05", true, 45356},
        {"2024-03-05T12:00:00", true, 45356.5},
        {"2024-03-05 12:00", true, 45356.5},
        {"05/03/2024", true, 45356},
        {"05/03/2024 18:00:00", true, 45356.75},
        {"2024-02-30", false, 0},
        {"2024-13-01", false, 0},
        {"2024-03-05X", false, 0},
        {"", false, 0},
        {"hoje", false, 0},
    };
    for (const auto& c : cases) {
        DateTime v = -99;
        EXPECT_EQ(tryParseDateTime(c.text, v), c.ok) << c.text;
        // After a refusal the output value is not checked, so nothing here promises what it holds.
        if (c.ok) { EXPECT_NEAR(v, c.value, 1e-9) << c.text; }
    }
}

TEST(VariantText, NumbersUseAFullStopAndFifteenDigits)
{
    struct Case {
        Variant v;
        const char* text;
    };
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 but
    // prints 0.3. A single needs its own shorter precision, since 0.1f widened to double would
    // show 0.100000001490116. Currency keeps four decimals, negative zero loses its sign, and null
    // and empty both print as nothing.
    const Case cases[] = {
        {Variant::fromDouble(1234.5), "1234.5"},
        {Variant::fromDouble(0.1 + 0.2), "0.3"},
        {Variant::fromDouble(1.0 / 3.0), "0.333333333333333"},
        {Variant::fromDouble(-2), "-2"},
        {Variant::fromDouble(-0.0), "0"},
        {Variant::fromDouble(1e20), "1E20"},
        {Variant::fromDouble(0.00001), "1E-5"},
        {Variant::fromDouble(123456789012345.0), "123456789012345"},
        {Variant::fromInteger(-7), "-7"},
        {Variant::fromInt64(9000000000LL), "9000000000"},
        {Variant::fromByte(200), "200"},
        {Variant::fromSingle(0.1f), "0.1"},
        {Variant::fromCurrency(10.12345), "10.1235"},
        {Variant::fromBoolean(true), "True"},
        {Variant::fromString("Cupim"), "Cupim"},
        {Variant::null(), ""},
        {Variant(), ""},
        {Variant::fromDate(45356.5), "2024-03-05T12:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.toString(), c.text);
}

TEST(VariantConversions, NumbersFromTextAndRefusals)
{
    EXPECT_DOUBLE_EQ(Variant::fromString(" 7.25 ").toDouble(), 7.25);
    EXPECT_EQ(Variant::fromString("7").toInt32(), 7);
    EXPECT_THROW(Variant::fromString("abc").toDouble(), Error);
    // Empty text throws, whereas null converts to 0 further down.
    EXPECT_THROW(Variant::fromString("").toDouble(), Error);
    EXPECT_THROW(Variant::fromString("0x10").toDouble(), Error);
    EXPECT_THROW(Variant::fromInt64(5000000000LL).toInt32(), Error);
    // Halves round to even, as the platform's conversions do.
    EXPECT_EQ(Variant::fromDouble(2.5).toInt32(), 2);
    // Needed beside 2.5, which plain truncation would also turn into 2; only rounding half to even
    // gives both 2 and 4.
    EXPECT_EQ(Variant::fromDouble(3.5).toInt32(), 4);
    EXPECT_EQ(Variant::null().toInt32(), 0);
    EXPECT_DOUBLE_EQ(Variant::fromString("2024-03-05").toDateTime(), 45356);
    EXPECT_THROW(Variant::fromBlob({1, 2}).toDouble(), Error);
    EXPECT_TRUE(Variant::fromString("true").toBool());
    EXPECT_FALSE(Variant::fromInteger(0).toBool());
}

TEST(VariantTags, KeepWidthsAndKindsApart)
{
    EXPECT_EQ(Variant::fromSmallInt(1).type(), VarType::SmallInt);
    EXPECT_EQ(Variant::fromInt64(1).type(), VarType::Int64);
    EXPECT_EQ(Variant::fromUString("a").type(), VarType::UString);
    EXPECT_TRUE(Variant::fromByte(1).isNumeric());
    EXPECT_FALSE(Variant::fromBoolean(true).isNumeric());
    EXPECT_FALSE(Variant::fromDate(1).isNumeric());
    EXPECT_TRUE(Variant::fromOleStr("x").isString());
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_FALSE(Variant::null().isEmpty());
    // Numbers are equal by value, whatever their types.
    EXPECT_EQ(Variant::fromInteger(3), Variant::fromDouble(3.0));
    // Both hold the same 64 bits, so a comparison that merely cast one to the other's type would
    // call them equal.
    EXPECT_NE(Variant::fromInteger(-1), Variant::fromUInt64(UINT64_MAX));
    EXPECT_EQ(Variant::fromString("a"), Variant::fromUString("a"));
    // Equality never converts text to a number, although toInt32 would read "3" as 3.
    EXPECT_NE(Variant::fromString("3"), Variant::fromInteger(3));
    EXPECT_NE(Variant::null(), Variant());
}
