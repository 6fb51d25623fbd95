// A worksheet laid out like a printed band report: the title and the header
// echoes of the page, column titles, one group per value of a group field
// (a header row, its detail rows and a total row), a grand total row.
//
// Totals are SUBTOTAL formulas over their rows (with their values as the
// rows give them), so that a spreadsheet program sums again after a filter
// and a grand total leaves the group totals inside its range out.  Numbers
// are numbers with the report's formats ("#,##0", "#,##0.000"; a difference
// with its sign, red when negative).  The title
// rows are frozen and repeated on every printed page; an autofilter covers
// the column titles and the rows down to the last group total; the details
// and group headers are one outline level below their totals, so that each
// group collapses to its total; the columns are wide enough for every value
// and title of the table; the page is A4, fitted to the page width.
//
// The columns are the report's own description (print/ColunaRelatorio.h),
// the one its page layout reads: titles, fields, number formats, totals; a
// column that is the difference of two others of the row is a formula over
// their cells.  The texts are the caller's: the same writer lays out any
// sheet of a report's rows (product lines and their products, the same rows
// split into other columns, warehouses and their chambers) into any
// workbook.
#pragma once

#include "data/QueryRows.h"
#include "print/ColunaRelatorio.h"

#include <string>
#include <utility>
#include <vector>

namespace report {
class DataPipeline;
}
namespace sheet {
class Workbook;
class Worksheet;
} // namespace sheet

namespace planilha {

struct Folha {
    std::string nome; // the sheet's name
    std::string titulo; // first row, large and bold
    std::string codigo; // the report's code, at the right end of the title row
    // Header echoes ("Linha: 10 - BOVINOS"), in two blocks side by side as
    // on the page: the left block from the first column, the right one from
    // the first numeric column.
    std::vector<std::string> ecosEsquerda;
    std::vector<std::string> ecosDireita;
    // The sheet's columns, in order: each its title (tituloNaPlanilha), its
    // field, its number format (formatoPlanilha) and whether the totals sum it.
    relatorio::Colunas colunas;
    // Groups break where `campoGrupo` changes; the header row shows
    // `rotuloGrupo` and `campoTituloGrupo` of the group's first row, the
    // total row `rotuloTotalGrupo` and the same title.
    std::string campoGrupo;
    std::string campoTituloGrupo;
    std::string rotuloGrupo = "Linha";
    std::string rotuloTotalGrupo = "Total da Linha";
    std::string rotuloTotalGeral = "Total Geral";
    bool paisagem = false;
    std::string rodape; // left part of the printed page's footer
};

// Where the rows went (rows counted from 0).
struct Disposicao {
    int linhaTitulos = 0; // the column titles
    int primeiraLinhaDados = 0; // the first group header
    std::vector<int> linhasTotalGrupo; // one per group, in order
    int linhaTotalGeral = 0;
};

// The rows a sheet is written from, read by row number and field.
class Linhas {
public:
    virtual ~Linhas() = default;
    virtual int quantas() const = 0;
    // Field by name, without regard to case; -1 when unknown.
    virtual int campo(const std::string& nome) const = 0;
    virtual data::CellValue valor(int linha, int campo) const = 0;
    // The text a value that is not a number shows.
    virtual std::string texto(int linha, int campo) const = 0;
};

// Rows held as values: fields named once, then rows of values in their
// order (a missing value is null).
class Tabela final : public Linhas {
public:
    explicit Tabela(std::vector<std::string> campos) : campos_(std::move(campos)) { }
    void acrescenta(std::vector<data::CellValue> linha) { linhas_.push_back(std::move(linha)); }
    int quantas() const override { return static_cast<int>(linhas_.size()); }
    int campo(const std::string& nome) const override;
    data::CellValue valor(int linha, int campo) const override;
    std::string texto(int linha, int campo) const override;

private:
    std::vector<std::string> campos_;
    std::vector<std::vector<data::CellValue>> linhas_;
};

// The rows a report prints, read through its pipeline (one that seeks in
// place, such as report::ColumnPipeline: the cursor is moved).
class LinhasDoRelatorio final : public Linhas {
public:
    explicit LinhasDoRelatorio(report::DataPipeline& linhas) : linhas_(linhas) { }
    int quantas() const override;
    int campo(const std::string& nome) const override;
    data::CellValue valor(int linha, int campo) const override;
    std::string texto(int linha, int campo) const override;

private:
    report::DataPipeline& linhas_;
    mutable int quantas_ = -1;
};

// Writes the sheet `folha` into `ws` (a sheet of `livro`, empty: cleared
// first) from every row of `linhas`, in their order.  Raises sheet::Error
// (or std::invalid_argument for a field the rows do not have).
Disposicao escreveFolha(sheet::Workbook& livro, sheet::Worksheet& ws, const Folha& folha, const Linhas& linhas);
// The same from the rows of a statement.
Disposicao escreveFolha(sheet::Workbook& livro, sheet::Worksheet& ws, const Folha& folha,
                        const data::QueryRows& linhas);

} // namespace planilha
