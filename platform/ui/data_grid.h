// Data grid: a read-only table view with a "selected column" (the current
// cell's column), title clicks and an optional footer line.  The module
// supplies the model (a query's rows).
#pragma once

#include <QTableView>

#include <functional>

class QLabel;

namespace ui {

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    int columnCount() const;
    int selectedColumn() const; // -1 without columns
    void setSelectedColumn(int column); // clamped; keeps the current row

    // Title click handler (runs inside ui::guarded); the argument is the
    // clicked column.
    void setTitleClick(std::function<void(int column)> fn);
    // Clicks a title as the user would (tests and keyboard access).
    void clickTitle(int column);

    // Sizes the shown columns to their titles and to the rows in view (at
    // most `maxWidth` pixels each); the last column takes what is left of
    // the grid's width.
    void fitColumns(int maxWidth = 360);

Q_SIGNALS:
    void selectedColumnChanged(int column);

private:
    std::function<void(int)> titleClick_;
};

} // namespace ui
