// Layout of the ageing report "Estoque Físico Valorizado por Idade": A4
// landscape; the stock report's page header (its title given by the
// header handler) and footer; per product line a group of products, each
// with its boxes, weight (kg) and value (R$) per band of days in stock and
// in total on three lines; line totals; then, on a page of its own, the
// grand totals and a chart of the value by product line in stacked bars,
// one colour a band.
#pragma once

#include "reports/EstoqueLayout.h"
#include "reports/IdadeEstoque.h"

#include <memory>

namespace report {
class ColumnPipeline;
class Report;
} // namespace report

namespace estoque {

// The rows the ageing report prints: one a product, in the value's order,
// with the columns SEQUENCIAL_LINHA, DESCRICAO_LINHA, CODIGO_PRODUTO,
// DESCRICAO_PRODUTO, P_EMPRESA, USUARIO, CAIXAS_k, PESO_k, VALOR_k for each
// band k from 1 and CAIXAS_T, PESO_T, VALOR_T for the product's total.
std::unique_ptr<report::ColumnPipeline> LinhasIdade(const est026::IdadeEstoque& idade);

// A new ageing report of `idade` reading `linhas` (LinhasIdade of the same
// value; not owned), texts in the language `idioma` (1 Portuguese,
// 2 Spanish, 3 English).
std::unique_ptr<report::Report> CriaRelatorioIdade(const est026::IdadeEstoque& idade, report::DataPipeline* linhas,
                                                   int idioma, AntesDoCabecalho antesDoCabecalho = {});

// The title of the ageing report in the language.
std::string TituloIdade(int idioma);

// Name of the chart element (on the summary band).
inline constexpr const char* GraficoIdade = "ppChartIdade";

} // namespace estoque
