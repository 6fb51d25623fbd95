// Data pipeline of a report over a query of the module: the report engine
// walks the query's fetched rows through it.
//
// Fields are found by name without regard to case.  Values reach the engine
// as its own value type: null stays null, integer and decimal columns become
// numbers, texts stay texts, binary columns become their bytes as text, and
// date columns become date texts ("dd/mm/yyyy", with " hh:nn:ss" when the
// time of day is not midnight, or the format set with setDateFormat()).
//
// The pipeline keeps a cursor of its own over the query's rows and reads
// them by row number, so printing never moves the query's cursor (a grid on
// the same query keeps its current row) and seek() is direct.  A closed or
// missing query reads as an empty one; the query is looked at on every call,
// so closing and reopening it between two printings needs nothing here.
#pragma once

#include "data/QueryRows.h"
#include "report/pipeline.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace db {
class Query;
}

class QueryPipeline : public report::DataPipeline {
public:
    explicit QueryPipeline(db::Query* query = nullptr);
    ~QueryPipeline() override;

    // The query read; not owned.  Setting it puts the cursor on the first row.
    void setQuery(db::Query* query);
    db::Query* query() const { return rows_.query(); }
    // The typed rows read (formats set on them do not apply: the report
    // formats numbers itself).
    const data::QueryRows& rows() const { return rows_; }

    // Format of date columns with the tokens d dd m mm yy yyyy h hh n nn s ss
    // (see report/format.h); empty (the default) gives "dd/mm/yyyy" followed
    // by " hh:nn:ss" when the value has a time of day.
    void setDateFormat(std::string format) { dateFormat_ = std::move(format); }
    const std::string& dateFormat() const { return dateFormat_; }

    // Rows the query holds now (0 when it is closed).
    std::size_t rowCount() const;

    void first() override;
    void next() override;
    bool eof() const override;
    int fieldIndex(std::string_view name) const override;
    report::Value fieldValue(int index) const override;
    using report::DataPipeline::fieldValue;
    std::size_t position() const override;
    void seek(std::size_t row) override;

private:
    data::QueryRows rows_;
    std::string dateFormat_;
    std::size_t row_ = 0;
};
