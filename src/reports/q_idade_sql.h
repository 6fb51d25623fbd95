// The ageing statement: the report's filtered boxes (the same inner query,
// sections and parameters as Q_Linha) grouped by product line, product and
// band of days in stock.
#pragma once

#include "db/variant.h"
#include "reports/EstoqueFiltro.h"
#include "reports/IdadeEstoque.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace db {
class Query;
}

// Lines of the statement for `limites` band limits (limites + 1 bands,
// numbered from 1 in FAIXA).  Days in stock count as the report's filter
// counts them (today's date less the production date, whole days), or from
// the base date in base-date mode: the sections P_EXPEDIDO and P_DATA_BASE
// choose.  The limits are the parameters FAIXA_1 to FAIXA_<limites>.
std::vector<std::string> QIdadeSql(std::size_t limites);

// Binds the band limits (increasing whole days).
void QIdadeFaixas(db::Query& q, const std::vector<int>& limites);

namespace est026 {

// Runs the ageing statement on `database` for the report's filter (its
// parameters and sections as the report statement takes them; keyed lists
// and base-date stock already in place) and bands `limites`; `agora` (the
// server's date and time) is asked only without a base date.
IdadeEstoque ConsultaIdade(const std::string& database, const EstoqueFiltro& filtro, const std::vector<int>& limites,
                           const std::function<db::DateTime()>& agora);

} // namespace est026
