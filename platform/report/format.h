// Printing of values: numeric display patterns and date-time formats.
#pragma once

#include <string>

namespace report {

// Separators and texts used when printing values; tests fix them.
struct FormatSettings {
    std::string decimalSeparator = ",";
    std::string thousandSeparator = ".";
    std::string dateTimeFormat = "dd/mm/yyyy hh:nn:ss"; // default of PrintDateTime
    std::string dateFormat = "dd/mm/yyyy";
    std::string timeFormat = "hh:nn:ss";
    std::string pageNofM = "Página %1 de %2";
    // Separators of the user's locale.
    static FormatSettings system();
};

struct DateTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

// Formats `v` with a numeric pattern of sections "positive;negative;zero"
// (text::formatNumber: '0', '#', ',' grouping, '.' point, literal text;
// rounded half away from zero on the decimal value).  An empty pattern
// prints up to 15 significant digits.  Separators come from `s`.
std::string formatNumber(double v, const std::string& pattern, const FormatSettings& s);

// Formats a date-time with the tokens d dd m mm yy yyyy h hh n nn s ss
// (m after h means minutes), quoted text and other characters literally
// (text::formatDateTime).
std::string formatDateTime(const DateTime& t, const std::string& format);

DateTime currentDateTime();

} // namespace report
