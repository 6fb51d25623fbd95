/*
 * Turns a report value into a number or a text and compares two values, each time branching on the
 * stored kind.
 */
#include "report/value.h"
#include "text/strings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace report {

double Value::toNumber() const
{
    switch (kind_) {
    case Kind::Number: return number_;
    case Kind::Text: {
        double v = 0;
        const char* b = text_.data();
        const char* e = b + text_.size();
        while (b < e && *b == ' ') ++b;
        // Parsing stops at the first character that doesn't fit, so "12.5 kg" gives 12.5 and "abc"
        // gives 0. from_chars skips no blanks itself.
        auto r = std::from_chars(b, e, v);
        return r.ec == std::errc() ? v : 0;
    }
    case Kind::Null: break;
    }
    return 0;
}

std::string Value::toText() const
{
    switch (kind_) {
    case Kind::Text: return text_;
    case Kind::Number: {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, number_);
        return std::string(buf, r.ptr);
    }
    case Kind::Null: break;
    }
    return {};
}

bool Value::operator==(const Value& o) const
{
    // Kinds are compared first, so the number 5 and the text "5" differ.
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Null: return true;
    case Kind::Number: return number_ == o.number_;
    case Kind::Text: return text_ == o.text_;
    }
    return false;
}

} // namespace report
