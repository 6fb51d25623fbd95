/*
 * Shows a query's rows to Qt views. reload() resolves the requested columns into shown_ and takes
 * the row count, both inside a model reset; data() and headerData() then answer from these and
 * read cells through rows_ on demand. Since the views rely on the announced shape, shown_ and
 * rowCount_ change only in reload().
 */
#include "data/QueryTableModel.h"

#include "db/variant.h"

#include <QDateTime>

namespace data {

namespace {

int defaultAlignment(bool numeric)
{
    return numeric ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
}

// Day number since 1899-12-30 -> local date-time of the same wall-clock reading.
QDateTime toQDateTime(double day)
{
    const std::string iso = db::formatIsoDate(day);
    QDateTime t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate);
    // When the text does not parse as a date-time, it is tried as a date alone, set to midnight.
    // Text that fits neither leaves an invalid QDateTime.
    if (!t.isValid()) t = QDateTime(QDate::fromString(QString::fromStdString(iso), Qt::ISODate), QTime(0, 0));
    return t;
}

} // namespace

QueryTableModel::QueryTableModel(QObject* parent) : QAbstractTableModel(parent) { }

QueryTableModel::~QueryTableModel() = default;

void QueryTableModel::setQuery(db::Query* query, std::vector<Column> columns)
{
    rows_.setQuery(query);
    columns_ = std::move(columns);
    // Comes last because reload() reads both the query and the columns just stored.
    reload();
}

void QueryTableModel::setColumns(std::vector<Column> columns)
{
    columns_ = std::move(columns);
    reload();
}

void QueryTableModel::reload()
{
    // Views drop their indexes and cached sizes around the reset, so both shown_ and rowCount_
    // must be updated before endResetModel().
    beginResetModel();
    shown_.clear();
    if (rows_.active()) {
        if (columns_.empty()) {
            for (int i = 0; i < rows_.columnCount(); ++i)
                shown_.push_back(
                    {rows_.columnName(i), rows_.columnLabel(i), i, defaultAlignment(rows_.isNumericColumn(i)), true});
        } else {
            for (const auto& c : columns_) {
                const int i = rows_.columnIndex(c.field);
                // A field the query lacks keeps its column with index -1: its cells read as empty,
                // and its caption falls back to the field name.
                Shown s{c.field, c.caption, i, c.alignment, c.captionCentred};
                if (s.caption.empty()) s.caption = i >= 0 ? rows_.columnLabel(i) : c.field;
                if (!s.alignment) s.alignment = defaultAlignment(i >= 0 && rows_.isNumericColumn(i));
                shown_.push_back(std::move(s));
            }
        }
    } else {
        // With the query closed, the requested columns still show their headers over zero rows. If
        // no columns were requested, none are shown.
        for (const auto& c : columns_)
            shown_.push_back({c.field, c.caption.empty() ? c.field : c.caption, -1, c.alignment, c.captionCentred});
    }
    rowCount_ = rows_.rowCount();
    endResetModel();
}

int QueryTableModel::fieldIndex(int column) const
{
    return column >= 0 && column < int(shown_.size()) ? shown_[column].fieldIndex : -1;
}

const std::string& QueryTableModel::fieldName(int column) const
{
    static const std::string none;
    return column >= 0 && column < int(shown_.size()) ? shown_[column].field : none;
}

std::string QueryTableModel::cellText(int row, int column) const
{
    // Checks the announced count, while rows_ checks the query's current one. If 10 rows were
    // announced and the reopened query holds 4, rows 4 to 9 pass here and rows_ returns empty;
    // rows gained stay hidden until reload().
    if (row < 0 || row >= rowCount_) return {};
    return rows_.displayText(row, fieldIndex(column));
}

CellValue QueryTableModel::cellValue(int row, int column) const
{
    if (row < 0 || row >= rowCount_) return {};
    // fieldIndex() gives -1 for an unknown column, which rows_ answers with null.
    return rows_.value(row, fieldIndex(column));
}

// A valid parent is a cell, and cells have no children in a flat table.
int QueryTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant QueryTableModel::data(const QModelIndex& idx, int role) const
{
    if (!idx.isValid() || idx.row() >= rowCount_ || idx.column() >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(cellText(idx.row(), idx.column()));
    case Qt::TextAlignmentRole: return shown_[idx.column()].alignment;
    case Qt::EditRole: {
        const CellValue v = cellValue(idx.row(), idx.column());
        switch (v.kind()) {
        case CellValue::Kind::Null: return {};
        // Typed values let a sort compare numbers as numbers: 9 comes before 10, while as texts
        // "10" would come before "9".
        case CellValue::Kind::Integer: return QVariant::fromValue<qlonglong>(v.asInteger());
        case CellValue::Kind::Real: return v.asNumber();
        case CellValue::Kind::Date: return toQDateTime(v.asNumber());
        case CellValue::Kind::Text:
        case CellValue::Kind::Bytes: return QString::fromStdString(v.asText());
        }
        return {};
    }
    default: return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole) return QString::fromStdString(shown_[section].caption);
        if (role == Qt::TextAlignmentRole)
            return int(shown_[section].captionCentred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    }
    // An empty string replaces the row numbers that the base class would supply.
    if (o == Qt::Vertical && role == Qt::DisplayRole) return QString();
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& idx) const
{
    return idx.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace data
