// Texts of numbers and dates, written the same way wherever they are shown:
// report fields, the numeric edit control, grids, exports and the database
// driver's TO_CHAR / ROUND.
//
// Rounding rule: half away from zero, applied to the decimal value as a user
// reads it.  A double is taken as the shortest decimal that reads back as the
// same double (so 1.005 is 1.005, not 1.00499999999999989...), hence
//   0.125 -> 0.13, 1.005 -> 1.01, 2.675 -> 2.68, -2.675 -> -2.68.
// A long double that holds exactly a double is read the same way; any other
// long double by its first 18 significant digits.
// A value that rounds to zero carries no sign.
#pragma once

#include <string>
#include <string_view>

namespace text {

// ------------------------------------------------------------------ numbers

// Decimal and thousands separators of number texts.  An empty thousands
// separator means no grouping.
struct Separators {
    std::string decimal = ",";
    std::string thousands = ".";
};

// A value rounded to a number of decimals, as digits.
struct Decimal {
    bool negative = false; // false when the rounded value is zero
    std::string integer; // digits without leading zeros; "0" when none
    std::string fraction; // exactly the asked number of decimals
    bool isZero() const;
};

// Rounds a finite value to `decimals` places (0 or more) by the rule above.
Decimal roundDecimal(double v, int decimals);
Decimal roundDecimal(long double v, int decimals);

// The number nearest to `v` rounded at `places` decimals by the rule above;
// a negative `places` rounds to tens, hundreds...  Non-finite values and zero
// come back unchanged.
double roundTo(double v, int places);
// Cuts the decimal value after `places` decimals (towards zero).
double truncateTo(double v, int places);

// Exactly `decimals` decimals, a leading '-' when negative, grouping by
// thousands when `group` is set and the thousands separator is not empty.
std::string formatFixed(double v, int decimals, const Separators& s, bool group = false);
std::string formatFixed(long double v, int decimals, const Separators& s, bool group = false);

// Display pattern of sections "positive;negative;zero":
//   '0' a digit always shown, '#' a digit shown when significant, ','
//   thousands grouping, '.' the decimal point; other characters and quoted
//   text print as they stand.  The negative section prints the absolute
//   value (its own '-' is a literal); without one, a '-' precedes the
//   positive section.  The zero section applies to a value that prints as
//   zero.  An empty pattern gives formatGeneral(v, s).
// Digits are rounded at the positive section's decimals by the rule above.
std::string formatNumber(double v, std::string_view pattern, const Separators& s);
// The same with the separators given apart (no Separators object to build).
std::string formatNumber(double v, std::string_view pattern, std::string_view decimal, std::string_view thousands);

// Up to 15 significant digits, no trailing zeros ("%.15g"), with the given
// decimal separator.
std::string formatGeneral(double v, const Separators& s);

// ------------------------------------------------------------------ dates

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    bool hasTime() const { return hour || minute || second; }
};

// The module's formats.
inline constexpr std::string_view kShortDateFormat = "dd/mm/yyyy";
inline constexpr std::string_view kDateTimeFormat = "dd/mm/yyyy hh:nn:ss";

// Formats with the tokens d dd m mm yy yyyy h hh n nn s ss (case ignored;
// m right after an hour token means minutes), quoted text and any other
// character as it stands.
std::string formatDateTime(const DateTimeParts& t, std::string_view format);
// "dd/mm/yyyy", followed by " hh:nn:ss" when the time of day is not midnight.
std::string formatShortDateTime(const DateTimeParts& t);

} // namespace text
