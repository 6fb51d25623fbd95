// Number and date texts of the formatting library.
#include "support/number_cases.h"
#include "text/format.h"

#include <gtest/gtest.h>

#include "text/numbers.h"
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

const text::Separators kBr{",", "."};

// A case's value with the long double's own precision ('.' whatever the locale).
long double longDouble(std::string_view s)
{
    long double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw std::invalid_argument(std::string(s));
    return v;
}

double number(std::string_view s) { return text::readDecimal(std::string(s)).value(); }

std::string patternFor(int decimals) { return decimals ? "#,0." + std::string(std::size_t(decimals), '0') : "#,0"; }

TEST(TextFormat, RoundingTableByFixedAndByPattern)
{
    for (const auto& c : numbercases::kRounding) {
        const double v = number(c.value);
        EXPECT_EQ(text::formatFixed(v, c.decimals, kBr, true), c.expected) << c.value;
        EXPECT_EQ(text::formatFixed(static_cast<long double>(v), c.decimals, kBr, true), c.expected) << c.value;
        // A long double read from the text itself (the edit control's value).
        EXPECT_EQ(text::formatFixed(longDouble(c.value), c.decimals, kBr, true), c.expected) << c.value;
        EXPECT_EQ(text::formatNumber(v, patternFor(c.decimals), kBr), c.expected) << c.value;
    }
}

TEST(TextFormat, RoundToGivesTheNumberOfTheRoundedText)
{
    for (const auto& c : numbercases::kRounding) {
        std::string plain;
        for (char ch : c.expected)
            if (ch != '.') plain += ch == ',' ? '.' : ch;
        EXPECT_EQ(text::roundTo(number(c.value), c.decimals), text::readDecimal(plain).value()) << c.value;
    }
    struct {
        double v;
        int places;
        double expected;
    } more[] = {
        {1250, -2, 1300}, {-1250, -2, -1300},    {49, -2, 0},    {50, -2, 100},
        {0.0, 2, 0.0},    {123.456, 5, 123.456}, {9.995, 2, 10}, {-0.0049, 2, -0.0},
    };
    for (const auto& m : more) EXPECT_EQ(text::roundTo(m.v, m.places), m.expected) << m.v << " at " << m.places;
    EXPECT_TRUE(std::isnan(text::roundTo(std::nan(""), 2)));
    EXPECT_EQ(text::truncateTo(2.679, 2), 2.67);
    EXPECT_EQ(text::truncateTo(-2.679, 2), -2.67);
    EXPECT_EQ(text::truncateTo(1.005, 2), 1.0);
    EXPECT_EQ(text::truncateTo(1299, -2), 1200);
    EXPECT_EQ(text::truncateTo(0.4, 0), 0.0);
}

TEST(TextFormat, DecimalDigitsOfARoundedValue)
{
    const text::Decimal d = text::roundDecimal(-1234.5678, 3);
    EXPECT_TRUE(d.negative);
    EXPECT_EQ(d.integer, "1234");
    EXPECT_EQ(d.fraction, "568");
    const text::Decimal z = text::roundDecimal(-0.0004, 3);
    EXPECT_FALSE(z.negative);
    EXPECT_TRUE(z.isZero());
    EXPECT_EQ(z.integer, "0");
    EXPECT_EQ(z.fraction, "000");
    const text::Decimal big = text::roundDecimal(1e20, 0);
    EXPECT_EQ(big.integer, "100000000000000000000");
    EXPECT_EQ(big.fraction, "");
    // A double holds 15 significant digits: nothing past them is invented,
    // and the binary noise of arithmetic past them does not move a rounding
    // (20.647 * 34.5 is 712.3215 in decimal, 712.32149999999990 in binary).
    EXPECT_EQ(text::roundDecimal(1.2345678901234566e25, 0).integer, "12345678901234600000000000");
    EXPECT_EQ(text::roundDecimal(20.647 * 34.5, 3).fraction, "322");
    EXPECT_EQ(text::roundDecimal((1.0025 + 1.2) - 1.2, 3).fraction, "003");
    EXPECT_EQ(text::roundDecimal(0.0, -3).fraction, ""); // negative decimals count as none
}

struct PatternCase {
    double value;
    const char* pattern;
    const char* expected;
};

// (The report's own pattern table, which forwards here, covers the common
// patterns; these are the sections and rounding edges it leaves out.)
TEST(TextFormat, PatternSectionsLiteralsAndSeparators)
{
    const PatternCase cases[] = {
        {0.004, "#,0.00;(#,0.00);-", "-"}, // rounds to zero: the zero section
        {0.005, "#,0.00;(#,0.00);-", "0,01"},
        {-0.005, "#,0.00;(#,0.00);-", "(0,01)"},
        {-2.675, "#,0.00;(#,0.0)", "(2,7)"}, // the negative section's own decimals
        {-3, "0.00", "-3,00"}, // no negative section: a minus before
        {1234, "\"R$ \"#,0.00", "R$ 1.234,00"},
        {1e20, "#,0", "100.000.000.000.000.000.000"},
        {1.0 / 3, "", "0,333333333333333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::formatNumber(c.value, c.pattern, kBr), c.expected) << c.value << " with " << c.pattern;
    const text::Separators us{".", ","};
    EXPECT_EQ(text::formatNumber(-1234567.125, "#,0.00", us), "-1,234,567.13");
    EXPECT_EQ(text::formatFixed(1234567.125, 2, us, false), "1234567.13");
    EXPECT_EQ(text::formatFixed(1234567.125, 2, text::Separators{",", ""}, true), "1234567,13");
    EXPECT_EQ(text::formatNumber(1234.5, "#,0.0", text::Separators{",", " "}), "1 234,5");
}

TEST(TextFormat, DatesInTheModulesFormats)
{
    const text::DateTimeParts day{2024, 3, 5, 0, 0, 0};
    const text::DateTimeParts moment{2031, 7, 14, 9, 3, 7};
    EXPECT_EQ(text::formatShortDateTime(day), "05/03/2024");
    EXPECT_EQ(text::formatShortDateTime(moment), "14/07/2031 09:03:07");
    EXPECT_EQ(text::formatDateTime(moment, text::kDateTimeFormat), "14/07/2031 09:03:07");
    EXPECT_EQ(text::formatDateTime(moment, text::kShortDateFormat), "14/07/2031");
    EXPECT_EQ(text::formatDateTime(moment, "d/m/yy h:n:s"), "14/7/31 9:3:7");
    EXPECT_EQ(text::formatDateTime(moment, "hh:mm"), "09:03"); // m after an hour: minutes
    EXPECT_EQ(text::formatDateTime(moment, "DD/MM/YYYY"), "14/07/2031");
    EXPECT_EQ(text::formatDateTime(moment, "'Emitido em' dd"), "Emitido em 14");
    EXPECT_EQ(text::formatShortDateTime({987, 1, 2, 0, 0, 0}), "02/01/0987");
    EXPECT_EQ(text::formatDateTime({987, 1, 2, 0, 0, 0}, "yyyy-mm-dd"), "0987-01-02");
}

} // namespace

// Long output is never cut, and a zero section is used whatever the number of
// decimals of the pattern.
TEST(FormatLimits, LongOutputAndManyDecimals)
{
    const text::Separators s{",", "."};
    // 1e300 with grouping: 301 digits and 100 separators, all of them
    const std::string big = text::formatNumber(1e300, "#,##0", s);
    EXPECT_EQ(big.size(), 401u);
    EXPECT_EQ(big.substr(0, 5), "1.000");
    EXPECT_EQ(big.find_first_not_of("0.", 1), std::string::npos);
    // 500 forced decimals
    const std::string many = text::formatNumber(0.5, "0." + std::string(500, '0'), s);
    EXPECT_EQ(many.size(), 502u);
    EXPECT_EQ(many.substr(0, 3), "0,5");
    // the zero section of a pattern with 320 decimals
    const std::string pattern = "0." + std::string(320, '0') + ";-0;zero";
    EXPECT_EQ(text::formatNumber(0.0, pattern, s), "zero");
    EXPECT_EQ(text::formatNumber(1e-322, pattern, s), "zero");
    EXPECT_NE(text::formatNumber(1e-310, pattern, s), "zero");
}
