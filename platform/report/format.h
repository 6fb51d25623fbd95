// Printing of values: numeric display patterns and date-time formats.
#pragma once

#include "report/report.h"

#include <string>

namespace report {

// Formats `v` with a numeric pattern of sections "positive;negative;zero":
// '0' a digit always shown, '#' a digit shown when significant, ',' thousands
// grouping, '.' the decimal point; other characters print as they stand
// (quoted text too).  The negative section prints the absolute value (its
// own '-' is a literal).  An empty pattern prints the shortest exact form.
// Separators come from `s`.
std::string formatNumber(double v, const std::string& pattern, const FormatSettings& s);

// Formats a date-time with the tokens d dd m mm yy yyyy h hh n nn s ss
// (m after h means minutes), quoted text and other characters literally.
std::string formatDateTime(const DateTime& t, const std::string& format);

DateTime currentDateTime();

} // namespace report
