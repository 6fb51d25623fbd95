/*
 * Shows a caller's statement in a grid, searches it and returns texts of the accepted or marked
 * rows. The rows pass through three models: modelo_ reads the query, ModeloSelecao adds the marks
 * and the column mapping, and ordem_ sorts for the grid. Query rows and grid rows differ once
 * sorted, so linhaDaGrade and gradeDaLinha convert between them. Open reads parametrosPesquisa,
 * prepares the columns, searches once, runs the window if needed, builds the list and resets the
 * parameters.
 */
#include "search/C_PesquisaGlobal5Report.h"

#include "data/QueryTableModel.h"
#include "ui/bind.h"
#include "ui/connect.h"
#include "ui/data_grid.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/wait_cursor.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

// The eleven grid columns over the query's rows: the marks in memory beside
// the rows, the data read in place.
class ModeloSelecao : public QAbstractTableModel {
public:
    ModeloSelecao(data::QueryTableModel* fonte, QObject* parent) : QAbstractTableModel(parent), fonte_(fonte) { }

    // Result column shown by each grid column (-1: none).
    std::vector<int> mapa = std::vector<int>(TF_PesquisaGlobal5Report::kColunasGrade, -1);
    // One mark per query row, 0 or 1, indexed by query row and not by grid row. Its size is also
    // the model's row count, so it must be refilled whenever the query is opened or closed.
    std::vector<int> marcas;
    bool situacao = false; // the situation filter is in use (red rows)

    // Starts the marks from query column colunaSel, or from 0 when that is -1. A closed query
    // leaves the model with no rows. The reset makes the sorting model rebuild its row mapping.
    void recarrega(int colunaSel)
    {
        beginResetModel();
        db::Query* q = fonte_->rows().query();
        const int n = (q && q->active()) ? q->recordCount() : 0;
        marcas.assign(n, 0);
        if (colunaSel >= 0)
            for (int r = 0; r < n; ++r) {
                const db::Variant& v = q->cell(r, colunaSel);
                // A non-zero number marks the row: 1 and 2 both give 1, while 0, Null and a value
                // that is not numeric give 0.
                marcas[r] = (!v.isEmptyOrNull() && v.isNumeric() && v.toDouble() != 0) ? 1 : 0;
            }
        endResetModel();
    }
    // Code that writes into marcas directly must call this afterwards, or the grid may keep
    // drawing the old boxes. With no rows there is no valid index to report.
    void marcasMudaram()
    {
        if (!marcas.empty()) Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(marcas.size()) - 1, 0));
    }

    QString texto(int row, int col) const
    {
        if (col == TF_PesquisaGlobal5Report::kColunaSel)
            return QString::number(row >= 0 && row < int(marcas.size()) ? marcas[row] : 0);
        return QString::fromStdString(fonte_->rows().displayText(row, mapa[col]));
    }
    bool vermelha(int row) const
    {
        // Any text other than 1 makes the row red, so 0 and an empty text do too.
        return situacao && texto(row, TF_PesquisaGlobal5Report::kColunaAtivo) != QStringLiteral("1");
    }

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(marcas.size()); }
    int columnCount(const QModelIndex& p = {}) const override
    {
        return p.isValid() ? 0 : TF_PesquisaGlobal5Report::kColunasGrade;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid()) return {};
        const int c = i.column();
        if (c == TF_PesquisaGlobal5Report::kColunaSel) {
            if (role == Qt::CheckStateRole) return marcas[i.row()] ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::UserRole) return marcas[i.row()];
            return {};
        }
        switch (role) {
        case Qt::DisplayRole: return texto(i.row(), c);
        case Qt::ForegroundRole: return vermelha(i.row()) ? QColor(Qt::red) : QColor(Qt::black);
        case Qt::UserRole: { // in-memory sorting: numbers as numbers
            db::Query* q = fonte_->rows().query();
            if (mapa[c] < 0 || !q->active()) return {};
            const db::Variant& v = q->cell(i.row(), mapa[c]);
            // As numbers 9 sorts before 10; as text 10 would come first.
            if (v.isNumeric()) return v.toDouble();
            return texto(i.row(), c);
        }
        case Qt::TextAlignmentRole: {
            db::Query* q = fonte_->rows().query();
            if (mapa[c] < 0 || !q->active()) return {};
            const db::FieldType t = q->field(mapa[c]).type();
            const bool num = t == db::FieldType::Integer || t == db::FieldType::Float;
            return int((num ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default: return {};
        }
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (!i.isValid() || i.column() != TF_PesquisaGlobal5Report::kColunaSel || role != Qt::CheckStateRole)
            return false;
        marcas[i.row()] = v.toInt() == Qt::Checked ? 1 : 0;
        Q_EMIT dataChanged(i, i);
        return true;
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && s >= 0 && s < columnCount()) {
            if (role == Qt::DisplayRole) {
                if (s == TF_PesquisaGlobal5Report::kColunaSel) return QString();
                db::Query* q = fonte_->rows().query();
                return (mapa[s] >= 0 && q->active()) ? QString::fromStdString(q->field(mapa[s]).displayName())
                                                     : QString();
            }
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        }
        if (o == Qt::Vertical && role == Qt::DisplayRole) return QString();
        return QAbstractTableModel::headerData(s, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        if (!i.isValid()) return Qt::NoItemFlags;
        // The check column toggles on a click anywhere in its cell (the
        // dialog's handler), not only on the box itself.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    data::QueryTableModel* fonte_;
};

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : TF_PesquisaDialogo(parent, Opcoes{})
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    resize(526, 380);

    pnlAtivo = new QWidget(ClientArea);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(4, 0, 4, 2);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    ativo->addStretch(1);
    ClientLayout->insertWidget(1, pnlAtivo);

    cxGrid1 = DBGrid1;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette p = cxGrid1->palette();
    p.setColor(QPalette::Highlight, QColor(10, 36, 106));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // The same colours without focus keep the current row marked while the user types in the
    // search field.
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(10, 36, 106));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    cxGrid1->setPalette(p);
    selecao_ = new ModeloSelecao(modelo_, this);
    ordem_ = new QSortFilterProxyModel(this);
    ordem_->setSourceModel(selecao_);
    ordem_->setSortRole(Qt::UserRole);
    cxGrid1->setModel(ordem_);
    cxGrid1->setColumnWidth(kColunaSel, 41);
    // Connected after setModel, because setting a model gives the view a new selection model. It
    // keeps the query on the row that is current in the grid, which the double-click and the
    // reading in Open rely on.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                const int r = cur.isValid() ? linhaDaGrade(cur.row()) : -1;
                if (r >= 0 && query_.active() && r < query_.recordCount()) query_.moveTo(r);
            });
    // A click on a check box marks its row.
    ui::connectGuarded(cxGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && i.column() == kColunaSel && multipla_) {
            // The clicked row is a position in the sorted grid and has to be converted before it
            // indexes marcas.
            const int r = linhaDaGrade(i.row());
            selecao_->marcas[r] = selecao_->marcas[r] ? 0 : 1;
            selecao_->marcasMudaram();
        }
    });
    // Double-click: in multiple choice the row is marked; then OK.
    disconnect(cxGrid1, &QAbstractItemView::doubleClicked, nullptr, nullptr);
    ui::connectGuarded(cxGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (!query_.active() || query_.recordCount() == 0) return;
        if (multipla_ && query_.recNo() >= 0) {
            selecao_->marcas[query_.recNo()] = 1;
            selecao_->marcasMudaram();
        }
        OKClick();
    });
    // Title click: the grid's own in-memory sort; again on the same title
    // turns the direction.
    cxGrid1->setTitleClick([this](int column) {
        if (column == kColunaSel) return;
        auto* h = cxGrid1->horizontalHeader();
        const Qt::SortOrder o = (ordem_->sortColumn() == column && ordem_->sortOrder() == Qt::AscendingOrder)
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        // The sort moves the rows, so the query row is remembered and its new grid position made
        // current. Column 0 is avoided because the check column is hidden in single choice.
        const int atual = query_.recNo();
        ordem_->sort(column, o);
        h->setSortIndicatorShown(true);
        h->setSortIndicator(column, o);
        if (atual >= 0)
            cxGrid1->setCurrentIndex(ordem_->index(gradeDaLinha(atual), std::max(1, cxGrid1->currentIndex().column())));
    });

    pnlMultiplasSelecao = new QWidget(ClientArea);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* barra = new QHBoxLayout(pnlMultiplasSelecao);
    barra->setContentsMargins(4, 2, 4, 2);
    auto botao = [&](const char* nome, const char* texto, const char* dica) {
        auto* b = new QToolButton(pnlMultiplasSelecao);
        b->setObjectName(QString::fromUtf8(nome));
        b->setText(QString::fromUtf8(texto));
        b->setToolTip(QString::fromUtf8(dica));
        b->setFocusPolicy(Qt::NoFocus);
        barra->addWidget(b);
        return b;
    };
    b_SelecionarTodos = botao("b_SelecionarTodos", "Todos", "Selecionar Todos");
    b_DesmarcarTodos = botao("b_DesmarcarTodos", "Nenhum", "Desmarcar Todos");
    b_InverterSelecao = botao("b_InverterSelecao", "Inverter", "Inverter Seleção");
    barra->addStretch(1);
    ClientLayout->addWidget(pnlMultiplasSelecao);
    pnlMultiplasSelecao->hide();

    ui::onClicked(b_SelecionarTodos, [this] { b_SelecionarTodosClick(); });
    ui::onClicked(b_DesmarcarTodos, [this] { b_DesmarcarTodosClick(); });
    ui::onClicked(b_InverterSelecao, [this] { b_InverterSelecaoClick(); });
    ui::onClicked(chkAtivos, [this] { SituacaoClick(); });
    ui::onClicked(chkInativos, [this] { SituacaoClick(); });

    LimpaParametros();
}

// The grid is detached before the base destructors delete it and the models as child objects, so
// it does not use a model that is already gone.
TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() { cxGrid1->setModel(nullptr); }

// Sets the defaults of a fresh use: result column 1, search field 2 and operator 3. Open runs this
// on leaving, so a caller must fill the parameters again before each call.
void TF_PesquisaGlobal5Report::LimpaParametros()
{
    parametrosPesquisa = TParametrosPesquisa{};
    parametrosPesquisa.ResultField = db::Variant::fromInteger(1);
    parametrosPesquisa.DefaultField = db::Variant::fromInteger(2);
    parametrosPesquisa.DefaultOperator = db::Variant::fromInteger(3);
}

const std::vector<int>& TF_PesquisaGlobal5Report::marcas() const { return selecao_->marcas; }
// Here row is a row of the query, not a position in the sorted grid.
QString TF_PesquisaGlobal5Report::textoGrade(int row, int col) const { return selecao_->texto(row, col); }
bool TF_PesquisaGlobal5Report::linhaVermelha(int row) const { return selecao_->vermelha(row); }

// Returns -1 for a position outside the grid. Column 1 just serves to build an index; another
// column would give the same row.
int TF_PesquisaGlobal5Report::linhaDaGrade(int gridRow) const
{
    const QModelIndex i = ordem_->mapToSource(ordem_->index(gridRow, 1));
    return i.isValid() ? i.row() : -1;
}

// The reverse conversion: when the sort puts query row 0 in third place, it returns 2.
int TF_PesquisaGlobal5Report::gradeDaLinha(int row) const
{
    const QModelIndex i = ordem_->mapFromSource(selecao_->index(row, 1));
    return i.isValid() ? i.row() : -1;
}

// Must run after the query is opened or closed. modelo_ is reloaded first because selecao_ reads
// through it. Marks set by the user are lost, since recarrega fills them again from the SEL
// column, or with 0 without one.
void TF_PesquisaGlobal5Report::atualizaGrade()
{
    modelo_->reload();
    const int sel = multipla_ && query_.active() ? [&] {
        for (int i = 0; i < query_.fieldCount(); ++i)
            if (QString::fromStdString(query_.field(i).name()).toUpper() == QStringLiteral("SEL"))
                return i;
        return -1;
    }()
                                                 : -1;
    selecao_->recarrega(sel);
    if (query_.active() && query_.recordCount() > 0) {
        // Looks for the first visible data column; the row made current is the query's first,
        // wherever the sort has put it.
        int col = 1;
        while (col < kColunaAtivo && cxGrid1->isColumnHidden(col)) ++col;
        cxGrid1->setCurrentIndex(ordem_->index(gradeDaLinha(0), col));
    }
}

// Writing the text anew drops the condition and the situation line of the previous search. The
// caller's statement is wrapped as T, so conditions apply to its result columns.
void TF_PesquisaGlobal5Report::abreConsulta()
{
    query_.close();
    query_.setSql(
        {"SELECT T.*  FROM (", parametrosPesquisa.Sql, ") T ", pesquisa::kMarcadorWhere, pesquisa::kMarcadorOrderBy});
    query_.open();
}

// Returns -1 when no situation is chosen, with nothing searched, and otherwise what ContaAteDois
// gives; Open accepts at once on 1.
int TF_PesquisaGlobal5Report::pesquisaInterna()
{
    // Open searches before the window is shown, when isVisible would still be false; isVisibleTo
    // tells whether the panel would show with the dialog.
    if (pnlAtivo->isVisibleTo(this) && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::messageBox("Informe uma das situações, \"Ativo\" ou \"Inativo\" !", {}, ui::MsgIcon::Information,
                       ui::BtnOk);
        return -1;
    }
    {
        ui::WaitCursor espera;
        try {
            abreConsulta();
            pesquisa::InsereCondicao(query_,
                                     pesquisa::Condicao(caixa(), ComboBox1->currentText().toStdString(),
                                                        ComboBox2->currentText().toStdString(),
                                                        Word_Search->text().toStdString()));
            if (pnlAtivo->isVisibleTo(this)) {
                // One box alone adds a line on the active column, = 1 for Ativos or = 0 for
                // Inativos; both checked leave the situations unfiltered.
                if (chkAtivos->isChecked() && !chkInativos->isChecked())
                    query_.addLine(" AND " + campoAtivo_ + " = 1 ");
                else if (!chkAtivos->isChecked() && chkInativos->isChecked())
                    query_.addLine(" AND " + campoAtivo_ + " = 0 ");
                else
                    query_.addLine("");
            }
            query_.open();
        } catch (...) {
            // The grid is emptied along with the closed query before the error goes on, so no rows
            // of an older search remain.
            query_.close();
            atualizaGrade();
            throw;
        }
        atualizaGrade();
    }
    return pesquisa::ContaAteDois(query_);
}

void TF_PesquisaGlobal5Report::SituacaoClick() { PesquisarClick(); }

// A modo of 1 marks, 0 unmarks and -1 inverts, so marks 1, 0, 1 become 0, 1, 0. The marks are
// changed directly and reported once at the end, and the row that was current is made current
// again.
void TF_PesquisaGlobal5Report::marcaTodas(int modo)
{
    if (!query_.active() || query_.recordCount() == 0) return;
    const int atual = query_.recNo();
    for (int g = 0; g < ordem_->rowCount(); ++g) {
        const int r = linhaDaGrade(g);
        selecao_->marcas[r] = modo < 0 ? (selecao_->marcas[r] ? 0 : 1) : modo;
    }
    selecao_->marcasMudaram();
    if (atual >= 0) {
        query_.moveTo(atual);
        cxGrid1->setCurrentIndex(ordem_->index(gradeDaLinha(atual), std::max(1, cxGrid1->currentIndex().column())));
    }
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() { marcaTodas(1); }
void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() { marcaTodas(0); }
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() { marcaTodas(-1); }

// Returns no value when the user cancels or a step fails, and an empty list when OK finds nothing
// to return. In single choice the list holds the texts of the whole current row; in multiple
// choice it holds one text for each marked row, except when the query has a single row.
std::optional<std::vector<std::string>> TF_PesquisaGlobal5Report::Open()
{
    // The parameters serve this use only, whatever its outcome.
    struct Limpa {
        TF_PesquisaGlobal5Report* f;
        ~Limpa()
        {
            f->LimpaParametros();
            f->consulta().close();
            f->atualizaGrade();
        }
    } limpa{this};
    TParametrosPesquisa& par = parametrosPesquisa;
    int defaultField = 2, defaultOperator = 3, resultField = 1;
    try {
        multipla_ = par.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla_);
        cxGrid1->setColumnHidden(kColunaSel, !multipla_);
        // Without a column name from the caller, ATIVO in the statement, in upper or lower case,
        // switches the situation filter on under that name.
        if (par.nomeCampoAtivo.empty() && QString::fromStdString(par.Sql).toUpper().contains(QStringLiteral("ATIVO")))
            par.nomeCampoAtivo = "ATIVO";
        campoAtivo_ = par.nomeCampoAtivo;
        pnlAtivo->setVisible(!campoAtivo_.empty());
        chkAtivos->setVisible(!par.EscondeCheckAtivoInativo);
        chkInativos->setVisible(!par.EscondeCheckAtivoInativo);
        selecao_->situacao = !campoAtivo_.empty();
        defaultField = par.DefaultField.toInt32();
        defaultOperator = par.DefaultOperator.toInt32();
        resultField = par.ResultField.toInt32();

        abreConsulta();
        const int colunas = query_.fieldCount();
        // Grid column 0 is the check column. In multiple choice the query's first column falls on
        // it, so 11 columns fit; in single choice the query's columns start at grid column 1 and
        // 10 fit.
        if (colunas > (multipla_ ? kColunasGrade : kColunasGrade - 1))
            throw std::runtime_error("Too many columns for the grid");
        estilo(true);

        ComboBox1->clear();
        int posAtivo = -1, posSel = -1;
        std::vector<int> mapa(kColunasGrade, -1);
        for (int i = 0; i < colunas; ++i) {
            const QString nome = QString::fromStdString(query_.field(i).name());
            ComboBox1->addItem(nome);
            if (nome.toUpper() == QString::fromStdString(campoAtivo_).toUpper()) posAtivo = i;
            if (multipla_ && nome.toUpper() == QStringLiteral("SEL")) posSel = i;
            // In multiple choice query column 1 goes to grid column 1 and column 0 stays unmapped;
            // in single choice query column 0 goes to grid column 1.
            const int g = multipla_ ? i : i + 1;
            if (g >= 1 && g < kColunaAtivo) mapa[g] = i;
        }
        // The active column also gets a fixed grid column, hidden below, from which vermelha
        // decides the row colour.
        mapa[kColunaAtivo] = posAtivo;
        selecao_->mapa = mapa;
        if (posAtivo >= 0) ComboBox1->removeItem(posAtivo);
        // The first grid column to hide. With SEL, COD, NOME, ATIVO in multiple choice the combo
        // holds 3 names here, so grid columns 1 and 2 show; with COD, NOME, ATIVO in single choice
        // it holds 2 and n is again 3. SEL must therefore leave the combo after this point.
        const int n = ComboBox1->count() + (multipla_ ? 0 : 1);
        for (int g = 1; g < kColunaAtivo; ++g) cxGrid1->setColumnHidden(g, g >= n);
        cxGrid1->setColumnHidden(kColunaAtivo, true);
        auto* h = cxGrid1->horizontalHeader();
        h->setSortIndicatorShown(false);
        // Column -1 drops the sort of the previous use and restores the query's order.
        ordem_->sort(-1);
        atualizaGrade();
        // Up to three names share the width of the grid; with more, the columns are sized to their
        // contents, which needs the rows loaded by atualizaGrade above.
        if (ComboBox1->count() <= 3) {
            for (int g = 1; g < kColunaAtivo; ++g) h->setSectionResizeMode(g, QHeaderView::Stretch);
        } else {
            for (int g = 1; g < kColunaAtivo; ++g) {
                h->setSectionResizeMode(g, QHeaderView::Interactive);
                if (!cxGrid1->isColumnHidden(g)) cxGrid1->resizeColumnToContents(g);
            }
        }
        h->setSectionResizeMode(kColunaSel, QHeaderView::Fixed);
        cxGrid1->setColumnWidth(kColunaSel, 41);
        if (multipla_ && posSel >= 0) {
            // Found by name, because removing the active column may have shifted the positions.
            const int i = ComboBox1->findText(QString::fromStdString(query_.field(posSel).name()));
            if (i >= 0) ComboBox1->removeItem(i);
        }
        // The default counts from 1 in the names that remain, so 2 selects the second one after
        // SEL and the active column are gone. A number out of range selects nothing.
        ComboBox1->setCurrentIndex(defaultField - 1 >= 0 && defaultField - 1 < ComboBox1->count() ? defaultField - 1
                                                                                                  : -1);
        ComboBox2->setCurrentIndex(
            defaultOperator - 1 >= 0 && defaultOperator - 1 < ComboBox2->count() ? defaultOperator - 1 : -1);
    } catch (...) {
        // Any failure while preparing, too many columns included, ends like a cancel and not with
        // an exception.
        return std::nullopt;
    }

    // On show: the situation boxes start over and the search runs once with
    // the text kept from the previous use; one row found accepts it at once.
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    int achadas = 0;
    const bool pesquisou = ui::guarded([&] { achadas = pesquisaInterna(); });
    bool aceito;
    // A single hit is accepted without showing the window; after a failed search the window is
    // shown, so the user can change the search.
    if (pesquisou && achadas == 1) {
        setResult(QDialog::Accepted);
        aceito = true;
    } else {
        aceito = ui::execModal(*this) == QDialog::Accepted;
    }
    if (!aceito) return std::nullopt;

    try {
        std::vector<std::string> lista;
        if (!query_.active()) return lista;
        auto linhaToda = [&] {
            for (int i = 0; i < query_.fieldCount(); ++i) lista.push_back(textoAtual(i));
        };
        if (!multipla_) {
            if (query_.recordCount() > 0) linhaToda();
            return lista;
        }
        // A single row is returned whole, as in single choice, whether it is marked or not.
        if (query_.recordCount() == 1) {
            query_.first();
            linhaToda();
            return lista;
        }
        // Not reduced by one: with SEL as query column 0, a ResultField of 1 is field 1, the first
        // column after it.
        const db::Field& campo = query_.field(resultField);
        // The list follows the order of the query, not the order sorted in the grid.
        for (int r = 0; r < query_.recordCount(); ++r)
            if (selecao_->marcas[r]) {
                query_.moveTo(r);
                lista.push_back(textoAtual(campo.index()));
            }
        return lista;
    } catch (...) {
        return std::nullopt;
    }
}
