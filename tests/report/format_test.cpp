// Display patterns and date-time formats as printed in the report.
#include "report/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

report::FormatSettings br()
{
    report::FormatSettings s;
    s.decimalSeparator = ",";
    s.thousandSeparator = ".";
    return s;
}

struct NumberCase {
    double value;
    const char* pattern;
    const char* expected;
};

TEST(ReportFormat, NumericPatterns)
{
    const NumberCase cases[] = {
        {1234567, "#,0;-#,0", "1.234.567"},
        {-1234567, "#,0;-#,0", "-1.234.567"},
        {0, "#,0;-#,0", "0"},
        {999.5, "#,0;-#,0", "1.000"},
        {12, "#,0;-#,0", "12"},
        {1234.5678, "#,0.000;-#,0.000", "1.234,568"},
        {-0.5, "#,0.000;-#,0.000", "-0,500"},
        {0, "#,0.000;-#,0.000", "0,000"},
        {-0.0001, "#,0.000;-#,0.000", "0,000"}, // prints as zero: no minus
        {1000000.1, "#,0.000;-#,0.000", "1.000.000,100"},
        {5, "Total:,0", "Total:5"},
        {1234.5, "0.00", "1234,50"},
        {0.25, "#.##", ",25"},
        {7, "#,0;(#,0);zero", "7"},
        {-7, "#,0;(#,0);zero", "(7)"},
        {0, "#,0;(#,0);\"zero\"", "zero"},
        {2.5, "", "2,5"},
        {5, "#,000", "005"}, // leading zeros, grouped with the rest
        {12345, "000,000.0", "012.345,0"},
        {1234567.125, "#,0.00", "1.234.567,13"}, // a half rounds away from zero, not to even
        {0.375, "0.00", "0,38"},
        {1.0005, "0.000", "1,001"}, // the decimal value as read, though the
        {2.0005, "0.000", "2,001"}, // double is a hair below / above the half
        {2.675, "#,0.00", "2,68"},
        {1e20, "#,0", "100.000.000.000.000.000.000"},
        {0.5, "#,0.##", "0,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report::formatNumber(c.value, c.pattern, br()), c.expected) << c.value << " with " << c.pattern;
}

// Patterns are taken apart once and kept; many different ones (more than
// are kept) still print each by its own pattern, and the separators are
// those of each call.
TEST(ReportFormat, ManyPatternsEachPrintsByItsOwn)
{
    report::FormatSettings us;
    us.decimalSeparator = ".";
    us.thousandSeparator = ",";
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 600; ++i) {
            const std::string pattern = "\"k" + std::to_string(i) + "\" #,0." + std::string(std::size_t(i % 4), '0');
            const std::string decimals = i % 4 ? "," + std::string(std::size_t(i % 4), '0') : "";
            char grouped[16];
            std::snprintf(grouped, sizeof grouped, "1.%03d", i);
            ASSERT_EQ(report::formatNumber(1000 + i, pattern, br()), "k" + std::to_string(i) + " " + grouped + decimals)
                << pattern;
            ASSERT_EQ(report::formatNumber(-2.5, pattern + ";(#,0.0)", us), "(2.5)") << pattern;
        }
}

TEST(ReportFormat, OtherSeparators)
{
    report::FormatSettings s;
    s.decimalSeparator = ".";
    s.thousandSeparator = ",";
    EXPECT_EQ(report::formatNumber(-1234.5, "#,0.000;-#,0.000", s), "-1,234.500");
}

TEST(ReportFormat, DateTimes)
{
    const report::DateTime t{2024, 3, 7, 14, 5, 9};
    const std::pair<const char*, const char*> cases[] = {
        {"dd/mm/yyyy hh:nn", "07/03/2024 14:05"},
        {"dd/mm/yyyy hh:mm:ss", "07/03/2024 14:05:09"}, // m after h is minutes
        {"d/m/yy", "7/3/24"},
        {"yyyy-mm-dd", "2024-03-07"},
        {"'dia' dd", "dia 07"},
        {"hh\"h\"nn", "14h05"},
    };
    for (const auto& [f, expected] : cases) EXPECT_EQ(report::formatDateTime(t, f), expected) << f;
}

} // namespace
