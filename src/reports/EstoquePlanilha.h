// The valued stock report's workbook: the sheet "Estoque" laid out like the
// printed report (print/PlanilhaRelatorio.h) from the rows of the report
// statement and the page header's texts of the same run.
#pragma once

#include "reports/CabecalhoEstoque.h"

#include <string>

namespace data {
class QueryRows;
}
namespace db {
class Query;
}
namespace planilha {
struct Folha;
}
namespace sheet {
class Workbook;
}
namespace text {
class AtomicFile;
}

namespace estoque {

// What the page shows besides the header texts: the company (P_EMPRESA),
// the user (USUARIO) and the emission time ("dd/mm/yyyy hh:nn"), which
// also stands for "Estoque em:".
struct RodapeEstoque {
    std::string empresa;
    std::string usuario;
    std::string emissao;
};

// The sheet "Estoque": title and code, every header echo of the page, the
// columns Produto, Descrição, Fornecedor (analytic only), Caixas, Peso (kg),
// Valor Unit. (R$/kg), Valor Total (R$), grouped by product line.
planilha::Folha FolhaEstoque(const est026::CabecalhoEstoque& cabecalho, bool analitico, const RodapeEstoque& rodape);

// Company and user of the rows (their first row; empty without rows) and
// the emission time `emissao` (a day number; the workstation's clock).
RodapeEstoque RodapeDasLinhas(const data::QueryRows& linhas, double emissao);

// Writes the sheet "Estoque" of the rows into the workbook's first sheet
// (more sheets laid out the same way may follow).
void MontaPlanilha(sheet::Workbook& livro, const data::QueryRows& linhas, const est026::CabecalhoEstoque& cabecalho,
                   bool analitico, const RodapeEstoque& rodape);

// The workbook of the open statement `linhas`, written into `destino`, a
// file written aside (text/atomic_file.h) and left complete, not in place;
// raises on failure.
void GravaPlanilha(db::Query& linhas, const est026::CabecalhoEstoque& cabecalho, bool analitico,
                   const RodapeEstoque& rodape, text::AtomicFile& destino);

} // namespace estoque
