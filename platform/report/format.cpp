#include "report/format.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace report {

namespace {

struct Section {
    std::string prefix, suffix;
    bool grouping = false;
    int minInt = 0;
    int minDec = 0, maxDec = 0;
    bool hasDigits = false;
};

// Splits the pattern into sections at ';' outside quotes.
std::vector<std::string> sections(const std::string& p)
{
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : p) {
        if (quote) {
            if (c == quote)
                quote = 0;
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

Section parse(const std::string& s)
{
    Section r;
    enum { Pre, Num, Post } state = Pre;
    bool afterPoint = false;
    char quote = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                (state == Pre ? r.prefix : r.suffix) += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            if (state == Num)
                state = Post;
            continue;
        }
        bool numChar = c == '0' || c == '#' || ((c == ',' || c == '.') && state != Post);
        // ',' and '.' count as pattern characters only next to digit placeholders
        if ((c == ',' || c == '.') && state == Pre) {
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
                if (c == '0')
                    r.minDec = r.maxDec;
            } else if (c == '0')
                ++r.minInt;
        } else {
            if (state == Num)
                state = Post;
            (state == Pre ? r.prefix : r.suffix) += c;
        }
    }
    return r;
}

// Appends the digits of a non-negative value in a section to `out`.  The
// decimals are exactly rounded (what "%.*f" prints), without the cost of
// printf.
void appendDigits(std::string& out, double a, const Section& sec, const FormatSettings& s)
{
    char buf[400];
    std::string_view t;
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, sec.maxDec);
    if (res.ec == std::errc()) {
        t = std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
    } else {
        const int n = std::snprintf(buf, sizeof buf, "%.*f", sec.maxDec, a);
        t = std::string_view(buf, static_cast<std::size_t>(std::clamp(n, 0, int(sizeof buf) - 1)));
    }
    std::string_view ip = t, fp;
    if (auto dot = t.find('.'); dot != std::string_view::npos) {
        ip = t.substr(0, dot);
        fp = t.substr(dot + 1);
    }
    while (static_cast<int>(fp.size()) > sec.minDec && !fp.empty() && fp.back() == '0')
        fp.remove_suffix(1);
    if (ip == "0" && sec.minInt == 0)
        ip = {};
    const std::size_t minInt = static_cast<std::size_t>(std::max(sec.minInt, 0));
    const std::size_t pad = ip.size() < minInt ? minInt - ip.size() : 0;
    const std::size_t n = ip.size() + pad;
    out.reserve(out.size() + n + n / 3 * s.thousandSeparator.size() + s.decimalSeparator.size() + fp.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (sec.grouping && i > 0 && (n - i) % 3 == 0)
            out += s.thousandSeparator;
        out += i < pad ? '0' : ip[i - pad];
    }
    if (!fp.empty()) {
        out += s.decimalSeparator;
        out += fp;
    }
}

// A section's text for `a`: prefix, digits, suffix.
std::string sectionText(const std::string& sign, double a, const Section& sec, const FormatSettings& s)
{
    std::string out;
    out.reserve(sign.size() + sec.prefix.size() + 24 + sec.suffix.size());
    out += sign;
    out += sec.prefix;
    appendDigits(out, a, sec, s);
    out += sec.suffix;
    return out;
}

// Fifteen significant digits, no trailing zeros: "%.15g", without printf.
std::string shortest(double v, const FormatSettings& s)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string t = res.ec == std::errc() ? std::string(buf, res.ptr) : std::to_string(v);
    if (auto dot = t.find('.'); dot != std::string::npos)
        t.replace(dot, 1, s.decimalSeparator);
    return t;
}

} // namespace

namespace {

// A pattern taken apart once: reports print the same few patterns on
// every row.
struct Pattern {
    Section pos;
    std::optional<Section> neg, zero;   // their sections, when given and not empty
    double scale = 1;                   // 10 to the positive section's decimals
};

const Pattern& patternOf(const std::string& text)
{
    thread_local std::unordered_map<std::string, Pattern> cache;
    auto it = cache.find(text);
    if (it != cache.end())
        return it->second;
    if (cache.size() >= 256)   // patterns made up on the fly: keep it small
        cache.clear();
    const auto secs = sections(text);
    Pattern p;
    p.pos = parse(secs[0]);
    if (secs.size() >= 2 && !secs[1].empty())
        p.neg = parse(secs[1]);
    if (secs.size() >= 3 && !secs[2].empty())
        p.zero = parse(secs[2]);
    p.scale = std::pow(10.0, p.pos.maxDec);
    return cache.emplace(text, std::move(p)).first->second;
}

} // namespace

std::string formatNumber(double v, const std::string& pattern, const FormatSettings& s)
{
    if (pattern.empty() || !std::isfinite(v))
        return shortest(v, s);
    const Pattern& p = patternOf(pattern);
    const Section& pos = p.pos;
    if (!pos.hasDigits)
        return pos.prefix + pos.suffix;
    // The zero section applies to a value that prints as zero.
    bool zero = std::round(std::fabs(v) * p.scale) == 0;
    if (zero && p.zero) {
        const Section& z = *p.zero;
        return z.hasDigits ? sectionText({}, 0, z, s) : z.prefix + z.suffix;
    }
    if (v < 0 && !zero) {
        if (p.neg) {
            const Section& n = *p.neg;
            if (!n.hasDigits)
                return n.prefix + n.suffix;
            return sectionText({}, -v, n, s);
        }
        static const std::string minus = "-";
        return sectionText(minus, -v, pos, s);
    }
    return sectionText({}, std::fabs(v), pos, s);
}

std::string formatDateTime(const DateTime& t, const std::string& f)
{
    auto two = [](int v) {
        char b[16];
        std::snprintf(b, sizeof b, "%02d", v);
        return std::string(b);
    };
    std::string out;
    bool lastWasHour = false;
    std::size_t i = 0;
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < f.size() && std::tolower(static_cast<unsigned char>(f[i + n])) == c)
            ++n;
        return n;
    };
    while (i < f.size()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
        if (f[i] == '"' || f[i] == '\'') {
            char q = f[i++];
            while (i < f.size() && f[i] != q)
                out += f[i++];
            ++i;
            continue;
        }
        std::size_t n = 0;
        switch (c) {
        case 'y':
            n = run('y');
            out += n >= 3 ? std::to_string(t.year) : two(t.year % 100);
            break;
        case 'm':
            n = run('m');
            if (lastWasHour)
                out += n >= 2 ? two(t.minute) : std::to_string(t.minute);
            else
                out += n >= 2 ? two(t.month) : std::to_string(t.month);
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
            n = 1;
            i += n;
            continue;   // separators keep an hour pending for "hh:mm"
        }
        lastWasHour = false;
        i += n;
    }
    return out;
}

DateTime currentDateTime()
{
    QDateTime now = QDateTime::currentDateTime();
    QDate d = now.date();
    QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

FormatSettings FormatSettings::system()
{
    FormatSettings s;
    QLocale l;
    s.decimalSeparator = l.decimalPoint().toStdString();
    s.thousandSeparator = l.groupSeparator().toStdString();
    if (l.language() == QLocale::C) {   // no locale configured: the ERP's own
        s.decimalSeparator = ",";
        s.thousandSeparator = ".";
    }
    return s;
}

} // namespace report
