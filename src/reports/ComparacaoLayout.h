// Layout of the comparison report "Estoque Físico Valorizado - Comparação":
// A4 landscape; the stock report's page header (both dates echoed) and
// footer; per product line its products (and suppliers, in the analytic
// form), each with its boxes, weight and value at the first date, at the
// second, and the difference of weight and value with its sign; line totals
// and grand totals.
#pragma once

#include "reports/ComparacaoEstoque.h"
#include "reports/EstoqueLayout.h"

#include <memory>
#include <string>
#include <vector>

namespace report {
class ColumnPipeline;
class Report;
} // namespace report

namespace estoque {

// The rows the comparison prints: one a row of `comparacao`, with the
// columns SEQUENCIAL_LINHA, DESCRICAO_LINHA, CODIGO_PRODUTO,
// DESCRICAO_PRODUTO, RAZAO_SOCIAL, P_EMPRESA, USUARIO and the measures of
// two positions (CamposDasMedidas(2)).
std::unique_ptr<report::ColumnPipeline> LinhasComparacao(const est026::ComparacaoEstoque& comparacao);

// A new comparison report reading `linhas` (LinhasComparacao of the same
// value; not owned): the supplier's column when `analitico`, the dates'
// texts `datas` over their columns, texts in the language `idioma`.
std::unique_ptr<report::Report> CriaRelatorioComparacao(report::DataPipeline* linhas, bool analitico,
                                                        const std::vector<std::string>& datas, int idioma,
                                                        AntesDoCabecalho antesDoCabecalho = {});

// The title of the comparison report in the language.
std::string TituloComparacao(int idioma);

// A date as the comparison names its columns: "dd/mm/yyyy", with
// " hh:nn" when it has a time of day.
std::string TextoDaData(db::DateTime data);

} // namespace estoque
