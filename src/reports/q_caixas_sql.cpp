/*
 * Builds and prepares a list with one row per box, optionally cut down to the boxes behind a
 * single report row. QCaixasSql wraps the shared columns and origin lines in its own select and
 * adds four narrowing sections after the shared WHERE. PreparaCaixas sets the text and binds the
 * filter's parameters at once, but leaves the section switching to the moment the caller opens the
 * returned query.
 */
#include "reports/q_caixas_sql.h"

#include "data/helpers.h"
#include "db/db.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"
#include "ui/language.h"

namespace {

// The sections that narrow the list to one row of the report.
const std::vector<std::string>& secoesRecorte()
{
    // These names are not in QLinhaSecoes(), so SecoesDoFiltro leaves them as they are.
    // QCaixasRecorte has to switch them off itself, or the two supplier conditions would
    // contradict each other and no box would be listed.
    static const std::vector<std::string> s = {"C_LINHA", "C_PRODUTO", "C_FORNECEDOR", "C_SEM_FORNECEDOR"};
    return s;
}

} // namespace

std::vector<std::string> QCaixasSql(int idioma)
{
    const std::string sim = ui::Translations{"Sim", "Sí", "Yes"}.forLanguage(idioma);
    const std::string nao = ui::Translations{"Não", "No", "No"}.forLanguage(idioma);
    // The text depends on the language, so it is built anew on each call. A null BLOQUEADO fails
    // the test for 0 and falls to ELSE, reading as blocked.
    std::vector<std::string> l = {
        "SELECT TM.SEQUENCIAL_LINHA,",
        "       TM.CODIGO_LINHA,",
        "       TM.CODIGO_LINHA||' '||TM.DESCRICAO_LINHA DESCRICAO_LINHA,",
        "       TM.SEQUENCIAL_PRODUTO,",
        "       TM.CODIGO_PRODUTO,",
        "       TM.DESCRICAO_PRODUTO,",
        "       TM.CODIGO_FORNECEDOR,",
        "       TM.RAZAO_SOCIAL,",
        "       TM.NUMERO_CAIXA,",
        "       TM.DATA_PRODUCAO,",
        "       TM.DIAS,",
        "       TM.ALMOXARIFADO,",
        "       TM.CAMARA,",
        "       TM.CODIGO_SIF,",
        "       TM.ESPECIE_MOVIMENTO,",
        "       CASE WHEN TM.BLOQUEADO = 0 THEN '" + nao + "' ELSE '" + sim + "' END BLOQUEADA,",
        "       NVL(TM.PESO,0) PESO,",
        "       TM.VALOR_UNITARIO,",
        "       NVL(TM.PESO,0) * TM.VALOR_UNITARIO VALOR,",
    };
    l.insert(l.end(), QLinhaEcos().begin(), QLinhaEcos().end());
    l.insert(l.end(),
             {
                 "  FROM (SELECT V.SEQUENCIAL_LINHA,",
             });
    const std::string recuo = "               ";
    const std::vector<std::string> colunas = QLinhaColunasCaixa(recuo);
    l.insert(l.end(), colunas.begin(), colunas.end());
    // Oracle joins a null as an empty string, so without the CASE a box with no chamber would show
    // a bare " - " instead of null.
    for (const char* item :
         {"V.NUMERO_CAIXA,", "V.DATA_PRODUCAO,", "A.CODIGO_ALMOXARIFADO||' - '||A.NOME ALMOXARIFADO,",
          "CASE WHEN V.ID_CAMARA IS NULL THEN NULL ELSE CA.CODIGO_CAMARA||' - '||CA.DESCRICAO END "
          "CAMARA,",
          "V.CODIGO_SIF,", "V.ESPECIE_MOVIMENTO,", "V.BLOQUEADO,", "E.CODIGO_ENTIDADE CODIGO_FORNECEDOR,",
          "E.NOME RAZAO_SOCIAL,"})
        l.push_back(recuo + item);
    l.push_back(recuo + kQLinhaValorUnitario + ",");
    // Both lines yield DIAS and neither ends in a comma: with one section on, the column list
    // closes properly before FROM. Truncating both dates counts calendar days, so produced on the
    // 1st at 22:00 and seen on the 3rd at 08:00 gives 2.
    l.insert(l.end(),
             {
                 recuo + "/*P_EXPEDIDO(I)*/ TRUNC(SYSDATE) - TRUNC(V.DATA_PRODUCAO) DIAS /*P_EXPEDIDO(F)*/",
                 recuo + "/*P_DATA_BASE(I)*/ TRUNC(:DATA_BASE) - TRUNC(V.DATA_PRODUCAO) DIAS /*P_DATA_BASE(F)*/",
             });
    l.insert(l.end(), QLinhaOrigem().begin(), QLinhaOrigem().end());
    // Each condition starts with AND, so it must come after the WHERE in QLinhaOrigem().
    l.insert(l.end(),
             {
                 "           /*C_LINHA(I)*/ AND V.SEQUENCIAL_LINHA = :C_LINHA /*C_LINHA(F)*/",
                 "           /*C_PRODUTO(I)*/ AND V.SEQUENCIAL_PRODUTO = :C_PRODUTO /*C_PRODUTO(F)*/",
                 "           /*C_FORNECEDOR(I)*/ AND E.CODIGO_ENTIDADE = :C_FORNECEDOR /*C_FORNECEDOR(F)*/",
                 "           /*C_SEM_FORNECEDOR(I)*/ AND E.CODIGO_ENTIDADE IS NULL /*C_SEM_FORNECEDOR(F)*/",
                 "       ) TM",
                 " ORDER BY TM.CODIGO_LINHA, TM.CODIGO_PRODUTO, TM.DESCRICAO_PRODUTO, TM.RAZAO_SOCIAL, "
                 "TM.NUMERO_CAIXA",
             });
    return l;
}

namespace est026 {

void QCaixasRecorte(db::Query& q, const RecorteCaixas& r)
{
    AlternaSecoesSQL(q, secoesRecorte(), false);
    if (r.sequencialLinha) {
        AlternaSecoesSQL(q, {"C_LINHA"}, true);
        q.paramByName("C_LINHA").setAsFloat(*r.sequencialLinha);
    }
    if (r.sequencialProduto) {
        AlternaSecoesSQL(q, {"C_PRODUTO"}, true);
        q.paramByName("C_PRODUTO").setAsFloat(*r.sequencialProduto);
    }
    if (r.porFornecedor) {
        // A row without a supplier needs IS NULL, since comparing with a null parameter would
        // match nothing. Presence is what counts here: a supplier code of 0 still narrows the
        // list.
        if (r.fornecedor) {
            AlternaSecoesSQL(q, {"C_FORNECEDOR"}, true);
            q.paramByName("C_FORNECEDOR").setAsFloat(*r.fornecedor);
        } else {
            AlternaSecoesSQL(q, {"C_SEM_FORNECEDOR"}, true);
        }
    }
}

std::unique_ptr<db::Query> PreparaCaixas(const std::string& database, const EstoqueFiltro& filtro,
                                         const RecorteCaixas& recorte, const std::function<db::DateTime()>& agora,
                                         int idioma)
{
    auto q = std::make_unique<db::Query>(database);
    q->setSql(QCaixasSql(idioma));
    QLinhaParametros(*q, filtro, agora);
    // Filter and narrowing are captured by value because the query outlives this call and may be
    // opened after the caller's objects are gone.
    q->beforeOpen = [filtro, recorte](db::Query& d) {
        SecoesDoFiltro(d, filtro);
        QCaixasRecorte(d, recorte);
    };
    return q;
}

} // namespace est026
