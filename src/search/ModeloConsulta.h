// Rows of an open query as a table model, read in place from the query's
// result (no copy per row): the grid of the search dialogs.
#pragma once

#include <QAbstractTableModel>

namespace db {
class Query;
}

class ModeloConsulta : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloConsulta(db::Query* query, QObject* parent = nullptr);

    // Re-reads the query's shape after it was opened, closed or changed.
    void recarrega();
    db::Query* query() const { return query_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Text shown in a cell of the query (row and field from 0).
    QString texto(int row, int field) const;

private:
    db::Query* query_;
    int rows_ = 0;
    int cols_ = 0;
};
