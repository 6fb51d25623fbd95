// The database work of the report's positions: the base-date stock
// generated on the server, the stock at two dates read one after the other
// (each position generated into the session's own rows and read at once,
// before the next one replaces it), and reads repeated until they agree
// with each other.
#pragma once

#include "db/variant.h"
#include "reports/ComparacaoEstoque.h"
#include "reports/EstoqueFiltro.h"
#include "reports/TotaisAlmoxarifado.h"

#include <functional>
#include <optional>
#include <string>

namespace db {
class Query;
}

namespace est026 {

// The steps of a run's database work, as its progress names them.
namespace passo {
inline constexpr const char* DataBase = "Gerando estoque na data base…";
inline constexpr const char* Estoque = "Consultando o estoque…";
inline constexpr const char* Almoxarifados = "Somando por almoxarifado e câmara…";
} // namespace passo

// Runs one step of database work (the report window: aside, under its
// progress, which may stop it); `passo` names it.
using NoBanco = std::function<void(const char* passo, const std::function<void()>& trabalho)>;

// Generates on `database` the session's base-date stock of warehouse
// `almoxarifado` (0: every one) at `data`, through the ERP's routine.
void GeraEstoqueDataBase(const std::string& database, int32_t almoxarifado, db::DateTime data, const NoBanco& noBanco);

// Two sums of the same boxes: the same count, weights and values equal but
// for the order the engine added them in.
bool MesmosTotais(const Valores& a, const Valores& b);

// Runs `leitura` (the run's reads; true when they agree with each other)
// until it agrees and the server's day (`agora`: its date and time) did not
// change while it ran (the days in stock count from it), at most three
// times; then raises std::runtime_error ("the stock changed while the
// report was being made", in the module's language).
void LeituraConsistente(const std::function<db::DateTime()>& agora, const std::function<bool()>& leitura);

struct LeituraComparacao {
    ComparacaoEstoque comparacao;
    std::optional<TotaisAlmoxarifado> almoxarifados; // with the filter's totals by warehouse
};

// The stock at the filter's base date and at its comparison date
// (filtro.dataBase, filtro.dataComparacao), each through the report
// statement `q` (Q_Linha's text, its before-open step switching the
// filter's sections; closed afterwards) on its database: the position
// generated for the filter's warehouse, the statement opened with that date
// and read, and with filtro.totaisAlmoxarifado the warehouse statement,
// which must agree with it; the keyed lists already filled.  `agora`: the
// server's date and time.
LeituraComparacao ConsultaComparacao(db::Query& q, const EstoqueFiltro& filtro,
                                     const std::function<db::DateTime()>& agora, const NoBanco& noBanco);

} // namespace est026
