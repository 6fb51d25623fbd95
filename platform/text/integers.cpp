#include "text/integers.h"

namespace text {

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

} // namespace text
