// One row per warehouse and chamber: boxes, weight and value.
#include "reports/q_almoxarifado_sql.h"

#include "db/db.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"

// Sums the report's filtered boxes per warehouse and chamber. The text is put together on first
// use, wrapping the shared echo, unit-value and origin pieces in its own columns and grouping, and
// later calls get the same list. ConsultaAlmoxarifados sets that text, binds the parameters, lets
// the before-open step switch the sections, then opens the query and hands it to
// LeTotaisAlmoxarifado.
const std::vector<std::string>& QAlmoxarifadoSql()
{
    static const std::vector<std::string> linhas = [] {
        std::vector<std::string> l = {
            "SELECT CODIGO_ALMOXARIFADO,",
            "       NOME_ALMOXARIFADO,",
            "       CODIGO_CAMARA,",
            "       DESCRICAO_CAMARA,",
            "       COUNT(NVL(PESO,0)) CAIXAS,",
            "       SUM(NVL(PESO,0)) PESO,",
            "       SUM((NVL(PESO,0)) * VALOR_UNITARIO) VALOR_TOTAL,",
        };
        l.insert(l.end(), QLinhaEcos().begin(), QLinhaEcos().end());
        const std::string recuo = "               ";
        // CA is outer-joined, so boxes without a chamber form one group per warehouse with null
        // chamber columns, which Oracle sorts last. The unit value closes the column list and
        // takes no comma, because FROM follows.
        l.insert(l.end(),
                 {
                     "  FROM (SELECT V.CODIGO_ALMOXARIFADO,",
                     recuo + "A.NOME NOME_ALMOXARIFADO,",
                     recuo + "CA.CODIGO_CAMARA,",
                     recuo + "CA.DESCRICAO DESCRICAO_CAMARA,",
                     recuo + "V.PESO,",
                     recuo + kQLinhaValorUnitario,
                 });
        l.insert(l.end(), QLinhaOrigem().begin(), QLinhaOrigem().end());
        l.insert(l.end(),
                 {
                     "       ) TM",
                     " GROUP BY CODIGO_ALMOXARIFADO, NOME_ALMOXARIFADO, CODIGO_CAMARA, DESCRICAO_CAMARA",
                     " ORDER BY CODIGO_ALMOXARIFADO, CODIGO_CAMARA",
                 });
        return l;
    }();
    return linhas;
}

namespace est026 {

TotaisAlmoxarifado ConsultaAlmoxarifados(const std::string& database, const EstoqueFiltro& filtro,
                                         const std::function<db::DateTime()>& agora)
{
    db::Query q(database);
    q.setSql(QAlmoxarifadoSql());
    QLinhaParametros(q, filtro, agora);
    // Capturing the filter by reference holds only because the query is opened and read before
    // this function returns.
    q.beforeOpen = [&filtro](db::Query& d) { SecoesDoFiltro(d, filtro); };
    q.open();
    return LeTotaisAlmoxarifado(q);
}

} // namespace est026
