// Read-only Qt table model over a query's rows (see data/QueryRows.h): the
// cells are read in place when the view asks for them, so a list of 100,000
// rows costs no copy.  Display texts come from QueryRows::displayText;
// Qt::EditRole gives the typed value (qlonglong, double, QDateTime, QString,
// null QVariant) for sorting and exports.
//
// Call reload() after opening, closing or reopening the query: the model
// keeps the row count it announced to its views until then (cells of rows
// the query no longer holds read as empty).
#pragma once

#include "data/QueryRows.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace data {

class QueryTableModel : public QAbstractTableModel {
public:
    struct Column {
        std::string field; // field name (case ignored)
        std::string caption; // empty: the field's display label
        int alignment = 0; // Qt::Alignment of the cells; 0: right for numbers, left otherwise
        bool captionCentred = true;
    };

    explicit QueryTableModel(QObject* parent = nullptr);
    ~QueryTableModel() override;

    // The rows shown; formats set on them apply to the cells.
    QueryRows& rows() { return rows_; }
    const QueryRows& rows() const { return rows_; }

    // Shows `query` (not owned) with the given columns; without columns every
    // field of the query is one.  Resets the views.
    void setQuery(db::Query* query, std::vector<Column> columns = {});
    void setColumns(std::vector<Column> columns);
    // Re-reads the query's fields and row count; resets the views.
    void reload();

    // Query column of a model column; -1 when the field is not in the query.
    int fieldIndex(int column) const;
    const std::string& fieldName(int column) const; // "" when out of range
    std::string cellText(int row, int column) const;
    CellValue cellValue(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Shown {
        std::string field;
        std::string caption;
        int fieldIndex = -1;
        int alignment = 0;
        bool captionCentred = true;
    };

    QueryRows rows_;
    std::vector<Column> columns_;
    std::vector<Shown> shown_;
    int rowCount_ = 0;
};

} // namespace data
