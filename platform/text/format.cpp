/*
 * Turns numbers and dates into text, and rounds doubles, by working on decimal digits instead of
 * binary arithmetic. A value is first printed in scientific form and read back as Digits; from
 * there one path builds text (roundedUnits, then a Decimal of integer and fraction strings) and
 * the other rebuilds a double through valueOf. Patterns are split at ';', parsed into sections and
 * cached per thread, and formatNumber picks the section only after rounding, so the sign and zero
 * tests see what will be printed. Dates take a separate path that walks the format once and
 * depends on letter order to tell months from minutes.
 */
#include "text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace text {

namespace {

// Significant decimal digits of a positive finite value: the digits d0 d1 ...
// (no trailing zeros) and the power of ten of d0.
struct Digits {
    // Digit characters without a terminator, so they are always used together with n.
    char d[48];
    int n = 0;
    int exp = 0;
};

// Reads "d.ddde[+-]xx" into digits.
void readScientific(Digits& g, const char* b, const char* e)
{
    g.n = 0;
    const char* p = b;
    // The loop passes over the decimal point because only '0' to '9' are stored, and digits beyond
    // the array's size are dropped.
    for (; p < e && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && g.n < static_cast<int>(sizeof g.d)) g.d[g.n++] = *p;
    g.exp = 0;
    if (p < e) {
        const char* x = p + 1;
        if (x < e && *x == '+') ++x; // from_chars takes a '-' only
        std::from_chars(x, e, g.exp);
    }
    while (g.n > 1 && g.d[g.n - 1] == '0') --g.n;
}

// A double holds 15 significant decimal digits reliably; what follows is
// binary noise of the arithmetic that made it (20.647 * 34.5 comes out as
// 712.32149999999990 where the decimal product is 712.3215).  Rounding and
// cutting look at those 15 digits, as decimal arithmetic would.
Digits digitsOf(double a)
{
    Digits g;
    char buf[64];
    // Precision 14 counts the digits after the point; with the one before it that makes 15.
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    readScientific(g, buf, r.ptr);
    return g;
}

// A long double that a double can hold exactly takes the 15-digit path, so both types print alike;
// any other value is read to 18 significant digits.
Digits digitsOf(long double a)
{
    const double asDouble = static_cast<double>(a);
    if (static_cast<long double>(asDouble) == a) return digitsOf(asDouble);
    Digits g;
    char buf[80];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 17);
    readScientific(g, buf, r.ptr);
    return g;
}

// The digits of the value rounded at `places` decimals (negative: tens,
// hundreds...), half away from zero; the value is the result times
// 10^-places.  "0" when nothing is left.
std::string roundedUnits(const Digits& g, int places)
{
    // Number of leading digits that survive. For 712.3215 (exp 2) at 3 places it is 6: "712321" is
    // kept, the next digit '5' rounds it up to "712322", which stands for 712.322.
    const int keep = g.exp + 1 + places;
    // Here the value is below a tenth of the last kept unit, so it cannot round up to one.
    if (keep < 0) return "0";
    // Nothing to round: zeros fill the missing places, so 1200 (digits "12", exp 3) at 2 places
    // gives "120000".
    if (keep >= g.n) {
        std::string r(g.d, static_cast<std::size_t>(g.n));
        r.append(static_cast<std::size_t>(keep - g.n), '0');
        return r;
    }
    const bool up = g.d[keep] >= '5';
    // With keep at 0 the first digit alone decides; the "0" gives the increment something to act
    // on, so 0.6 at 0 places becomes "1".
    std::string r = keep == 0 ? std::string("0") : std::string(g.d, static_cast<std::size_t>(keep));
    if (up) {
        std::size_t i = r.size();
        while (i > 0 && r[i - 1] == '9') r[--i] = '0';
        // Every digit was a 9 and is now 0, so the carry needs a new digit in front: "99" becomes
        // "100".
        if (i == 0)
            r.insert(r.begin(), '1');
        else
            ++r[i - 1];
    }
    return r;
}

// The value of the digits d[0..n) whose first one stands at 10^exp, read
// back without building any text on the heap (ROUND runs once per row).
double valueOf(const char* d, int n, int exp)
{
    char buf[80];
    char* p = std::copy(d, d + n, buf);
    *p++ = 'e';
    // The digits are written as a whole number, so the exponent is moved to the last digit:
    // "7123215" with exp 2 becomes 7123215e-4.
    p = std::to_chars(p, buf + sizeof buf, exp - n + 1).ptr;
    double r = 0;
    std::from_chars(buf, p, r);
    return r;
}

// The value rounded half away from zero after `keep` (< g.n) significant
// digits.
double roundedValue(const Digits& g, int keep)
{
    if (keep < 0) return 0.0;
    // 0.06 at 1 place has no digit to keep, but its '6' rounds up to a single 1 one position
    // higher, giving 0.1.
    if (keep == 0) return g.d[0] >= '5' ? valueOf("1", 1, g.exp + 1) : 0.0;
    char d[48];
    std::copy(g.d, g.d + keep, d);
    if (g.d[keep] >= '5') {
        int i = keep;
        while (i > 0 && d[i - 1] == '9') d[--i] = '0';
        if (i == 0) // 99.5 -> 100: one more digit in front
            return valueOf("1", 1, g.exp + 1);
        // The trailing nines are already zeros, so this digit is below 9 and the increment stays a
        // digit.
        ++d[i - 1];
    }
    return valueOf(d, keep, g.exp);
}

template <typename F> Decimal roundAny(F v, int decimals)
{
    Decimal out;
    // Unlike roundTo, negative places are not supported here; they count as 0, which also keeps
    // the cast to size_t below valid.
    decimals = std::max(decimals, 0);
    const bool neg = v < 0;
    const F a = neg ? -v : v;
    std::string units = "0";
    // Only finite non-zero values have digits to read; anything else keeps the "0" set above.
    if (a != 0 && std::isfinite(a)) units = roundedUnits(digitsOf(a), decimals);
    const std::size_t d = static_cast<std::size_t>(decimals);
    // Leaves at least one digit before the point: 0.05 at 2 decimals has units "5", padded to
    // "005" and split into "0" and "05".
    if (units.size() <= d) units.insert(units.begin(), d + 1 - units.size(), '0');
    out.integer = units.substr(0, units.size() - d);
    out.fraction = units.substr(units.size() - d);
    const auto nz = out.integer.find_first_not_of('0');
    out.integer = nz == std::string::npos ? std::string("0") : out.integer.substr(nz);
    // The sign is decided after rounding, so -0.001 at 2 decimals gives 0.00 without a minus.
    out.negative = neg && !out.isZero();
    return out;
}

void appendGrouped(std::string& out, std::string_view digits, std::string_view thousands)
{
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: for
        // 1234567 before the 2 and before the 5.
        if (!thousands.empty() && i > 0 && (n - i) % 3 == 0) out += thousands;
        out += digits[i];
    }
}

template <typename F> std::string fixedAny(F v, int decimals, const Separators& s, bool group)
{
    const Decimal r = roundAny(v, decimals);
    std::string out;
    if (r.negative) out += '-';
    appendGrouped(out, r.integer, group ? std::string_view(s.thousands) : std::string_view());
    if (!r.fraction.empty()) {
        out += s.decimal;
        out += r.fraction;
    }
    return out;
}

// ---------------------------------------------------------------- patterns

struct Section {
    std::string prefix, suffix;
    bool grouping = false;
    int minInt = 0;
    // maxDec counts the placeholders after the point and minDec is the position of the last '0'
    // among them: "0.0#" gives 1 and 2, "0.#0" gives 2 and 2.
    int minDec = 0, maxDec = 0;
    bool hasDigits = false;
};

// Splits the pattern into sections at ';' outside quotes.
std::vector<std::string> sections(std::string_view p)
{
    // Starting with one empty section means the result is never empty, so patternOf can read the
    // first one unchecked.
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : p) {
        if (quote) {
            if (c == quote) quote = 0;
            // Quotes stay in the section text because parseSection needs them to tell literals
            // from placeholders.
            out.back() += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out.back() += c;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// Moves one way from prefix to number to suffix. Once the number has ended, later placeholders are
// plain text: "0 0" prints the digits followed by " 0".
Section parseSection(const std::string& s)
{
    Section r;
    enum { Pre, Num, Post } state = Pre;
    bool afterPoint = false;
    char quote = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                (state == Pre ? r.prefix : r.suffix) += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            if (state == Num) state = Post;
            continue;
        }
        bool numChar = c == '0' || c == '#' || ((c == ',' || c == '.') && state != Post);
        // ',' and '.' count as pattern characters only next to digit placeholders
        if ((c == ',' || c == '.') && state == Pre) {
            // Looks past further commas and points for a placeholder: ".00" starts a number, while
            // the point in "No. 0" is followed by a space and stays in the prefix.
            bool digitAhead = false;
            for (std::size_t k = i + 1; k < s.size() && !digitAhead; ++k) {
                if (s[k] == '0' || s[k] == '#')
                    digitAhead = true;
                else if (s[k] != ',' && s[k] != '.')
                    break;
            }
            numChar = digitAhead;
        }
        if (numChar && state != Post) {
            state = Num;
            r.hasDigits = true;
            if (c == ',')
                r.grouping = true;
            else if (c == '.')
                afterPoint = true;
            else if (afterPoint) {
                ++r.maxDec;
                if (c == '0') r.minDec = r.maxDec;
            } else if (c == '0')
                ++r.minInt;
        } else {
            if (state == Num) state = Post;
            (state == Pre ? r.prefix : r.suffix) += c;
        }
    }
    return r;
}

// A pattern taken apart once: reports print the same few patterns on every row.
struct Pattern {
    Section pos;
    std::optional<Section> neg, zero; // their sections, when given and not empty
};

// is_transparent, together with equal_to<>, lets the cache be searched by string_view, so a hit
// builds no std::string.
struct PatternHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The reference points into this thread's cache. Adding entries leaves it valid, but the clear()
// below does not, so a caller must be done with it before asking for another pattern.
const Pattern& patternOf(std::string_view text)
{
    thread_local std::unordered_map<std::string, Pattern, PatternHash, std::equal_to<>> cache;
    auto it = cache.find(text);
    if (it != cache.end()) return it->second;
    if (cache.size() >= 256) // patterns made up on the fly: keep it small
        cache.clear();
    const auto secs = sections(text);
    Pattern p;
    p.pos = parseSection(secs[0]);
    // An empty section counts as not given, and the positive one is then used in its place.
    if (secs.size() >= 2 && !secs[1].empty()) p.neg = parseSection(secs[1]);
    if (secs.size() >= 3 && !secs[2].empty()) p.zero = parseSection(secs[2]);
    return cache.emplace(std::string(text), std::move(p)).first->second;
}

// A section's text for the rounded digits: sign, prefix, digits, suffix.
struct Seps {
    std::string_view decimal, thousands;
};

std::string sectionText(bool minus, const Decimal& r, const Section& sec, const Seps& s)
{
    std::string_view ip = r.integer, fp = r.fraction;
    if (static_cast<int>(fp.size()) > sec.maxDec)
        fp = fp.substr(0, static_cast<std::size_t>(sec.maxDec)); // a zero section's own decimals
    while (static_cast<int>(fp.size()) > sec.minDec && !fp.empty() && fp.back() == '0') fp.remove_suffix(1);
    // Without a '0' before the point a zero integer part disappears: "#.##" prints 0.5 as ".5".
    if (ip == "0" && sec.minInt == 0) ip = {};
    const std::size_t minInt = static_cast<std::size_t>(std::max(sec.minInt, 0));
    const std::size_t pad = ip.size() < minInt ? minInt - ip.size() : 0;
    std::string out;
    out.reserve(1 + sec.prefix.size() + ip.size() + pad + ip.size() / 3 * s.thousands.size() + s.decimal.size() +
                fp.size() + sec.suffix.size());
    if (minus) out += '-';
    out += sec.prefix;
    const std::size_t n = ip.size() + pad;
    for (std::size_t i = 0; i < n; ++i) {
        // Padding zeros are grouped like real digits: "000,000" prints 1234 as "001,234" when the
        // separator is a comma.
        if (sec.grouping && i > 0 && (n - i) % 3 == 0) out += s.thousands;
        out += i < pad ? '0' : ip[i - pad];
    }
    // The decimal separator goes with the fraction, so "0.##" prints 5 as "5".
    if (!fp.empty()) {
        out += s.decimal;
        out += fp;
    }
    out += sec.suffix;
    return out;
}

// Pads to two digits but never cuts: 7 gives "07", 123 stays "123".
std::string two(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

} // namespace

bool Decimal::isZero() const
{
    return integer.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
}

Decimal roundDecimal(double v, int decimals) { return roundAny(v, decimals); }
Decimal roundDecimal(long double v, int decimals) { return roundAny(v, decimals); }

// Both give the number of the value's first 15 significant digits when there
// is nothing to round or cut, so a sum's binary noise is gone either way; and
// neither builds text on the heap (the dialect's ROUND runs once per row).
double roundTo(double v, int places)
{
    if (!std::isfinite(v) || v == 0) return v;
    const Digits g = digitsOf(std::fabs(v));
    const int keep = g.exp + 1 + places;
    // roundedValue reads the digit at keep, so it is called only when that digit exists. 1250 at
    // -2 places keeps "12", sees '5' and gives 1300; -1250 gives -1300.
    const double r = keep >= g.n ? valueOf(g.d, g.n, g.exp) : roundedValue(g, keep);
    return v < 0 ? -r : r;
}

double truncateTo(double v, int places)
{
    if (!std::isfinite(v) || v == 0) return v;
    const Digits g = digitsOf(std::fabs(v));
    const int keep = g.exp + 1 + places;
    if (keep <= 0) return 0.0;
    // Cutting works on the 15-digit form too: 4.35 * 100, stored as 434.99999999999994, cuts to
    // 435 at 0 places rather than 434.
    const double r = valueOf(g.d, std::min(keep, g.n), g.exp);
    return v < 0 ? -r : r;
}

std::string formatFixed(double v, int decimals, const Separators& s, bool group)
{
    return fixedAny(v, decimals, s, group);
}

std::string formatFixed(long double v, int decimals, const Separators& s, bool group)
{
    return fixedAny(v, decimals, s, group);
}

std::string formatNumber(double v, std::string_view pattern, const Separators& s)
{
    return formatNumber(v, pattern, s.decimal, s.thousands);
}

std::string formatNumber(double v, std::string_view pattern, std::string_view decimal, std::string_view thousands)
{
    if (pattern.empty() || !std::isfinite(v))
        return formatGeneral(v, Separators{std::string(decimal), std::string(thousands)});
    const Seps s{decimal, thousands};
    const Pattern& p = patternOf(pattern);
    const Section& pos = p.pos;
    // A positive section without placeholders is the whole answer for every finite value; the
    // other sections are not consulted.
    if (!pos.hasDigits) return pos.prefix + pos.suffix;
    // Rounded before a section is chosen: -0.004 under "0.00;(0.00);none" is zero by now and
    // prints "none".
    const Decimal r = roundDecimal(v, pos.maxDec);
    // The zero section applies to a value that prints as zero.
    if (r.isZero()) {
        if (p.zero) {
            const Section& z = *p.zero;
            return z.hasDigits ? sectionText(false, roundDecimal(0.0, z.maxDec), z, s) : z.prefix + z.suffix;
        }
        return sectionText(false, r, pos, s);
    }
    if (r.negative) {
        if (p.neg) {
            const Section& n = *p.neg;
            if (!n.hasDigits) return n.prefix + n.suffix;
            // No minus is added, since the negative section carries its own sign marks. With
            // different decimals the original value is rounded again, so -1.25 under "0;(0.00)"
            // gives "(1.25)" and not "(1.00)".
            return sectionText(false, n.maxDec == pos.maxDec ? r : roundDecimal(-v, n.maxDec), n, s);
        }
        return sectionText(true, r, pos, s);
    }
    return sectionText(false, r, pos, s);
}

std::string formatGeneral(double v, const Separators& s)
{
    char buf[64];
    // General form may choose an exponent, so 1e20 comes out as "1e+20". The thousands separator
    // is not used here.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string t(buf, res.ptr); // 15 digits always fit
    if (auto dot = t.find('.'); dot != std::string::npos) t.replace(dot, 1, s.decimal);
    return t;
}

std::string formatDateTime(const DateTimeParts& t, std::string_view f)
{
    std::string out;
    // Set by an hour field and cleared by the next field, so the 'm' in "hh:mm" means minutes and
    // the one in "dd/mm" the month.
    bool lastWasHour = false;
    std::size_t i = 0;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Counts the repeats of a letter from i, in either case, without moving i; each branch moves
    // it afterwards.
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < f.size() && lower(f[i + n]) == c) ++n;
        return n;
    };
    while (i < f.size()) {
        const char c = lower(f[i]);
        if (f[i] == '"' || f[i] == '\'') {
            const char q = f[i++];
            while (i < f.size() && f[i] != q) out += f[i++];
            // Steps over the closing quote. When there is none the rest was copied as text and i
            // ends past the size, which the loop condition accepts.
            ++i;
            continue;
        }
        std::size_t n = 0;
        switch (c) {
        case 'y':
            n = run('y');
            if (n >= 3) {
                char b[16];
                std::snprintf(b, sizeof b, "%04d", t.year);
                out += b;
            } else {
                out += two(t.year % 100);
            }
            break;
        case 'm':
            n = run('m');
            if (lastWasHour)
                out += n >= 2 ? two(t.minute) : std::to_string(t.minute);
            else
                out += n >= 2 ? two(t.month) : std::to_string(t.month);
            // Only the first 'm' run after an hour is minutes; a later one is the month again.
            lastWasHour = false;
            i += n;
            continue;
        case 'd':
            n = run('d');
            out += n >= 2 ? two(t.day) : std::to_string(t.day);
            break;
        case 'h':
            n = run('h');
            out += n >= 2 ? two(t.hour) : std::to_string(t.hour);
            lastWasHour = true;
            i += n;
            continue;
        case 'n':
            n = run('n');
            out += n >= 2 ? two(t.minute) : std::to_string(t.minute);
            break;
        case 's':
            n = run('s');
            out += n >= 2 ? two(t.second) : std::to_string(t.second);
            break;
        default:
            out += f[i];
            ++i;
            continue; // separators keep an hour pending for "hh:mm"
        }
        lastWasHour = false;
        i += n;
    }
    return out;
}

std::string formatShortDateTime(const DateTimeParts& t)
{
    char buf[64];
    if (t.hasTime())
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                      t.second);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
    return buf;
}

} // namespace text
