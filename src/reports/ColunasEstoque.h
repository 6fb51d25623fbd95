// The columns of the valued stock report's forms, each described once
// (print/ColunaRelatorio.h): the page layouts print them and the workbook
// sheets are written from them.
#pragma once

#include "print/ColunaRelatorio.h"
#include "report/elements.h"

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

} // namespace estoque
