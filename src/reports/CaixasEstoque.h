// The box list of the valued stock report ("Caixas em Estoque"): its
// columns, described once and read by the window's grid, the printed list
// and the workbook sheet; the printed list's layout; the sheet; and the row
// of the report behind a place of its page.
//
// Columns: Caixa, Produto, Descrição, Fornecedor, Produção, Dias,
// Almoxarifado, Câmara, SIF, Espécie, Bloqueada, Peso (kg), Valor/kg and
// Valor (R$), the fields of the box-list statement (reports/q_caixas_sql.h),
// described as the report's own columns are (reports/ColunasEstoque.h).
#pragma once

#include "print/ColunaRelatorio.h"
#include "print/U_CaixasEstoque.h"
#include "reports/CabecalhoEstoque.h"
#include "reports/EstoqueLayout.h"
#include "reports/EstoquePlanilha.h"
#include "reports/q_caixas_sql.h"
#include "ui/language.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace data {
class QueryRows;
}
namespace planilha {
class Linhas;
struct Folha;
} // namespace planilha
namespace report {
class DataPipeline;
class Report;
struct PageArea;
} // namespace report
namespace text {
class AtomicFile;
}

namespace estoque {

// The list's columns (print/ColunaRelatorio.h) on the A4 landscape page,
// titles in the language `idioma`; weight and value summed.
relatorio::Colunas ColunasCaixas(int idioma);
// The same for the window's grid.
std::vector<TF_CaixasEstoque::Coluna> ColunasDaGrade(int idioma);

// The display formats of the list's columns on the rows of the box-list
// statement (dates as "dd/mm/yyyy"), for a sheet written from them.
void FormataCaixas(data::QueryRows& linhas);

// The list's title in the language.
std::string TituloCaixas(int idioma);

// The row of the report statement's rows `linhas` behind a place `area` of
// its page (EstoqueLayout.h, estoque::area): which boxes, what the page printed for them and the lines that
// name the row (in the language `idioma`).  None for a place that opens
// nothing.
struct LinhaEscolhida {
    est026::RecorteCaixas recorte;
    TF_CaixasEstoque::Totais impresso;
    std::vector<std::string> ecos;
};
std::optional<LinhaEscolhida> LinhaDaArea(const data::QueryRows& linhas, const report::PageArea& area, bool analitico,
                                          int idioma);

// The printed list (A4 landscape): the stock report's page header with
// the list's title and the run's filters, `ecos` under it, the column
// titles; a detail line a box of `linhas` (not owned), in their order; the
// count of boxes and the sums of weight and value at the end.
std::unique_ptr<report::Report> CriaRelatorioCaixas(report::DataPipeline* linhas, const std::vector<std::string>& ecos,
                                                    int idioma, AntesDoCabecalho antesDoCabecalho = {});

// The sheet "Caixas": title and code, every header echo of the page and
// `ecos`, the list's columns, grouped by product line (weight and value
// summed by SUBTOTAL formulas); landscape.
planilha::Folha FolhaCaixas(const est026::CabecalhoEstoque& cabecalho, const RodapeEstoque& rodape,
                            const std::vector<std::string>& ecos, int idioma);

// A workbook of the one sheet "Caixas" of `linhas` (rows of the box-list
// statement, in the statement's order, or any order within one product
// line), written into `destino`, a file written aside and left complete,
// not in place; raises on failure.
void GravaPlanilhaCaixas(const planilha::Linhas& linhas, const est026::CabecalhoEstoque& cabecalho,
                         const RodapeEstoque& rodape, const std::vector<std::string>& ecos, int idioma,
                         text::AtomicFile& destino);

} // namespace estoque
