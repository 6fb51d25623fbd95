// Report window "EST026 - Estoque Físico Valorizado": the filter panel of the
// valued physical stock report, the report statement Q_Linha and the run
// that previews or prints the report.
//
// Driving the window from code (tests, the command-line report): create it,
// show it or call FormShow() (current company and its default warehouse),
// set the controls as a user types them (setText/setChecked/SetDate), let
// each field's leave handling run with SaiDoCampo(field) (what a Tab would
// run), then click B_Imprime (guarded run) or call Imprime_Visualiza with
// B_Visualiza/B_Imprime as sender.  With ArquivoImpressao set, printing
// writes a PDF to that file instead of a printer, through a temporary file
// in the same folder that replaces the target only when complete (or into
// ArquivoAParte, left aside for the caller).
//
// Beside this unit: the panel's geometry (EstoquePainel.cpp), the code
// fields' table with their leave handling and searches (EstoqueCampos), the
// run's filter (EstoqueFiltro.h), the statement prepared from it
// (q_linha_preparo) and the page header's texts (CabecalhoEstoque).
#pragma once

#include "print/C_Print_Form5.h"
#include "reports/CabecalhoEstoque.h"
#include "reports/ComparacaoEstoque.h"
#include "reports/IdadeEstoque.h"
#include "reports/TotaisAlmoxarifado.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QMenu;
class QCloseEvent;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class TDateEdit;

namespace db {
class Query;
}
namespace report {
class Report;
class DataPipeline;
struct PageArea;
} // namespace report
namespace text {
class AtomicFile;
}
namespace ui {
class Progress;
}
class QueryPipeline;
namespace report {
class ColumnPipeline;
}

// Option group: a column of radio items with an item index (-1: none).
class TRadioGroup : public QWidget {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    QRadioButton* AddItem(const QString& caption);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;
    int Count() const;
    std::function<void()> OnClick; // a user's choice of item
private:
    QButtonGroup* group_;
};

class TF_REstoqueFisicoValorizadoQuelmar : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_REstoqueFisicoValorizadoQuelmar(QWidget* parent = nullptr);
    ~TF_REstoqueFisicoValorizadoQuelmar() override;

    // Shows the freshly created window.  Reads the server clock and the
    // workstation's clock whatever the mode.  Modal: when the two differ by
    // more than 0.125 day only the warning is shown; otherwise the window is
    // shown and the call returns when it is closed; in both cases the
    // window is freed before the call returns (also when the clock query
    // fails).  Modeless: the window is shown and the call returns at once;
    // the window lives on.
    void MostraFormulario(bool modal);

    // ---- saved filter sets ("Filtros", reports/FiltrosSalvos.h) -----------
    TPrintToolButton* B_Filtros = nullptr; // its menu: the two actions below
    QMenu* PopupFiltros = nullptr;
    QAction* SalvarFiltros1 = nullptr; // "Salvar filtros…" (Ctrl+S)
    QAction* AbrirFiltros1 = nullptr; // "Abrir filtros…" (Ctrl+O)
    // Saves the panel's filters as a named set (TF_FiltrosSalvos asks the
    // name and whether dates are kept relative to the day of the run).
    void SalvarFiltrosClick();
    // Fills the panel from a saved set.
    void AbrirFiltrosClick();
    // The text of the panel's filters as a set saves it (OpcoesDoPainel),
    // dates relative to the run day `hoje` with `datasRelativas`.
    std::string TextoDosFiltros(bool datasRelativas, db::DateTime hoje);
    // Fills the panel from the text of the set `nome`: read whole first
    // (an unknown option or a bad value, also where a newer version wrote
    // the set: a message naming the line, and nothing filled), then the
    // panel's defaults, then the set typed in tab order with every field's
    // leave handling as a user's typing runs it (a code it does not know
    // leaves its name empty or warns, as typing does).  False when refused.
    bool AbreFiltros(const std::string& nome, const std::string& texto);
    // Puts every control of the panel back to its default, the company
    // (with its default warehouse) only with `empresa`.
    void RestauraPadroes(bool empresa);
    // The day of the run relative dates are resolved on (default: the
    // server's date).
    std::function<db::DateTime()> DiaDaExecucao;

    // ---- filter panel -------------------------------------------------
    QWidget* pnlFiltros = nullptr;
    QWidget* pnlDisponivel = nullptr;
    QWidget* pnlBloqueada = nullptr;
    QWidget* pnlOpcoes = nullptr;

    QLineEdit* edt_empresa = nullptr;
    QToolButton* btn_empresa = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edt_Almoxarifado = nullptr;
    QToolButton* b_almoxarifado = nullptr;
    QLabel* lbl_AlmoxarifadoDescricao = nullptr;
    QLineEdit* edLinha = nullptr;
    QToolButton* b_Linha = nullptr;
    QLabel* lblLinha = nullptr;
    QLineEdit* edCamara = nullptr;
    QToolButton* b_Camara = nullptr;
    QLabel* lblCamara = nullptr;
    QLineEdit* edContrato = nullptr;
    QToolButton* b_Contrato = nullptr;
    QLabel* lblContrato = nullptr;
    QLineEdit* edtConservacao = nullptr;
    QToolButton* btnConservacao = nullptr;
    QLabel* txtConservacao = nullptr;
    QLineEdit* EdtProduto = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Label8 = nullptr;
    QCheckBox* ckbMixProduto = nullptr;
    QLineEdit* edtMixProduto = nullptr;
    QToolButton* btnMixProduto = nullptr;
    QLabel* txtMixProduto = nullptr;
    QPlainTextEdit* MemoSIF = nullptr;
    QCheckBox* chkTendal = nullptr;
    QCheckBox* chkDesossa = nullptr;
    QCheckBox* chkMiudos = nullptr;
    QCheckBox* chkSubProduto = nullptr;
    QCheckBox* ckbDataBase = nullptr;
    TDateEdit* edtDataBase = nullptr;
    // Beside the base date: the stock at a second date side by side with
    // it ("Estoque Físico Valorizado - Comparação").  Enabled while the
    // base-date box is checked.
    QCheckBox* ckbCompararCom = nullptr;
    TDateEdit* edtDataComparacao = nullptr;
    QCheckBox* Chk_Periodo = nullptr;
    TDateEdit* DT_Inicial = nullptr;
    TDateEdit* DT_Final = nullptr;
    QLineEdit* EdtDiasEstoqueIni = nullptr;
    QLineEdit* EdtDiasEstoqueFim = nullptr;
    QPlainTextEdit* edtEspecieMovimento = nullptr;
    QToolButton* btnEspecieMovimento = nullptr;
    QCheckBox* chkListarSomenteCaixasDisponivel = nullptr;
    QCheckBox* ckbListarCaixasProducaoBloqueada = nullptr;
    QLabel* lblOpcoes = nullptr;
    TRadioGroup* rdgOpcoesAnaliticoSintetico = nullptr;
    // Unchecked: the valued stock report.  Checked: the run prints the
    // ageing report instead (boxes, weight and value by bands of days in
    // stock, with a chart of the value by product line).
    QCheckBox* ckbFaixasIdade = nullptr;
    // Limits of the ageing bands in days, increasing (LeFaixasIdade).
    std::vector<int> FaixasIdade = est026::FaixasIdadePadrao();
    // Checked: the stock report or the comparison ends with the totals by
    // warehouse and chamber, on a page of their own, with a chart of the
    // value by warehouse.  Neither is there with the ageing box checked.
    QCheckBox* ckbTotaisAlmoxarifado = nullptr;

    // ---- report statement and report ---------------------------------
    std::unique_ptr<db::Query> Q_Linha;
    std::unique_ptr<QueryPipeline> ppDBPipeline_Linha;
    // The report of the last run (null before the first).
    report::Report* ppReport_Linha() const { return ppReport_Linha_.get(); }
    // The ageing report of the last ageing run, and what it prints as a
    // plain value (null / empty before the first).
    report::Report* ppReport_Idade() const { return ppReport_Idade_.get(); }
    const std::optional<est026::IdadeEstoque>& idade() const { return idade_; }
    // The comparison report of the last comparison run, and both positions
    // it prints (null / empty before the first).
    report::Report* ppReport_Comparacao() const { return ppReport_Comparacao_.get(); }
    const std::optional<est026::ComparacaoEstoque>& comparacao() const { return comparacao_; }
    // The totals by warehouse and chamber of the last run that printed them
    // (empty otherwise).
    const std::optional<est026::TotaisAlmoxarifado>& almoxarifados() const { return almoxarifados_; }
    // The report of the last run, whatever its kind (null before the first).
    report::Report* RelatorioDaExecucao() const;

    // ---- the run's filter ------------------------------------------------
    // Read from the panel by the last run after its checks; the statement
    // and the page header are worked out from it.
    est026::EstoqueFiltro filtro;

    // Printing: when not empty, "Printer" writes a PDF to this file (no
    // printer dialog); the file is replaced only by a complete new one.
    std::string ArquivoImpressao;
    // Printing to a file the caller owns: when set, "Printer" writes the PDF
    // into this file written aside (text/atomic_file.h) and leaves it
    // complete (finished) but not in place; a failed or stopped run leaves it
    // unfinished.  ArquivoImpressao is then not used.
    text::AtomicFile* ArquivoAParte = nullptr;
    // Preview: how the preview is shown (default: a TF_Preview window owned
    // by the form, shown modally and released).  For headless callers.
    std::function<void(report::Report&)> MostraPrevia;

    // The boxes behind a place of the stock report's page (a product's or a
    // supplier's line, a line total; estoque::area), under the last run's
    // filter and at its moment (its keyed lists and base-date stock; called
    // while the run's preview is shown): "Caixas em Estoque", over `sobre`
    // (the preview), modal.  A place that stands for no row opens nothing.
    void AbreCaixas(const report::PageArea& area, QWidget* sobre = nullptr);
    // Every box behind the last run's report (the box list of its filter,
    // whichever report it printed), as the sheet "Caixas" of a workbook
    // written into `destino` (written aside, left complete, not in place).
    // Raises when no run was made, or on failure.
    void GravaListaCaixas(text::AtomicFile& destino);

    // ---- handlers -------------------------------------------------------
    void FormShow() override;
    void Chk_PeriodoClick();
    void ckbDataBaseClick();
    void ckbCompararComClick();
    void ckbFaixasIdadeClick();
    void ckbMixProdutoClick();
    void chkTendalClick();
    void chkDesossaClick();
    void chkMiudosClick();
    void chkSubProdutoClick();
    void rdgOpcoesAnaliticoSinteticoClick();

    // Search buttons (F3 in the field clicks them, also when the button is
    // disabled).  Each opens its search dialog and copies the chosen code
    // back.
    virtual void btn_empresaClick();
    virtual void b_almoxarifadoClick();
    virtual void b_LinhaClick();
    virtual void b_CamaraClick();
    virtual void b_ContratoClick();
    virtual void btnConservacaoClick();
    virtual void SpeedButton1Click();
    virtual void btnMixProdutoClick();
    virtual void btnEspecieMovimentoClick();

    // Leave handling of the fields.
    void edt_empresaExit();
    void Edt_AlmoxarifadoExit();
    void edLinhaExit();
    void edCamaraExit();
    void edContratoExit();
    void edtConservacaoExit();
    void EdtProdutoExit();
    void edtMixProdutoExit();
    void EdtDiasEstoqueIniExit();
    void EdtDiasEstoqueFimExit();
    void edtEspecieMovimentoEnter();
    void edtEspecieMovimentoExit();

    // The leave handling bound to `field` (none: nothing), run as leaving
    // the field would run it; exceptions propagate.
    void SaiDoCampo(QWidget* field);

    // The run (sender B_Visualiza: preview; otherwise print).  Its database
    // work runs aside and its pages are laid out and printed page by page,
    // the windows alive meanwhile; a run that goes on for half a second
    // shows its progress (ui/progress.h) with "Cancelar", which ends it
    // with the silent abort: no preview, no file, no printed job.
    void Imprime_Visualiza(QObject* Sender);
    // The progress of the run under way (null outside a run).
    ui::Progress* ProgressoDaExecucao() const { return progresso_.get(); }
    // Switches the statement's sections as the run's filter asks.
    void Q_LinhaBeforeOpen(db::Query& DataSet);
    // The page header's texts, worked out once a run (after the statement is
    // open) from the run's filter, the panel's captions and the company's
    // logo; every page header of the run shows them.
    est026::CabecalhoEstoque ppHeaderBand2BeforePrint();

    // The workbook of the last run (print/PlanilhaRelatorio.h: the sheet
    // "Estoque" laid out like the report, from the statement's rows and the
    // run's header texts; after a comparison, the sheet "Comparação"; after
    // either, the sheet "Almoxarifados" when the run printed the totals by
    // warehouse and chamber; after an ageing run, the sheet "Idade" of its
    // result, reports/IdadePlanilha.h): into `destino`, written aside and
    // left complete (not in place), or to `caminho`, which only a complete
    // workbook replaces.  Raises when no run was made, or on failure.
    void GravaPlanilha(text::AtomicFile& destino);
    void GravaPlanilha(const std::string& caminho);

    void CarregaAlmoxarifadoPadrao(const std::string& empresa);
    void LocalizaAlmoxarifado(int32_t empresa, const std::string& codigo, bool pesquisa);
    // Single-choice search of a code field: opens the module's
    // TF_PesquisaGlobal5 with `sql` (result column 1, search column 2,
    // operator `operador`); a chosen code goes into `campo` and `saida` (the
    // field's leave handling) runs at once.  False when cancelled.
    bool PesquisaCodigo(QLineEdit* campo, const std::string& sql, int operador,
                        void (TF_REstoqueFisicoValorizadoQuelmar::*saida)());

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPanel();
    void BindHandlers();
    void MontaFiltros();
    void ValidaPeriodo();
    void ValidaDiasEstoque();
    void LeCodigos(est026::EstoqueFiltro& f);
    void Executa(QObject* Sender);
    void Saida(report::Report& rep, bool visualiza);
    // The run's end with the ageing box checked: the ageing statement over
    // the run's filter, its value, and the ageing report's output.
    void ImprimeIdade(bool visualiza);
    // The run's end with the comparison box checked: the position at each
    // date (generated and read at once) and the comparison's output.
    void ImprimeComparacao(bool visualiza);
    // Runs a step of the run's database work aside, under its progress.
    std::function<void(const char*, const std::function<void()>&)> NoBanco();
    void MontaRelatorio();
    bool showModal(); // false when the window was destroyed meanwhile

    std::unique_ptr<report::Report> ppReport_Linha_;
    std::optional<est026::IdadeEstoque> idade_;
    std::unique_ptr<report::ColumnPipeline> ppDBPipeline_Idade_;
    std::unique_ptr<report::Report> ppReport_Idade_; // reads ppDBPipeline_Idade_
    std::optional<est026::ComparacaoEstoque> comparacao_;
    std::unique_ptr<report::ColumnPipeline> ppDBPipeline_Comparacao_;
    std::unique_ptr<report::Report> ppReport_Comparacao_; // reads ppDBPipeline_Comparacao_
    std::optional<est026::TotaisAlmoxarifado> almoxarifados_;
    bool relatorioComTotais_ = false; // ppReport_Linha_ ends with the totals
    std::unique_ptr<ui::Progress> progresso_;
    est026::CabecalhoEstoque cabecalho_;
    std::vector<std::pair<QWidget*, std::function<void()>>> leaveHandlers_;
    QEventLoop* loop_ = nullptr;
};
