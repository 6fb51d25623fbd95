// Oracle built-ins for the embedded SQLite driver: the ORA_* functions that
// translated statements call.  Dates are REAL day numbers since 1899-12-30.
#include "db/oracle/translate_p.h"

#include "db/oracle/functions_p.h"

#include "db/sqlite_server.h"
#include "db/variant.h"
#include "text/format.h"
#include "text/numbers.h"
#include "text/strings.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace db::oracle {
namespace {

// ---------------------------------------------------------------- errors
void oraError(sqlite3_context* ctx, const char* msg) { sqlite3_result_error(ctx, msg, -1); }
// Shared by numberArg() and fnToNumber(), so a failed conversion reads the same whether it was
// asked for or implied.
const char* kInvalidNumber = "ORA-01722: invalid number";

// ---------------------------------------------------------------- text helpers
std::string trimBlanks(const std::string& s) { return text::trimmed(s); }

// Oracle's default text of a number: no trailing zeros, no leading zero before the point.
std::string numberText(double v)
{
    // NaN equals nothing, itself included, so the whole-number test below would let it through to
    // the decimal conversion.
    if (std::isnan(v)) return "NaN";
    // Whole values below 1e15 are printed as integers: 42.0 gives "42". The bound also keeps
    // infinity and values too large for long long away from the cast.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        char b[32];
        std::snprintf(b, sizeof b, "%lld", (long long)v);
        return b;
    }
    std::string s = text::decimalText(v);
    // Very large or small values come in exponent form; they are written again with 15 significant
    // digits and a capital E.
    if (s.find('e') != std::string::npos) {
        s = text::significantText(v, 15);
        for (auto& c : s)
            if (c == 'e') c = 'E';
        return s;
    }
    // 0.5 becomes ".5" and -0.5 becomes "-.5"; in the negative case the zero to drop is at index
    // 1, behind the sign.
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return s;
}

// Oracle treats '' as NULL, so the built-ins use this test where SQLite would look for NULL alone.
// An empty blob does not count as empty here, which is why some callers check the converted text
// again.
bool isNullOrEmpty(sqlite3_value* v)
{
    int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// Text of any value as Oracle converts it (numbers without trailing zeros).
std::string valueText(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return std::to_string((long long)sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v));
    case SQLITE_NULL: return std::string();
    default: {
        // The text is fetched before its byte count, because the conversion may change the count.
        // A null pointer, as when memory runs out, becomes an empty string.
        const unsigned char* t = sqlite3_value_text(v);
        return t ? std::string((const char*)t, sqlite3_value_bytes(v)) : std::string();
    }
    }
}

// The built-ins return text through here so that an empty result turns into NULL. SQLITE_TRANSIENT
// makes SQLite take its own copy, since the caller's string is gone when the function returns.
void resultText(sqlite3_context* ctx, const std::string& s)
{
    if (s.empty())
        sqlite3_result_null(ctx); // '' is NULL
    else
        sqlite3_result_text(ctx, s.data(), (int)s.size(), SQLITE_TRANSIENT);
}

// Strict decimal number: blanks, sign, digits, point, exponent.
bool parseNumber(const std::string& raw, double& out, bool& integral)
{
    // The text is checked by hand before it is converted, so that nothing but a complete decimal
    // number passes; a prefix such as the 12 of "12abc" is refused.
    std::string s = trimBlanks(raw);
    if (s.empty()) return false;
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    size_t digits = 0;
    // Stays true only without a point or an exponent: "12" is integral, "12.0" and "1e3" are not.
    // fnToNumber() picks the type of its result by it.
    integral = true;
    while (i < s.size() && std::isdigit((unsigned char)s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        integral = false;
        while (i < s.size() && std::isdigit((unsigned char)s[i])) {
            ++i;
            ++digits;
        }
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "." and "+" do
    // not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        integral = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t ed = 0;
        while (i < s.size() && std::isdigit((unsigned char)s[i])) {
            ++i;
            ++ed;
        }
        // An exponent mark must be followed by digits, so "1e" and "1e+" are refused.
        if (ed == 0) return false;
    }
    // Anything left over, a blank inside the number included, makes the whole text invalid.
    if (i != s.size()) return false;
    const auto v = text::readDecimal(s);
    if (!v) return false; // beyond the range of a number
    out = *v;
    return true;
}

// Numeric value of an argument; false (with the error set) when it is not a number.
bool numberArg(sqlite3_context* ctx, sqlite3_value* v, double& out)
{
    // Numbers are taken as they are; other values are converted to text and parsed. NULL would
    // become an empty text and end in ORA-01722, so callers deal with NULL before they come here.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = (double)sqlite3_value_int64(v); return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    default: {
        // parseNumber() demands this output, but the distinction does not matter to a caller that
        // works with doubles.
        bool integral;
        if (parseNumber(valueText(v), out, integral)) return true;
        oraError(ctx, kInvalidNumber);
        return false;
    }
    }
}

// Whole results go back as INTEGER, so that 6.0 shows and compares as 6. The bound lies just under
// 2^53 (about 9.007e15), up to which a double holds whole numbers exactly; larger or fractional
// values stay REAL.
void resultNumber(sqlite3_context* ctx, double v)
{
    if (v == std::floor(v) && std::fabs(v) < 9e15)
        sqlite3_result_int64(ctx, (sqlite3_int64)v);
    else
        sqlite3_result_double(ctx, v);
}

// ---------------------------------------------------------------- UTF-8
std::u32string decodeUtf8(const std::string& s) { return text::toUtf32(s); }
std::string encodeUtf8(const std::u32string& s) { return text::toUtf8(s); }

// ---------------------------------------------------------------- limits
// Longest text a function makes (characters of a pad, bytes of a
// replacement or a concatenation): PL/SQL's largest VARCHAR2 for pads, a
// mebibyte for the rest.  Longer ones are an error, not gigabytes of memory.
constexpr long long kMaxPadLength = 32767;
constexpr size_t kMaxResultBytes = 1 << 20;
const char* kOutOfRange = "ORA-01428: argument is out of range";
const char* kTooLong = "ORA-01489: result of string concatenation is too long";

// A whole-number argument within [lo, hi] (cut towards zero); NaN, infinity
// and values outside the range are the error ORA-01428.
bool intArg(sqlite3_context* ctx, sqlite3_value* v, long long lo, long long hi, long long& out)
{
    double d;
    if (!numberArg(ctx, v, d)) return false;
    // Cut before the range is checked, so -0.5 counts as 0 and passes a lower bound of 0.
    d = std::trunc(d);
    // The test must come before the cast below: converting a double that long long cannot hold, or
    // NaN, is undefined in C++.
    if (!std::isfinite(d) || d < (double)lo || d > (double)hi) {
        oraError(ctx, kOutOfRange);
        return false;
    }
    out = (long long)d;
    return true;
}

// A position or length into a text: any value past the ends means the same
// as the end itself, so it is clamped rather than refused (NaN is refused).
bool positionArg(sqlite3_context* ctx, sqlite3_value* v, long long& out)
{
    double d;
    if (!numberArg(ctx, v, d)) return false;
    // NaN compares false with both limits and would reach the cast, so it is refused first.
    if (std::isnan(d)) {
        oraError(ctx, kOutOfRange);
        return false;
    }
    // Well inside the range of long long (about 9.2e18), so callers can still add a text length to
    // the result, or negate it, without overflow.
    constexpr double kLimit = 4e18;
    d = std::trunc(d);
    out = d > kLimit ? (long long)kLimit : d < -kLimit ? -(long long)kLimit : (long long)d;
    return true;
}

// Decimal places of ROUND and TRUNC: beyond 400 either way a double's value
// is already whole (or zero), so larger counts mean the same as 400.
bool placesArg(sqlite3_context* ctx, sqlite3_value* v, int& out)
{
    double d;
    if (!numberArg(ctx, v, d)) return false;
    if (std::isnan(d)) {
        oraError(ctx, kOutOfRange);
        return false;
    }
    d = std::trunc(d);
    // Clamped while still a double, so the cast to int is defined even for 1e300 or infinity.
    out = d > 400 ? 400 : d < -400 ? -400 : (int)d;
    return true;
}

// A day number Oracle can hold: years -4712 to 9999.
bool dateInRange(sqlite3_context* ctx, double d)
{
    // Finiteness is tested first because NaN compares false with both bounds and would otherwise
    // pass as a valid date. Callers return at once on false, with the error already set.
    if (!std::isfinite(d) || d < -2415020.0 - 1721424.0 || d > 2958466.0) {
        oraError(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- dates
// Calendar arithmetic is the layer's (db::makeDate / db::decodeDateTime).
double makeDay(int y, int m, int d) { return db::makeDate(y, m, d); }

// Calendar fields of one day number: month and day count from 1, the hour runs from 0 to 23.
struct Parts {
    int y, mo, d, h, mi, s;
};
// Splits at the floor, so the time of day is a forward fraction for negative days too: 0.75 is
// 18:00 on day 0, and -1.25 is 18:00 on day -2.
Parts splitDate(double v)
{
    Parts p{};
    double day = std::floor(v);
    // Rounded to the nearest second, since a time such as 1/86400 has no exact binary form and
    // cutting could show one second less.
    long long secs = std::llround((v - day) * 86400.0);
    // A fraction just under 1 rounds to 86400 seconds: that is midnight of the following day, so
    // it is carried instead of being shown as 24:00:00.
    if (secs >= 86400) {
        day += 1;
        secs -= 86400;
    }
    int hh = 0, mm = 0, ss = 0;
    db::decodeDateTime(day, p.y, p.mo, p.d, hh, mm, ss); // a whole day: no time part
    p.h = (int)(secs / 3600);
    p.mi = (int)(secs / 60 % 60);
    p.s = (int)(secs % 60);
    return p;
}
// The month must be within 1 to 12, as it indexes the table unchecked; parseDate() tests it before
// calling. By the leap rule 2000 has 29 days in February and 1900 has 28.
int daysInMonth(int y, int m)
{
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : dm[m - 1];
}

// Index is the month less one. The first three letters serve as the short form in both formatting
// and parsing, so they must stay distinct.
const char* kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Sunday comes first, to match the weekday index that formatDate() computes.
const char* kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

bool startsWithCI(const std::string& s, size_t i, const char* w)
{
    // An index at the very end is allowed and leaves an empty rest that matches no word; substr()
    // would throw for one beyond it, so the length is tested first.
    return i <= s.size() && text::startsWithIgnoreCase(std::string_view(s).substr(i), w);
}

std::string two(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Walks the mask from left to right and replaces the elements it knows. The order of the tests
// matters: a longer element must be tried before one that begins it, such as YYYY before YY, MONTH
// before MON, DDD before DD and HH24 before HH, with the single D after its longer relatives.
std::string formatDate(double v, const std::string& mask)
{
    Parts p = splitDate(v);
    std::string out;
    bool fm = false;
    // Writes a field filled with zeros to its width, or bare while FM is on: 7 at width 2 gives
    // "07", under FM "7".
    auto num = [&](int value, int width) {
        char b[16];
        std::snprintf(b, sizeof b, fm ? "%d" : "%0*d", width, value);
        if (fm) std::snprintf(b, sizeof b, "%d", value);
        out += b;
    };
    for (size_t i = 0; i < mask.size();) {
        if (mask[i] == '"') {
            size_t j = mask.find('"', i + 1);
            // A quoted literal that is never closed takes the rest of the mask.
            if (j == std::string::npos) j = mask.size();
            out += mask.substr(i + 1, j - i - 1);
            i = j + 1;
        } else if (startsWithCI(mask, i, "FM")) {
            // FM is a switch, and a second one turns padding back on: for 7 March "FMDD/FMMM"
            // gives "7/03".
            fm = !fm;
            i += 2;
        } else if (startsWithCI(mask, i, "YYYY") || startsWithCI(mask, i, "RRRR")) {
            num(p.y, 4);
            i += 4;
        } else if (startsWithCI(mask, i, "YY") || startsWithCI(mask, i, "RR")) {
            num(p.y % 100, 2);
            i += 2;
        } else if (startsWithCI(mask, i, "MONTH")) {
            out += kMonths[p.mo - 1];
            i += 5;
        } else if (startsWithCI(mask, i, "MON")) {
            out += std::string(kMonths[p.mo - 1]).substr(0, 3);
            i += 3;
        } else if (startsWithCI(mask, i, "MM")) {
            num(p.mo, 2);
            i += 2;
        } else if (startsWithCI(mask, i, "MI")) {
            num(p.mi, 2);
            i += 2;
        } else if (startsWithCI(mask, i, "DDD")) {
            // Day of the year, counted from 1: 1 February lies 31 days after 1 January and gives
            // "032".
            num((int)(makeDay(p.y, p.mo, p.d) - makeDay(p.y, 1, 1)) + 1, 3);
            i += 3;
        } else if (startsWithCI(mask, i, "DD")) {
            num(p.d, 2);
            i += 2;
        } else if (startsWithCI(mask, i, "DAY")) {
            // Day 0, 30 December 1899, was a Saturday: (0 + 7 + 6) % 7 = 6, the last entry of
            // kDays, and day 1 gives 0, Sunday. The added 7 keeps days before the epoch from a
            // negative index: -1 gives 12 % 7 = 5, Friday.
            out += kDays[(int)(((int64_t)std::floor(v) % 7 + 7 + 6) % 7)];
            i += 3;
        } else if (startsWithCI(mask, i, "DY")) {
            out += std::string(kDays[(int)(((int64_t)std::floor(v) % 7 + 7 + 6) % 7)]).substr(0, 3);
            i += 2;
        } else if (startsWithCI(mask, i, "D")) {
            // The same weekday index, numbered from 1 for Sunday to 7 for Saturday.
            num((int)(((int64_t)std::floor(v) % 7 + 7 + 6) % 7) + 1, 1);
            i += 1;
        } else if (startsWithCI(mask, i, "HH24")) {
            num(p.h, 2);
            i += 4;
        } else if (startsWithCI(mask, i, "HH12") || startsWithCI(mask, i, "HH")) {
            // On a twelve-hour clock both 0 and 12 read as 12: 00:15 gives "12", 15:00 gives "03".
            num(p.h % 12 == 0 ? 12 : p.h % 12, 2);
            i += startsWithCI(mask, i, "HH12") ? 4 : 2;
        } else if (startsWithCI(mask, i, "SS")) {
            num(p.s, 2);
            i += 2;
        } else if (startsWithCI(mask, i, "AM") || startsWithCI(mask, i, "PM")) {
            // The mask may name either half; which one is written depends on the hour alone.
            out += p.h < 12 ? "AM" : "PM";
            i += 2;
        } else {
            // Whatever is no element, separators above all, is copied unchanged.
            out += mask[i];
            ++i;
        }
    }
    return out;
}

// Default text of a date: the short date, with the time of day when it is not midnight.
std::string defaultDateText(double v)
{
    // Day before month, the order parseDate() assumes without a mask, so the text can be read
    // back: "05/03/2024 14:30:00".
    Parts p = splitDate(v);
    std::string s = two(p.d) + "/" + two(p.mo) + "/" + std::to_string(p.y);
    if (p.h || p.mi || p.s) s += " " + two(p.h) + ":" + two(p.mi) + ":" + two(p.s);
    return s;
}

// Parses text by a date mask; with no mask "DD/MM/YYYY[ HH24:MI[:SS]]" or ISO "YYYY-MM-DD[ T]HH:MI:SS".
bool parseDate(const std::string& text, const std::string& maskIn, double& out, const char*& err)
{
    std::string mask = maskIn;
    std::string s = trimBlanks(text);
    if (mask.empty()) {
        // The length is tested first so that s[4] exists. A dash in that place marks a year-first
        // date, and the length decides whether a time is expected.
        if (s.size() >= 10 && s[4] == '-')
            mask = s.size() > 10 ? "YYYY-MM-DD HH24:MI:SS" : "YYYY-MM-DD";
        else
            mask = "DD/MM/YYYY HH24:MI:SS";
    }
    // Fields that the text does not reach keep these values, so a date without a time is midnight.
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, sec = 0;
    bool pm = false, ampm = false;
    size_t i = 0, k = 0;
    // Reads at most maxDigits digits after optional blanks and fails when there are none. The
    // limit lets fields follow one another without separators: "20240305" under "YYYYMMDD" splits
    // into 2024, 03 and 05.
    auto readNum = [&](int maxDigits, int& v) {
        while (k < s.size() && s[k] == ' ') ++k;
        size_t st = k;
        v = 0;
        while (k < s.size() && std::isdigit((unsigned char)s[k]) && (int)(k - st) < maxDigits)
            v = v * 10 + (s[k++] - '0');
        return k > st;
    };
    // Set beforehand, so every plain "return false" in the loop reports this error; the more
    // specific failures replace it first.
    err = "ORA-01858: a non-numeric character was found where a numeric was expected";
    while (i < mask.size()) {
        if (k >= s.size()) break; // the rest of the mask is optional (time of day)
        // These modifiers have no counterpart in the text and are passed over.
        if (startsWithCI(mask, i, "FM") || startsWithCI(mask, i, "FX")) {
            i += 2;
            continue;
        }
        if (startsWithCI(mask, i, "YYYY") || startsWithCI(mask, i, "RRRR")) {
            if (!readNum(4, y)) return false;
            i += 4;
        } else if (startsWithCI(mask, i, "YY") || startsWithCI(mask, i, "RR")) {
            if (!readNum(2, y)) return false;
            // Two-digit years fall within 1950 to 2049: 49 gives 2049 and 50 gives 1950.
            y += y < 50 ? 2000 : 1900;
            i += 2;
        } else if (startsWithCI(mask, i, "MON")) {
            // Both spellings are accepted whichever one the mask names. The full name is tried
            // first, because "MAR" also begins "MARCH" and would leave "CH" unread.
            bool found = false;
            for (int m = 0; m < 12 && !found; ++m) {
                std::string full = kMonths[m];
                if (startsWithCI(s, k, full.c_str())) {
                    mo = m + 1;
                    k += full.size();
                    found = true;
                } else if (startsWithCI(s, k, full.substr(0, 3).c_str())) {
                    mo = m + 1;
                    k += 3;
                    found = true;
                }
            }
            if (!found) {
                err = "ORA-01843: not a valid month";
                return false;
            }
            i += startsWithCI(mask, i, "MONTH") ? 5 : 3;
        } else if (startsWithCI(mask, i, "MM")) {
            if (!readNum(2, mo)) return false;
            i += 2;
        } else if (startsWithCI(mask, i, "MI")) {
            if (!readNum(2, mi)) return false;
            i += 2;
        } else if (startsWithCI(mask, i, "DD")) {
            if (!readNum(2, d)) return false;
            i += 2;
        } else if (startsWithCI(mask, i, "HH24")) {
            if (!readNum(2, h)) return false;
            i += 4;
        } else if (startsWithCI(mask, i, "HH12") || startsWithCI(mask, i, "HH")) {
            if (!readNum(2, h)) return false;
            i += startsWithCI(mask, i, "HH12") ? 4 : 2;
        } else if (startsWithCI(mask, i, "SS")) {
            if (!readNum(2, sec)) return false;
            i += 2;
        } else if (startsWithCI(mask, i, "AM") || startsWithCI(mask, i, "PM")) {
            // The marker is only noted here, as it may stand before the hour in the mask; the hour
            // is adjusted after the loop.
            ampm = true;
            pm = startsWithCI(s, k, "PM");
            k += 2;
            i += 2;
        } else {
            // separators match any one non-alphanumeric character
            if (std::isalnum((unsigned char)s[k])) return false;
            ++k;
            ++i;
        }
    }
    while (k < s.size() && s[k] == ' ') ++k;
    // Text that remains after the mask has run out is an error, apart from trailing blanks.
    if (k != s.size()) {
        err = "ORA-01830: date format picture ends before converting entire input string";
        return false;
    }
    if (ampm) {
        // 12 AM is hour 0 and 12 PM is hour 12, so 12 is reduced to 0 before the afternoon adds
        // its 12 hours: 3 PM gives 15.
        if (h == 12) h = 0;
        if (pm) h += 12;
    }
    // The month is checked before the day, since daysInMonth() indexes its table by it.
    if (mo < 1 || mo > 12) {
        err = "ORA-01843: not a valid month";
        return false;
    }
    if (d < 1 || d > daysInMonth(y, mo)) {
        err = "ORA-01847: day of month must be between 1 and last day of month";
        return false;
    }
    // Upper limits are enough for the time fields, as readNum() accepts no sign. 13 PM has become
    // 25 by now and is refused here.
    if (h > 23) {
        err = "ORA-01850: hour must be between 0 and 23";
        return false;
    }
    if (mi > 59) {
        err = "ORA-01851: minutes must be between 0 and 59";
        return false;
    }
    if (sec > 59) {
        err = "ORA-01852: seconds must be between 0 and 59";
        return false;
    }
    // The time is added as a fraction of a day: 06:00 adds 21600 / 86400 = 0.25.
    out = makeDay(y, mo, d) + (h * 3600 + mi * 60 + sec) / 86400.0;
    return true;
}

// A date argument: text in the default format, or a day number; within
// the dates Oracle can hold.
bool dateArg(sqlite3_context* ctx, sqlite3_value* v, double& out)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const char* err;
        // The empty mask selects the default formats of parseDate().
        if (!parseDate(valueText(v), "", out, err)) {
            oraError(ctx, err);
            return false;
        }
    } else {
        out = sqlite3_value_double(v);
    }
    return dateInRange(ctx, out);
}

// ---------------------------------------------------------------- number masks
bool isNumberMask(const std::string& m)
{
    std::string u = text::toUpperAscii(m);
    if (u.rfind("FM", 0) == 0) u.erase(0, 2);
    if (u.empty()) return false;
    for (char c : u)
        if (!std::strchr("90.,DGSMI$BL", c)) return false;
    // Some date elements consist of permitted letters alone, such as "D" and "MI"; without a 9 or
    // a 0 they are not number masks.
    return u.find_first_of("90") != std::string::npos;
}

// Rounding and cutting work on the decimal value as a user reads it, half
// away from zero (so 0.285 rounds to 0.29 as Oracle's decimal NUMBER does).
// A value computed in binary floating point (a sum of products, a quotient)
// carries noise past its 15th significant digit: 7.4695 may arrive as
// 7.469499999999999, where Oracle's decimal arithmetic has 7.4695 exactly.
// Rounding and cutting look at the first 15 significant digits only, as
// text::roundTo and text::truncateTo do.
double roundDecimal(double v, int places) { return text::roundTo(v, places); }
double truncTo(double v, int places) { return text::truncateTo(v, places); }

// Takes the mask apart into sign options, integer and decimal positions, rounds the value to the
// decimals, then fills the integer positions from the right. `ok` turns false when the integer
// part has more digits than the mask; the text is then a row of "#", which fnToChar() returns as
// the result.
std::string formatNumber(double v, const std::string& maskIn, bool& ok)
{
    ok = true;
    std::string mask = maskIn;
    bool fm = false;
    if (mask.size() >= 2 && std::toupper((unsigned char)mask[0]) == 'F' &&
        std::toupper((unsigned char)mask[1]) == 'M') {
        fm = true;
        mask.erase(0, 2);
    }
    // After this loop m holds digits, separators and the point. MI and a leading S become flags,
    // while the $, B and L marks are dropped and leave nothing in the output.
    bool trailingMinus = false, leadingS = false;
    std::string m;
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = (char)std::toupper((unsigned char)mask[i]);
        if (c == 'M' && i + 1 < mask.size() && std::toupper((unsigned char)mask[i + 1]) == 'I') {
            trailingMinus = true;
            ++i;
        } else if (c == 'S' && i == 0)
            leadingS = true;
        else if (c == '$' || c == 'B' || c == 'L')
            continue;
        else
            m += c;
    }
    // Either spelling of the point splits the mask, and a "." is written for both.
    size_t dp = m.find_first_of(".D");
    std::string intMask = dp == std::string::npos ? m : m.substr(0, dp);
    std::string decMask = dp == std::string::npos ? std::string() : m.substr(dp + 1);
    int decimals = 0;
    for (char c : decMask)
        if (c == '9' || c == '0') ++decimals;
    int intDigits = 0;
    for (char c : intMask)
        if (c == '9' || c == '0') ++intDigits;
    // Rounding comes before the width check because it can add a digit: 9.99 under "9.9" becomes
    // 10.0, which needs two integer positions and no longer fits.
    const text::Decimal r = text::roundDecimal(v, decimals);
    bool neg = r.negative;
    std::string ip = r.integer;
    std::string fp = r.fraction;
    // A lone zero is left to the mask to show: 0.5 gives ".5" under "9.9" but "0.5" under "0.9",
    // apart from the leading blanks.
    if (ip == "0") ip.clear();
    if ((int)ip.size() > intDigits) {
        ok = false;
        // One column more than the mask, for the sign, unless FM is on: 1000 under "999" gives
        // "####".
        return std::string(mask.size() + 1 + (fm ? -1 : 0) + (trailingMinus ? 0 : 0), '#');
    }
    // integer part, right to left
    size_t firstZero = intMask.find('0');
    std::string out;
    int di = (int)ip.size() - 1;
    // Without decimal positions a zero would leave the field blank, so its last position shows 0
    // even when the mask has a 9 there.
    bool zeroIntegral = ip.empty() && decMask.empty();
    // Digits are used up from the right. Positions left over show 0 from the first 0 of the mask
    // rightwards and blanks before it: 5 under "0999" gives "0005", and under "9999" it is
    // preceded by blanks.
    for (int i = (int)intMask.size() - 1; i >= 0; --i) {
        char c = intMask[i];
        if (c == '9' || c == '0') {
            if (di >= 0)
                out.insert(out.begin(), ip[di--]);
            else if (c == '0' || (firstZero != std::string::npos && (size_t)i >= firstZero))
                out.insert(out.begin(), '0');
            else if (zeroIntegral && i == (int)intMask.size() - 1)
                out.insert(out.begin(), '0');
            else
                out.insert(out.begin(), ' ');
        } else { // group separator
            // A separator appears only when a digit stands to its left; otherwise it becomes a
            // blank to keep the width. 1234 under "9,999,999" has one comma, and the place of the
            // other stays blank.
            bool digitLeft = di >= 0 || (firstZero != std::string::npos && (size_t)i > firstZero);
            out.insert(out.begin(), digitLeft ? (c == 'G' ? ',' : c) : ' ');
        }
    }
    // sign goes right before the first non-blank
    size_t firstNonBlank = out.find_first_not_of(' ');
    // A positive number gets a blank in place of the sign, so columns of positive and negative
    // numbers line up. With MI the sign is written at the end instead.
    std::string sign = neg ? "-" : (leadingS ? "+" : " ");
    if (trailingMinus) sign = "";
    // When the integer part is all blank, the sign goes behind the blanks, directly before the
    // point: -0.5 under "9.9" gives " -.5".
    if (firstNonBlank == std::string::npos)
        out += sign;
    else
        out.insert(firstNonBlank, sign);
    if (dp != std::string::npos) {
        out += '.';
        std::string frac;
        size_t k = 0;
        for (char c : decMask) {
            if (c == '9' || c == '0')
                frac += k < fp.size() ? fp[k++] : '0';
            else
                frac += c;
        }
        if (fm) {
            // trailing zeros of 9 positions are dropped
            int i = (int)decMask.size() - 1;
            // Stops at the first 0 position of the mask or the first other digit: 1.5 gives "1.5"
            // under "FM9.99" but "1.50" under "FM9.00". The point itself stays, so 2 under
            // "FM9.99" gives "2.".
            while (i >= 0 && decMask[i] == '9' && !frac.empty() && frac.back() == '0') {
                frac.pop_back();
                --i;
            }
        }
        out += frac;
    }
    // A positive number keeps a blank where the minus would stand, except under FM.
    if (trailingMinus) out += neg ? "-" : (fm ? "" : " ");
    if (fm) out = trimBlanks(out);
    return out;
}

// ---------------------------------------------------------------- SQL functions
#define ARGS sqlite3_context *ctx, int argc, sqlite3_value **argv

// Numbers pass through with their type unchanged, NULL and '' give NULL, and other values have to
// pass parseNumber() in full.
void fnToNumber(ARGS)
{
    (void)argc;
    sqlite3_value* v = argv[0];
    int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    if (isNullOrEmpty(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = valueText(v);
    // The presence of a mask is what counts; its contents are not read. "$1,234.50" is reduced to
    // "1234.50" and gives 1234.5.
    if (argc > 1 && !isNullOrEmpty(argv[1])) {
        // a number mask: drop group separators and currency signs
        std::string clean;
        for (char c : s)
            if (c != ',' && c != '$' && c != ' ') clean += c;
        s = clean;
    }
    double d;
    bool integral;
    if (!parseNumber(s, d, integral)) {
        oraError(ctx, kInvalidNumber);
        return;
    }
    // Text without a point or exponent comes back as INTEGER, so "12" gives 12, while "12.0" stays
    // REAL.
    if (integral && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, (sqlite3_int64)d);
    else
        sqlite3_result_double(ctx, d);
}

// The mask decides what the value is: a number mask formats a number, another mask takes the value
// as a day number, and no mask gives the plain text of valueText().
void fnToChar(ARGS)
{
    sqlite3_value* v = argv[0];
    if (isNullOrEmpty(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    int t = sqlite3_value_type(v);
    if (argc < 2 || isNullOrEmpty(argv[1])) {
        resultText(ctx, valueText(v));
        return;
    }
    std::string mask = valueText(argv[1]);
    if (!isNumberMask(mask)) {
        double d;
        // Text is read as a number here, not as a date; date text is the business of
        // fnToCharDate(). Either check has set its error before returning false.
        if (!numberArg(ctx, v, d) || !dateInRange(ctx, d)) return;
        resultText(ctx, formatDate(d, mask));
        return;
    }
    // formatNumber() inserts at the front of its output, so its work grows with the square of the
    // mask length; the limit bounds it.
    if (mask.size() > 1000) {
        oraError(ctx, "ORA-01481: invalid number format model");
        return;
    }
    // Text goes through numberArg() so that invalid text is an error; sqlite3_value_double() would
    // read it as 0 or take just its leading digits.
    if (t == SQLITE_TEXT || t == SQLITE_BLOB) {
        double d;
        if (!numberArg(ctx, v, d)) return;
        bool ok;
        resultText(ctx, formatNumber(d, mask, ok));
        return;
    }
    bool ok;
    resultText(ctx, formatNumber(sqlite3_value_double(v), mask, ok));
}

// For values known to be dates. Unlike fnToChar() it reads date text through dateArg(), and it
// never takes the mask for a number mask.
void fnToCharDate(ARGS)
{
    sqlite3_value* v = argv[0];
    if (isNullOrEmpty(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    double d;
    if (!dateArg(ctx, v, d)) return;
    if (argc < 2 || isNullOrEmpty(argv[1]))
        resultText(ctx, defaultDateText(d));
    else
        resultText(ctx, formatDate(d, valueText(argv[1])));
}

void fnToDate(ARGS)
{
    sqlite3_value* v = argv[0];
    if (isNullOrEmpty(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    int t = sqlite3_value_type(v);
    // A number is already a day number and is returned as REAL; a mask has no effect on it.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, sqlite3_value_double(v));
        return;
    }
    // A missing, NULL or empty mask means the default formats of parseDate().
    std::string mask = argc > 1 && !isNullOrEmpty(argv[1]) ? valueText(argv[1]) : std::string();
    double d;
    const char* err;
    if (!parseDate(valueText(v), mask, d, err)) {
        oraError(ctx, err);
        return;
    }
    sqlite3_result_double(ctx, d);
}

// TRUNC / ROUND of a number: to `places` decimals (0 when not given; negative: tens, hundreds...).
template <double (*F)(double, int)> void toPlaces(ARGS)
{
    // A count that is given but NULL makes the result NULL; a count left out means 0 places.
    if (isNullOrEmpty(argv[0]) || (argc > 1 && isNullOrEmpty(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    double v;
    int n = 0;
    if (!numberArg(ctx, argv[0], v)) return;
    if (argc > 1 && !placesArg(ctx, argv[1], n)) return;
    // F is a template argument, so ROUND and TRUNC share the handling of NULL and errors and
    // differ in this call alone.
    resultNumber(ctx, F(v, n));
}
constexpr auto fnTrunc = &toPlaces<truncTo>;
constexpr auto fnRound = &toPlaces<roundDecimal>;

void fnTruncDate(ARGS)
{
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    double v;
    if (!dateArg(ctx, argv[0], v)) return;
    // The margin, under a tenth of a millisecond, makes a value that arithmetic left a hair below
    // midnight count as the next day.
    double day = std::floor(v + 1e-9);
    // The unit is compared as a whole word, not scanned like a mask. For 5 March 2024 14:37, "MM"
    // gives 1 March, "YYYY" gives 1 January, "HH24" gives 14:00 of the same day and "MI" gives
    // 14:37.
    if (argc > 1 && !isNullOrEmpty(argv[1])) {
        const std::string f = text::toUpperAscii(valueText(argv[1]));
        Parts p = splitDate(v);
        if (f == "MM" || f == "MON" || f == "MONTH")
            day = makeDay(p.y, p.mo, 1);
        else if (f == "YYYY" || f == "YY" || f == "YEAR" || f == "Y" || f == "RRRR")
            day = makeDay(p.y, 1, 1);
        else if (f == "HH" || f == "HH24")
            day = day + p.h / 24.0;
        else if (f == "MI")
            day = day + (p.h * 60 + p.mi) / 1440.0;
        else if (!(f == "DD" || f == "DDD" || f == "J")) {
            // Other units are refused, so a misspelt one cannot pass for a cut to the day.
            oraError(ctx, "ORA-01898: too many precision specifiers");
            return;
        }
    }
    sqlite3_result_double(ctx, day);
}


// Stands in for SQLite's own division, which cuts between integers (7 / 2 gives 3) and yields NULL
// for a zero divisor. Here 7 / 2 is 3.5 and a zero divisor is an error, as in Oracle.
void fnDiv(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0]) || isNullOrEmpty(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double a, b;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b)) return;
    if (b == 0) {
        oraError(ctx, "ORA-01476: divisor is equal to zero");
        return;
    }
    sqlite3_result_double(ctx, a / b);
}

// NULL arguments add nothing instead of making the result NULL, as SQLite's || would; the result
// is NULL when nothing at all was added.
void fnConcat(ARGS)
{
    std::string s;
    for (int i = 0; i < argc; ++i) {
        s += valueText(argv[i]);
        // Checked after each argument, so an oversized text stops growing early.
        if (s.size() > kMaxResultBytes) {
            oraError(ctx, kTooLong);
            return;
        }
    }
    resultText(ctx, s);
}

// Positions and lengths count code points, not bytes, so an accented letter is never cut in half.
void fnSubstr(ARGS)
{
    if (isNullOrEmpty(argv[0]) || isNullOrEmpty(argv[1]) || (argc > 2 && isNullOrEmpty(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string s = decodeUtf8(valueText(argv[0]));
    long long p, ld = 0;
    if (!positionArg(ctx, argv[1], p)) return;
    if (argc > 2 && !positionArg(ctx, argv[2], ld)) return;
    long long len = (long long)s.size();
    // Position 0 means 1, and a negative one counts from the end: in "ABCDE", -2 becomes 5 - 2 + 1
    // = 4 and gives "DE". One that still lies outside the text gives NULL.
    if (p == 0) p = 1;
    if (p < 0) p = len + p + 1;
    if (p < 1 || p > len) {
        sqlite3_result_null(ctx);
        return;
    }
    long long l = argc > 2 ? ld : len;
    if (l < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    // The length is cut to what remains after p, so a request of any size ends at the end of the
    // text.
    resultText(ctx, encodeUtf8(s.substr((size_t)(p - 1), (size_t)std::min(l, len - p + 1))));
}

// Converted code point by code point, so accented letters change case too; SQLite's built-in
// upper() handles ASCII alone unless it is extended.
void fnUpper(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string s = decodeUtf8(valueText(argv[0]));
    for (auto& c : s) c = text::upperCodePoint(c);
    resultText(ctx, encodeUtf8(s));
}
void fnLower(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string s = decodeUtf8(valueText(argv[0]));
    for (auto& c : s) c = text::lowerCodePoint(c);
    resultText(ctx, encodeUtf8(s));
}
// Any character that is not alphanumeric starts a new word: "são paulo" gives "São Paulo" and
// "o'neil" gives "O'Neil".
void fnInitcap(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string s = decodeUtf8(valueText(argv[0]));
    bool start = true;
    for (auto& c : s) {
        // std::isalnum() is defined for small values only, so it is asked about ASCII alone. Code
        // points from 0xC0 on, where the accented Latin letters begin, count as part of a word.
        bool alnum = (c < 0x80 && std::isalnum((int)c)) || c >= 0xC0;
        c = alnum ? (start ? text::upperCodePoint(c) : text::lowerCodePoint(c)) : c;
        start = !alnum;
    }
    resultText(ctx, encodeUtf8(s));
}
// Counts code points: "ação" has length 4 though it takes 6 bytes.
void fnLength(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, (sqlite3_int64)decodeUtf8(valueText(argv[0])).size());
}

void fnInstr(ARGS)
{
    for (int i = 0; i < argc; ++i)
        if (isNullOrEmpty(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    std::u32string s = decodeUtf8(valueText(argv[0])), sub = decodeUtf8(valueText(argv[1]));
    long long pos = 1, occ = 1;
    if (argc > 2 && !positionArg(ctx, argv[2], pos)) return;
    if (argc > 3 && !positionArg(ctx, argv[3], occ)) return;
    // Occurrences count from 1; with a smaller number the countdown in the loops would never reach
    // zero on a match.
    if (occ < 1) {
        oraError(ctx, kOutOfRange);
        return;
    }
    if (pos == 0) {
        sqlite3_result_int64(ctx, 0);
        return;
    }
    long long n = (long long)s.size(), m = (long long)sub.size();
    // A start outside the text finds nothing. The test also keeps the loop indexes below small,
    // since positionArg() lets through values as large as 4e18.
    if (pos > n + 1 || pos < -n) {
        sqlite3_result_int64(ctx, 0);
        return;
    }
    // Tries every start from pos on, so matches may overlap; --occ runs on a match alone. For the
    // second "AN" in "BANANA" the matches are at indexes 1 and 3, and the result is 4, counted
    // from 1.
    if (pos > 0) {
        for (long long i = pos - 1; i + m <= n; ++i)
            if (s.compare((size_t)i, (size_t)m, sub) == 0 && --occ == 0) {
                sqlite3_result_int64(ctx, i + 1);
                return;
            }
    } else {
        // A negative position searches backwards from that character, -1 being the last, and the
        // match must still fit into the text. "AN" in "BANANA" from -1 is found at index 3; the
        // result is again counted from the front: 4.
        for (long long i = n + pos; i >= 0; --i)
            if (i + m <= n && s.compare((size_t)i, (size_t)m, sub) == 0 && --occ == 0) {
                sqlite3_result_int64(ctx, i + 1);
                return;
            }
    }
    sqlite3_result_int64(ctx, 0);
}

// The common part of LPAD and RPAD; `left` tells the side that is filled. The length counts code
// points.
void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left)
{
    for (int i = 0; i < argc; ++i)
        if (isNullOrEmpty(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    std::u32string s = decodeUtf8(valueText(argv[0]));
    long long n;
    if (!positionArg(ctx, argv[1], n)) return;
    if (n < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    // Refused before the fill is built, so the length asked for cannot claim more memory than the
    // limit allows.
    if (n > kMaxPadLength) {
        oraError(ctx, kOutOfRange);
        return;
    }
    std::u32string p = argc > 2 ? decodeUtf8(valueText(argv[2])) : std::u32string(U" ");
    // an empty pad (an empty blob gets here) is Oracle's NULL
    if (p.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // Text that is too long loses its end on either side of padding: LPAD('ABCDE', 3) gives "ABC",
    // not "CDE".
    if ((long long)s.size() >= n) {
        resultText(ctx, encodeUtf8(s.substr(0, (size_t)n)));
        return;
    }
    // The pad repeats and may end part-way: RPAD('A', 4, 'xy') fills with "xyx" and gives "Axyx".
    // An empty pad has to be ruled out above, or the remainder would divide by zero.
    std::u32string fill;
    while ((long long)(fill.size() + s.size()) < n) fill += p[fill.size() % p.size()];
    resultText(ctx, encodeUtf8(left ? fill + s : s + fill));
}
void fnLpad(ARGS) { pad(ctx, argc, argv, true); }
void fnRpad(ARGS) { pad(ctx, argc, argv, false); }

void fnReplace(ARGS)
{
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Works on bytes, which is enough here: in valid UTF-8 one character's bytes never match in
    // the middle of another.
    std::string s = valueText(argv[0]);
    if (isNullOrEmpty(argv[1])) {
        resultText(ctx, s);
        return;
    }
    std::string from = valueText(argv[1]);
    // an empty search text (an empty blob gets here) finds nothing
    if (from.empty()) {
        resultText(ctx, s);
        return;
    }
    // Without a replacement, or with NULL, the matches are removed: taking "an" out of "banana"
    // leaves "ba".
    std::string to = argc > 2 ? valueText(argv[2]) : std::string();
    std::string out;
    size_t i = 0;
    while (true) {
        size_t j = s.find(from, i);
        if (j == std::string::npos) break;
        out.append(s, i, j - i);
        out += to;
        if (out.size() > kMaxResultBytes) {
            oraError(ctx, kTooLong);
            return;
        }
        // Goes on behind the match, so inserted text is not searched again and replacing "a" by
        // "aa" comes to an end.
        i = j + from.size();
    }
    resultText(ctx, out + s.substr(i));
}

void trimSet(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right)
{
    if (isNullOrEmpty(argv[0]) || (argc > 1 && isNullOrEmpty(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string s = decodeUtf8(valueText(argv[0]));
    // The second argument is a set of characters, not a word: LTRIM('xyxA', 'xy') gives "A". The
    // default is the blank alone, so tabs and line ends stay.
    std::u32string set = argc > 1 ? decodeUtf8(valueText(argv[1])) : std::u32string(U" ");
    size_t b = 0, e = s.size();
    if (left)
        while (b < e && set.find(s[b]) != std::u32string::npos) ++b;
    // The right side stops at b, so a text made up of set characters ends empty and comes back as
    // NULL.
    if (right)
        while (e > b && set.find(s[e - 1]) != std::u32string::npos) --e;
    resultText(ctx, encodeUtf8(s.substr(b, e - b)));
}
void fnTrim(ARGS) { trimSet(ctx, argc, argv, true, true); }
void fnLtrim(ARGS) { trimSet(ctx, argc, argv, true, false); }
void fnRtrim(ARGS) { trimSet(ctx, argc, argv, false, true); }

void fnMod(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0]) || isNullOrEmpty(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Integers are handled apart, as values beyond 2^53 would lose digits in a double.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        sqlite3_int64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        // A zero divisor returns the first argument, as Oracle does. -1 is singled out because the
        // smallest 64-bit integer % -1 overflows, while the remainder is 0 in any case. The sign
        // follows the first argument: MOD(-7, 3) is -1.
        sqlite3_result_int64(ctx, b == 0 ? a : (b == -1 ? 0 : a % b));
        return;
    }
    double a, b;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b)) return;
    resultNumber(ctx, b == 0 ? a : std::fmod(a, b));
}

// Handles NULL, conversion and result type for functions of one number; F supplies the arithmetic.
// Thus FLOOR('2.7') converts the text and returns the INTEGER 2.
template <double (*F)(double)> void unaryMath(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    double a;
    if (!numberArg(ctx, argv[0], a)) return;
    resultNumber(ctx, F(a));
}
double signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
double floorOf(double v) { return std::floor(v); }
double ceilOf(double v) { return std::ceil(v); }

void fnSqrt(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    double a;
    if (!numberArg(ctx, argv[0], a)) return;
    // Tested here because std::sqrt() would give NaN, which SQLite turns into NULL instead of an
    // error.
    if (a < 0) {
        oraError(ctx, "ORA-01428: argument is out of range");
        return;
    }
    resultNumber(ctx, std::sqrt(a));
}
void fnPower(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0]) || isNullOrEmpty(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double a, b;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b)) return;
    resultNumber(ctx, std::pow(a, b));
}

// GREATEST / LEAST: NULL when any argument is NULL; compared as the first argument's kind.
void extreme(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool greatest)
{
    for (int i = 0; i < argc; ++i)
        if (isNullOrEmpty(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    // The kind of the first argument governs the rest: GREATEST(5, '12') compares numbers and
    // gives 12, whereas GREATEST('9', 10) compares text and gives "9".
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        int best = 0;
        double bv;
        if (!numberArg(ctx, argv[0], bv)) return;
        for (int i = 1; i < argc; ++i) {
            double v;
            if (!numberArg(ctx, argv[i], v)) return;
            // The comparison is strict, so among equal values the earliest one is returned.
            if (greatest ? v > bv : v < bv) {
                bv = v;
                best = i;
            }
        }
        // A winner given as text is returned as the number it was compared as; another one is
        // passed on unchanged and keeps its INTEGER or REAL type.
        if (sqlite3_value_type(argv[best]) == SQLITE_TEXT)
            resultNumber(ctx, bv);
        else
            sqlite3_result_value(ctx, argv[best]);
        return;
    }
    std::string bs = valueText(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string s = valueText(argv[i]);
        // std::string compares bytes, so the order is that of the UTF-8 encoding and capitals sort
        // before small letters.
        if (greatest ? s > bs : s < bs) bs = s;
    }
    resultText(ctx, bs);
}
void fnGreatest(ARGS) { extreme(ctx, argc, argv, true); }
void fnLeast(ARGS) { extreme(ctx, argc, argv, false); }

// Works on a calendar month count and then fits the day into the target month. The date has to be
// a day number; date text is refused as an invalid number.
void fnAddMonths(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0]) || isNullOrEmpty(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double v;
    long long n;
    if (!numberArg(ctx, argv[0], v) || !dateInRange(ctx, v)) return;
    if (!intArg(ctx, argv[1], -200000, 200000, n)) return;
    Parts p = splitDate(v);
    double day = std::floor(v);
    double tod = v - day;
    // A last day of a month stays one: 28 February 2023 plus one month is 31 March. Other days are
    // kept, or reduced to the length of the new month: 30 January plus one month is the last of
    // February.
    bool lastDay = p.d == daysInMonth(p.y, p.mo);
    // Months counted from January of year 0. January 2024 less one month is 24288 - 1 = 24287,
    // which splits into year 2023 and month 24287 - 24276 + 1 = 12.
    long long months = (long long)p.y * 12 + (p.mo - 1) + n;
    if (months < -4712LL * 12 || months > 10000LL * 12) {
        oraError(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        return;
    }
    // C++ division cuts towards zero, so negative counts are shifted by 11 to round down: -1 gives
    // year -1 and month 12, not year 0.
    int y = (int)(months >= 0 ? months / 12 : (months - 11) / 12);
    int m = (int)(months - (long long)y * 12) + 1;
    int d = lastDay ? daysInMonth(y, m) : std::min(p.d, daysInMonth(y, m));
    // The time of day is carried over unchanged.
    sqlite3_result_double(ctx, makeDay(y, m, d) + tod);
}
void fnLastDay(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    double v;
    if (!numberArg(ctx, argv[0], v) || !dateInRange(ctx, v)) return;
    Parts p = splitDate(v);
    // The time of day stays on the result: the last day of the month at 14:00 for an input at
    // 14:00.
    double tod = v - std::floor(v);
    sqlite3_result_double(ctx, makeDay(p.y, p.mo, daysInMonth(p.y, p.mo)) + tod);
}
void fnChr(ARGS)
{
    (void)argc;
    if (isNullOrEmpty(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    long long v;
    if (!intArg(ctx, argv[0], 0, 4294967295LL, v)) return;
    // The low byte alone is used: 321 is 256 + 65 and gives "A", the same as 65.
    std::string s(1, (char)(v & 0xFF));
    sqlite3_result_text(ctx, s.data(), 1, SQLITE_TRANSIENT);
}

// DECODE comparison whose kind is known only at run time: the first search
// value's kind decides (number: compare as numbers, otherwise as text);
// NULL matches NULL.
void fnDecodeEq(ARGS)
{
    (void)argc;
    bool xn = isNullOrEmpty(argv[0]), sn = isNullOrEmpty(argv[1]);
    // With a NULL on either side the answer is settled here: two NULLs match, one does not.
    // Nothing is converted, so no conversion error can arise.
    if (xn || sn) {
        sqlite3_result_int(ctx, xn && sn);
        return;
    }
    // The third argument is looked at for its kind alone. Against a first search value of 1, "01"
    // equals 1 as a number; against a text it would be compared byte by byte and differ.
    int ft = sqlite3_value_type(argv[2]);
    if (ft == SQLITE_INTEGER || ft == SQLITE_FLOAT) {
        double a, b;
        if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b)) return;
        sqlite3_result_int(ctx, a == b);
        return;
    }
    sqlite3_result_int(ctx, valueText(argv[0]) == valueText(argv[1]));
}

// DECODE's comparison key.  ORA_DECODE_KEY(v): v itself, or for NULL and
// the empty text a value no real one equals (a blob), so that NULL matches
// NULL in a CASE.  ORA_DECODE_KEY(v, first): v converted as the first search
// value's kind dictates (a number: as a number, otherwise as text), as
// ORA_DECODE_EQ compares.
const unsigned char kDecodeNullKey[] = {0x00, 0xDE, 0xC0, 0xDE, 0x00};

// Gives both sides of a comparison a form that SQLite's plain equality can handle, so NULL
// matching needs no special case in the statement.
void fnDecodeKey(ARGS)
{
    sqlite3_value* v = argv[0];
    if (isNullOrEmpty(v)) {
        // SQLITE_STATIC is right because the array lives as long as the program; SQLite need not
        // copy it.
        sqlite3_result_blob(ctx, kDecodeNullKey, sizeof kDecodeNullKey, SQLITE_STATIC);
        return;
    }
    if (argc < 2) {
        sqlite3_result_value(ctx, v);
        return;
    }
    int ft = sqlite3_value_type(argv[1]);
    if (ft == SQLITE_INTEGER || ft == SQLITE_FLOAT) {
        double d;
        if (!numberArg(ctx, v, d)) return;
        // REAL even for whole numbers; SQLite compares INTEGER and REAL by value, so 1.0 still
        // equals 1.
        sqlite3_result_double(ctx, d);
        return;
    }
    resultText(ctx, valueText(v));
}

// ORA_DECODE_INDEX(value, search1, search2, ...): the position of the first
// search value equal to the value, compared as ORA_DECODE_EQ does with
// search1 deciding the kind; 0 when none is.
void fnDecodeIndex(ARGS)
{
    if (argc < 2) {
        oraError(ctx, "ORA-00909: invalid number of arguments");
        return;
    }
    sqlite3_value* x = argv[0];
    bool xn = isNullOrEmpty(x);
    int ft = sqlite3_value_type(argv[1]);
    bool asNumbers = ft == SQLITE_INTEGER || ft == SQLITE_FLOAT;
    double xd = 0;
    // The value is converted once before the loop. NULL is left out, as it can match nothing but a
    // NULL search value.
    if (asNumbers && !xn && !numberArg(ctx, x, xd)) return;
    for (int i = 1; i < argc; ++i) {
        sqlite3_value* s = argv[i];
        bool sn = isNullOrEmpty(s);
        bool eq;
        if (xn || sn) {
            eq = xn && sn;
        } else if (asNumbers) {
            double sd;
            // Search values are converted one at a time as they are reached, so for value 2 and
            // searches 1, 2, 'x' the result is 2 and 'x' never raises an error.
            if (!numberArg(ctx, s, sd)) return;
            eq = xd == sd;
        } else {
            eq = valueText(x) == valueText(s);
        }
        if (eq) {
            sqlite3_result_int(ctx, i);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

// A bound value as Oracle would compare it: a whole number bound as a double
// becomes an integer, so a text column holding "6" still equals 6.
void fnParam(ARGS)
{
    (void)argc;
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        double d = sqlite3_value_double(v);
        // The bound keeps the cast exact; fractions and larger values pass on as REAL.
        if (d == std::floor(d) && std::fabs(d) < 9e15) {
            sqlite3_result_int64(ctx, (sqlite3_int64)d);
            return;
        }
    }
    // An empty text is bound as NULL, in keeping with Oracle's view of ''.
    if (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, v);
}

void fnSysdate(ARGS)
{
    (void)argc;
    (void)argv;
    // Oracle's DATE holds whole seconds
    double now = db::sqlite::serverNow();
    // The day and its seconds are cut separately. The added microsecond keeps a time that the
    // subtraction left just under a whole second, such as 43199.9999999, from falling back to the
    // second before.
    double day = std::floor(now);
    double secs = std::floor((now - day) * 86400.0 + 1e-6);
    sqlite3_result_double(ctx, day + secs / 86400.0);
}

void fnUser(ARGS)
{
    (void)argc;
    (void)argv;
    // Here the user data is the name itself, not a row of kFunctions, so this function must be
    // registered directly and not through guarded().
    auto* name = static_cast<std::string*>(sqlite3_user_data(ctx));
    resultText(ctx, *name);
}

#undef ARGS

} // namespace

// The dialect's functions.  Columns: called name, argument counts, one SQLite
// registration for every count, SQLite implementation, PostgreSQL spelling;
// then for a function statements name: the Oracle name, its argument counts,
// its result type and how PostgreSQL is given its arguments.
// clang-format off
const Function kFunctions[] = {
    // name                min max  any    sqlite          postgres   oracle        counts    result  postgres args
    {"ORA_TO_NUMBER",       1, 2,    false, fnToNumber,     kSameName},
    {"ORA_TO_CHAR",         1, 2,    false, fnToChar,       kSameName},
    {"ORA_TO_CHAR_DATE",    1, 2,    false, fnToCharDate,   kSameName},
    {"ORA_TO_DATE",         1, 2,    false, fnToDate,       kSameName},
    {"ORA_TRUNC",           1, 2,    false, fnTrunc,        kSameName},
    {"ORA_TRUNC_DATE",      1, 2,    false, fnTruncDate,    kSameName},
    {"ORA_ROUND",           1, 2,    false, fnRound,        kSameName},
    {"ORA_DIV",             2, 2,    false, fnDiv,          kSameName},
    {"ORA_ADD",             2, 2,    false, nullptr,        kSameName},
    {"ORA_SUB",             2, 2,    false, nullptr,        kSameName},
    {"ORA_SUB_DAYS",        2, 2,    false, nullptr,        kSameName},
    {"ORA_CONCAT",          0, 1000, true,  fnConcat,       kSameName, "CONCAT",     2, 2,     't', "tt"},
    {"ORA_SUBSTR",          2, 3,    false, fnSubstr,       kSameName, "SUBSTR",     2, 3,     't', "tnn"},
    {"ORA_UPPER",           1, 1,    false, fnUpper,        kSameName, "UPPER",      1, 1,     't', "t"},
    {"ORA_LOWER",           1, 1,    false, fnLower,        kSameName, "LOWER",      1, 1,     't', "t"},
    {"ORA_INITCAP",         1, 1,    false, fnInitcap,      kSameName, "INITCAP",    1, 1,     't', "t"},
    {"ORA_LENGTH",          1, 1,    false, fnLength,       kSameName, "LENGTH",     1, 1,     'n', "t"},
    {"ORA_INSTR",           2, 4,    true,  fnInstr,        kSameName, "INSTR",      2, 4,     'n', "ttnn"},
    {"ORA_LPAD",            2, 3,    true,  fnLpad,         kSameName, "LPAD",       2, 3,     't', "tnt"},
    {"ORA_RPAD",            2, 3,    true,  fnRpad,         kSameName, "RPAD",       2, 3,     't', "tnt"},
    {"ORA_REPLACE",         2, 3,    true,  fnReplace,      kSameName, "REPLACE",    2, 3,     't', "ttt"},
    {"ORA_TRIM",            1, 1,    false, fnTrim,         kSameName, "TRIM",       1, 1,     't', "t"},
    {"ORA_LTRIM",           1, 2,    true,  fnLtrim,        kSameName, "LTRIM",      1, 2,     't', "tt"},
    {"ORA_RTRIM",           1, 2,    true,  fnRtrim,        kSameName, "RTRIM",      1, 2,     't', "tt"},
    {"ORA_MOD",             2, 2,    false, fnMod,          kSameName, "MOD",        2, 2,     'n', "nn"},
    {"ORA_SIGN",            1, 1,    false, unaryMath<signOf>,  kSameName, "SIGN",   1, 1,     'n', "n"},
    {"ORA_FLOOR",           1, 1,    false, unaryMath<floorOf>, kSameName, "FLOOR",  1, 1,     'n', "n"},
    {"ORA_CEIL",            1, 1,    false, unaryMath<ceilOf>,  kSameName, "CEIL",   1, 1,     'n', "n"},
    {"ORA_SQRT",            1, 1,    false, fnSqrt,         kSameName, "SQRT",       1, 1,     'n', "n"},
    {"ORA_POWER",           2, 2,    false, fnPower,        kSameName, "POWER",      2, 2,     'n', "nn"},
    {"ORA_GREATEST",        1, 1000, true,  fnGreatest,     kSameName, "GREATEST",   1, 255,   '1', "*"},
    {"ORA_LEAST",           1, 1000, true,  fnLeast,        kSameName, "LEAST",      1, 255,   '1', "*"},
    {"ORA_ADD_MONTHS",      2, 2,    false, fnAddMonths,    kSameName, "ADD_MONTHS", 2, 2,     'd', "?n"},
    {"ORA_LAST_DAY",        1, 1,    false, fnLastDay,      kSameName, "LAST_DAY",   1, 1,     'd', "?"},
    {"ORA_CHR",             1, 1,    false, fnChr,          kSameName, "CHR",        1, 1,     't', "n"},
    {"abs",                 1, 1,    false, nullptr,        kSameName, "ABS",        1, 1,     'n', "n"},
    {"ORA_DECODE_EQ",       3, 3,    false, fnDecodeEq,     nullptr},
    {"ORA_DECODE_KEY",      1, 2,    false, fnDecodeKey,    kSameName},
    {"ORA_DECODE_INDEX",    2, 1000, true,  fnDecodeIndex,  kSameName},
    {"ORA_PARAM",           1, 1,    false, fnParam,        nullptr},
    {"ORA_SYSDATE",         0, 0,    false, fnSysdate,      kSameName, nullptr,      0, 0,     '?', "", false},
    {"ORA_USER",            0, 0,    false, fnUser,         kSameName, nullptr,      0, 0,     '?', "", true, true},
};
// clang-format on

std::span<const Function> functions() { return kFunctions; }

// The caller passes the name in upper case, as the comparison is exact. Rows without an Oracle
// name are helpers of the translation and are never found here; an unknown name gives nullptr.
const Function* oracleFunction(std::string_view upperName)
{
    for (const Function& f : kFunctions)
        if (f.oracle && upperName == f.oracle) return &f;
    return nullptr;
}

// kSameName is a mark recognised by comparing the field with it, not a name to be sent. A row
// whose field is nullptr, such as ORA_PARAM, gives nullptr, so callers must be ready for that.
const char* postgresName(const Function& f) { return f.postgres == kSameName ? f.name : f.postgres; }

namespace {

// What SQLite calls: the built-in of the row it was registered with, inside a
// barrier.  No C++ exception may unwind through SQLite's C code: one that
// escapes a built-in becomes the statement's error.
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* b = static_cast<const Function*>(sqlite3_user_data(ctx));
    // Rows registered for any count have to check it themselves; for the others SQLite has already
    // matched the number of arguments to a registration.
    if (b->anyCount && (argc < b->minArgs || argc > b->maxArgs)) {
        sqlite3_result_error(ctx, "ORA-00909: invalid number of arguments", -1);
        return;
    }
    try {
        b->sqlite(ctx, argc, argv);
    } catch (const std::bad_alloc&) {
        // Reported through SQLite's own call for this, which needs no message text to be built
        // while memory is short.
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        // SQLite copies the message, so the temporary string may go at the end of the statement.
        sqlite3_result_error(ctx, (std::string(b->name) + ": " + e.what()).c_str(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, (std::string(b->name) + ": internal error").c_str(), -1);
    }
}

} // namespace

// Prepares one connection: the two settings first, then the functions. Registrations belong to the
// connection, so each new one needs this call before it runs translated statements. Throws
// db::Error at the first registration that fails.
void registerBuiltins(sqlite3* db, const std::string& userName)
{
    // Oracle compares text case-sensitively in LIKE, and a double-quoted name
    // is always an identifier (never a text literal).
    sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);

    for (const Function& f : kFunctions) {
        // Rows without an SQLite implementation, such as ORA_ADD and abs, serve other uses of the
        // table.
        if (!f.sqlite) continue;
        // SQLITE_DETERMINISTIC lets SQLite evaluate a call with constant arguments once; a
        // function whose result changes between calls, as ORA_SYSDATE does, must not carry it.
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (f.userName) {
            // SQLite owns this string from here on: it calls the deleter when the function is
            // replaced or the connection closes, and also when the registration fails, so it must
            // not be deleted here.
            auto* held = new std::string(text::toUpperAscii(userName));
            if (sqlite3_create_function_v2(db, f.name, 0, flags, held, f.sqlite, nullptr, nullptr,
                                           [](void* p) { delete static_cast<std::string*>(p); }) != SQLITE_OK)
                throw db::Error(std::string("cannot register the function ") + f.name);
            continue;
        }
        // A row with anyCount is registered once with -1, SQLite's mark for any number of
        // arguments; others once for each count, so ORA_SUBSTR is registered for 2 and for 3. The
        // row itself is the user data, and as kFunctions is static it needs no deleter.
        for (int n = f.anyCount ? -1 : f.minArgs; n <= (f.anyCount ? -1 : f.maxArgs); ++n)
            if (sqlite3_create_function_v2(db, f.name, n, flags, const_cast<Function*>(&f), guarded, nullptr, nullptr,
                                           nullptr) != SQLITE_OK)
                throw db::Error(std::string("cannot register the function ") + f.name);
    }
}

} // namespace db::oracle
