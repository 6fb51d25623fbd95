/*
 * Turns the cells of a query into typed values and display texts. value() picks the kind from the
 * cell's own type and the column's type, and displayText() formats the result with the column's
 * entry in formats_, the default date format or the plain text. Both start from the query's
 * current row and column counts, so nothing about the result is remembered between calls.
 */
#include "data/QueryRows.h"

#include "db/db.h"
#include "text/strings.h"

namespace data {

// ---------------------------------------------------------------- CellValue

CellValue CellValue::integer(long long v)
{
    CellValue c;
    c.kind_ = Kind::Integer;
    c.i_ = v;
    // Both number fields are filled, so either accessor works without a conversion. The double is
    // exact only up to 2^53 in magnitude; i_ keeps the full value.
    c.d_ = static_cast<double>(v);
    return c;
}

CellValue CellValue::real(double v)
{
    CellValue c;
    c.kind_ = Kind::Real;
    c.d_ = v;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. The value must fit a long long, or the
    // conversion is undefined.
    c.i_ = static_cast<long long>(v);
    return c;
}

CellValue CellValue::date(double dayNumber)
{
    // Built through real() so that both number fields are set: day 45000.75 keeps the time in d_
    // and the day 45000 in i_.
    CellValue c = real(dayNumber);
    c.kind_ = Kind::Date;
    return c;
}

CellValue CellValue::text(std::string v)
{
    CellValue c;
    c.kind_ = Kind::Text;
    c.text_ = std::move(v);
    return c;
}

CellValue CellValue::bytes(std::string v)
{
    CellValue c = text(std::move(v));
    c.kind_ = Kind::Bytes;
    return c;
}

long long CellValue::asInteger() const { return isNumber() || isDate() ? i_ : 0; }

double CellValue::asNumber() const { return isNumber() || isDate() ? d_ : 0; }

bool CellValue::operator==(const CellValue& o) const
{
    // Kinds are compared first, so integer 1 and real 1.0 are not equal.
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Null: return true;
    case Kind::Integer: return i_ == o.i_;
    case Kind::Real:
    case Kind::Date: return d_ == o.d_;
    case Kind::Text:
    case Kind::Bytes: return text_ == o.text_;
    }
    return false;
}

// ---------------------------------------------------------------- dates

std::string dateText(double dayNumber, std::string_view format)
{
    text::DateTimeParts t;
    db::decodeDateTime(dayNumber, t.year, t.month, t.day, t.hour, t.minute, t.second);
    return format.empty() ? text::formatShortDateTime(t) : text::formatDateTime(t, format);
}

// ---------------------------------------------------------------- QueryRows

QueryRows::QueryRows(db::Query* query) : query_(query) { }

QueryRows::~QueryRows() = default;

bool QueryRows::active() const { return query_ && query_->active(); }

int QueryRows::rowCount() const { return active() ? query_->recordCount() : 0; }

int QueryRows::columnCount() const { return active() ? query_->fieldCount() : 0; }

int QueryRows::columnIndex(std::string_view name) const
{
    // A column index means something only for an open query; this test also keeps a null query_
    // from being dereferenced.
    if (!active()) return -1;
    const db::Field* f = query_->findField(std::string(name));
    return f ? f->index() : -1;
}

std::string QueryRows::columnName(int column) const
{
    if (column < 0 || column >= columnCount()) return {};
    return query_->field(column).name();
}

std::string QueryRows::columnLabel(int column) const
{
    if (column < 0 || column >= columnCount()) return {};
    return query_->field(column).displayName();
}

bool QueryRows::isNumericColumn(int column) const
{
    if (column < 0 || column >= columnCount()) return false;
    const db::FieldType t = query_->field(column).type();
    return t == db::FieldType::Integer || t == db::FieldType::Float;
}

bool QueryRows::isDateColumn(int column) const
{
    if (column < 0 || column >= columnCount()) return false;
    const db::FieldType t = query_->field(column).type();
    return t == db::FieldType::Date || t == db::FieldType::DateTime;
}

CellValue QueryRows::value(int row, int column) const
{
    // Covers a closed or null query too: both counts are then 0, no row passes, and query_ is not
    // touched below.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    const db::Variant& v = query_->cell(row, column);
    if (v.isEmptyOrNull()) return {};
    const bool dateColumn = isDateColumn(column);
    // Either sign of a date is enough: a date value in any column, or a plain number in a date
    // column, which is taken as a day number. This must come before the switch, which would make
    // that number an integer or a real.
    if (v.type() == db::VarType::Date || (dateColumn && v.isNumeric())) return CellValue::date(v.toDouble());
    if (dateColumn && v.isString()) {
        // A date column holding text: a readable date is a date, anything
        // else the text as it stands.
        db::DateTime d = 0;
        if (db::tryParseDateTime(v.toString(), d)) return CellValue::date(d);
        return CellValue::text(v.toString());
    }
    switch (v.type()) {
    case db::VarType::SmallInt:
    case db::VarType::Integer:
    case db::VarType::ShortInt:
    case db::VarType::Byte:
    case db::VarType::Word:
    case db::VarType::LongWord:
    case db::VarType::Int64: return CellValue::integer(v.toInt64());
    // Can exceed the range of long long, so it travels as a double and loses exactness above 2^53.
    case db::VarType::UInt64:
    case db::VarType::Single:
    case db::VarType::Double:
    case db::VarType::Currency: return CellValue::real(v.toDouble());
    // There is no boolean kind: true becomes 1 and false 0. displayText(row, column) therefore
    // handles booleans before it calls value().
    case db::VarType::Boolean: return CellValue::integer(v.toBool() ? 1 : 0);
    case db::VarType::Blob: {
        const auto& b = v.blob();
        return CellValue::bytes(std::string(b.begin(), b.end()));
    }
    default: return CellValue::text(v.toString());
    }
}

std::string QueryRows::displayText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    const db::Variant& v = query_->cell(row, column);
    if (v.isEmptyOrNull()) return {};
    if (v.type() == db::VarType::Boolean) return v.toString();
    const ColumnFormat* f = formatOf(column);
    // Numbers in a date column skip this branch and reach value() below, which turns them into
    // dates.
    if (v.isNumeric() && !isDateColumn(column)) {
        if (f && !f->number.empty()) return text::formatNumber(v.toDouble(), f->number, separators_);
        return v.toString(); // the layer's plain text, integers exact
    }
    // Dates, texts and bytes are left for the typed overload.
    return displayText(value(row, column), column);
}

std::string QueryRows::displayText(const CellValue& v, int column) const
{
    const ColumnFormat* f = formatOf(column);
    switch (v.kind()) {
    case CellValue::Kind::Null: return {};
    case CellValue::Kind::Date:
        // The column's own format wins, then the default one; when both are empty, dateText() uses
        // the short form.
        return dateText(v.asNumber(),
                        f && !f->date.empty() ? std::string_view(f->date) : std::string_view(defaultDateFormat_));
    case CellValue::Kind::Integer:
        // The pattern works on the double, so an integer beyond 2^53 may show rounded; without a
        // pattern, all digits are kept.
        if (f && !f->number.empty()) return text::formatNumber(v.asNumber(), f->number, separators_);
        return std::to_string(v.asInteger());
    case CellValue::Kind::Real:
        if (f && !f->number.empty()) return text::formatNumber(v.asNumber(), f->number, separators_);
        return db::Variant::fromDouble(v.asNumber()).toString();
    case CellValue::Kind::Text:
    case CellValue::Kind::Bytes: return v.asText();
    }
    return {};
}

const QueryRows::ColumnFormat* QueryRows::formatOf(int column) const
{
    // The empty test comes first and spares the field lookup when no formats are set.
    if (formats_.empty() || column < 0 || column >= columnCount()) return nullptr;
    const std::string& name = query_->field(column).name();
    // Matched by name rather than index, so a format still finds its column when a reopened query
    // has its fields in another order. An entry whose format was emptied stays in the list, which
    // is why callers also test the string itself.
    for (const auto& f : formats_)
        if (text::equalsIgnoreCase(f.column, name)) return &f;
    return nullptr;
}

QueryRows::ColumnFormat& QueryRows::formatNamed(std::string_view name)
{
    // Reuses an entry whose name differs only in case, so a column has one entry holding both its
    // number and date formats. The returned reference lasts until the next push_back, so it must
    // be used at once.
    for (auto& f : formats_)
        if (text::equalsIgnoreCase(f.column, name)) return f;
    formats_.push_back({std::string(name), {}, {}});
    return formats_.back();
}

void QueryRows::setNumberFormat(std::string_view columnName, std::string pattern)
{
    formatNamed(columnName).number = std::move(pattern);
}

void QueryRows::setDateFormat(std::string_view columnName, std::string format)
{
    formatNamed(columnName).date = std::move(format);
}

} // namespace data
