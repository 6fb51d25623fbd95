// One table of rounding cases that every path printing a number must agree
// on: the formatting library, report fields read back from a PDF, the
// numeric edit control and the driver's ROUND / TO_CHAR.  Half-way values
// round away from zero on the decimal value as written here; negatives
// mirror the positives; a value that rounds to zero has no sign.
#pragma once

#include <string_view>

namespace numbercases {

struct Case {
    std::string_view value; // as a user types it ('.' point, no grouping)
    int decimals;
    std::string_view expected; // ',' decimals, '.' thousands
};

inline constexpr Case kRounding[] = {
    {"0.125", 2, "0,13"},
    {"-0.125", 2, "-0,13"},
    {"1.005", 2, "1,01"},
    {"-1.005", 2, "-1,01"},
    {"2.675", 2, "2,68"},
    {"-2.675", 2, "-2,68"},
    {"0.285", 2, "0,29"},
    {"8.325", 2, "8,33"},
    {"1.0005", 3, "1,001"},
    {"-1.0005", 3, "-1,001"},
    {"2.0005", 3, "2,001"},
    {"2.5", 0, "3"},
    {"-2.5", 0, "-3"},
    {"0.5", 0, "1"},
    {"1.45", 1, "1,5"},
    {"0.004", 2, "0,00"},
    {"-0.004", 2, "0,00"},
    {"0", 2, "0,00"},
    {"999.995", 2, "1.000,00"},
    {"-999.995", 2, "-1.000,00"},
    {"1234567.125", 2, "1.234.567,13"},
    {"-1234567.891", 2, "-1.234.567,89"},
    {"123456789012.345", 2, "123.456.789.012,35"},
    {"99999999999.995", 2, "100.000.000.000,00"},
    {"1000000", 0, "1.000.000"},
    {"0.1", 3, "0,100"},
};

} // namespace numbercases
