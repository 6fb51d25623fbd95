// One row per product line, product and band: boxes, weight and value.  The
// band is a CASE on the box's days in stock; the limits are bound.
#include "reports/q_idade_sql.h"

#include "db/db.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"

// Spreads the filtered boxes over bands of days in stock and totals each band per product. The
// query has three levels: the innermost computes DIAS for a box, the middle one turns it into
// FAIXA, and the outer one groups by it, since a column alias cannot be used in the select that
// defines it. ConsultaIdade uses one vector of limits for the text, the binding and the reading,
// so the number of parameters matches the number of bands.
std::vector<std::string> QIdadeSql(std::size_t limites)
{
    // TO_NUMBER(CODIGO_PRODUTO) has to stay the same expression as in QLinhaAgrupamento's GROUP
    // BY, or Oracle rejects the column as not grouped.
    std::vector<std::string> l = {
        "SELECT SEQUENCIAL_LINHA,",
        "       CODIGO_LINHA,",
        "       CODIGO_LINHA||' '||DESCRICAO_LINHA DESCRICAO_LINHA,",
        "       SEQUENCIAL_PRODUTO,",
        "       TO_NUMBER(CODIGO_PRODUTO) CODIGO_PRODUTO,",
        "       DESCRICAO_PRODUTO,",
        "       FAIXA,",
        "       COUNT(NVL(PESO,0)) CAIXAS,",
        "       SUM(NVL(PESO,0)) PESO,",
        "       SUM((NVL(PESO,0)) * VALOR_UNITARIO) VALOR_TOTAL,",
    };
    l.insert(l.end(), QLinhaEcos().begin(), QLinhaEcos().end());
    l.insert(l.end(),
             {
                 "  FROM (SELECT TD.SEQUENCIAL_LINHA,",
                 "               TD.CODIGO_LINHA,",
                 "               TD.DESCRICAO_LINHA,",
                 "               TD.SEQUENCIAL_PRODUTO,",
                 "               TD.CODIGO_PRODUTO,",
                 "               TD.DESCRICAO_PRODUTO,",
                 "               TD.PESO,",
                 "               TD.VALOR_UNITARIO,",
                 "               CASE",
             });
    // The first WHEN that holds wins, so the limits must increase. With 10, 20 and 30, a box of 20
    // days goes to band 2 and one of 31 days falls to ELSE, band 4. At least one limit is needed,
    // as a CASE without a WHEN is not valid SQL.
    for (std::size_t i = 1; i <= limites; ++i)
        l.push_back("                 WHEN TD.DIAS <= :FAIXA_" + std::to_string(i) + " THEN " + std::to_string(i));
    l.push_back("                 ELSE " + std::to_string(limites + 1));
    l.insert(l.end(),
             {
                 "               END FAIXA",
                 "          FROM (SELECT V.SEQUENCIAL_LINHA,",
             });
    const std::string recuo = "                       ";
    const std::vector<std::string> colunas = QLinhaColunasCaixa(recuo);
    l.insert(l.end(), colunas.begin(), colunas.end());
    l.push_back(recuo + kQLinhaValorUnitario + ",");
    l.insert(l.end(),
             {
                 "                       /*P_EXPEDIDO(I)*/ TRUNC(SYSDATE) - TRUNC(V.DATA_PRODUCAO) DIAS "
                 "/*P_EXPEDIDO(F)*/",
                 "                       /*P_DATA_BASE(I)*/ TRUNC(:DATA_BASE) - TRUNC(V.DATA_PRODUCAO) DIAS "
                 "/*P_DATA_BASE(F)*/",
             });
    l.insert(l.end(), QLinhaOrigem().begin(), QLinhaOrigem().end());
    l.insert(l.end(),
             {
                 "               ) TD",
                 "       ) TM",
             });
    // Ordering by SEQUENCIAL_PRODUTO before FAIXA keeps the bands of one product together even
    // when two products share code and description.
    const std::vector<std::string> agrupa = QLinhaAgrupamento("TM.FAIXA", "TM.SEQUENCIAL_PRODUTO, TM.FAIXA");
    l.insert(l.end(), agrupa.begin(), agrupa.end());
    return l;
}

void QIdadeFaixas(db::Query& q, const std::vector<int>& limites)
{
    // Parameter names count from 1 and the vector from 0: limites[0] goes to FAIXA_1.
    for (std::size_t i = 0; i < limites.size(); ++i)
        q.paramByName("FAIXA_" + std::to_string(i + 1)).setAsFloat(limites[i]);
}

namespace est026 {

IdadeEstoque ConsultaIdade(const std::string& database, const EstoqueFiltro& filtro, const std::vector<int>& limites,
                           const std::function<db::DateTime()>& agora)
{
    db::Query q(database);
    q.setSql(QIdadeSql(limites.size()));
    QLinhaParametros(q, filtro, agora);
    QIdadeFaixas(q, limites);
    q.beforeOpen = [&filtro](db::Query& d) { SecoesDoFiltro(d, filtro); };
    q.open();
    return LeIdadeEstoque(q, limites);
}

} // namespace est026
