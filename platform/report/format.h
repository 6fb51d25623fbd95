// Printing of values: numeric display patterns and date-time formats.
#pragma once

#include "report/report.h"

#include <string>

namespace report {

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
