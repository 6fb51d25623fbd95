// Whole numbers written in decimal, read without the locale: a value out of
// its range is told apart from a text that is no whole number, so that a
// message can say which.
#pragma once

#include <cstdint>
#include <string_view>

namespace text {

enum class WholeNumber { Read,
                         NotWholeNumber,
                         OutOfRange };

// Reads an optional sign ('-' or '+') and one or more ASCII digits, nothing
// else, into `out` when the value lies in [min, max].  Any number of digits
// is read: a value too large for 64 bits is out of range too.
WholeNumber readWholeNumber(std::string_view s, std::int64_t min, std::int64_t max, std::int64_t& out);

} // namespace text
