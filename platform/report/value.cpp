#include "report/value.h"
#include "report/pipeline.h"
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
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Null: return true;
    case Kind::Number: return number_ == o.number_;
    case Kind::Text: return text_ == o.text_;
    }
    return false;
}

DataPipeline::~DataPipeline() = default;

Value DataPipeline::fieldValue(std::string_view name) const
{
    int i = fieldIndex(name);
    return i < 0 ? Value() : fieldValue(i);
}

void DataPipeline::seek(std::size_t row)
{
    if (position() > row) first();
    while (!eof() && position() < row) next();
}

void ColumnPipeline::addColumn(std::string name, std::vector<Value> values)
{
    names_.push_back(std::move(name));
    columns_.push_back(std::move(values));
}

std::size_t ColumnPipeline::rowCount() const { return columns_.empty() ? 0 : columns_.front().size(); }

int ColumnPipeline::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (text::equalsIgnoreCase(names_[i], name)) return static_cast<int>(i);
    }
    return -1;
}

Value ColumnPipeline::fieldValue(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= columns_.size()) return {};
    const auto& c = columns_[static_cast<std::size_t>(index)];
    return row_ < c.size() ? c[row_] : Value();
}

} // namespace report
