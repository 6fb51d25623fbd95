/*
 * Supplies the shared parts of a row source, lookup by name and a stepping seek, and the column
 * store's lookups, where an unknown field or a row past the end reads as an empty Value.
 */
#include "report/pipeline.h"

#include "text/strings.h"

namespace report {

DataPipeline::~DataPipeline() = default;

Value DataPipeline::fieldValue(std::string_view name) const
{
    int i = fieldIndex(name);
    return i < 0 ? Value() : fieldValue(i);
}

void DataPipeline::seek(std::size_t row)
{
    // A forward cursor can't step back, so an earlier row means restarting.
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
    // The first match wins, ignoring case.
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
