#include "text/secrets.h"

#include "text/strings.h"

#include <algorithm>
#include <vector>

namespace text {

namespace {

struct Span {
    size_t begin, end; // [begin, end) of a password in the name
};

// Where the passwords of a name are.
std::vector<Span> passwordSpans(std::string_view name)
{
    std::vector<Span> out;
    // "user:password@host": in a URI the authority after "scheme://", else
    // the name's start; the password ends at the last '@' before any query.
    const size_t scheme = name.find("://");
    const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t query = name.find_first_of("?#", start);
    const std::string_view authority = name.substr(start, query == std::string_view::npos ? name.npos : query - start);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const size_t colon = authority.substr(0, at).find(':');
        if (colon != std::string_view::npos && colon + 1 < at) out.push_back({start + colon + 1, start + at});
    }
    // "password=value": up to '&' (URI) or a blank (keyword/value text), or
    // the closing quote of a quoted value.
    const std::string upper = toUpperAscii(name);
    for (size_t p = upper.find("PASSWORD"); p != std::string::npos; p = upper.find("PASSWORD", p + 1)) {
        size_t v = p + 8;
        while (v < name.size() && isBlank(name[v])) ++v;
        if (v >= name.size() || name[v] != '=') continue;
        ++v;
        while (v < name.size() && isBlank(name[v])) ++v;
        size_t e = v;
        if (v < name.size() && name[v] == '\'') {
            for (e = v + 1; e < name.size() && name[e] != '\''; ++e)
                if (name[e] == '\\') ++e;
            e = std::min(e + 1, name.size());
        } else {
            while (e < name.size() && name[e] != '&' && name[e] != '#' && !isBlank(name[e])) ++e;
        }
        if (e > v) out.push_back({v, e});
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

void replaceAll(std::string& s, std::string_view what, std::string_view with)
{
    if (what.empty()) return;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
}

} // namespace

std::string maskedDatabaseName(std::string_view name)
{
    // The two kinds of span may overlap: the characters are marked first.
    std::vector<bool> secret(name.size(), false);
    for (const Span& s : passwordSpans(name))
        for (size_t i = s.begin; i < s.end; ++i) secret[i] = true;
    std::string out;
    size_t from = 0;
    while (from < name.size()) {
        if (!secret[from]) {
            out += name[from++];
            continue;
        }
        while (from < name.size() && secret[from]) ++from;
        out += "***";
    }
    return out;
}

std::string withoutSecretsOf(std::string_view message, std::string_view name)
{
    std::string out(message);
    const std::string masked = maskedDatabaseName(name);
    if (masked != name) replaceAll(out, name, masked);
    for (const Span& s : passwordSpans(name)) {
        const std::string_view raw = name.substr(s.begin, s.end - s.begin);
        for (const std::string& secret : {std::string(raw), percentDecoded(raw)})
            if (secret.size() >= 4) replaceAll(out, secret, "***");
    }
    return out;
}

} // namespace text
