#include "text/numbers.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace text {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a decimal text, when `s` is one as a whole.
struct Scanned {
    bool ok = false;
    bool negative = false;
    std::size_t mantissa = 0; // where the digits start, after the sign
    bool zero = false; // every digit is 0
    int magnitude = 0; // power of ten of the first significant digit
};

Scanned scan(std::string_view s, Exponent exponent)
{
    Scanned r;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        r.negative = s[i] == '-';
        ++i;
    }
    r.mantissa = i;
    std::size_t digits = 0;
    int intSignificant = 0, fractionZeros = 0;
    bool seenNonZero = false;
    for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
        seenNonZero = seenNonZero || s[i] != '0';
        if (seenNonZero && intSignificant < 100000) ++intSignificant;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i, ++digits) {
            if (!seenNonZero && s[i] == '0' && fractionZeros < 100000) ++fractionZeros;
            seenNonZero = seenNonZero || s[i] != '0';
        }
    }
    if (digits == 0) return r;
    int exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        if (exponent == Exponent::Refused) return r;
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        std::size_t expDigits = 0;
        for (; i < s.size() && isDigit(s[i]); ++i, ++expDigits) exp = std::min(exp * 10 + (s[i] - '0'), 1000000);
        if (expDigits == 0) return r;
        if (expNegative) exp = -exp;
    }
    if (i != s.size()) return r;
    r.zero = !seenNonZero;
    r.magnitude = (intSignificant > 0 ? intSignificant - 1 : -fractionZeros - 1) + exp;
    r.ok = true;
    return r;
}

template <typename... Format> std::string written(double v, Format... format)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, format...);
    return std::string(buf, r.ptr);
}

} // namespace

std::optional<double> readDecimal(std::string_view s, Exponent exponent)
{
    const Scanned sc = scan(s, exponent);
    if (!sc.ok) return std::nullopt;
    if (sc.zero) // whatever its exponent
        return sc.negative ? -0.0 : 0.0;
    const char* first = s.data() + sc.mantissa;
    const char* last = s.data() + s.size();
    double v = 0;
    const auto r = std::from_chars(
        first, last, v, exponent == Exponent::Allowed ? std::chars_format::general : std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) {
        if (sc.magnitude >= 0) return std::nullopt; // beyond the largest double
        v = 0; // below the smallest one
    } else if (r.ec != std::errc() || r.ptr != last) {
        return std::nullopt;
    }
    return sc.negative ? -v : v;
}

std::optional<long long> readInteger(std::string_view s)
{
    std::size_t i = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) i = 1;
    if (i == s.size() || !std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(), isDigit))
        return std::nullopt;
    // from_chars takes a '-' only; the digits are checked above
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    long long v = 0;
    const auto r = std::from_chars(first, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

WholeNumber readWholeNumber(std::string_view s, std::int64_t min, std::int64_t max, std::int64_t& out)
{
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return WholeNumber::NotWholeNumber;
    // The magnitude, up to 2^63 (the magnitude of INT64_MIN); past it the
    // digits are still checked but the value is out of range.
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 63;
    std::uint64_t magnitude = 0;
    bool tooLarge = false;
    for (char c : s) {
        if (c < '0' || c > '9') return WholeNumber::NotWholeNumber;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (!tooLarge && magnitude > (kLimit - d) / 10) tooLarge = true;
        if (!tooLarge) magnitude = magnitude * 10 + d;
    }
    if (tooLarge || (!negative && magnitude == kLimit)) return WholeNumber::OutOfRange;
    const std::int64_t v = negative ? (magnitude == kLimit ? INT64_MIN : -static_cast<std::int64_t>(magnitude))
                                    : static_cast<std::int64_t>(magnitude);
    if (v < min || v > max) return WholeNumber::OutOfRange;
    out = v;
    return WholeNumber::Read;
}

std::string decimalText(double v) { return written(v); }

std::string significantText(double v, int digits)
{
    return written(v, std::chars_format::general, std::clamp(digits, 1, 17));
}

} // namespace text
