/*
 * Builds a search dialog around one query and runs it modally, narrowing the rows by a typed
 * condition or reordering them by a title click. montaConsulta lays down a statement with two
 * marker lines; a search replaces what lies between them and reopens the query, so the caller's
 * SQL stays as it was. Buttons, menu items and previewed keys end in the same Click methods. The
 * grid reads query_ through modelo_, hence atualizaGrade has to follow an open or a close before
 * the grid is used again.
 */
#include "search/PesquisaDialogo.h"

#include "data/QueryTableModel.h"
#include "kit/C_Consult_Form5.h"
#include "search/PesquisaComum.h"
#include "ui/bind.h"
#include "ui/connect.h"
#include "ui/data_grid.h"
#include "ui/keys.h"
#include "ui/modal.h"
#include "ui/wait_cursor.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// CriaMenus fills the menu and action members by reference, so the connections that use them come
// after it.
TF_PesquisaDialogo::TF_PesquisaDialogo(QWidget* parent, const Opcoes& opcoes) : TF_Global_Form5(parent), opcoes_(opcoes)
{
    setWindowTitle(QStringLiteral("Pesquisa "));

    const pesquisa::Botoes botoes = pesquisa::CriaBotoes(*this);
    B_OK = botoes.ok;
    B_Cancela = botoes.cancela;
    ToolButton1 = botoes.divisor;
    // The tool-bar button starts disabled to match the empty text box; the textChanged connection
    // below then keeps the two in step. The panel button has no such rule.
    if (!opcoes_.botaoNoPainel) {
        B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                   QStringLiteral("Localiza um registro"));
        B_Localiza->setEnabled(false);
    }
    B_Tabela = pesquisa::CriaBotaoTabela(*this);

    // Search panel: column, operator and text on one row, the case options
    // on the right.
    Panel1 = new QWidget(ClientArea);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* painel = new QHBoxLayout(Panel1);
    painel->setContentsMargins(4, 4, 4, 4);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(130);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    for (const auto& op : opcoes_.operadores) ComboBox2->addItem(QString::fromStdString(op));
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    painel->addWidget(ComboBox1);
    painel->addWidget(ComboBox2);
    painel->addWidget(Word_Search, 1);
    if (opcoes_.botaoNoPainel) {
        B_Localiza = new QToolButton(Panel1);
        B_Localiza->setObjectName(QStringLiteral("B_Pesquisa"));
        B_Localiza->setText(QStringLiteral("&Pesquisar"));
        // Without focus of its own, a click on the button leaves the cursor in the text box, where
        // Enter still means search.
        B_Localiza->setFocusPolicy(Qt::NoFocus);
        painel->addWidget(B_Localiza);
    }
    auto* casos = new QVBoxLayout;
    casos->setSpacing(0);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    RadioMaiuscula->setChecked(true);
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) casos->addWidget(r);
    painel->addLayout(casos);
    ClientLayout->addWidget(Panel1);

    DBGrid1 = pesquisa::CriaGrade(ClientArea, this, query_, modelo_);
    ClientLayout->addWidget(DBGrid1, 1);

    pesquisa::CriaMenus(this, opcoes_.botaoNoPainel ? QStringLiteral("&Pesquisar") : QStringLiteral("&Localizar"),
                        QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                        {PopupMenu1, Pesquisar1, OK1, Cancela1, PopupMenu2, Localizar1});
    // The keys go through the form's key preview, so the same Enter means
    // "search" in the text box and "OK" anywhere else.

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    // The one-command menu covers the same area in which Enter searches: the whole panel or just
    // the text box.
    QWidget* dono2 = opcoes_.enterNoPainel ? Panel1 : static_cast<QWidget*>(Word_Search);
    dono2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dono2, &QWidget::customContextMenuRequested, this,
            [this, dono2](const QPoint& p) { PopupMenu2->popup(dono2->mapToGlobal(p)); });

    ui::onClicked(B_OK, [this] { OKClick(); });
    ui::onClicked(B_Cancela, [this] { CancelaClick(); });
    ui::onClicked(B_Localiza, [this] { PesquisarClick(); });
    ui::onTriggered(Pesquisar1, [this] {
        if (Pesquisar1->isEnabled()) PesquisarClick();
    });
    ui::onTriggered(OK1, [this] { OKClick(); });
    ui::onTriggered(Cancela1, [this] { CancelaClick(); });
    ui::onTriggered(Localizar1, [this] { LocalizarEnterClick(); });
    if (!opcoes_.botaoNoPainel)
        ui::connectGuarded(Word_Search, &QLineEdit::textChanged, this,
                           [this](const QString& t) { B_Localiza->setEnabled(!t.isEmpty()); });
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { OKClick(); });
    DBGrid1->setTitleClick([this](int column) { TituloClick(column); });
    ui::installKeyPreview(this, [this](QWidget* alvo, QKeyEvent* k) { return tecla(alvo, k); });
}

// The child widgets are deleted by the base class, after query_ is already gone, so the grid is
// detached from the model first and cannot read rows of a destroyed query.
TF_PesquisaDialogo::~TF_PesquisaDialogo() { DBGrid1->setModel(nullptr); }

std::string TF_PesquisaDialogo::textoAtual(int col) const { return modelo_->rows().displayText(query_.recNo(), col); }

pesquisa::Caixa TF_PesquisaDialogo::caixa() const
{
    if (RadioMinuscula->isChecked()) return pesquisa::Caixa::Minusculas;
    if (RadioIdentico->isChecked()) return pesquisa::Caixa::Identico;
    return pesquisa::Caixa::Maiusculas;
}

bool TF_PesquisaDialogo::tecla(QWidget* alvo, QKeyEvent* k)
{
    // Keys of an open drop-down list belong to it.
    if (alvo && alvo->window() != this) return false;
    // Shift is not in the mask, so Shift+Enter acts like Enter.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (k->key()) {
    case Qt::Key_F3:
        // F3 is consumed even while the search is off.
        if (Pesquisar1->isEnabled()) PesquisarClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // With the word search off, Enter accepts wherever the focus is, since noTexto alone is
        // not enough to search.
        const bool noTexto = opcoes_.enterNoPainel ? (alvo && Panel1->isAncestorOf(alvo)) : alvo == Word_Search;
        if (noTexto && pesquisaAtiva_)
            LocalizarEnterClick();
        else
            OKClick();
        return true;
    }
    case Qt::Key_Escape: CancelaClick(); return true;
    default: return false;
    }
}

void TF_PesquisaDialogo::OKClick() { accept(); }
void TF_PesquisaDialogo::CancelaClick() { reject(); }
void TF_PesquisaDialogo::reject() { QDialog::reject(); }

// With orderField " NOME " the sixth line becomes ORDER BY "NOME"; a field of blanks adds none.
// That line stands after the second marker, outside the range a search replaces, so the ordering
// survives searches.
void TF_PesquisaDialogo::montaConsulta(const std::string& cabeca, const std::string& sql, const std::string& cauda,
                                       const std::string& orderField)
{
    query_.close();
    db::Lines lines = {cabeca, sql, cauda, pesquisa::kMarcadorWhere, pesquisa::kMarcadorOrderBy};
    const std::string ordem = pesquisa::Apara(orderField);
    if (!ordem.empty()) lines.push_back("ORDER BY " + pesquisa::Identificador(ordem));
    query_.setSql(lines);
}

// The query must be open before preencheColunas, which takes the column names from the result.
// Without the word search both combo boxes keep what they had.
void TF_PesquisaDialogo::abreConsulta(const std::string& sql, int defaultField, int defaultOperator, bool palavra,
                                      const std::string& orderField)
{
    montaConsulta("SELECT * FROM (", sql, ")", orderField);
    query_.open();
    estilo(palavra);
    if (palavra) preencheColunas(defaultField, defaultOperator, true);
}

TF_PesquisaDialogo::FechaAoSair::~FechaAoSair()
{
    // The close comes first: atualizaGrade then finds an inactive query and only reloads the
    // model.
    f.query_.close();
    f.atualizaGrade();
}

void TF_PesquisaDialogo::preencheColunas(int defaultField, int defaultOperator, bool removeRowid)
{
    ComboBox1->clear();
    for (int i = 0; i < query_.fieldCount(); ++i) ComboBox1->addItem(QString::fromStdString(query_.field(i).name()));
    // Defaults count from 1: 3 selects index 2, while 0 or a number past the end selects nothing
    // (-1).
    ComboBox1->setCurrentIndex(defaultField - 1 >= 0 && defaultField - 1 < ComboBox1->count() ? defaultField - 1 : -1);
    if (removeRowid) {
        // The default was chosen while ROWID was still listed, so defaultField counts it. With
        // ROWID first and defaultField 3, index 2 is current, and after the removal Qt keeps the
        // same column current at index 1.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (ComboBox1->itemText(i).toUpper() == QStringLiteral("ROWID")) {
                // When the current item itself is removed, Qt would move on to a neighbour; the
                // selection is cleared instead, so that no column is picked by accident.
                const bool eraAtual = ComboBox1->currentIndex() == i;
                ComboBox1->removeItem(i);
                if (eraAtual) ComboBox1->setCurrentIndex(-1);
                break;
            }
    }
    ComboBox2->setCurrentIndex(
        defaultOperator - 1 >= 0 && defaultOperator - 1 < ComboBox2->count() ? defaultOperator - 1 : -1);
}

void TF_PesquisaDialogo::estilo(bool palavra)
{
    pesquisaAtiva_ = palavra;
    // A tool-bar button shows and hides through its place in the bar.
    bool naBarra = false;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == B_Localiza) {
            a->setVisible(palavra);
            naBarra = true;
        }
    // A button that lives in Panel1 is not found among the bar's actions and is switched directly.
    if (!naBarra) B_Localiza->setVisible(palavra);
    Panel1->setVisible(palavra);
    Pesquisar1->setEnabled(palavra);
}

// The model is reloaded before the columns are touched, because hiding and fitting work on the
// columns of the new result. An inactive query stops after the reload.
void TF_PesquisaDialogo::atualizaGrade()
{
    modelo_->reload();
    if (query_.active()) {
        for (int i = 0; i < query_.fieldCount(); ++i)
            DBGrid1->setColumnHidden(i,
                                     opcoes_.escondeRowid &&
                                         QString::fromStdString(query_.field(i).name()).toUpper() ==
                                             QStringLiteral("ROWID"));
        DBGrid1->fitColumns();
        if (query_.recordCount() > 0) {
            int col = 0;
            while (col < query_.fieldCount() - 1 && DBGrid1->isColumnHidden(col)) ++col;
            // The current cell goes to the first visible column: with a hidden ROWID at 0, col
            // ends at 1. The loop stops at the last column, so a single hidden column still gives
            // a valid index.
            DBGrid1->setCurrentIndex(modelo_->index(0, col));
        }
    }
}

bool TF_PesquisaDialogo::executa()
{
    atualizaGrade();
    const int r = ui::execModal(*this);
    return r == QDialog::Accepted;
}

void TF_PesquisaDialogo::showEvent(QShowEvent* e)
{
    TF_Global_Form5::showEvent(e);
    // Focus is set here because the panel's visibility for this use is settled by estilo before
    // the dialog is shown.
    if (pesquisaAtiva_) {
        Word_Search->setFocus();
        if (opcoes_.selecionaTexto) Word_Search->selectAll();
    } else if (opcoes_.selecionaTexto) {
        DBGrid1->setFocus();
    }
}

// The hook runs while the previous result is still in the query, before the condition replaces it.
// On failure the grid is refreshed before the exception travels on, since the model must not keep
// showing rows of a query that was closed. Counting comes last and leaves the query on its first
// row, which is the row a one-hit acceptance takes.
int TF_PesquisaDialogo::pesquisaInterna()
{
    antesDaPesquisa();
    {
        ui::WaitCursor espera;
        try {
            pesquisa::InsereCondicao(query_,
                                     pesquisa::Condicao(caixa(), ComboBox1->currentText().toStdString(),
                                                        ComboBox2->currentText().toStdString(),
                                                        Word_Search->text().toStdString()));
            query_.open();
        } catch (...) {
            atualizaGrade(); // the grid is left empty
            throw;
        }
        atualizaGrade();
    }
    return pesquisa::ContaAteDois(query_);
}

void TF_PesquisaDialogo::PesquisarClick()
{
    const int n = pesquisaInterna();
    // With contaLinhas off the count is ignored and the dialog stays open even on a single hit.
    if (opcoes_.contaLinhas && n == 1) {
        aoAceitarUmaLinha();
        OKClick();
    }
}

void TF_PesquisaDialogo::LocalizarEnterClick()
{
    const int n = pesquisaInterna();
    if (opcoes_.contaLinhas && n == 1) {
        aoAceitarUmaLinha();
        OKClick();
        return;
    }
    if (!opcoes_.contaLinhas || n != 2) DBGrid1->setFocus();
}

void TF_PesquisaDialogo::TituloClick(int column)
{
    // Grid columns and query fields share one numbering, hidden ROWID included, so the column
    // indexes the field directly.
    if (column < 0 || !query_.active() || column >= query_.fieldCount()) return;
    antesDaPesquisa();
    ui::WaitCursor espera;
    // The name is copied before the sort, which re-runs the query and may replace its field list.
    const std::string campo = query_.field(column).name();
    try {
        TF_Consult_Form5::OrdenaPorCampo(query_, campo);
    } catch (...) {
        atualizaGrade();
        throw;
    }
    atualizaGrade();
}
