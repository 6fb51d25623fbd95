// Preparing the report statement Q_Linha from the report's filter: the
// parameters bound by the run before the statement is opened, and the
// sections its before-open step switches on.
#pragma once

#include "db/variant.h"
#include "reports/EstoqueFiltro.h"

#include <functional>

namespace db {
class Query;
}

namespace est026 {

// Binds the parameters of the run; `agora` (the server's date and time) is
// asked only when the filter has no base date.
void QLinhaParametros(db::Query& q, const EstoqueFiltro& filtro, const std::function<db::DateTime()>& agora);

// Switches off every section of QLinhaSecoes(), then on the ones the filter
// asks for, and binds the parameters that go with them.
void QLinhaSecoesDoFiltro(db::Query& q, const EstoqueFiltro& filtro);

// The same for any statement over the report's filtered boxes (QLinhaOrigem):
// the sections and their parameters, without the synthetic/analytic choice.
void SecoesDoFiltro(db::Query& q, const EstoqueFiltro& filtro);

} // namespace est026
