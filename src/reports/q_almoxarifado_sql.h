// The warehouse statement: the report's filtered boxes (the same inner
// query, sections and parameters as Q_Linha) grouped by warehouse and
// chamber.
#pragma once

#include "db/variant.h"
#include "reports/EstoqueFiltro.h"
#include "reports/TotaisAlmoxarifado.h"

#include <functional>
#include <string>
#include <vector>

// Lines of the statement: CODIGO_ALMOXARIFADO, NOME_ALMOXARIFADO,
// CODIGO_CAMARA and DESCRICAO_CAMARA (null for the boxes without a
// chamber), CAIXAS, PESO, VALOR_TOTAL and the report statement's echoes.
const std::vector<std::string>& QAlmoxarifadoSql();

namespace est026 {

// Runs the warehouse statement on `database` for the report's filter (its
// parameters and sections as the report statement takes them; keyed lists
// and base-date stock already in place); `agora` (the server's date and
// time) is asked only without a base date.
TotaisAlmoxarifado ConsultaAlmoxarifados(const std::string& database, const EstoqueFiltro& filtro,
                                         const std::function<db::DateTime()>& agora);

} // namespace est026
