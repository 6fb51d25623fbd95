// Stock ageing: the valued stock report's filtered boxes split into bands of
// days in stock, per product line and product, as a plain value (what the
// ageing report prints and what a spreadsheet sheet can be written from).
#pragma once

#include "reports/ValoresEstoque.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Query;
}

namespace est026 {

// Band limits: increasing whole days.  Band 1 holds the boxes of up to the
// first limit's days, band k those from one day past limit k-1 to limit k,
// the last band those past the last limit.
std::vector<int> FaixasIdadePadrao(); // 30, 60, 90, 180, 365

// Reads a list of limits written "30,60,90" (blanks around each allowed).
// The limits, or nullopt with the reason in `erro` when a limit is not a
// whole number from 0 to 99999 or the list is not increasing.
std::optional<std::vector<int>> LeFaixasIdade(const std::string& texto, std::string& erro);

// Names of the limites.size() + 1 bands in the language (1 Portuguese,
// 2 Spanish, 3 English): "0 a 30", "31 a 60", ..., "acima de 365".
std::vector<std::string> RotulosFaixas(const std::vector<int>& limites, int idioma);

// Fill colour of band `faixa` (from 0) in the charts, 0xRRGGBB: the office
// palette, again from the start past its tenth colour.
std::uint32_t CorFaixa(std::size_t faixa);

using IdadeValores = Valores;

struct IdadeProduto {
    double sequencial = 0; // SEQUENCIAL_PRODUTO
    double codigo = 0;
    std::string descricao;
    std::vector<IdadeValores> faixas; // one per band
    IdadeValores total;
};

struct IdadeLinha {
    double sequencial = 0; // SEQUENCIAL_LINHA
    std::string codigo;
    std::string descricao; // code, a blank and the description, as the report prints it
    std::vector<IdadeProduto> produtos; // in the statement's order
    std::vector<IdadeValores> faixas; // line totals per band
    IdadeValores total;
};

struct IdadeEstoque {
    std::vector<int> limites;
    std::vector<IdadeLinha> linhas; // in the statement's order
    std::vector<IdadeValores> faixas; // grand totals per band
    IdadeValores total;
    std::string empresa; // the company heading (P_EMPRESA)
    std::string usuario; // the database user (USUARIO)
    std::size_t produtos() const; // product rows over all lines
};

// The value of the open ageing statement (q_idade_sql.h) run with `limites`:
// one pass over its grouped rows.  A band number outside 1..limites+1 is a
// std::runtime_error.
IdadeEstoque LeIdadeEstoque(db::Query& q, const std::vector<int>& limites);

} // namespace est026
