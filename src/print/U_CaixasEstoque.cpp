/*
 * Shows the boxes behind one row of a report in a grid, with a search text, totals and a check
 * against the totals the report printed. Mostra takes the query and its description; from then on
 * the grid decides which records are shown and in what order. Totals, printing and the spreadsheet
 * start from grdCaixas->shownRows(), while the check against the report adds up every record,
 * filtered out or not. A change of the search text refilters the grid first and refreshes the
 * totals after it.
 */
#include "print/U_CaixasEstoque.h"

#include "data/QueryPipeline.h"
#include "data/QueryRows.h"
#include "db/db.h"
#include "kit/DBGrid.h"
#include "print/Exportador.h"
#include "print/PlanilhaRelatorio.h"
#include "print/U_Preview.h"
#include "report/report.h"
#include "text/format.h"
#include "ui/bind.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/modal.h"
#include "ui/translator.h"
#include "ui/wait_cursor.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const std::string& emIdioma(const ui::Translations& t) { return t.forLanguage(ui::activeLanguage()); }

// "%1", "%2", "%3" of a text in the user's language replaced by the values,
// all at once (a value that holds "%2" stays as it is).
std::string preenche(const ui::Translations& t, const std::vector<std::string>& v)
{
    const QString texto = qs(emIdioma(t));
    auto at = [&](std::size_t i) { return i < v.size() ? qs(v[i]) : QString(); };
    switch (v.size()) {
    case 1: return texto.arg(at(0)).toStdString();
    case 2: return texto.arg(at(0), at(1)).toStdString();
    default: return texto.arg(at(0), at(1), at(2)).toStdString();
    }
}

std::string caixasTexto(double v) { return text::formatNumber(v, "#,0", text::Separators{}); }
// ConfereComImpresso compares these texts, so changing the decimals here changes what counts as
// equal there.
std::string decimalTexto(double v) { return text::formatNumber(v, "#,0.000;-#,0.000", text::Separators{}); }

// The rows of the statement in the grid's order, as a report reads them.
class LinhasDaGrade final : public report::DataPipeline {
public:
    // `linhas` holds record numbers of the query in the grid's order: with 4, 0, 2 the second row
    // of the report is record 0. The list is this object's own, so later sorting or filtering of
    // the grid does not reach a report already being made.
    LinhasDaGrade(db::Query* consulta, std::vector<int> linhas) : base_(consulta), linhas_(std::move(linhas))
    {
        base_.setDateFormat("dd/mm/yyyy"); // as the grid shows them
        first();
    }
    void first() override { seek(0); }
    void next() override { seek(pos_ + 1); }
    bool eof() const override { return pos_ >= linhas_.size(); }
    int fieldIndex(std::string_view name) const override { return base_.fieldIndex(name); }
    // At the end the inner pipeline still stands on the record it was last put on, so eof() is
    // asked first to give an empty value.
    report::Value fieldValue(int index) const override { return eof() ? report::Value() : base_.fieldValue(index); }
    std::size_t position() const override { return pos_; }
    void seek(std::size_t row) override
    {
        // A row past the list becomes the end position, so next() at the end stays there.
        pos_ = std::min(row, linhas_.size());
        if (!eof()) base_.seek(static_cast<std::size_t>(linhas_[pos_]));
    }

private:
    QueryPipeline base_;
    std::vector<int> linhas_;
    std::size_t pos_ = 0;
};

// The same rows as a sheet reads them.
class LinhasDaPlanilha final : public planilha::Linhas {
public:
    // Holds a reference to the grid's rows, so it is good only while they live.
    LinhasDaPlanilha(const data::QueryRows& rows, std::vector<int> linhas) : rows_(rows), linhas_(std::move(linhas)) { }
    int quantas() const override { return static_cast<int>(linhas_.size()); }
    int campo(const std::string& nome) const override { return rows_.columnIndex(nome); }
    data::CellValue valor(int linha, int campo) const override { return rows_.value(real(linha), campo); }
    std::string texto(int linha, int campo) const override { return rows_.displayText(real(linha), campo); }

private:
    int real(int linha) const
    {
        // Turns a sheet row into a record number, -1 outside the list.
        return linha >= 0 && linha < quantas() ? linhas_[static_cast<std::size_t>(linha)] : -1;
    }
    const data::QueryRows& rows_;
    std::vector<int> linhas_;
};

} // namespace

TF_CaixasEstoque::TF_CaixasEstoque(QWidget* parent) : TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_CaixasEstoque"));
    resize(1000, 600);
    b_detalhe->setVisible(false);
    // A toolbar shows or hides a widget through the action that holds it, so the action is hidden
    // as well as the button.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == b_detalhe) a->setVisible(false);
    // Stays null when the bar has no action for ToolButton1; addToolButton is then called with
    // null.
    QAction* divisor = nullptr;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == ToolButton1) divisor = a;
    B_Planilha = addToolButton(QStringLiteral("B_Planilha"), QStringLiteral("&Planilha"),
                               QStringLiteral("Exportar as caixas para planilha"), divisor);

    // The row the boxes are behind and its printed totals.
    auto* cabecalho = new QWidget(ClientArea);
    cabecalho->setObjectName(QStringLiteral("pnlEcos"));
    auto* ecos = new QVBoxLayout(cabecalho);
    ecos->setContentsMargins(8, 6, 8, 4);
    ecos->setSpacing(2);
    lblEcos = new QLabel(cabecalho);
    lblEcos->setObjectName(QStringLiteral("lblEcos"));
    // The echoes are the caller's texts; plain text keeps characters such as "<" and "&" as they
    // are.
    lblEcos->setTextFormat(Qt::PlainText);
    lblEcos->setWordWrap(true);
    QFont negrito = lblEcos->font();
    negrito.setBold(true);
    lblEcos->setFont(negrito);
    QPalette azul = lblEcos->palette();
    azul.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblEcos->setPalette(azul);
    lblImpresso = new QLabel(cabecalho);
    lblImpresso->setObjectName(QStringLiteral("lblImpresso"));
    lblImpresso->setTextFormat(Qt::PlainText);
    ecos->addWidget(lblEcos);
    ecos->addWidget(lblImpresso);
    ClientLayout->addWidget(cabecalho);

    // "Localizar": the rows shown contain the text.
    auto* busca = new QWidget(ClientArea);
    busca->setObjectName(QStringLiteral("pnlLocalizar"));
    auto* linhaBusca = new QHBoxLayout(busca);
    linhaBusca->setContentsMargins(8, 2, 8, 4);
    lblLocalizar = new QLabel(QStringLiteral("Localizar:"), busca);
    lblLocalizar->setObjectName(QStringLiteral("lblLocalizar"));
    EdtLocalizar = new QLineEdit(busca);
    EdtLocalizar->setObjectName(QStringLiteral("EdtLocalizar"));
    EdtLocalizar->setClearButtonEnabled(true);
    EdtLocalizar->setFixedWidth(260);
    lblLocalizar->setBuddy(EdtLocalizar);
    linhaBusca->addWidget(lblLocalizar);
    linhaBusca->addWidget(EdtLocalizar);
    linhaBusca->addStretch(1);
    ClientLayout->addWidget(busca);

    grdCaixas = new TDBGrid(ClientArea);
    grdCaixas->setObjectName(QStringLiteral("grdCaixas"));
    grdCaixas->setLocalSorting(true);
    ClientLayout->addWidget(grdCaixas, 1);

    // The foot: the sums of the rows shown, and whether every row adds up
    // to what the report printed.
    auto* pe = new QWidget(ClientArea);
    pe->setObjectName(QStringLiteral("pnlTotais"));
    auto* linhasPe = new QVBoxLayout(pe);
    linhasPe->setContentsMargins(8, 4, 8, 6);
    linhasPe->setSpacing(2);
    lblTotais = new QLabel(pe);
    lblTotais->setObjectName(QStringLiteral("lblTotais"));
    lblTotais->setTextFormat(Qt::PlainText);
    lblTotais->setFont(negrito);
    lblConferencia = new QLabel(pe);
    lblConferencia->setObjectName(QStringLiteral("lblConferencia"));
    lblConferencia->setTextFormat(Qt::PlainText);
    lblConferencia->setWordWrap(true);
    linhasPe->addWidget(lblTotais);
    linhasPe->addWidget(lblConferencia);
    ClientLayout->addWidget(pe);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    SaveDialog1->setNameFilter(QStringLiteral("Planilha (*.xlsx)"));
    // A name typed as "caixas" becomes "caixas.xlsx".
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
    exportador_ = std::make_unique<Exportador>(this);

    siLang_ = std::make_unique<ui::FormTranslator>(this);
    // The texts go in the order Portuguese, Spanish, English.
    siLang_->addCaption(this, {"Caixas em Estoque", "Cajas en Stock", "Boxes in Stock"});
    siLang_->addCaption(B_Sair, {"&Sair", "&Salir", "E&xit"});
    siLang_->addHint(B_Sair, {"Fechar a janela", "Cierre la ventana", "Close the window"});
    siLang_->addCaption(B_Localiza, {"&Localizar", "&Buscar", "&Find"});
    siLang_->addHint(B_Localiza,
                     {"Localizar caixas pelo texto", "Buscar cajas por el texto", "Find boxes by their text"});
    siLang_->addCaption(b_imprime, {"&Imprime", "&Imprime", "&Print"});
    siLang_->addHint(b_imprime,
                     {"Imprimir as caixas mostradas", "Imprimir las cajas mostradas", "Print the boxes shown"});
    siLang_->addCaption(B_Planilha, {"&Planilha", "&Planilla", "&Spreadsheet"});
    siLang_->addHint(B_Planilha,
                     {"Exportar as caixas mostradas para planilha", "Exportar las cajas mostradas a una planilla",
                      "Export the boxes shown to a spreadsheet"});
    siLang_->addCaption(lblLocalizar, {"Localizar:", "Buscar:", "Find:"});
    siLang_->addHint(EdtLocalizar,
                     {"Mostra só as caixas que contêm este texto", "Muestra solo las cajas que contienen este texto",
                      "Shows only the boxes that contain this text"});
    siLang_->addCaption(
        SaveDialog1,
        {"Exportar as caixas para planilha", "Exportar las cajas a una planilla", "Export the boxes to a spreadsheet"});

    ui::onClicked(b_imprime, [this] { b_imprimeClick(); });
    ui::onClicked(B_Planilha, [this] { B_PlanilhaClick(); });
    // Runs on any change of the text, the clear button included, not only on typing.
    connect(EdtLocalizar, &QLineEdit::textChanged, this, [this] { ui::guarded([this] { EdtLocalizarChange(); }); });
}

TF_CaixasEstoque::~TF_CaixasEstoque()
{
    siLang_.reset();
    // The grid is a child widget and is deleted by the QWidget base after the member caixas_ is
    // gone, so it must let go of the query here.
    grdCaixas->setQuery(nullptr);
}

void TF_CaixasEstoque::Mostra(std::unique_ptr<db::Query> caixas, Lista lista)
{
    // The grid lets go first: the assignment below destroys the previous query, which the grid may
    // still be attached to.
    grdCaixas->setQuery(nullptr);
    caixas_ = std::move(caixas);
    lista_ = std::move(lista);
    // A list without a report or spreadsheet function hides that button, here and through its
    // toolbar action below.
    b_imprime->setVisible(bool(lista_.relatorio));
    B_Planilha->setVisible(bool(lista_.planilha));
    for (QAction* a : ToolBar1->actions()) {
        if (ToolBar1->widgetForAction(a) == b_imprime) a->setVisible(bool(lista_.relatorio));
        if (ToolBar1->widgetForAction(a) == B_Planilha) a->setVisible(bool(lista_.planilha));
    }

    std::vector<TDBGrid::Column> colunas;
    // These are the grid's own rows, so the formats set here also reach the spreadsheet, which
    // GravaPlanilha writes from the same object.
    data::QueryRows& rows = grdCaixas->rows();
    for (const Coluna& c : lista_.colunas) {
        colunas.push_back({c.campo, c.titulo, c.largura});
        switch (c.tipo) {
        case Coluna::Tipo::Inteiro: rows.setNumberFormat(c.campo, "#,0"); break;
        case Coluna::Tipo::Decimal: rows.setNumberFormat(c.campo, "#,0.000;-#,0.000"); break;
        case Coluna::Tipo::Data: rows.setDateFormat(c.campo, "dd/mm/yyyy"); break;
        case Coluna::Tipo::Texto: break;
        }
    }
    grdCaixas->setColumns(std::move(colunas));
    grdCaixas->setQuery(caixas_.get());
    grdCaixas->fitColumns();

    std::string ecos;
    // The line break goes before each echo but the first, so none trails at the end.
    for (const std::string& e : lista_.ecos) ecos += (ecos.empty() ? "" : "\n") + e;
    lblEcos->setText(qs(ecos));
    lblEcos->setVisible(!ecos.empty());
    if (lista_.impresso) {
        const Totais& t = *lista_.impresso;
        lblImpresso->setText(qs(preenche({"No relatório: %1 caixas   Peso: %2 kg   Valor: %3",
                                          "En el informe: %1 cajas   Peso: %2 kg   Valor: %3",
                                          "In the report: %1 boxes   Weight: %2 kg   Value: %3"},
                                         {caixasTexto(t.caixas), decimalTexto(t.peso), decimalTexto(t.valor)})));
    }
    // Hidden when no printed totals came, which also covers a text left from an earlier call.
    lblImpresso->setVisible(lista_.impresso.has_value());
    AtualizaTotais();
}

// Adds up the given record numbers, one box per row. A weight or value field the query does not
// have is skipped. The query is read by record number, so neither the grid's order nor its filter
// changes what a number means.
TF_CaixasEstoque::Totais TF_CaixasEstoque::Soma(const std::vector<int>& linhas) const
{
    Totais t;
    const data::QueryRows rows(caixas_.get());
    const int peso = rows.columnIndex(lista_.campoPeso);
    const int valor = rows.columnIndex(lista_.campoValor);
    for (int r : linhas) {
        t.caixas += 1;
        if (peso >= 0) t.peso += rows.value(r, peso).asNumber();
        if (valor >= 0) t.valor += rows.value(r, valor).asNumber();
    }
    return t;
}

TF_CaixasEstoque::Totais TF_CaixasEstoque::TotaisMostrados() const { return Soma(grdCaixas->shownRows()); }

TF_CaixasEstoque::Totais TF_CaixasEstoque::TotaisDeTodas() const
{
    // Without an active query the list is empty. Otherwise it holds 0 to recordCount() - 1, with
    // no regard to the filter.
    std::vector<int> todas(static_cast<std::size_t>(caixas_ && caixas_->active() ? caixas_->recordCount() : 0));
    for (std::size_t i = 0; i < todas.size(); ++i) todas[i] = static_cast<int>(i);
    return Soma(todas);
}

std::string TF_CaixasEstoque::TextoTotais() const
{
    const Totais t = TotaisMostrados();
    const int todas = caixas_ && caixas_->active() ? caixas_->recordCount() : 0;
    std::string caixas = caixasTexto(t.caixas);
    // When a filter hides rows the count shows both numbers, such as "12 de 340".
    if (grdCaixas->rowCount() != todas)
        caixas = preenche({"%1 de %2", "%1 de %2", "%1 of %2"}, {caixas, caixasTexto(todas)});
    return preenche({"Total: %1 caixas   Peso: %2 kg   Valor: %3", "Total: %1 cajas   Peso: %2 kg   Valor: %3",
                     "Total: %1 boxes   Weight: %2 kg   Value: %3"},
                    {caixas, decimalTexto(t.peso), decimalTexto(t.valor)});
}

// Without printed totals there is nothing to compare and the answer is true. The sums cover all
// records, so searching does not turn a match into a difference.
bool TF_CaixasEstoque::ConfereComImpresso() const
{
    if (!lista_.impresso) return true;
    // As the report prints them: whole boxes, weight and value to the gram
    // and the thousandth.
    const Totais t = TotaisDeTodas(), &p = *lista_.impresso;
    // Comparing texts ignores differences below what is shown: weights of 10.0001 and 10.0004
    // agree at three decimals, 10.0004 and 10.0006 do not.
    return caixasTexto(t.caixas) == caixasTexto(p.caixas) && decimalTexto(t.peso) == decimalTexto(p.peso) &&
        decimalTexto(t.valor) == decimalTexto(p.valor);
}

std::string TF_CaixasEstoque::TextoConferencia() const
{
    // The empty text makes AtualizaTotais hide the label.
    if (!lista_.impresso) return {};
    if (ConfereComImpresso())
        return emIdioma({"As caixas somam o que o relatório imprimiu.", "Las cajas suman lo que imprimió el informe.",
                         "The boxes add up to what the report printed."});
    return emIdioma({"As caixas não somam o que o relatório imprimiu: o estoque mudou desde a emissão. Emita o "
                     "relatório de novo.",
                     "Las cajas no suman lo que imprimió el informe: el stock cambió desde su emisión. Emita el "
                     "informe de nuevo.",
                     "The boxes do not add up to what the report printed: the stock changed since it was run. Run "
                     "the report again."});
}

// Has to run after a change of the rows shown: Mostra and EdtLocalizarChange both call it last.
void TF_CaixasEstoque::AtualizaTotais()
{
    lblTotais->setText(qs(TextoTotais()));
    const std::string conferencia = TextoConferencia();
    lblConferencia->setText(qs(conferencia));
    lblConferencia->setVisible(!conferencia.empty());
    QPalette p = lblConferencia->palette();
    // Green for a match, red otherwise. With no printed totals the colour does not matter, as the
    // label is hidden.
    p.setColor(QPalette::WindowText, ConfereComImpresso() ? QColor(0, 100, 0) : QColor(170, 0, 0));
    lblConferencia->setPalette(p);
}

void TF_CaixasEstoque::B_LocalizaClick()
{
    TF_Consult_Form5::B_LocalizaClick();
    EdtLocalizar->setFocus(Qt::ShortcutFocusReason);
    // The old text is selected so that typing replaces the previous search.
    EdtLocalizar->selectAll();
}

void TF_CaixasEstoque::EdtLocalizarChange()
{
    // The filter comes first, because the totals are taken from the rows it leaves.
    grdCaixas->setRowFilter(EdtLocalizar->text());
    AtualizaTotais();
}

std::unique_ptr<report::DataPipeline> TF_CaixasEstoque::LinhasMostradas() const
{
    // The result reads from caixas_ and carries its own list of rows, so it must be gone before
    // Mostra replaces the query.
    return std::make_unique<LinhasDaGrade>(caixas_.get(), grdCaixas->shownRows());
}

std::vector<std::string> TF_CaixasEstoque::EcosMostrados() const
{
    // A copy: lista_.ecos stays as given, and the search line added below tells a reader that the
    // rows are a selection.
    std::vector<std::string> ecos = lista_.ecos;
    if (!grdCaixas->rowFilter().isEmpty())
        ecos.push_back(preenche({"Localizar: %1", "Buscar: %1", "Find: %1"}, {grdCaixas->rowFilter().toStdString()}));
    return ecos;
}

void TF_CaixasEstoque::b_imprimeClick()
{
    if (!lista_.relatorio) return;
    // Declared before the report, so it is destroyed after it: the report is made from a reference
    // to these rows.
    std::unique_ptr<report::DataPipeline> linhas = LinhasMostradas();
    std::unique_ptr<report::Report> r = lista_.relatorio(*linhas, EcosMostrados());
    r->deviceType = report::DeviceType::Screen;
    r->allowPrintToFile = true;
    TF_Preview preview(this);
    // The preview gets a bare pointer; r keeps ownership and outlives it.
    preview.Execute(r.get());
}

// The rows object passed on is a temporary that lives until the call returns, so the function has
// to finish reading it by then.
void TF_CaixasEstoque::GravaPlanilha(text::AtomicFile& destino)
{
    if (!lista_.planilha) return;
    // The grid's rows, with its display formats.
    lista_.planilha(LinhasDaPlanilha(grdCaixas->rows(), grdCaixas->shownRows()), EcosMostrados(), destino);
}

void TF_CaixasEstoque::B_PlanilhaClick()
{
    if (!lista_.planilha) return;
    // A cancelled dialog ends here with nothing written, as does an empty name below.
    if (ui::execModal(*SaveDialog1) != QDialog::Accepted) return;
    const QStringList escolhidos = SaveDialog1->selectedFiles();
    if (escolhidos.isEmpty() || escolhidos.first().isEmpty()) return;
    // The path goes as UTF-8. The exporter is given a callback that fills the file through
    // GravaPlanilha, so the rows written are those shown when it is called.
    exportador_->exportar_planilha(escolhidos.first().toStdString(),
                                   [this](text::AtomicFile& destino) { GravaPlanilha(destino); });
}
