// The workbook sheets of the comparison and of the totals by warehouse and
// chamber, written by the same writer as the stock report's sheet
// (print/PlanilhaRelatorio.h) from the report's column description.
//
// "Comparação": per product line its products (and suppliers), each with
// its boxes, weight and value at both dates and the differences of weight
// and value as formulas over the row's cells (red when negative); line
// totals and the grand total as SUBTOTAL formulas; A4 landscape.
//
// "Almoxarifados": per warehouse its chambers (the boxes without a chamber
// on a row of their own) with the report's summed measures, a total per
// warehouse (each collapses to it) and the grand total, SUBTOTAL formulas;
// under them a small table of the value by warehouse (formulas on the
// warehouses' total rows) and a native chart of horizontal bars read from
// it, one series a position.
#pragma once

#include "print/ColunaRelatorio.h"
#include "reports/CabecalhoEstoque.h"
#include "reports/ComparacaoEstoque.h"
#include "reports/EstoquePlanilha.h"
#include "reports/TotaisAlmoxarifado.h"

#include <string>
#include <vector>

namespace sheet {
class Workbook;
class Worksheet;
} // namespace sheet

namespace estoque {

// Writes the sheet "Comparação" of `comparacao` into `ws`, a sheet of
// `livro` (cleared first); the supplier's column when `analitico`.
void MontaPlanilhaComparacao(sheet::Workbook& livro, sheet::Worksheet& ws, const est026::ComparacaoEstoque& comparacao,
                             const est026::CabecalhoEstoque& cabecalho, bool analitico, const RodapeEstoque& rodape);

// Company and user of the comparison and the emission time `emissao`.
RodapeEstoque RodapeDaComparacao(const est026::ComparacaoEstoque& comparacao, double emissao);

// Writes the sheet "Almoxarifados" of `totais` into `ws`, a sheet of
// `livro` (cleared first): `doRelatorio` are the report's columns (the
// sheet takes its summed ones), `posicoes` the names of the positions (the
// comparison's dates; one position: none needed); landscape when `paisagem`.
void MontaPlanilhaAlmoxarifados(sheet::Workbook& livro, sheet::Worksheet& ws, const est026::TotaisAlmoxarifado& totais,
                                const relatorio::Colunas& doRelatorio, const std::vector<std::string>& posicoes,
                                const est026::CabecalhoEstoque& cabecalho, const RodapeEstoque& rodape, bool paisagem);

// Title of the table and the chart under the warehouses.
inline constexpr const char* TituloGraficoPlanilhaAlmoxarifados = "Valor (R$) por almoxarifado";

} // namespace estoque
