// Typed rows of a query: one adapter between a db::Query and everything that
// shows or writes its result (grids, the report pipeline, search lists,
// spreadsheet exports).
//
// The rows are read in place from the query's fetched result, by row number:
// nothing is copied and the query's cursor never moves.  A closed or missing
// query reads as one without rows or columns; the query is looked at on every
// call, so it may be closed and reopened between two reads.
//
// Each value keeps its kind: integers and decimals stay numbers, dates stay
// dates (day numbers since 1899-12-30, the spreadsheet serial too), null
// stays null.  Display texts come from the formatting module (text/format.h):
//   - null: "";
//   - dates: the column's date format when one is set (tokens of
//     text::formatDateTime), otherwise "dd/mm/yyyy" plus " hh:nn:ss" when the
//     value has a time of day;
//   - numbers: the column's number pattern when one is set
//     (text::formatNumber, the module's separators), otherwise the plain text
//     of the database layer ('.' point, up to 15 significant digits);
//   - texts as they stand.
#pragma once

#include "text/format.h"

#include <string>
#include <string_view>
#include <vector>

namespace db {
class Query;
}

namespace data {

// One value of a row.
class CellValue {
public:
    enum class Kind { Null, Integer, Real, Date, Text, Bytes };

    CellValue() = default; // null
    static CellValue integer(long long v);
    static CellValue real(double v);
    static CellValue date(double dayNumber);
    static CellValue text(std::string v);
    static CellValue bytes(std::string v);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Real; }
    bool isDate() const { return kind_ == Kind::Date; }
    bool isText() const { return kind_ == Kind::Text; }

    // Integer: the integer; real: truncated; date: the day; others 0.
    long long asInteger() const;
    // Numbers and dates (the day number); 0 for the others.
    double asNumber() const;
    // Texts and bytes; "" for the others.
    const std::string& asText() const { return text_; }

    bool operator==(const CellValue& o) const;
    bool operator!=(const CellValue& o) const { return !(*this == o); }

private:
    Kind kind_ = Kind::Null;
    long long i_ = 0;
    double d_ = 0;
    std::string text_;
};

class QueryRows {
public:
    explicit QueryRows(db::Query* query = nullptr);
    ~QueryRows();

    // The query read; not owned.
    void setQuery(db::Query* query) { query_ = query; }
    db::Query* query() const { return query_; }
    // True when the query is there and open.
    bool active() const;

    // Rows and columns the query holds now (0 when closed).
    int rowCount() const;
    int columnCount() const;

    // Column by name, without regard to case; -1 when unknown.
    int columnIndex(std::string_view name) const;
    std::string columnName(int column) const; // field name; "" when out of range
    std::string columnLabel(int column) const; // display label, or the name
    // True for integer and decimal columns (right-aligned in grids).
    bool isNumericColumn(int column) const;
    // True for date and date-time columns.
    bool isDateColumn(int column) const;

    // The value of a cell; null when out of range.
    CellValue value(int row, int column) const;
    // The display text of a cell (see above); "" when out of range.
    std::string displayText(int row, int column) const;
    // The display text of a value as it would show in `column`.
    std::string displayText(const CellValue& v, int column) const;

    // Display formats by column name (case ignored); an empty format removes
    // the column's own.  They outlive closing and reopening the query.
    void setNumberFormat(std::string_view columnName, std::string pattern);
    void setDateFormat(std::string_view columnName, std::string format);
    // Date format of every date column without one of its own; empty: the
    // module's short date with the time of day when there is one.
    void setDefaultDateFormat(std::string format) { defaultDateFormat_ = std::move(format); }
    const std::string& defaultDateFormat() const { return defaultDateFormat_; }
    // Separators of patterned numbers.
    void setSeparators(text::Separators s) { separators_ = std::move(s); }
    const text::Separators& separators() const { return separators_; }

private:
    struct ColumnFormat {
        std::string column; // name as given
        std::string number;
        std::string date;
    };
    const ColumnFormat* formatOf(int column) const;
    ColumnFormat& formatNamed(std::string_view name);

    db::Query* query_ = nullptr;
    std::vector<ColumnFormat> formats_;
    std::string defaultDateFormat_;
    text::Separators separators_;
};

// The text of a date value: `format` (text::formatDateTime tokens), or when
// empty "dd/mm/yyyy" plus " hh:nn:ss" when the value has a time of day.
std::string dateText(double dayNumber, std::string_view format = {});

} // namespace data
