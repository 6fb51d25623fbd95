/*
 * Keeps a selected column for a read-only table, even when no row exists to hold a current cell.
 * The current index decides the column while it is valid; otherwise a dynamic property remembers
 * the last one set. setSelectedColumn updates both and emits the change signal, and header clicks
 * reach the installed callback through clickTitle.
 */
#include "ui/data_grid.h"

#include "ui/guard.h"

#include <QHeaderView>

#include <algorithm>

namespace ui {

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(18);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) { clickTitle(section); });
}

DataGrid::~DataGrid() = default;

int DataGrid::columnCount() const { return model() ? model()->columnCount() : 0; }

int DataGrid::selectedColumn() const
{
    if (columnCount() == 0) return -1;
    const QModelIndex cur = currentIndex();
    if (cur.isValid()) return cur.column();
    const QVariant stored = property("est026_selectedColumn");
    // The model may have fewer columns now than when the value was stored, hence the clamp; with
    // nothing stored the first column counts.
    return stored.isValid() ? std::clamp(stored.toInt(), 0, columnCount() - 1) : 0;
}

void DataGrid::setSelectedColumn(int column)
{
    const int n = columnCount();
    if (n == 0) return;
    column = std::clamp(column, 0, n - 1);
    // Read before the property is written: without a current cell selectedColumn() returns that
    // property, and the change would go unnoticed.
    const int before = selectedColumn();
    setProperty("est026_selectedColumn", column);
    const QModelIndex cur = currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    if (model()->rowCount() > 0) {
        const QModelIndex idx = model()->index(std::min(row, model()->rowCount() - 1), column);
        setCurrentIndex(idx);
        scrollTo(idx);
    }
    if (before != column) Q_EMIT selectedColumnChanged(column);
}

void DataGrid::setTitleClick(std::function<void(int)> fn) { titleClick_ = std::move(fn); }

void DataGrid::clickTitle(int column)
{
    if (!titleClick_) return;
    guarded([&] { titleClick_(column); });
}

} // namespace ui

namespace ui {

void DataGrid::fitColumns(int maxWidth)
{
    auto* header = horizontalHeader();
    header->setStretchLastSection(true);
    if (!model()) return;
    const int columns = model()->columnCount();
    for (int c = 0; c < columns; ++c) {
        if (isColumnHidden(c)) continue;
        const int width = std::max(header->sectionSizeHint(c), sizeHintForColumn(c));
        // A title or cell hint of 100 gives 108 pixels; one of 400 is cut to 360 at the default
        // limit.
        setColumnWidth(c, std::min(width + 8, maxWidth));
    }
}

} // namespace ui
