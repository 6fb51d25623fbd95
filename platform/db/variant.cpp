/*
 * Converts tagged values between integer, float, text, boolean and date forms, and does the
 * calendar arithmetic behind the dates. The tag says which member holds the payload: signed
 * integers and Boolean use i_, unsigned integers u_, floats, Currency and Date d_, the three
 * string kinds s_, and raw bytes blob_. The factories set tag and member together and the
 * conversions read them back by tag, so the two must agree. Date text is checked by building a day
 * number and decoding it again. Conversions that cannot be done throw Error, while the tryParse
 * functions return false.
 */
#include "db/variant.h"

#include "db/error.h"
#include "text/format.h"
#include "text/numbers.h"
#include "text/strings.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <sys/time.h>

namespace db {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day last, so January and February belong
    // to the year before.
    y -= m <= 2;
    // Division that rounds down for negative years too; plain integer division would round toward
    // zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here and February month 11. (153 * mp + 2) / 5 is the number of days before
    // month mp: 31 for April (mp 1), 61 for May (mp 2).
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. 1970-01-01 gives era 4 and doe 135080, so 584388
    // + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, working with the same March-based years and 400-year eras.
void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this
    // is (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too
    // far.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the civil year that follows the March-based one.
    y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 is day 0 of the day-based scale; 1970-01-01 is day 25569.
constexpr int64_t kUnixEpochDay = 25569;

std::string formatNumber(double v, int digits = 15)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0) return "0"; // also folds -0
    std::string s = text::significantText(v, digits);
    // Exponent as "E20" / "E-5" rather than the C library's "e+20" / "e-05".
    auto e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        // Skips the sign and then leading zeros, but keeps the last digit even if it is zero:
        // "e-05" becomes "E-5" and "e+20" becomes "E20".
        size_t k = (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) ? 1 : 0;
        while (k + 1 < exp.size() && exp[k] == '0') ++k;
        s = mant + "E" + (neg ? "-" : "") + exp.substr(k);
    }
    return s;
}

// Decimal text (text::readDecimal) with blanks around it.
bool parseNumberText(const std::string& text, double& out)
{
    // `out` is written only on success, so a caller's value survives text that is not a number.
    const auto v = text::readDecimal(text::trimmedView(text));
    if (!v) return false;
    out = *v;
    return true;
}

// Accepts YYYY-MM-DD[( |T)HH:MM[:SS]] and DD/MM/YYYY[ HH:MM[:SS]].
bool parseDateText(const std::string& s, DateTime& out)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    char sep = 0;
    int n = 0;
    int consumed = 0;
    // %n stores how many characters were read and is not counted in the result, hence the test for
    // 3. "15/03/2024" stops at the first '/', and the second pattern then overwrites all three
    // fields.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) == 3) {
        n = consumed;
    } else if (std::sscanf(s.c_str(), "%2d/%2d/%4d%n", &d, &mo, &y, &consumed) == 3) {
        n = consumed;
    } else {
        return false;
    }
    std::string rest = s.substr(static_cast<size_t>(n));
    if (!rest.empty()) {
        sep = rest[0];
        if (sep != ' ' && sep != 'T') return false;
        int c2 = 0;
        // Seconds are optional: when nothing follows the minutes, `se` keeps its 0.
        int got = std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &h, &mi, &c2);
        if (got != 2) return false;
        std::string tail = rest.substr(1 + static_cast<size_t>(c2));
        if (!tail.empty()) {
            int c3 = 0;
            if (std::sscanf(tail.c_str(), ":%2d%n", &se, &c3) != 1) return false;
            tail = tail.substr(static_cast<size_t>(c3));
            // fractions of a second are accepted and dropped
            if (!tail.empty() && tail[0] == '.') {
                size_t k = 1;
                while (k < tail.size() && std::isdigit(static_cast<unsigned char>(tail[k]))) ++k;
                tail = tail.substr(k);
            }
            if (!tail.empty()) return false;
        }
    }
    // %2d also accepts a sign, so negative values have to be refused too. The month and day must
    // be in range before makeDateTime turns them into unsigned numbers.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59 || h < 0 || mi < 0 || se < 0) return false;
    DateTime v = makeDateTime(y, mo, d, h, mi, se);
    int yy, mm, dd, hh, nn, ss;
    // A day the month does not have comes back as another date: 31/02/2023 decodes as 2023-03-03
    // and is refused.
    decodeDateTime(v, yy, mm, dd, hh, nn, ss);
    if (yy != y || mm != mo || dd != d) return false; // 31/02 and the like
    out = v;
    return true;
}

const char* typeName(VarType t)
{
    switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::SmallInt: return "SmallInt";
    case VarType::Integer: return "Integer";
    case VarType::Single: return "Single";
    case VarType::Double: return "Double";
    case VarType::Currency: return "Currency";
    case VarType::Date: return "Date";
    case VarType::OleStr: return "OleStr";
    case VarType::Boolean: return "Boolean";
    case VarType::ShortInt: return "ShortInt";
    case VarType::Byte: return "Byte";
    case VarType::Word: return "Word";
    case VarType::LongWord: return "LongWord";
    case VarType::Int64: return "Int64";
    case VarType::UInt64: return "UInt64";
    case VarType::String: return "String";
    case VarType::UString: return "UnicodeString";
    case VarType::Blob: return "Blob";
    case VarType::Array: return "Array";
    case VarType::ByRef: return "ByRef";
    }
    return "?";
}

// Being noreturn, it can end a function that returns a value without a return statement after it.
[[noreturn]] void cannotConvert(VarType from, const char* to)
{
    throw Error(std::string("Could not convert variant of type (") + typeName(from) + ") into type (" + to + ")");
}

// Boolean belongs here because its payload is in i_; isNumeric and isInteger leave it out
// themselves.
bool isSignedIntTag(VarType t)
{
    return t == VarType::SmallInt || t == VarType::Integer || t == VarType::ShortInt || t == VarType::Int64 ||
        t == VarType::Boolean;
}
bool isUnsignedIntTag(VarType t)
{
    return t == VarType::Byte || t == VarType::Word || t == VarType::LongWord || t == VarType::UInt64;
}
// These are the tags whose payload is in d_, so Date is among them although isNumeric does not
// count it.
bool isFloatTag(VarType t)
{
    return t == VarType::Single || t == VarType::Double || t == VarType::Currency || t == VarType::Date;
}

} // namespace

Variant Variant::null() { return withType(VarType::Null); }
Variant Variant::fromSmallInt(int16_t x) { return holding(VarType::SmallInt, &Variant::i_, x); }
Variant Variant::fromInteger(int32_t x) { return holding(VarType::Integer, &Variant::i_, x); }
// The float is widened into d_; toString narrows it again before formatting.
Variant Variant::fromSingle(float x) { return holding(VarType::Single, &Variant::d_, x); }
Variant Variant::fromDouble(double x) { return holding(VarType::Double, &Variant::d_, x); }
// Rounds to four decimals, with halves going away from zero: 1.23456 becomes 1.2346.
Variant Variant::fromCurrency(double x)
{
    // Currency is a fixed-point value with four decimals.
    return holding(VarType::Currency, &Variant::d_, std::round(x * 10000.0) / 10000.0);
}
Variant Variant::fromDate(DateTime x) { return holding(VarType::Date, &Variant::d_, x); }
Variant Variant::fromBoolean(bool x) { return holding(VarType::Boolean, &Variant::i_, x ? 1 : 0); }
Variant Variant::fromShortInt(int8_t x) { return holding(VarType::ShortInt, &Variant::i_, x); }
Variant Variant::fromByte(uint8_t x) { return holding(VarType::Byte, &Variant::u_, x); }
Variant Variant::fromWord(uint16_t x) { return holding(VarType::Word, &Variant::u_, x); }
Variant Variant::fromLongWord(uint32_t x) { return holding(VarType::LongWord, &Variant::u_, x); }
Variant Variant::fromInt64(int64_t x) { return holding(VarType::Int64, &Variant::i_, x); }
Variant Variant::fromUInt64(uint64_t x) { return holding(VarType::UInt64, &Variant::u_, x); }
Variant Variant::fromString(std::string x) { return holding(VarType::String, &Variant::s_, std::move(x)); }
Variant Variant::fromUString(std::string x) { return holding(VarType::UString, &Variant::s_, std::move(x)); }
Variant Variant::fromOleStr(std::string x) { return holding(VarType::OleStr, &Variant::s_, std::move(x)); }
Variant Variant::fromBlob(std::vector<unsigned char> x)
{
    return holding(VarType::Blob, &Variant::blob_, std::move(x));
}
// Sets the tag alone and leaves every payload member at its default, which is enough for Null,
// Array and ByRef.
Variant Variant::withType(VarType t)
{
    Variant v;
    v.type_ = t;
    return v;
}

bool Variant::isNumeric() const
{
    if (type_ == VarType::Boolean || type_ == VarType::Date) return false;
    return isSignedIntTag(type_) || isUnsignedIntTag(type_) || isFloatTag(type_);
}

bool Variant::isInteger() const
{
    return type_ != VarType::Boolean && (isSignedIntTag(type_) || isUnsignedIntTag(type_));
}

bool Variant::isString() const
{
    return type_ == VarType::String || type_ == VarType::UString || type_ == VarType::OleStr;
}

std::string Variant::toString() const
{
    switch (type_) {
    case VarType::Empty:
    case VarType::Null: return {};
    case VarType::Boolean: return i_ ? "True" : "False";
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Int64: return std::to_string(i_);
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::UInt64: return std::to_string(u_);
    // Seven digits hide the noise of widening: 0.1f is held as about 0.10000000149, which 15
    // digits would show, but prints as "0.1".
    case VarType::Single: return formatNumber(static_cast<double>(static_cast<float>(d_)), 7);
    case VarType::Double:
    case VarType::Currency: return formatNumber(d_);
    case VarType::Date: return formatIsoDate(d_);
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr: return s_;
    case VarType::Blob: return std::string(blob_.begin(), blob_.end());
    case VarType::Array:
    case VarType::ByRef: break;
    }
    // Reached for Array and ByRef, which have no text form.
    cannotConvert(type_, "String");
}

// Empty and Null count as 0, True as 1, and a Date gives its day number. 64-bit integers beyond
// 2^53 may lose their low digits here.
double Variant::toDouble() const
{
    if (isEmptyOrNull()) return 0;
    if (isSignedIntTag(type_)) return static_cast<double>(i_);
    if (isUnsignedIntTag(type_)) return static_cast<double>(u_);
    if (isFloatTag(type_)) return d_;
    if (isString()) {
        double v;
        if (parseNumberText(s_, v)) return v;
        throw Error("'" + s_ + "' is not a valid floating point value");
    }
    cannotConvert(type_, "Double");
}

int64_t Variant::toInt64() const
{
    if (isEmptyOrNull()) return 0;
    // Integer tags return before the detour through double, which could not hold every 64-bit
    // value exactly.
    if (isSignedIntTag(type_)) return i_;
    if (isUnsignedIntTag(type_)) {
        if (u_ > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) throw Error("Integer overflow");
        return static_cast<int64_t>(u_);
    }
    double v = toDouble(); // floats and numeric text
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(v); // the platform rounds half to even
    // The upper bound is exclusive because 2^63 is itself a double but does not fit int64_t.
    // Writing the test as a negated range also refuses NaN, for which both comparisons are false.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) throw Error("Integer overflow");
    return static_cast<int64_t>(r);
}

// Goes through toInt64 and then narrows, so a LongWord of 4294967295 throws instead of becoming
// -1.
int32_t Variant::toInt32() const
{
    int64_t v = toInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw Error("Integer overflow");
    return static_cast<int32_t>(v);
}

bool Variant::toBool() const
{
    if (isEmptyOrNull()) return false;
    if (isString()) {
        const std::string t = text::toLowerAscii(s_);
        if (t == "true") return true;
        if (t == "false") return false;
        // Text that is neither word is tried as a number, so "0" is false and "2" is true.
        double v;
        if (parseNumberText(s_, v)) return v != 0;
        throw Error("'" + s_ + "' is not a valid boolean value");
    }
    if (type_ == VarType::Blob || type_ == VarType::Array || type_ == VarType::ByRef) cannotConvert(type_, "Boolean");
    return toDouble() != 0;
}

DateTime Variant::toDateTime() const
{
    if (isEmptyOrNull()) return 0;
    if (isString()) {
        DateTime v;
        if (parseDateText(s_, v)) return v;
        throw Error("'" + s_ + "' is not a valid date");
    }
    if (type_ == VarType::Blob || type_ == VarType::Array || type_ == VarType::ByRef) cannotConvert(type_, "Date");
    // A number is taken as a day count, so an Integer of 25569 is 1970-01-01.
    return toDouble();
}

bool Variant::operator==(const Variant& o) const
{
    if (isNumeric() && o.isNumeric()) {
        if ((isSignedIntTag(type_) || isUnsignedIntTag(type_)) &&
            (isSignedIntTag(o.type_) || isUnsignedIntTag(o.type_))) {
            // Signs are compared first because an Int64 of -1 and a UInt64 of 18446744073709551615
            // have the same 64 bits. Once the signs agree, comparing the bits is exact for any mix
            // of widths.
            bool an = isSignedIntTag(type_) && i_ < 0, bn = isSignedIntTag(o.type_) && o.i_ < 0;
            if (an != bn) return false;
            uint64_t a = isSignedIntTag(type_) ? static_cast<uint64_t>(i_) : u_;
            uint64_t b = isSignedIntTag(o.type_) ? static_cast<uint64_t>(o.i_) : o.u_;
            return a == b;
        }
        // With a float on either side both are compared as doubles, so an Integer 1 equals a
        // Double 1.0.
        return toDouble() == o.toDouble();
    }
    // The string kinds are equal whenever their text is, whatever the tags.
    if (isString() && o.isString()) return s_ == o.s_;
    if (type_ != o.type_) return false;
    // Numeric and string pairs have already returned. Null equals Null here, unlike in SQL, and
    // Array and ByRef are compared by tag alone.
    switch (type_) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Array:
    case VarType::ByRef: return true;
    case VarType::Boolean: return i_ == o.i_;
    case VarType::Date: return d_ == o.d_;
    case VarType::Blob: return blob_ == o.blob_;
    default: return false;
    }
}

// Month and day are not checked here; parseDateText does that before it calls.
DateTime makeDate(int year, int month, int day)
{
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               kUnixEpochDay);
}

DateTime makeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    double t = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    double d = makeDate(year, month, day);
    // Before day 0 the time of day still counts forward from the date:
    // -1.25 is 1899-12-29 06:00.
    return d >= 0 ? d + t : d - t;
}

void decodeDateTime(DateTime v, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    // Truncating toward zero and taking the fraction without its sign undoes makeDateTime: -1.25
    // gives day -1 and 0.25, which is 06:00.
    double whole = std::trunc(v);
    double frac = std::fabs(v - whole);
    auto days = static_cast<int64_t>(whole);
    // Most times of day have no exact binary fraction, so the nearest second is taken rather than
    // the one below.
    auto secs = static_cast<int64_t>(std::llround(frac * 86400.0));
    if (secs >= 86400) {
        secs -= 86400;
        days += v >= 0 ? 1 : -1;
    }
    civilFromDays(days - kUnixEpochDay, year, month, day);
    hour = static_cast<int>(secs / 3600);
    minute = static_cast<int>(secs / 60 % 60);
    second = static_cast<int>(secs % 60);
}

std::string formatShortDateTime(DateTime v)
{
    text::DateTimeParts t;
    decodeDateTime(v, t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text::formatShortDateTime(t);
}

std::string formatIsoDate(DateTime v)
{
    int y, mo, d, h, mi, s;
    decodeDateTime(v, y, mo, d, h, mi, s);
    char buf[48];
    // The test uses the decoded fields, so a time that rounds to midnight prints as a bare date.
    if (h || mi || s)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
    return buf;
}

bool tryParseDateTime(const std::string& text, DateTime& out) { return parseDateText(text, out); }
bool tryParseNumber(const std::string& text, double& out) { return parseNumberText(text, out); }

DateTime localNow()
{
    struct timeval tv { };
    gettimeofday(&tv, nullptr);
    std::time_t t = tv.tv_sec;
    std::tm lt{};
    localtime_r(&t, &lt);
    DateTime d = makeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    // makeDateTime takes whole seconds, so the time is added here to keep the microseconds.
    double secs = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + tv.tv_usec / 1e6;
    return d + secs / 86400.0;
}

} // namespace db
