// Numbers as text for machines: SQL and wire texts, settings, command-line
// options, the values a statement hands back as text.  The decimal point is
// always '.', whatever the process locale: nothing here reads the C
// library's locale, std::locale or Qt's.  Texts shown to the user (report
// fields, grids, the numeric edit control) use their own separators and are
// written by text/format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// Decimal text, as read by readDecimal:
//   [sign] digits ["." [digits]] [exponent]
//   [sign] "." digits [exponent]
// where sign is "+" or "-" and exponent is "e" or "E", an optional sign and
// at least one digit ("1", "-2.5", "1.", ".5", "+3", "1.417e+01").
// Nothing else: no blanks around it, no thousands separators, no decimal
// comma, no hexadecimal, no "inf" or "nan".  With Exponent::Refused the
// exponent part is not accepted either.
// A value beyond the range of a double is not read; one too small for a
// double reads as zero with its sign.
enum class Exponent { Allowed, Refused };

std::optional<double> readDecimal(std::string_view s, Exponent exponent = Exponent::Allowed);

// [sign] digits, within a 64-bit integer ("7", "-1", "+42"; not "7.0",
// "1e3", "0x2").
std::optional<long long> readInteger(std::string_view s);

// The same whole numbers read into a range, a value out of the range told
// apart from a text that is no whole number, so that a message can say which.
enum class WholeNumber { Read, NotWholeNumber, OutOfRange };

// Reads an optional sign ('-' or '+') and one or more ASCII digits, nothing
// else, into `out` when the value lies in [min, max].  Any number of digits
// is read: a value too large for 64 bits is out of range too.
WholeNumber readWholeNumber(std::string_view s, std::int64_t min, std::int64_t max, std::int64_t& out);

// The shortest decimal text that reads back as the same double: "0.1",
// "-2.5", "1e+20", "1.417e-07".  Non-finite values give "inf", "-inf", "nan".
std::string decimalText(double v);

// At most `digits` significant digits (1 to 17), trailing zeros dropped,
// exponent form for very large and small values: what C's "%.*g" prints
// in the "C" locale ("14.17", "1.417e-07", "1e+20").
std::string significantText(double v, int digits);

} // namespace text
