/*
 * Walks a query's rows with a row number of its own and turns cells into report values. Bounds are
 * checked against the current row count, so a row number left too high by a reopened query reads
 * as the end.
 */
#include "data/QueryPipeline.h"

#include <algorithm>

QueryPipeline::QueryPipeline(db::Query* query) : rows_(query) { }

QueryPipeline::~QueryPipeline() = default;

void QueryPipeline::setQuery(db::Query* query)
{
    rows_.setQuery(query);
    row_ = 0;
}

// A negative count is raised to 0 before the cast, which would turn -1 into a huge unsigned
// number.
std::size_t QueryPipeline::rowCount() const { return static_cast<std::size_t>(std::max(0, rows_.rowCount())); }

void QueryPipeline::first() { row_ = 0; }

void QueryPipeline::next()
{
    // Stops one past the last row: with 3 rows, row_ goes 0, 1, 2, 3 and stays there.
    if (row_ < rowCount()) ++row_;
}

bool QueryPipeline::eof() const { return row_ >= rowCount(); }

// The row count can shrink under the cursor when the query is reopened.
std::size_t QueryPipeline::position() const { return std::min(row_, rowCount()); }

void QueryPipeline::seek(std::size_t row) { row_ = std::min(row, rowCount()); }

int QueryPipeline::fieldIndex(std::string_view name) const { return rows_.columnIndex(name); }

report::Value QueryPipeline::fieldValue(int index) const
{
    if (row_ >= rowCount()) return {};
    const data::CellValue v = rows_.value(static_cast<int>(row_), index);
    switch (v.kind()) {
    case data::CellValue::Kind::Null: return {};
    case data::CellValue::Kind::Integer: return v.asInteger();
    case data::CellValue::Kind::Real: return v.asNumber();
    case data::CellValue::Kind::Date: return data::dateText(v.asNumber(), dateFormat_);
    case data::CellValue::Kind::Text:
    case data::CellValue::Kind::Bytes: return v.asText();
    }
    return {};
}
