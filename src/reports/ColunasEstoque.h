// The columns of the valued stock report's forms, each described once
// (print/ColunaRelatorio.h): the page layouts print them and the workbook
// sheets are written from them.
#pragma once

#include "print/ColunaRelatorio.h"
#include "report/elements.h"
#include "reports/ValoresEstoque.h"

#include <string>
#include <vector>

namespace estoque {

// A4 landscape with the report's margins, the page of the wide forms.
report::PageSetup PaginaPaisagem();

// The stock report (A4 portrait): Produto, Descrição, the supplier (on the
// page an untitled column, empty in the synthetic form; "Fornecedor" in a
// sheet) when `comFornecedor`, Caixas, Peso, Valor Unit. and Valor Total;
// boxes, weight and total value summed.
relatorio::Colunas ColunasEstoque(bool comFornecedor);

// The ageing report (A4 landscape) with band limits `limites` (increasing
// days), texts in the language `idioma`: Produto, Descrição, then for each
// band (grupo: its name) and the total ("Total") the boxes, weight (kg) and
// value (R$) of the product on three lines, all summed.  Fields CAIXAS_k,
// PESO_k, VALOR_k for band k from 1 and CAIXAS_T, PESO_T, VALOR_T.
relatorio::Colunas ColunasIdade(const std::vector<int>& limites, int idioma);

// The measures of the stock at `posicoes` positions, as fields of the rows
// in their columns' order: at one, CAIXAS, PESO, VALOR_TOTAL (the report
// statement's); at two, CAIXAS_1, PESO_1, VALOR_1, CAIXAS_2, PESO_2,
// VALOR_2, DIFERENCA_PESO and DIFERENCA_VALOR (the second less the first).
std::vector<std::string> CamposDasMedidas(std::size_t posicoes);
// Their values for the totals of each position, in the same order.
std::vector<double> ValoresDasMedidas(const std::vector<est026::Valores>& posicoes);

// The comparison report (A4 landscape) of the positions at `datas` (their
// texts, two), texts in the language `idioma`: Produto, Descrição, the
// supplier when `comFornecedor`, then under each date its boxes, weight
// (kg) and value (R$), and under "Diferença" the weight and the value of the
// second less the first (with their sign; formulas in a sheet); all the
// measures summed, zeros shown.
relatorio::Colunas ColunasComparacao(bool comFornecedor, const std::vector<std::string>& datas, int idioma);

// The totals by warehouse and chamber at the end of a report whose columns
// are `doRelatorio`: the warehouse or chamber ("1 - Almoxarifado Central",
// "101 - Câmara 01", "<Sem Câmara>"; field CAMARA) left of the report's
// summed columns, in their places.
relatorio::Colunas ColunasAlmoxarifados(const relatorio::Colunas& doRelatorio, int idioma);

} // namespace estoque
