#include "kit/DBGrid.h"

#include "data/QueryTableModel.h"
#include "db/db.h"
#include "text/format.h"

#include <QHeaderView>
#include <QLabel>

#include <algorithm>

struct TDBGrid::Impl {
    db::Query* query = nullptr;
    std::vector<Column> columns;
    data::QueryTableModel model;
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

TDBGrid::~TDBGrid() { setModel(nullptr); }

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
    std::vector<data::QueryTableModel::Column> shown;
    shown.reserve(d->columns.size());
    for (const auto& c : d->columns) shown.push_back({c.fieldName, c.caption, c.alignment, c.captionCentred});
    d->model.setQuery(d->query, std::move(shown));
    for (size_t i = 0; i < d->columns.size() && int(i) < d->model.columnCount(); ++i)
        if (d->columns[i].width > 0) setColumnWidth(int(i), d->columns[i].width);
    horizontalHeader()->setStretchLastSection(!d->columns.empty() && d->columns.back().width < 0);
    if (d->model.columnCount() > 0) {
        const int col = std::clamp(sel < 0 ? 0 : sel, 0, d->model.columnCount() - 1);
        if (d->model.rowCount() > 0)
            setCurrentIndex(d->model.index(recNo < 0 ? 0 : std::min(recNo, d->model.rowCount() - 1), col));
        setProperty("est026_selectedColumn", col);
    }
    if (d->footer) d->footer->setText(QString::fromStdString(footerText(d->model.rowCount())));
}

std::string TDBGrid::fieldName(int column) const
{
    if (column < 0 || column >= d->model.columnCount()) return {};
    return d->model.fieldName(column);
}

std::string TDBGrid::cellText(int row, int column) const
{
    if (row < 0 || row >= d->model.rowCount() || column < 0 || column >= d->model.columnCount()) return {};
    return d->model.cellText(row, column);
}

int TDBGrid::rowCount() const { return d->model.rowCount(); }

void TDBGrid::setFooter(QLabel* footer)
{
    d->footer = footer;
    if (footer) footer->setText(QString::fromStdString(footerText(d->model.rowCount())));
}

std::string TDBGrid::footerText(int rows)
{
    // Display format "Total:,0": the count with thousands grouped by '.'.
    return text::formatNumber(rows, "Total:,0", text::Separators{",", "."});
}
