// Data grid on a query: shows the rows of a db::Query read-only, with
// configurable columns (field, caption, width, alignment) and an optional
// footer that counts the rows.
#pragma once

#include "ui/data_grid.h"

#include <memory>
#include <string>
#include <vector>

class QLabel;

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

    // Field name of a grid column ("" when out of range).
    std::string fieldName(int column) const;
    // Text shown in a cell.
    std::string cellText(int row, int column) const;
    int rowCount() const;

    // Footer counting the rows: "Total:" followed by the count with
    // thousands grouping.  The label is created by the grid's owner and laid
    // out below it; the grid keeps it up to date.
    void setFooter(QLabel* footer);
    static std::string footerText(int rows);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
