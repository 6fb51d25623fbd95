/*
 * Feeds a query's result to Qt views, turning each cell into text through TextoValor only when a
 * view asks for it. Row and column counts are cached by recarrega and bound the later lookups, so
 * it has to run again whenever the query is opened, closed or changed.
 */
#include "search/ModeloConsulta.h"

#include "db/db.h"
#include "search/PesquisaComum.h"

ModeloConsulta::ModeloConsulta(db::Query* query, QObject* parent)
    : QAbstractTableModel(parent), query_(query)
{
}

void ModeloConsulta::recarrega()
{
    // The reset pair makes attached views drop their old indexes while the counts change; a null
    // or closed query gives a table of 0 by 0.
    beginResetModel();
    const bool ativo = query_ && query_->active();
    rows_ = ativo ? query_->recordCount() : 0;
    cols_ = ativo ? query_->fieldCount() : 0;
    endResetModel();
}

int ModeloConsulta::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int ModeloConsulta::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QString ModeloConsulta::texto(int row, int field) const
{
    // A closed query or a position outside the cached counts yields an empty string instead of
    // reaching the query.
    if (!query_ || !query_->active() || row < 0 || row >= rows_ || field < 0 || field >= cols_)
        return {};
    return QString::fromStdString(
        pesquisa::TextoValor(query_->cell(row, field), query_->field(field).type()));
}

QVariant ModeloConsulta::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return texto(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const db::FieldType t = query_->field(index.column()).type();
        const bool num = t == db::FieldType::Integer || t == db::FieldType::Float;
        return int((num ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

QVariant ModeloConsulta::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < cols_)
        return QString::fromStdString(query_->field(section).displayName());
    // An empty title replaces the row number that the base class would show.
    if (o == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags ModeloConsulta::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
