// Data grid on a query: shows the rows of a db::Query read-only, with
// configurable columns (field, caption, width, alignment) and an optional
// footer that counts the rows.  On request the rows are sorted and filtered
// in memory, without running the query again (setLocalSorting,
// setRowFilter); the grid's rows are then the query's in another order.
#pragma once

#include "ui/data_grid.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace data {
class QueryRows;
}
namespace db {
class Query;
}

class TDBGrid : public ui::DataGrid {
    Q_OBJECT
public:
    struct Column {
        std::string fieldName;
        std::string caption; // empty: the field's display name
        int width = 0; // 0: default; -1: takes the rest
        bool captionCentred = true;
        int alignment = 0; // Qt::Alignment of the cells (0: by field type)
    };

    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    // The query shown (not owned).  Call refresh() after opening, closing or
    // changing it.  Without explicit columns every field of the query is one.
    void setQuery(db::Query* query);
    db::Query* query() const;
    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const;
    // Re-reads the query (rows and fields); keeps the selected column.
    void refresh();
    // The rows read, with their display formats (text/format.h patterns by
    // field name; they outlive the query's reopening).
    data::QueryRows& rows();

    // Field name of a grid column ("" when out of range).
    std::string fieldName(int column) const;
    // Text shown in a cell (of the grid's row, in the grid's order).
    std::string cellText(int row, int column) const;
    int rowCount() const; // rows shown

    // Sorting in memory: a title click orders the rows by that column's
    // values (numbers as numbers, dates as dates, texts in the user's
    // alphabetical order without regard to case; empty cells last), a
    // second click on the same title the other way round; the title shows
    // the order.  Off by default (title clicks are then the owner's).
    void setLocalSorting(bool on);
    bool localSorting() const;
    void sortByColumn(int column, Qt::SortOrder order); // with local sorting on
    int sortColumn() const; // -1: the query's order
    Qt::SortOrder sortOrder() const;
    // Shows only the rows of which a cell shown contains `text` (case
    // ignored, blanks around it dropped); empty: every row.  With local
    // sorting on.
    void setRowFilter(const QString& text);
    QString rowFilter() const;
    // The query's row of a grid row (-1 when out of range), and the query's
    // rows shown, in the grid's order.
    int queryRow(int row) const;
    std::vector<int> shownRows() const;

    // Footer counting the rows: "Total:" followed by the count with
    // thousands grouping.  The label is created by the grid's owner and laid
    // out below it; the grid keeps it up to date.
    void setFooter(QLabel* footer);
    static std::string footerText(int rows);

private:
    void followCurrentRow();

    struct Impl;
    std::unique_ptr<Impl> d;
};
