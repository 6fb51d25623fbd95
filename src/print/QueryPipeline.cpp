/*
 * Lets a report read a query's records by row number: the cursor is kept here in row_ and cells
 * are fetched by row, so moving it does not move the query. Without a query, or with an inactive
 * one, there are no rows, no fields and only empty values. Dates are turned into text here.
 */
#include "print/QueryPipeline.h"

#include "db/db.h"
#include "report/format.h"

#include <algorithm>

namespace {

bool isDateField(db::FieldType t) { return t == db::FieldType::Date || t == db::FieldType::DateTime; }

} // namespace

QueryPipeline::QueryPipeline(db::Query* query) : query_(query) {}

QueryPipeline::~QueryPipeline() = default;

void QueryPipeline::setQuery(db::Query* query)
{
    query_ = query;
    // A new query starts at its first row.
    row_ = 0;
}

std::size_t QueryPipeline::rowCount() const
{
    if (!query_ || !query_->active())
        return 0;
    return static_cast<std::size_t>(std::max(0, query_->recordCount()));
}

void QueryPipeline::first() { row_ = 0; }

void QueryPipeline::next()
{
    // Stops at rowCount(), the end position, where eof() is true.
    if (row_ < rowCount())
        ++row_;
}

bool QueryPipeline::eof() const { return row_ >= rowCount(); }

// The row count can shrink under the cursor when the query is reopened.
std::size_t QueryPipeline::position() const { return std::min(row_, rowCount()); }

void QueryPipeline::seek(std::size_t row) { row_ = std::min(row, rowCount()); }

int QueryPipeline::fieldIndex(std::string_view name) const
{
    if (!query_ || !query_->active())
        return -1;
    const db::Field* f = query_->findField(std::string(name));
    return f ? f->index() : -1;
}

report::Value QueryPipeline::fieldValue(int index) const
{
    // row_ is checked again on each read, since the query can shrink after the cursor was set.
    if (!query_ || !query_->active() || index < 0 || index >= query_->fieldCount() || row_ >= rowCount())
        return {};
    const db::FieldType type = query_->field(index).type();
    const db::Variant& v = query_->cell(static_cast<int>(row_), index);
    if (v.isEmptyOrNull())
        return {};

    auto dateText = [this](db::DateTime d) -> report::Value {
        if (dateFormat_.empty())
            return db::formatShortDateTime(d);
        report::DateTime t;
        db::decodeDateTime(d, t.year, t.month, t.day, t.hour, t.minute, t.second);
        return report::formatDateTime(t, dateFormat_);
    };

    // A numeric value in a date column is a date serial, so it becomes date text and not a number.
    if (v.type() == db::VarType::Date || (isDateField(type) && v.isNumeric()))
        return dateText(v.toDouble());
    if (isDateField(type) && v.isString()) {
        // A date column holding text: a readable date is printed in the
        // date format, anything else as it stands.
        db::DateTime d = 0;
        if (db::tryParseDateTime(v.toString(), d))
            return dateText(d);
        return v.toString();
    }
    switch (v.type()) {
    case db::VarType::SmallInt:
    case db::VarType::Integer:
    case db::VarType::ShortInt:
    case db::VarType::Byte:
    case db::VarType::Word:
    case db::VarType::LongWord:
    case db::VarType::Int64:
        return static_cast<long long>(v.toInt64());
    // Grouped with the doubles and not the integers, as the upper half of its range does not fit
    // in a signed 64-bit number.
    case db::VarType::UInt64:
    case db::VarType::Single:
    case db::VarType::Double:
    case db::VarType::Currency:
        return v.toDouble();
    case db::VarType::Boolean:
        return v.toBool() ? 1 : 0;
    case db::VarType::Blob: {
        const auto& b = v.blob();
        // The bytes are taken as text unchanged.
        return std::string(b.begin(), b.end());
    }
    default:
        return v.toString();
    }
}
