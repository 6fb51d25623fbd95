// Layout of the valued stock report "EST026" (ppReport_Linha): A4 portrait,
// 6.35 mm margins, Arial (printed as Liberation Sans); a page header that
// repeats the title, the company and every filter; a group on product line
// with its sums; one detail line per row of the report statement; grand
// totals; a page footer with the user, the print time and the page number.
//
// The layout is defined here once.  The report window prints with it, and so
// do the command-line report, the tests and the benchmarks.  The page header
// is filled before each printing from the texts the caller's handler gives
// (CabecalhoEstoque); without a handler it shows the design texts.
//
// Rows: any pipeline with the report statement's columns SEQUENCIAL_LINHA,
// DESCRICAO_LINHA, CODIGO_PRODUTO, DESCRICAO_PRODUTO, RAZAO_SOCIAL, CAIXAS,
// PESO, VALOR_UNITARIO, VALOR_TOTAL, P_EMPRESA and USUARIO, in the
// statement's order.
#pragma once

#include "print/ColunaRelatorio.h"
#include "reports/CabecalhoEstoque.h"

#include <functional>
#include <memory>
#include <string>

namespace report {
class DataPipeline;
class Report;
} // namespace report

namespace estoque {

using est026::CabecalhoEstoque;

// Called before each printing of the page header (so once per page, and
// also while pages are counted); fills the header's texts.
using AntesDoCabecalho = std::function<void(CabecalhoEstoque&)>;

// Builds the layout into a report that has no bands, groups or elements yet
// (std::logic_error otherwise) and reads its rows from `linhas` (not owned;
// may be set later with Report::setPipeline).
void MontaLayout(report::Report& relatorio, report::DataPipeline* linhas, AntesDoCabecalho antesDoCabecalho = {});

// A new report with the layout.
std::unique_ptr<report::Report> CriaRelatorio(report::DataPipeline* linhas, AntesDoCabecalho antesDoCabecalho = {});

// The page header without its column titles (from 56.6 mm down the band is
// the caller's; elements there shift down with the movement-kind memo when
// they name elemento::EspecieMovimento in shiftRelativeTo) and the page
// footer, for other reports over the same filter.
void CabecalhoERodape(report::Report& relatorio, AntesDoCabecalho antesDoCabecalho = {});

// The group on product line, its header as the report prints it ("Linha",
// given as `rotulo`, and the line's code and description up to 0.5 mm
// before the right margin, with a rule under them); the footer is the
// caller's.
report::Group& GrupoDaLinha(report::Report& relatorio, const std::string& rotulo);

// Names of the places on the page that open the boxes behind them
// (report::Band::pick): a detail line (a product, or a supplier of it in
// the analytic form) and a product line's total.
namespace area {
inline constexpr const char* Produto = "produto";
inline constexpr const char* TotalDaLinha = "totalDaLinha";
} // namespace area

// Elements of a column of a report's description (reports/ColunasEstoque.h)
// in the report's fonts, its top at `top` from the band's top: the field of
// the current row (texts 6 pt, numbers 7 pt), its sum over the group `g`
// (none: the whole report; 7 pt bold) and its title (8 pt bold).
report::Element CampoDaColuna(const relatorio::Coluna& coluna, double top);
report::Element SomaDaColuna(const relatorio::Coluna& coluna, const report::Group* g, double top);
report::Element TituloDaColuna(const relatorio::Coluna& coluna, double top);

// Names of the page header's elements that the header texts go to.
namespace elemento {
inline constexpr const char* Logo = "ppImageLogo";
inline constexpr const char* Titulo = "ppLabelTitulo";
inline constexpr const char* Empresa = "ppDBTextEmpresa";
inline constexpr const char* EstoqueEmRotulo = "ppLabelEstoqueEm";
inline constexpr const char* EstoqueEm = "ppSystemVariableEstoqueEm";
inline constexpr const char* Linha = "ppLabelLinha";
inline constexpr const char* Camara = "ppLabelCamara";
inline constexpr const char* MixRotulo = "ppLabelMixRotulo";
inline constexpr const char* Mix = "ppLabelMix";
inline constexpr const char* Contrato = "ppLabelContrato";
inline constexpr const char* DataBaseRotulo = "ppLabelDataBaseRotulo";
inline constexpr const char* DataBase = "ppLabelDataBase";
inline constexpr const char* DataComparacaoRotulo = "ppLabelDataComparacaoRotulo";
inline constexpr const char* DataComparacao = "ppLabelDataComparacao";
inline constexpr const char* Conservacao = "ppLabelConservacao";
inline constexpr const char* Sif = "ppMemoSIF";
inline constexpr const char* Produto = "ppLabelProduto";
inline constexpr const char* EspecieMovimento = "ppMemoEspecieMovimento";
inline constexpr const char* PeriodoRotulo = "ppLabelPeriodoRotulo";
inline constexpr const char* Periodo = "ppLabelPeriodo";
inline constexpr const char* DisponivelVenda = "ppCheckBoxDisponivel";
inline constexpr const char* Almoxarifado = "ppLabelAlmoxarifado";
inline constexpr const char* ProducaoBloqueada = "ppCheckBoxBloqueada";
inline constexpr const char* Dias = "ppLabelDias";
} // namespace elemento

} // namespace estoque
