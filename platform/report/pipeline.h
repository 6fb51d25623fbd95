// The rows a report prints, read through a pipeline of the report's own.
// The module adapts its queries to it; tests and benchmarks use the column
// store below or a generator of their own.
#pragma once

#include "report/value.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace report {

class DataPipeline {
public:
    virtual ~DataPipeline();

    // Cursor over the rows, in order.
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;

    // Fields by index (fast path used by the engine) and by name.
    // fieldIndex() gives -1 for an unknown name.
    virtual int fieldIndex(std::string_view name) const = 0;
    virtual Value fieldValue(int index) const = 0;
    Value fieldValue(std::string_view name) const;

    // Row number of the cursor (0 = first row; equals the row count at eof).
    virtual std::size_t position() const = 0;
    // Puts the cursor on row `row` (or at eof when past the end).  The
    // default goes back to first() when needed and steps forward, which is
    // enough for forward-only sources; random-access sources override it.
    virtual void seek(std::size_t row);
};

// Rows held in memory, column by column.
class ColumnPipeline : public DataPipeline {
public:
    // Adds a column; every column must end up with the same number of rows.
    void addColumn(std::string name, std::vector<Value> values);
    std::size_t rowCount() const;

    void first() override { row_ = 0; }
    void next() override
    {
        if (row_ < rowCount()) ++row_;
    }
    bool eof() const override { return row_ >= rowCount(); }
    int fieldIndex(std::string_view name) const override;
    Value fieldValue(int index) const override;
    std::size_t position() const override { return row_; }
    void seek(std::size_t row) override { row_ = row < rowCount() ? row : rowCount(); }

private:
    std::vector<std::string> names_;
    std::vector<std::vector<Value>> columns_;
    std::size_t row_ = 0;
};

} // namespace report
