// The totals by warehouse and chamber at the end of a report (the stock
// report or a comparison), on a page of their own after its grand totals:
// for each warehouse (code and name) its chambers (code and name; its boxes
// without a chamber on a row of their own) and its total, then the grand
// total, in the report's summed columns; then a chart of horizontal bars of
// the value by warehouse (one bar a warehouse, or one a position side by
// side).  The detail pages stay as they were.
#pragma once

#include "print/ColunaRelatorio.h"
#include "reports/TotaisAlmoxarifado.h"

#include <string>
#include <vector>

namespace report {
class Report;
}

namespace estoque {

// Adds the totals to `relatorio`, a report laid out with its grand totals
// on the summary band: they move to the footer of a group over the whole
// report, on field `campoFixo` (one that holds the same value in every row),
// which prints them where they were, and the summary, on a page of its own,
// holds the totals.  `colunas`: ColunasAlmoxarifados of the report's
// columns; `posicoes`: the names of the positions of `totais` (the dates of
// a comparison; one position: none needed); texts in the language `idioma`.
void AcrescentaTotaisAlmoxarifado(report::Report& relatorio, const est026::TotaisAlmoxarifado& totais,
                                  const relatorio::Colunas& colunas, const std::vector<std::string>& posicoes,
                                  int idioma, const std::string& campoFixo);

// Name of the chart element (on the summary band).
inline constexpr const char* GraficoAlmoxarifados = "ppChartAlmoxarifados";

// The chart's title in the language.
std::string TituloGraficoAlmoxarifados(int idioma);

} // namespace estoque
