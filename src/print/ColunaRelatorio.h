// A report's columns described once: the page layout reads where and how
// each column prints (its place, title, pattern, sums) and the sheet writer
// (print/PlanilhaRelatorio.h) the same titles, fields, formats and totals,
// so that the printed report and its workbook cannot drift apart.
//
// A description is a list of columns in their order.  Texts print as the
// field holds them; numbers in one of a few formats, each with its pattern
// on the page and its number format in a sheet.  A column may be the
// difference of two other fields of the same row: the page prints the
// field, the sheet writes a formula over the two cells.
#pragma once

#include "report/elements.h"

#include <optional>
#include <string>
#include <vector>

namespace relatorio {

enum class Formato {
    Texto, // as the field holds it
    Caixas, // whole numbers, thousands grouped
    Decimal, // three decimals, thousands grouped
    DiferencaCaixas, // whole numbers with their sign ("+" for a gain), a loss red in a sheet
    DiferencaDecimal, // three decimals with their sign, a loss red in a sheet
};

// The page's numeric pattern (report::formatNumber; "" for texts).
const char* padraoPagina(Formato f);
// The sheet's number format ("" for texts).
const char* formatoPlanilha(Formato f);
// Decimals a number shows in the format.
int casasDecimais(Formato f);
bool numerico(Formato f);

// Where a column's title prints on the page when not over the column itself.
struct LugarTitulo {
    double left = 0, largura = 0;
    report::Align alinhamento = report::Align::Left;
};

struct Coluna {
    std::string campo; // field of the rows
    std::string titulo; // the page's column title ("": none)
    Formato formato = Formato::Texto;
    double left = 0, largura = 0; // on the page, mm from the band's left
    // On the page, an empty cell (and sum) where the value is 0.
    bool vazioQuandoZero = false;
    // Summed in the group totals and the grand total (page and sheet).
    bool totaliza = false;
    // Several measures of a row printed one under another: the line (from 0).
    int linha = 0;
    // A title over a run of columns that share it (a date, a band of days):
    // the page prints it once over the run, a sheet names each column by
    // its title and this one ("Caixas 0 a 30").
    std::string grupo;
    // The sheet's title where it says more than the page's (a unit, or a
    // column the page leaves untitled): it stands alone, without `grupo`.
    std::string tituloPlanilha;
    // On the page (none: numbers to the right, texts to the left).
    std::optional<report::Align> alinhamento;
    // Where the title prints (none: over the column, aligned as its values).
    std::optional<LugarTitulo> lugarTitulo;
    // A difference of two fields of the row, `diferencaDe` less
    // `diferencaMenos` (both empty: a plain field): a sheet writes it as a
    // formula over the two columns, which the same sheet must hold.
    std::string diferencaDe, diferencaMenos;

    report::Align alinhamentoNaPagina() const;
    LugarTitulo lugarDoTitulo() const;
    // The title a sheet gives the column.
    std::string tituloNaPlanilha() const;
    bool diferenca() const { return !diferencaDe.empty(); }
};

using Colunas = std::vector<Coluna>;

} // namespace relatorio
