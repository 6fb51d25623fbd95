/*
 * Joins a query's rows to a table view, with an optional proxy between them that sorts and filters
 * in memory. Row numbers therefore come in two kinds, the grid's and the query's, and queryRow
 * turns the first into the second. refresh reloads the model from the query and the column setup,
 * then restores the current cell; setQuery and setColumns both end in it. When the current cell
 * changes, the query is moved to the matching row.
 */
#include "kit/DBGrid.h"

#include "data/QueryTableModel.h"
#include "db/db.h"
#include "text/format.h"

#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>

#include <algorithm>

namespace {

// Orders by the typed values; empty cells go last whichever the order.
class OrdemDosValores final : public QSortFilterProxyModel {
protected:
    // Ascending, an empty cell against 5 gives false, so it goes behind; descending, the same call
    // gives true, and the reversed order again puts it last.
    bool lessThan(const QModelIndex& esquerda, const QModelIndex& direita) const override
    {
        // Empty means an invalid variant; an empty string is still a value and sorts among the
        // texts.
        const bool vaziaEsquerda = !esquerda.data(sortRole()).isValid();
        const bool vaziaDireita = !direita.data(sortRole()).isValid();
        if (vaziaEsquerda || vaziaDireita) {
            // Two empty cells are equal; answering true both ways would break the strict ordering
            // the sort relies on.
            if (vaziaEsquerda == vaziaDireita) return false;
            // Descending orders by "greater", which asks lessThan the other
            // way round.
            return sortOrder() == Qt::AscendingOrder ? vaziaDireita : vaziaEsquerda;
        }
        return QSortFilterProxyModel::lessThan(esquerda, direita);
    }
};

} // namespace

// Members are destroyed bottom up, so the proxy goes before the model it reads from.
struct TDBGrid::Impl {
    db::Query* query = nullptr;
    std::vector<Column> columns;
    data::QueryTableModel model;
    // Between the model and the view while sorting in memory.
    std::unique_ptr<QSortFilterProxyModel> proxy;
    QString filter;
    QLabel* footer = nullptr;
};

TDBGrid::TDBGrid(QWidget* parent) : ui::DataGrid(parent), d(std::make_unique<Impl>())
{
    setModel(&d->model);
    verticalHeader()->setFixedWidth(12);
    followCurrentRow();
}

// The members die before the base class does, so the view must let go of the model first.
TDBGrid::~TDBGrid() { setModel(nullptr); }

// setModel gives the view a new selection model, so this has to be called again after each change
// of model.
void TDBGrid::followCurrentRow()
{
    // The grid's current row is the query's current row, as a data grid's is.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                const int row = cur.isValid() ? queryRow(cur.row()) : -1;
                // A closed query, or a row beyond its present count, leaves the query where it is.
                if (row >= 0 && d->query && d->query->active() && row < d->query->recordCount()) d->query->moveTo(row);
            });
}

void TDBGrid::setLocalSorting(bool on)
{
    if (on == localSorting()) return;
    if (on) {
        d->proxy = std::make_unique<OrdemDosValores>();
        d->proxy->setSourceModel(&d->model);
        d->proxy->setSortRole(Qt::EditRole); // the typed values
        d->proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        d->proxy->setSortLocaleAware(true);
        d->proxy->setFilterKeyColumn(-1); // any column
        d->proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        // Keeps order and filter applied when refresh reloads the model underneath.
        d->proxy->setDynamicSortFilter(true);
        setModel(d->proxy.get());
        horizontalHeader()->setSortIndicatorShown(true);
        // No arrow until a column is sorted; up to then the rows keep the query's order.
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        setTitleClick([this](int column) {
            // Only an ascending sort on the same column flips, so a third click is ascending
            // again.
            const bool same = column == sortColumn() && sortOrder() == Qt::AscendingOrder;
            sortByColumn(column, same ? Qt::DescendingOrder : Qt::AscendingOrder);
        });
    } else {
        // The view has to leave the proxy before reset destroys it.
        setModel(&d->model);
        d->proxy.reset();
        d->filter.clear();
        horizontalHeader()->setSortIndicatorShown(false);
        setTitleClick({});
    }
    followCurrentRow();
}

bool TDBGrid::localSorting() const { return d->proxy != nullptr; }

void TDBGrid::sortByColumn(int column, Qt::SortOrder order)
{
    if (!d->proxy || column < 0 || column >= d->model.columnCount()) return;
    d->proxy->sort(column, order);
    horizontalHeader()->setSortIndicator(column, order);
    if (currentIndex().isValid()) scrollTo(currentIndex());
}

int TDBGrid::sortColumn() const { return d->proxy ? d->proxy->sortColumn() : -1; }

Qt::SortOrder TDBGrid::sortOrder() const { return d->proxy ? d->proxy->sortOrder() : Qt::AscendingOrder; }

void TDBGrid::setRowFilter(const QString& text)
{
    if (!d->proxy) return;
    d->filter = text.trimmed();
    // The text is matched literally, so a typed '*' is no wildcard. The filter looks at the
    // displayed text, whereas sorting uses the typed values.
    d->proxy->setFilterFixedString(d->filter);
    if (d->footer) d->footer->setText(QString::fromStdString(footerText(rowCount())));
}

QString TDBGrid::rowFilter() const { return d->filter; }

int TDBGrid::queryRow(int row) const
{
    if (row < 0 || row >= rowCount()) return -1;
    if (!d->proxy) return row;
    return d->proxy->mapToSource(d->proxy->index(row, 0)).row();
}

std::vector<int> TDBGrid::shownRows() const
{
    std::vector<int> rows;
    const int n = rowCount();
    rows.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) rows.push_back(queryRow(r));
    return rows;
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
    // Column and record are read before the model is reloaded, since the reload can lose the
    // view's current cell.
    const int sel = selectedColumn();
    const int recNo = (d->query && d->query->active()) ? d->query->recNo() : -1;
    std::vector<data::QueryTableModel::Column> shown;
    shown.reserve(d->columns.size());
    for (const auto& c : d->columns) shown.push_back({c.fieldName, c.caption, c.alignment, c.captionCentred});
    d->model.setQuery(d->query, std::move(shown));
    for (size_t i = 0; i < d->columns.size() && int(i) < d->model.columnCount(); ++i)
        if (d->columns[i].width > 0) setColumnWidth(int(i), d->columns[i].width);
    // A negative width counts only on the last column; on another one it leaves the width alone,
    // as 0 does.
    horizontalHeader()->setStretchLastSection(!d->columns.empty() && d->columns.back().width < 0);
    if (d->model.columnCount() > 0) {
        // With column 5 selected and only 3 columns left this gives 2; with none selected it gives
        // 0.
        const int col = std::clamp(sel < 0 ? 0 : sel, 0, d->model.columnCount() - 1);
        if (d->model.rowCount() > 0) {
            // Record 12 of a result that now has 10 rows becomes row 9; a closed query starts at
            // row 0.
            const QModelIndex at = d->model.index(recNo < 0 ? 0 : std::min(recNo, d->model.rowCount() - 1), col);
            const QModelIndex shown = d->proxy ? d->proxy->mapFromSource(at) : at;
            // The filter may hide that row, and its mapped index is then invalid; the grid's first
            // row takes its place. A change of current cell here also moves the query, through
            // followCurrentRow.
            setCurrentIndex(shown.isValid() ? shown : model()->index(0, col));
        }
        // Set even when there are no rows, where no current cell could hold the column.
        setProperty("est026_selectedColumn", col);
    }
    if (d->footer) d->footer->setText(QString::fromStdString(footerText(rowCount())));
}

data::QueryRows& TDBGrid::rows() { return d->model.rows(); }

std::string TDBGrid::fieldName(int column) const
{
    if (column < 0 || column >= d->model.columnCount()) return {};
    return d->model.fieldName(column);
}

std::string TDBGrid::cellText(int row, int column) const
{
    const int r = queryRow(row);
    if (r < 0 || column < 0 || column >= d->model.columnCount()) return {};
    return d->model.cellText(r, column);
}

int TDBGrid::rowCount() const { return d->proxy ? d->proxy->rowCount() : d->model.rowCount(); }

void TDBGrid::setFooter(QLabel* footer)
{
    d->footer = footer;
    if (footer) footer->setText(QString::fromStdString(footerText(rowCount())));
}

// The separators are passed in and not taken from the locale: 12345 reads "Total:12.345".
std::string TDBGrid::footerText(int rows)
{
    // Display format "Total:,0": the count with thousands grouped by '.'.
    return text::formatNumber(rows, "Total:,0", text::Separators{",", "."});
}
