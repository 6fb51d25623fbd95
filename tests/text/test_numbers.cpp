// Decimal text read and written for machines: the same in every locale.
#include "text/format.h"
#include "text/in_locale.h"
#include "text/numbers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

// Three tables of fixed cases (decimals read, integers read, doubles written) all run through
// expectAllTables, which two tests share. One calls it in whatever locale is current, the other
// again under each comma locale, so the same expected values must hold in both. A third test sends
// random doubles out to text and back. NaN marks a refused read because no row expects it as a
// value; since it equals nothing, not even itself, it has to be recognised with isnan.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN(); // not read

struct ReadCase {
    const char* text;
    // The two columns differ only where the text has an exponent that can be read: "5e-3" gives
    // 0.005 in one mode and is refused in the other.
    double withExponent; // kNone: refused
    double withoutExponent;
};

const ReadCase kReads[] = {
    {"0", 0, 0},
    {"7", 7, 7},
    {"-1", -1, -1},
    {"+42", 42, 42},
    {"12.922", 12.922, 12.922},
    {"-2.5", -2.5, -2.5},
    {"1.", 1, 1},
    {".5", 0.5, 0.5},
    {"-.5", -0.5, -0.5},
    {"007.50", 7.5, 7.5},
    {"1.417e+01", 14.17, kNone},
    {"1.417E1", 14.17, kNone},
    {"5e-3", 0.005, kNone},
    {"1e308", 1e308, kNone},
    {"123456789012345678901234567890", 123456789012345678901234567890.0, 123456789012345678901234567890.0},
    {"0.1", 0.1, 0.1},
    {"23572112.55", 23572112.55, 23572112.55},
    // below the smallest double: zero; beyond the largest: not a number
    {"1e-400", 0, kNone},
    {"0.000e999999999", 0, kNone},
    {"1e400", kNone, kNone},
    {"-1e99999999999", kNone, kNone},
    // what the locale-dependent readers took or cut short
    {"1,5", kNone, kNone},
    {"1.234,5", kNone, kNone},
    {"0x2", kNone, kNone},
    {"0X1p3", kNone, kNone},
    {"nan", kNone, kNone},
    {"NaN", kNone, kNone},
    {"inf", kNone, kNone},
    {"-infinity", kNone, kNone},
    {"", kNone, kNone},
    {"-", kNone, kNone},
    {"+", kNone, kNone},
    {".", kNone, kNone},
    {"-.", kNone, kNone},
    {"e5", kNone, kNone},
    {"1e", kNone, kNone},
    {"1e+", kNone, kNone},
    {"1.2.3", kNone, kNone},
    {"+-1", kNone, kNone},
    {"--1", kNone, kNone},
    {" 1", kNone, kNone},
    {"1 ", kNone, kNone},
    {"1\n", kNone, kNone},
    {"12abc", kNone, kNone},
    {"1_000", kNone, kNone},
    {"١٢", kNone, kNone}, // digits of another script
};

void expectRead(const ReadCase& c, const std::string& where)
{
    // An ASSERT that fails returns from this lambda only, so the other exponent mode and the
    // remaining rows still run.
    const auto check = [&](text::Exponent e, double expected, const char* mode) {
        const auto got = text::readDecimal(c.text, e);
        if (std::isnan(expected)) {
            EXPECT_FALSE(got.has_value()) << '"' << c.text << "\" " << mode << " read as " << got.value_or(0) << where;
        } else {
            ASSERT_TRUE(got.has_value()) << '"' << c.text << "\" " << mode << " refused" << where;
            EXPECT_EQ(*got, expected) << '"' << c.text << "\" " << mode << where;
            // Equality takes -0.0 and 0.0 for the same number, so the sign is compared on its own:
            // "0" must not come back as -0.0.
            EXPECT_EQ(std::signbit(*got), c.text[0] == '-') << '"' << c.text << '"' << where;
        }
    };
    check(text::Exponent::Allowed, c.withExponent, "with exponent");
    check(text::Exponent::Refused, c.withoutExponent, "without exponent");
}

struct IntegerCase {
    const char* text;
    std::optional<long long> expected;
};

// The limits of long long are read exactly, and one past the maximum is refused, not wrapped or
// clamped. The minimum comes from numeric_limits because its digits without the minus do not fit a
// long long literal. "2.0" and "1e3" are refused although their values are whole.
const IntegerCase kIntegers[] = {
    {"1", 1},
    {"7", 7},
    {"-1", -1},
    {"+2", 2},
    {"0012", 12},
    {"9223372036854775807", 9223372036854775807LL},
    {"-9223372036854775808", std::numeric_limits<long long>::min()},
    {"9223372036854775808", std::nullopt},
    {"nan", std::nullopt},
    {"0x2", std::nullopt},
    {"2.0", std::nullopt},
    {"1e3", std::nullopt},
    {"1,0", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {" 1", std::nullopt},
    {"1 ", std::nullopt},
    {"abc", std::nullopt},
};

struct WriteCase {
    double value;
    const char* shortest;
    const char* fifteen; // at most 15 significant digits
};

// The columns part where a double needs more than 15 digits: 0.1 + 0.2 takes 17 to read back
// exactly, but at 15 it rounds to 0.3, and 712.3214999999999 carries up to 712.3215.
const WriteCase kWrites[] = {
    {0, "0", "0"},
    {12.922, "12.922", "12.922"},
    {-2.5, "-2.5", "-2.5"},
    {0.1, "0.1", "0.1"},
    {14.17, "14.17", "14.17"},
    {1.417e-7, "1.417e-07", "1.417e-07"},
    {1e20, "1e+20", "1e+20"},
    {23572112.55, "23572112.55", "23572112.55"},
    {0.1 + 0.2, "0.30000000000000004", "0.3"},
    {712.3214999999999, "712.3214999999999", "712.3215"},
    {-1234567890123456789.0, "-1234567890123456768", "-1.23456789012346e+18"},
};

// The suffix in where is added to the failure messages, to tell which locale a failing row ran
// under.
void expectAllTables(const std::string& where)
{
    for (const auto& c : kReads) expectRead(c, where);
    for (const auto& c : kIntegers) EXPECT_EQ(text::readInteger(c.text), c.expected) << '"' << c.text << '"' << where;
    for (const auto& c : kWrites) {
        EXPECT_EQ(text::decimalText(c.value), c.shortest) << where;
        EXPECT_EQ(text::significantText(c.value, 15), c.fifteen) << where;
    }
    // The dialect's ROUND and TRUNC go through these, on every row.
    EXPECT_EQ(text::roundTo(14.165, 2), 14.17) << where;
    EXPECT_EQ(text::roundTo(12.9215, 3), 12.922) << where;
    EXPECT_EQ(text::truncateTo(712.3214999999999, 3), 712.321) << where;
    EXPECT_EQ(text::formatGeneral(1234.5, text::Separators{".", ""}), "1234.5") << where;
}

TEST(TextNumbers, ReadWriteTables) { expectAllTables(""); }

TEST(TextNumbers, EveryDoubleReadsBackFromItsShortestText)
{
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 rnd(26);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 20000; ++i) {
        // Scaling by a power of two keeps the mantissa's bits, and exponents within 300 stay clear
        // of overflow and of subnormal doubles.
        const double v = std::ldexp(mantissa(rnd), exponent(rnd));
        const std::string t = text::decimalText(v);
        const auto back = text::readDecimal(t);
        ASSERT_TRUE(back.has_value()) << t;
        // Exact equality is meant here: the shortest text must name this very double, not a near
        // one. Below, a refused read becomes NaN and so fails the comparison too.
        EXPECT_EQ(*back, v) << t;
        // 17 significant digits hold every double too
        EXPECT_EQ(text::readDecimal(text::significantText(v, 17)).value_or(kNone), v) << t;
    }
}

TEST(TextNumbers, SameInTheUsersLocales)
{
    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // loop replaces that default.
    const QLocale savedQt;
    for (const char* name : testlocale::kCommaLocales) {
        testlocale::InLocale in(name);
        ASSERT_TRUE(in.ok()) << name << " is not installed: scripts/locales.sh makes it";
        // Qt keeps a default locale apart from the C library's, so both are set. Only the part
        // before the dot is passed on: a name like "pt_BR.UTF-8" would give "pt_BR".
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
        // The locale is really in force: the C library now writes a comma.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5); // locale-safe: proves the locale is in force
        ASSERT_STREQ(buf, "1,5") << name;
        ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(",")) << name;
        expectAllTables(std::string(" under ") + name);
    }
    QLocale::setDefault(savedQt);
}

} // namespace
