// The small value type a report reads from its data pipeline.
#pragma once

#include <string>
#include <utility>

namespace report {

// Null, a number or a text (UTF-8).  Dates reach the engine already as text
// or as numbers; the engine only formats numbers and prints texts.
class Value {
public:
    enum class Kind { Null, Number, Text };

    Value() = default;
    Value(double n) : kind_(Kind::Number), number_(n) { }
    Value(int n) : kind_(Kind::Number), number_(n) { }
    Value(long long n) : kind_(Kind::Number), number_(static_cast<double>(n)) { }
    Value(std::string s) : kind_(Kind::Text), text_(std::move(s)) { }
    Value(const char* s) : kind_(Kind::Text), text_(s) { }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isText() const { return kind_ == Kind::Text; }

    // Number of a number; a text that reads as a number (with '.' as the
    // decimal point) gives that number; anything else gives 0.
    double toNumber() const;
    // Text of a text; a number as its shortest exact decimal ('.' point);
    // "" for null.
    std::string toText() const;
    // The text of a text value, without a copy; "" for the others.
    const std::string& text() const { return text_; }

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    Kind kind_ = Kind::Null;
    double number_ = 0;
    std::string text_;
};

} // namespace report
