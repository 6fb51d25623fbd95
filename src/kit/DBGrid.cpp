#include "kit/DBGrid.h"

#include "db/db.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>

#include <algorithm>

namespace {

bool numericType(db::FieldType t)
{
    return t == db::FieldType::Integer || t == db::FieldType::Float;
}

// Read-only snapshot of a query's rows as the grid shows them.
class QueryModel : public QAbstractTableModel {
public:
    struct Col {
        std::string field;
        std::string caption;
        int fieldIndex = -1;
        int alignment = 0;
        bool captionCentred = true;
    };

    void reload(db::Query* q, const std::vector<TDBGrid::Column>& columns)
    {
        beginResetModel();
        cols_.clear();
        cells_.clear();
        if (q && q->active()) {
            if (columns.empty()) {
                for (int i = 0; i < q->fieldCount(); ++i) {
                    const db::Field& f = q->field(i);
                    cols_.push_back({f.name(), f.displayName(), i,
                                     numericType(f.type()) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                           : int(Qt::AlignLeft | Qt::AlignVCenter),
                                     true});
                }
            } else {
                for (const auto& c : columns) {
                    db::Field* f = q->findField(c.fieldName);
                    Col col{c.fieldName, c.caption, f ? f->index() : -1, c.alignment, c.captionCentred};
                    if (col.caption.empty())
                        col.caption = f ? f->displayName() : c.fieldName;
                    if (!col.alignment)
                        col.alignment = (f && numericType(f->type())) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                      : int(Qt::AlignLeft | Qt::AlignVCenter);
                    cols_.push_back(col);
                }
            }
            const int keep = q->recNo();
            const int n = q->recordCount();
            cells_.reserve(n);
            for (int r = 0; r < n; ++r) {
                q->moveTo(r);
                std::vector<QString> row;
                row.reserve(cols_.size());
                for (const auto& c : cols_)
                    row.push_back(c.fieldIndex >= 0
                                      ? QString::fromStdString(q->field(c.fieldIndex).displayText())
                                      : QString());
                cells_.push_back(std::move(row));
            }
            if (n > 0)
                q->moveTo(keep < 0 ? 0 : keep);
        } else {
            for (const auto& c : columns)
                cols_.push_back({c.fieldName, c.caption.empty() ? c.fieldName : c.caption, -1,
                                 c.alignment, c.captionCentred});
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(cells_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(cols_.size());
    }
    QVariant data(const QModelIndex& idx, int role) const override
    {
        if (!idx.isValid() || idx.row() >= rowCount() || idx.column() >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return cells_[idx.row()][idx.column()];
        if (role == Qt::TextAlignmentRole)
            return cols_[idx.column()].alignment;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && section >= 0 && section < columnCount()) {
            if (role == Qt::DisplayRole)
                return QString::fromStdString(cols_[section].caption);
            if (role == Qt::TextAlignmentRole)
                return int(cols_[section].captionCentred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        }
        if (o == Qt::Vertical && role == Qt::DisplayRole)
            return QString();
        return QAbstractTableModel::headerData(section, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex& idx) const override
    {
        return idx.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const std::vector<Col>& cols() const { return cols_; }
    QString cell(int r, int c) const { return cells_[r][c]; }

private:
    std::vector<Col> cols_;
    std::vector<std::vector<QString>> cells_;
};

} // namespace

struct TDBGrid::Impl {
    db::Query* query = nullptr;
    std::vector<Column> columns;
    QueryModel model;
    QLabel* footer = nullptr;
};

TDBGrid::TDBGrid(QWidget* parent) : ui::DataGrid(parent), d(std::make_unique<Impl>())
{
    setModel(&d->model);
    verticalHeader()->setFixedWidth(12);
    // The grid's current row is the query's current row, as a data grid's is.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                if (cur.isValid() && d->query && d->query->active() && cur.row() < d->query->recordCount())
                    d->query->moveTo(cur.row());
            });
}

TDBGrid::~TDBGrid()
{
    setModel(nullptr);
}

void TDBGrid::setQuery(db::Query* query)
{
    d->query = query;
    refresh();
}

db::Query* TDBGrid::query() const { return d->query; }

void TDBGrid::setColumns(std::vector<Column> columns)
{
    d->columns = std::move(columns);
    refresh();
}

const std::vector<TDBGrid::Column>& TDBGrid::columns() const { return d->columns; }

void TDBGrid::refresh()
{
    const int sel = selectedColumn();
    const int recNo = (d->query && d->query->active()) ? d->query->recNo() : -1;
    d->model.reload(d->query, d->columns);
    for (size_t i = 0; i < d->columns.size() && int(i) < d->model.columnCount(); ++i)
        if (d->columns[i].width > 0)
            setColumnWidth(int(i), d->columns[i].width);
    horizontalHeader()->setStretchLastSection(!d->columns.empty() && d->columns.back().width < 0);
    if (d->model.columnCount() > 0) {
        const int col = std::clamp(sel < 0 ? 0 : sel, 0, d->model.columnCount() - 1);
        if (d->model.rowCount() > 0)
            setCurrentIndex(d->model.index(recNo < 0 ? 0 : std::min(recNo, d->model.rowCount() - 1), col));
        setProperty("est026_selectedColumn", col);
    }
    if (d->footer)
        d->footer->setText(QString::fromStdString(footerText(d->model.rowCount())));
}

std::string TDBGrid::fieldName(int column) const
{
    if (column < 0 || column >= d->model.columnCount())
        return {};
    return d->model.cols()[column].field;
}

std::string TDBGrid::cellText(int row, int column) const
{
    if (row < 0 || row >= d->model.rowCount() || column < 0 || column >= d->model.columnCount())
        return {};
    return d->model.cell(row, column).toStdString();
}

int TDBGrid::rowCount() const { return d->model.rowCount(); }

void TDBGrid::setFooter(QLabel* footer)
{
    d->footer = footer;
    if (footer)
        footer->setText(QString::fromStdString(footerText(d->model.rowCount())));
}

std::string TDBGrid::footerText(int rows)
{
    // Display format "Total:,0": the count with thousands grouped by '.'.
    std::string digits = std::to_string(rows < 0 ? -rows : rows);
    std::string grouped;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        grouped += digits[i];
        const int left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            grouped += '.';
    }
    return std::string("Total:") + (rows < 0 ? "-" : "") + grouped;
}
