// The box list: one row a box of the report's filtered boxes, read with the
// report statement's own FROM and WHERE lines, sections and parameters
// (QLinhaOrigem), so that a box is listed exactly when the report counts it;
// each box with the product line, product and supplier it is counted under.
// The list may be narrowed to the boxes behind one row of the report: a
// product line (its total), a product of a line (the synthetic report's
// row) or a supplier of a product (the analytic report's row).
#pragma once

#include "db/variant.h"
#include "reports/EstoqueFiltro.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Query;
}

// Lines of the statement.  The blocked flag reads "Sim"/"Não" in the
// language `idioma` (1 Portuguese, 2 Spanish, 3 English).  Days in stock
// count as the ageing report counts them: from the server's date, or from
// the base date in base-date mode.  Fields: SEQUENCIAL_LINHA, CODIGO_LINHA,
// DESCRICAO_LINHA (code, a blank, description), SEQUENCIAL_PRODUTO,
// CODIGO_PRODUTO, DESCRICAO_PRODUTO, CODIGO_FORNECEDOR, RAZAO_SOCIAL (the
// supplier; null without one), NUMERO_CAIXA, DATA_PRODUCAO, DIAS,
// ALMOXARIFADO and CAMARA (code, " - ", name; CAMARA null without a
// chamber), CODIGO_SIF, ESPECIE_MOVIMENTO, BLOQUEADA, PESO (0 for a box not
// weighed), VALOR_UNITARIO (per kg), VALOR (weight times value per kg),
// then the report's echoes P_EMPRESA ... USUARIO.  Ordered as the report's
// rows, then by box number.
std::vector<std::string> QCaixasSql(int idioma);

namespace est026 {

// Which of the run's boxes: every one, or those behind one row.
struct RecorteCaixas {
    std::optional<double> sequencialLinha; // SEQUENCIAL_LINHA
    std::optional<double> sequencialProduto; // SEQUENCIAL_PRODUTO, within the line
    // An analytic row's supplier (`porFornecedor`): its CODIGO_FORNECEDOR,
    // or none for the row of the boxes without a supplier.  Otherwise every
    // supplier.
    bool porFornecedor = false;
    std::optional<double> fornecedor;

    bool operator==(const RecorteCaixas&) const = default;
};

// The sections that narrow the list, switched off and then on as `recorte`
// asks, with their parameters bound.
void QCaixasRecorte(db::Query& q, const RecorteCaixas& recorte);

// The box-list statement on `database` for the report's filter (keyed lists
// and base-date stock already in place, as the run leaves them) narrowed to
// `recorte`, its parameters bound and its sections switched when it opens;
// `agora` (the server's date and time) is asked only without a base date.
// Not opened.
std::unique_ptr<db::Query> PreparaCaixas(const std::string& database, const EstoqueFiltro& filtro,
                                         const RecorteCaixas& recorte, const std::function<db::DateTime()>& agora,
                                         int idioma);

} // namespace est026
