/*
 * Breaks text into lines and joins them again, and finds name=value entries by scanning those
 * lines from the top, so they keep their order.
 */
#include "db/params.h"

#include "text/strings.h"

namespace db {

namespace {
bool sameText(const std::string& a, const std::string& b) { return text::equalsIgnoreCase(a, b); }
} // namespace

// ---------------------------------------------------------------- text lines

Lines splitLines(const std::string& text)
{
    Lines out;
    std::string cur;
    bool pending = false; // text since the last break
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            out.push_back(std::move(cur));
            // A moved-from string has unspecified content, so it is emptied before the next line
            // is gathered.
            cur.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
            pending = true;
        }
    }
    // Text after the last break is still a line: "a\nb" gives two, while "a\n\n" gives "a" and an
    // empty one.
    if (pending) out.push_back(std::move(cur));
    return out;
}

std::string joinLines(const Lines& lines, const std::string& lineBreak)
{
    std::string out;
    size_t n = 0;
    for (const auto& l : lines) n += l.size() + lineBreak.size();
    out.reserve(n);
    for (const auto& l : lines) {
        out += l;
        out += lineBreak;
    }
    return out;
}

// ---------------------------------------------------------------- ParamList

namespace {
// Name of a name=value line ("" when the line has no '=': the whole line is the name).
std::string lineName(const std::string& line)
{
    auto p = line.find('=');
    return p == std::string::npos ? line : line.substr(0, p);
}
} // namespace

void ParamList::wipe()
{
    for (auto& line : lines_) {
        // Volatile keeps the compiler from dropping writes to memory that is about to be released.
        volatile char* p = line.data();
        for (size_t i = 0; i < line.size(); ++i) p[i] = 0;
    }
    lines_.clear();
}

bool ParamList::has(const std::string& name) const
{
    for (const auto& l : lines_)
        if (sameText(lineName(l), name)) return true;
    return false;
}

std::string ParamList::value(const std::string& name) const
{
    for (const auto& l : lines_) {
        if (sameText(lineName(l), name)) {
            // Cuts at the first '=', so "A=b=c" gives "b=c"; a line without '=' gives "" like a
            // missing name, and has() tells them apart.
            auto p = l.find('=');
            return p == std::string::npos ? std::string() : l.substr(p + 1);
        }
    }
    return {};
}

void ParamList::setValue(const std::string& name, const std::string& value)
{
    for (auto& l : lines_) {
        if (sameText(lineName(l), name)) {
            // Keeps the name as the line spells it: setting "user" on "User=x" changes only what
            // follows '='.
            l = lineName(l) + "=" + value;
            return;
        }
    }
    lines_.push_back(name + "=" + value);
}

} // namespace db
