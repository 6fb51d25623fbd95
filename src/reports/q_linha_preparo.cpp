/*
 * Turns the report's filter into bound parameters and switched sections for the statements built
 * over QLinhaOrigem(). QLinhaParametros binds the values those statements share, whether or not
 * the matching section ends up on, because several are also echoed in the select list.
 * SecoesDoFiltro decides which conditions apply, and QLinhaSecoesDoFiltro adds the supplier choice
 * that only Q_Linha has.
 */
#include "reports/q_linha_preparo.h"

#include "data/helpers.h"
#include "db/db.h"
#include "reports/q_linha_sql.h"

namespace est026 {

void QLinhaParametros(db::Query& Q, const EstoqueFiltro& f, const std::function<db::DateTime()>& agora)
{
    // Zero is the "all" value here: the statement's DECODE then compares the product code with
    // itself. P_LINHA gets sequencialLinha, while its section is switched by linha, so the filter
    // must carry both.
    Q.paramByName("P_CODIGO_PRODUTO").setAsFloat(f.produto);
    Q.paramByName("P_CODIGO_EMPRESA").setAsFloat(f.empresa);
    Q.paramByName("P_LINHA").setAsFloat(f.sequencialLinha);
    Q.paramByName("P_CAMARA").setAsFloat(f.camara);
    Q.paramByName("P_CONTRATO").setAsFloat(f.contrato);
    if (f.periodoInicial)
        Q.paramByName("P_DATA_INICIAL").setAsDate(*f.periodoInicial);
    else
        Q.paramByName("P_DATA_INICIAL").setNull(db::ParamType::Date);
    // The production date carries the time of day: the period takes in the
    // whole of its final day, up to its last second (the header keeps the
    // date as typed).
    if (f.periodoFinal) {
        // The decoded h, m and seg are dropped, so a time already present in the final date has no
        // effect.
        int ano, mes, dia, h, m, seg;
        db::decodeDateTime(*f.periodoFinal, ano, mes, dia, h, m, seg);
        Q.paramByName("P_DATA_FINAL").setAsDateTime(db::makeDateTime(ano, mes, dia, 23, 59, 59));
    } else {
        Q.paramByName("P_DATA_FINAL").setNull(db::ParamType::Date);
    }
    Q.paramByName("P_DIA_ESTOQUE_INI").setAsFloat(f.diasInicial);
    Q.paramByName("P_DIA_ESTOQUE_FIM").setAsFloat(f.diasFinal);
    Q.paramByName("P_TENDAL").setAsFloat(f.tendal ? 1 : 0);
    Q.paramByName("P_DESOSSA").setAsFloat(f.desossa ? 1 : 0);
    Q.paramByName("P_MIUDO").setAsFloat(f.miudos ? 1 : 0);
    Q.paramByName("P_SUBPRODUTO").setAsFloat(f.subProduto ? 1 : 0);
    Q.paramByName("FILTRA_SIF").setAsFloat(f.filtraSIF ? 1 : 0);
    // A base date of zero or less counts as none. The conditional calls agora() only in that case,
    // and the parameter is bound even outside base-date mode because the echoes show it.
    Q.paramByName("DATA_BASE").setAsDateTime(f.dataBase && *f.dataBase > 0 ? *f.dataBase : agora());
    Q.paramByName("P_ID_TIPO_CONSERVACAO").setAsFloat(f.conservacao);
}

void QLinhaSecoesDoFiltro(db::Query& DataSet, const EstoqueFiltro& f)
{
    SecoesDoFiltro(DataSet, f);
    // Only the value 1 brings out suppliers; with others the supplier columns are null and the
    // rows collapse to one per product.
    DataSet.paramByName("litar_fornecedor").setAsInteger(f.opcao);
}

void SecoesDoFiltro(db::Query& DataSet, const EstoqueFiltro& f)
{
    AlternaSecoesSQL(DataSet, QLinhaSecoes(), false);
    if (f.empresa > 0) AlternaSecoesSQL(DataSet, {"P_CODIGO_EMPRESA"}, true);
    if (f.linha > 0) AlternaSecoesSQL(DataSet, {"P_LINHA"}, true);
    // Three cases: a positive number picks that contract, -1 picks boxes without one, and 0 leaves
    // both sections off. The chamber below works the same way.
    if (f.contrato > 0)
        AlternaSecoesSQL(DataSet, {"P_CONTRATO"}, true);
    else if (f.contrato == -1)
        AlternaSecoesSQL(DataSet, {"SEM_CONTRATO"}, true);
    if (f.camara > 0)
        AlternaSecoesSQL(DataSet, {"P_CAMARA"}, true);
    else if (f.camara == -1)
        AlternaSecoesSQL(DataSet, {"P_SEM_CAMARA"}, true);
    if (f.periodo) AlternaSecoesSQL(DataSet, {"P_DATA"}, true);
    if (f.filtraEspecieMovimento) AlternaSecoesSQL(DataSet, {"P_ESPECIE_MOVIMENTO"}, true);
    if (f.filtraMixProduto) AlternaSecoesSQL(DataSet, {"P_MIX_PRODUTO"}, true);
    // P_DATA_BASE and P_EXPEDIDO each carry a FROM line, so this branch must turn on exactly one
    // of them.
    if (f.usaDataBase) {
        AlternaSecoesSQL(DataSet, {"P_DATA_BASE"}, true);
    } else {
        AlternaSecoesSQL(DataSet, {"P_CANCELADO"}, true);
        AlternaSecoesSQL(DataSet, {"P_EXPEDIDO"}, true);
    }
    // QLinhaParametros does not bind this parameter, so it is bound here together with its
    // section.
    if (f.almoxarifado > 0) {
        AlternaSecoesSQL(DataSet, {"P_ALMOXARIFADO"}, true);
        DataSet.paramByName("P_ALMOXARIFADO").setAsFloat(f.almoxarifado);
    }
    if (f.conservacao > 0) {
        AlternaSecoesSQL(DataSet, {"P_ID_TIPO_CONSERVACAO"}, true);
        DataSet.paramByName("P_ID_TIPO_CONSERVACAO").setAsFloat(f.conservacao);
    }
    if (f.somenteDisponivelVenda) AlternaSecoesSQL(DataSet, {"P_DISPONIVEL_VENDA"}, true);
    // The test is inverted because the section excludes blocked boxes; asking for blocked
    // production lifts the restriction and does not list blocked boxes alone.
    if (!f.producaoBloqueada) AlternaSecoesSQL(DataSet, {"P_BLOQUEADO"}, true);
}

} // namespace est026
