/*
 * Runs a query set by the caller in a modal window and hands back one column of the row that was
 * current on OK. Open shows or hides the search panel, fills the WordSearch parameter, opens the
 * query, and after the window copies the accepted row into Results and closes the query. A search
 * goes through defineParametro and then reabre, since the parameter must be set before the query
 * opens. A title click rewrites the statement text itself and reopens through reabre too.
 */
#include "search/C_PesquisaGlobal.h"

#include "data/QueryTableModel.h"
#include "search/PesquisaComum.h"
#include "ui/bind.h"
#include "ui/connect.h"
#include "ui/data_grid.h"
#include "ui/guard.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/wait_cursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(426, 336);

    const pesquisa::Botoes botoes = pesquisa::CriaBotoes(*this);
    B_OK = botoes.ok;
    B_Cancela = botoes.cancela;
    B_Tabela = pesquisa::CriaBotaoTabela(*this);

    Panel1 = new QWidget(ClientArea);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* painel = new QHBoxLayout(Panel1);
    painel->setContentsMargins(4, 4, 4, 4);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    Word_Search = new QLineEdit(QStringLiteral("%"), Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setFocusPolicy(Qt::NoFocus);
    painel->addWidget(Label1);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) painel->addWidget(r);
    painel->addWidget(Word_Search, 1);
    painel->addWidget(B_Pesquisa);
    ClientLayout->addWidget(Panel1);

    DBGrid1 = pesquisa::CriaGrade(ClientArea, this, Query, modelo_);
    ClientLayout->addWidget(DBGrid1, 1);

    pesquisa::CriaMenus(this, QStringLiteral("&Pesquisar"), QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"),
                        {PopupMenu1, Pesquisar1, OK1, Cancela1, PopupMenu2, Pesquisar2});
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt gives the point of a scroll area's menu request in viewport coordinates, so it is mapped
    // from the viewport; Panel1 is a plain widget and maps its own.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Panel1->mapToGlobal(p)); });

    ui::onClicked(B_OK, [this] { OKClick(); });
    ui::onClicked(B_Cancela, [this] { CancelaClick(); });
    ui::onClicked(B_Pesquisa, [this] { B_PesquisaClick(); });
    ui::onTriggered(Pesquisar1, [this] {
        if (Pesquisar1->isEnabled()) B_PesquisaClick();
    });
    ui::onTriggered(OK1, [this] { OKClick(); });
    ui::onTriggered(Cancela1, [this] { CancelaClick(); });
    ui::onTriggered(Pesquisar2, [this] {
        B_PesquisaClick();
        DBGrid1->setFocus();
    });
    ui::connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { OKClick(); });
    DBGrid1->setTitleClick([this](int column) { OrdenaGridPorColuna(DBGrid1, column); });
    ui::installKeyPreview(this, [this](QWidget* alvo, QKeyEvent* k) { return tecla(alvo, k); });
}

// Query is a member and is destroyed before the base classes delete the child widgets, so the grid
// must let go of the model that reads it here.
TF_PesquisaGlobal::~TF_PesquisaGlobal() { DBGrid1->setModel(nullptr); }

// Returns true when the key is used up here. Keys for another window or with Ctrl or Alt pass
// through; F3, Enter and Esc count as used even where they do nothing, so Esc in the search panel
// does not close the window.
bool TF_PesquisaGlobal::tecla(QWidget* alvo, QKeyEvent* k)
{
    if (alvo && alvo->window() != this) return false;
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const bool naGrade = alvo == DBGrid1 || (alvo && DBGrid1->isAncestorOf(alvo));
    const bool noPainel = alvo && Panel1->isAncestorOf(alvo);
    switch (k->key()) {
    case Qt::Key_F3:
        // The grid's menu holds F3, Enter and Esc: elsewhere they do nothing.
        if (naGrade && Pesquisar1->isEnabled()) B_PesquisaClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (noPainel) {
            B_PesquisaClick();
            DBGrid1->setFocus();
        } else if (naGrade) {
            OKClick();
        }
        return true;
    case Qt::Key_Escape:
        if (naGrade) CancelaClick();
        return true;
    default: return false;
    }
}

void TF_PesquisaGlobal::OKClick() { accept(); }
void TF_PesquisaGlobal::CancelaClick() { QDialog::reject(); }
void TF_PesquisaGlobal::reject() { QDialog::reject(); }

void TF_PesquisaGlobal::defineParametro()
{
    // The text, put through MaiusculasAZ and Apara, becomes a pattern by the chosen mode: for ABC
    // the three buttons give %ABC%, ABC% and %ABC. An empty text in the first mode leaves %%.
    const std::string t = pesquisa::Apara(pesquisa::MaiusculasAZ(Word_Search->text().toStdString()));
    std::string padrao;
    if (RadioButton2->isChecked())
        padrao = t + "%";
    else if (RadioButton3->isChecked())
        padrao = "%" + t;
    else
        padrao = "%" + t + "%";
    Query.paramByName("WordSearch").setAsString(padrao);
}

void TF_PesquisaGlobal::reabre()
{
    Query.close();
    try {
        Query.open();
    } catch (...) {
        // The model is reloaded on failure as well, so the grid does not go on showing rows of a
        // query that is now closed.
        modelo_->reload();
        throw;
    }
    modelo_->reload();
    DBGrid1->fitColumns();
    if (Query.recordCount() > 0) DBGrid1->setCurrentIndex(modelo_->index(0, 0));
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    ui::WaitCursor espera;
    defineParametro();
    reabre();
}

db::Variant TF_PesquisaGlobal::Open()
{
    // Closes the query and empties the grid on each way out, exceptions included. It runs after
    // the return value has been built, so the value is taken while the row still exists.
    struct Fecha {
        TF_PesquisaGlobal* f;
        ~Fecha()
        {
            f->Query.close();
            f->modelo_->reload();
        }
    } fecha{this};
    // What the window does as it shows.
    Pesquisar1->setEnabled(WordSearch);
    // Only the text starts over; the radio button chosen in the last use stays, and the first
    // opening uses it.
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    ui::guarded([this] {
        if (WordSearch) defineParametro();
        reabre();
    });
    if (WordSearch)
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
    if (ui::execModal(*this) != QDialog::Accepted) return db::Variant::null();
    if (!Query.active()) return db::Variant::null();
    // ResultField counts from 1 and the fields from 0, so 1 reads field 0. The lookup comes ahead
    // of the row check, so a column out of range raises even when there are no rows.
    const db::Field& campo = Query.field(ResultField - 1);
    if (Query.recordCount() == 0) {
        Results.clear();
        return db::Variant::null();
    }
    Results.clear();
    for (int i = 0; i < Query.fieldCount(); ++i) Results.push_back(Query.field(i).value());
    return campo.value();
}

db::Variant TF_PesquisaGlobal::GetResults(int index) const
{
    // Checked before the shift to a position from 0: with three columns 1 to 3 are accepted, while
    // 0 and 4 raise, as does a call before the first accepted row.
    if (index < 1 || index > static_cast<int>(Results.size()))
        throw std::out_of_range("GetResults: no column " + std::to_string(index) + " in the accepted row");
    return Results[index - 1];
}

void TF_PesquisaGlobal::OrdenaGridPorColuna(ui::DataGrid* grid, int column)
{
    ui::WaitCursor espera;
    if (!grid || grid->model() != modelo_ || !Query.active() || column < 0 || column >= Query.fieldCount()) return;
    const std::string anterior = Query.sqlText();
    const std::string s = db::joinLines(Query.sql()); // ends with a line break
    // The keywords are searched in a lower-case copy of the same length, so the positions found
    // also fit the original text, whose case is kept.
    std::string baixo = s;
    for (char& c : baixo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t w = baixo.find("where");
    const size_t o = baixo.find("order by");
    // Leaves out the two characters of the closing line break. In "select * from t where a = 1
    // order by b" the where is at 16 and the order by at 28, so the condition is cut from 22 up to
    // 28 and the order from 37 up to fim.
    const size_t fim = s.size() >= 2 ? s.size() - 2 : 0;
    auto trecho = [&](size_t de, size_t ate) { return de < ate ? s.substr(de, ate - de) : std::string(); };
    std::string cabeca = s, condicao, ordem;
    if (w != std::string::npos && o == std::string::npos) {
        condicao = trecho(w + 6, fim);
        cabeca = s.substr(0, w);
    } else if (w == std::string::npos && o != std::string::npos) {
        ordem = trecho(o + 9, fim);
        cabeca = s.substr(0, o);
    } else if (w != std::string::npos && o != std::string::npos) {
        condicao = trecho(w + 6, o);
        ordem = trecho(o + 9, fim);
        cabeca = s.substr(0, w);
    }
    std::string novo = cabeca;
    if (!condicao.empty()) novo += " where " + pesquisa::Apara(condicao);
    const std::string nome = pesquisa::Identificador(Query.field(column).name());
    // The trailing SQL comment marks an order written by an earlier click: the first click on a
    // title gives ASC, the next finds that text and gives DESC, and a third gives ASC again.
    const std::string direcao = s.find(" order by " + nome + " ASC /* ORDER ASC */") != std::string::npos
        ? " DESC /* ORDER DESC */"
        : " ASC /* ORDER ASC */";
    if (ordem != nome) novo += " order by " + nome + direcao;
    Query.setSql({novo}); // parameters of the same names keep their values
    try {
        reabre();
    } catch (const std::exception&) {
        // A statement that fails to open goes back to the text from before the click and is
        // reopened, so the grid has its rows again.
        ui::messageBox("Erro no filtro!", {}, ui::MsgIcon::Error, ui::BtnOk);
        Query.setSqlText(anterior);
        reabre();
        ui::abortSilently();
    }
}
