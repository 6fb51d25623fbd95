/*
 * Lets the user pick several rows of a search result and returns the text of one column for each
 * of them. The constructor swaps the inherited grid for one with its own selection rules and wires
 * it to the inherited query, title and menu handlers. Open prepares the query, runs the dialog and
 * turns the selection into a list by moving the query's cursor from row to row. The grid shares
 * that cursor: it follows the current row.
 */
#include "search/C_PesquisaMultiplaSelecao5.h"

#include "data/QueryTableModel.h"
#include "ui/bind.h"
#include "ui/connect.h"
#include "ui/data_grid.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

TF_PesquisaMultiplaSelecao5* F_PesquisaMultiplaSelecao5 = nullptr;

namespace {

// The grid's multiple row selection: a click selects the clicked row alone,
// Ctrl+click adds or removes one, Shift extends; moving with the keys alone
// drops the selection (the current row moves unselected).
class GradeMultipla final : public ui::DataGrid {
public:
    using ui::DataGrid::DataGrid;

protected:
    // Only Shift is tested, so Ctrl+Down clears the selection just as Down does. Other keys
    // without Shift, such as Space, leave the selection as it is; Shift with a key and mouse
    // events fall through to the base class.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (event && event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<const QKeyEvent*>(event);
            if (!(k->modifiers() & Qt::ShiftModifier)) {
                switch (k->key()) {
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                case Qt::Key_Home:
                case Qt::Key_End: return QItemSelectionModel::Clear;
                default: return QItemSelectionModel::NoUpdate;
                }
            }
        }
        return ui::DataGrid::selectionCommand(index, event);
    }
};

} // namespace

TF_PesquisaMultiplaSelecao5::TF_PesquisaMultiplaSelecao5(QWidget* parent) : TF_PesquisaDialogo(parent, Opcoes{})
{
    setObjectName(QStringLiteral("F_PesquisaMultiplaSelecao5"));
    resize(506, 360);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    // "Selecionar &Tudo" goes right after "&Cancela".
    QAction* divisor = nullptr;
    // The insertion point is a QAction while ToolButton1 is a widget, so the action holding it is
    // looked up first. If none matches, divisor stays null.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == ToolButton1) divisor = a;
    B_SelecionarTudo =
        addToolButton(QStringLiteral("B_SelecionarTudo"), QStringLiteral("Selecionar &Tudo"), QString(), divisor);
    B_SelecionarTudo->setFixedWidth(95);
    ui::onClicked(B_SelecionarTudo, [this] { B_SelecionarTudoClick(); });

    // The grid with multiple row selection replaces the plain one.
    auto* grade = new GradeMultipla(ClientArea);
    grade->setObjectName(QStringLiteral("DBGrid1"));
    grade->setFont(DBGrid1->font());
    grade->horizontalHeader()->setFont(DBGrid1->horizontalHeader()->font());
    delete ClientLayout->replaceWidget(DBGrid1, grade); // the layout hands back the old grid's item
    DBGrid1->setModel(nullptr);
    delete DBGrid1;
    DBGrid1 = grade;
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setModel(modelo_);
    DBGrid1->verticalHeader()->setFixedWidth(12);
    // Has to come after setModel, which gives the view a new selection model. The row check keeps
    // the cursor from being moved past the end of the current result.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                if (cur.isValid() && query_.active() && cur.row() < query_.recordCount()) query_.moveTo(cur.row());
            });
    // Narrows the selection to the clicked row before accepting, so a double click with Ctrl held
    // returns that row alone and not the rows marked earlier.
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            DBGrid1->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        OKClick();
    });
    DBGrid1->setTitleClick([this](int column) { TituloClick(column); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pt) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pt)); });
}

TF_PesquisaMultiplaSelecao5::~TF_PesquisaMultiplaSelecao5() = default;

void TF_PesquisaMultiplaSelecao5::atualizaGrade()
{
    // Re-running the query drops the selection with the old rows.
    TF_PesquisaDialogo::atualizaGrade();
    DBGrid1->selectionModel()->clearSelection();
}

// selectedRows promises no order, so the sort is what makes the result follow the grid: rows
// picked as 7, 2, 5 come back as 2, 5, 7.
std::vector<int> TF_PesquisaMultiplaSelecao5::linhasSelecionadas() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : DBGrid1->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TF_PesquisaMultiplaSelecao5::B_SelecionarTudoClick()
{
    const int n = modelo_->rowCount();
    if (n == 0) return;
    const int col = std::max(0, DBGrid1->currentIndex().column());
    DBGrid1->selectionModel()->select(
        QItemSelection(modelo_->index(0, 0), modelo_->index(n - 1, modelo_->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate makes the last row current without touching the selection just made; the
    // currentChanged handler then moves the query's cursor there too.
    DBGrid1->selectionModel()->setCurrentIndex(modelo_->index(n - 1, col), QItemSelectionModel::NoUpdate);
    DBGrid1->scrollTo(modelo_->index(n - 1, col));
}

std::optional<std::vector<std::string>> TF_PesquisaMultiplaSelecao5::Open(const std::string& SQL, int ResultField,
                                                                          int DefaultField, int DefaultOperator,
                                                                          pgStyleMultiplaSelecao Style,
                                                                          const std::string& OrderField)
{
    FechaAoSair fecha{*this};
    // Cleared before the query is opened and the dialog runs, because a true left by an earlier
    // Open would make this one ignore the grid's selection.
    umaLinha_ = false;
    abreConsulta(SQL, DefaultField, DefaultOperator, Style == pgWordSearchMultiplaSelecao, OrderField);
    if (!executa()) return std::nullopt;
    std::vector<std::string> lista;
    if (!query_.active()) return lista;
    // ResultField counts from 1 and fields from 0, so ResultField 3 reads field 2.
    const db::Field& campo = query_.field(ResultField - 1); // raises when out of range
    auto texto = [&] { return textoAtual(campo.index()); };
    if (umaLinha_) {
        if (query_.recordCount() > 0) lista.push_back(texto());
        return lista;
    }
    // One entry per selected row, in row order.  With a single selected row
    // this is that row, also when Ctrl+click left the current row unselected.
    const std::vector<int> linhas = linhasSelecionadas();
    for (int r : linhas) {
        // The text is read at the query's cursor, so the move comes first; after the loop the
        // cursor stays on the last selected row.
        query_.moveTo(r);
        lista.push_back(texto());
    }
    return lista;
}
