// The ageing report's workbook sheet "Idade", laid out like the stock
// report's sheet (print/PlanilhaRelatorio.h) from the ageing result of a run
// (reports/IdadeEstoque.h) and the page header's texts of the same run.
//
// One row a product, the bands side by side: Produto, Descrição, then for
// each band its boxes, weight (kg) and value (R$), then the three totals.  A
// row that holds the whole product is what a spreadsheet's filter and sort
// keep together, and each column is one measure of one band, so SUBTOTAL
// sums it as it stands.  Below the grand total, a small table of the value
// per product line and band (formulas on the line total rows) feeds a
// native chart of horizontal stacked bars, one colour a band.
#pragma once

#include "reports/CabecalhoEstoque.h"
#include "reports/EstoquePlanilha.h"
#include "reports/IdadeEstoque.h"

#include <string>
#include <vector>

namespace planilha {
class Tabela;
struct Folha;
} // namespace planilha
namespace sheet {
class Workbook;
class Worksheet;
} // namespace sheet
namespace text {
class AtomicFile;
}

namespace estoque {

// Title of the chart and of the table it reads.
inline constexpr const char* TituloGraficoPlanilhaIdade = "Valor (R$) por linha de produto e idade em dias";

// The sheet "Idade": title and code, every header echo of the page, the
// columns of the bands of `idade`, grouped by product line; landscape.
planilha::Folha FolhaIdade(const est026::CabecalhoEstoque& cabecalho, const est026::IdadeEstoque& idade,
                           const RodapeEstoque& rodape);

// The rows of the sheet: one a product, with the fields SEQUENCIAL_LINHA,
// DESCRICAO_LINHA, CODIGO_PRODUTO, DESCRICAO_PRODUTO, CAIXAS_k, PESO_k,
// VALOR_k for each band k from 1 and CAIXAS_T, PESO_T, VALOR_T.
planilha::Tabela LinhasPlanilhaIdade(const est026::IdadeEstoque& idade);

// Company and user of the ageing result and the emission time `emissao`.
RodapeEstoque RodapeDaIdade(const est026::IdadeEstoque& idade, double emissao);

// Writes the sheet "Idade" with its chart into `ws`, a sheet of `livro`
// (cleared first).
void MontaPlanilhaIdade(sheet::Workbook& livro, sheet::Worksheet& ws, const est026::IdadeEstoque& idade,
                        const est026::CabecalhoEstoque& cabecalho, const RodapeEstoque& rodape);

// A workbook of the one sheet "Idade", written into `destino`, a file
// written aside (text/atomic_file.h) and left complete, not in place;
// raises on failure.
void GravaPlanilhaIdade(const est026::IdadeEstoque& idade, const est026::CabecalhoEstoque& cabecalho,
                        const RodapeEstoque& rodape, text::AtomicFile& destino);

} // namespace estoque
