// Stored statement of Q_Linha: boxes in stock grouped by product line and
// product (and supplier in the analytic form).  Every switchable section is
// on here; the before-open step switches off all of QLinhaSecoes() and then
// switches on the ones the filters ask for.  With both FROM stretches on the
// text is not a valid statement: exactly one of P_EXPEDIDO / P_DATA_BASE must
// be left on.  Each section stands on a line of its own.
#include "reports/q_linha_sql.h"

// Holds the report statement Q_Linha and the SQL pieces it shares with the warehouse, box-list and
// ageing statements. Each caller writes its own select list, adds the echoes, opens an inner
// select with the per-box columns and unit value, appends QLinhaOrigem() for FROM and WHERE, and
// closes it as TM. The pieces fit only in that order, and their commas matter: the echoes end
// without one because FROM comes next. Fixed pieces are built once and returned by reference,
// while those with arguments are built per call.
const std::vector<std::string>& QLinhaEcos()
{
    // The two halves of the UNION ALL are meant to exclude each other, as a scalar subquery may
    // return one row at most: code 0 gives the "Todas" text, another code gives that company, and
    // an unknown code gives null. TO_CHAR with '09' keeps a blank for the sign, so company 5 shows
    // as "( 05) - " and its name. No echo uses a column of the inner query, so none needs a place
    // in GROUP BY.
    static const std::vector<std::string> linhas = {
        "       (SELECT '(' || TO_CHAR(CODIGO_EMPRESA,'09') || ') - ' || RAZAO_SOCIAL",
        "          FROM NORVA_FIS.EMPRESA",
        "         WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA",
        "        UNION ALL",
        "        SELECT '(0) - Todas '",
        "          FROM DUAL",
        "         WHERE :P_CODIGO_EMPRESA = 0) P_EMPRESA,",
        "       :P_LINHA,",
        "       :P_CAMARA,",
        "       :P_CONTRATO,",
        "       :P_DATA_INICIAL,",
        "       :P_DATA_FINAL,",
        "       :DATA_BASE,",
        "       USER USUARIO,",
        "       :P_ID_TIPO_CONSERVACAO",
    };
    return linhas;
}

const std::vector<std::string>& QLinhaOrigem()
{
    // Both FROM lines name their view V, so the rest of the text works with either. The warehouse
    // and product line joins are inner and drop a box without a match. Chamber, reception and
    // supplier are outer joins, and every link from IRP to E needs its (+), or boxes without a
    // reception would vanish. The first WHERE condition is not switchable and the sections start
    // with AND, so switching any of them off leaves a valid clause. The classification flags are
    // joined by OR: with all four at 0 no box qualifies. The CLAUSULA_IN lists must be filled
    // before opening.
    static const std::vector<std::string> linhas = {
        "        /*P_EXPEDIDO(I)*/ FROM NORVA.V_POSICAO_ETIQUETA V, /*P_EXPEDIDO(F)*/",
        "        /*P_DATA_BASE(I)*/ FROM NORVA.V_POSICAO_ETIQUETA_DBASE V, /*P_DATA_BASE(F)*/",
        "               NORVA_MAT.ALMOXARIFADO A,",
        "               NORVA_VEN.LINHA LI,",
        "               NORVA_MAT.CAMARA CA,",
        "               NORVA_VEN.ITEM_RECEPCAO_PRODUTO IRP,",
        "               NORVA_VEN.RECEPCAO_PRODUTO RP,",
        "               NORVA_VEN.ENTIDADE E",
        "         WHERE V.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO",
        "           AND V.SEQUENCIAL_LINHA      = LI.SEQUENCIAL_LINHA",
        "           AND V.ID_CAMARA             = CA.ID_CAMARA(+)",
        "           AND V.ID_ITEM_RECEPCAO_PRODUTO = IRP.ID_ITEM_RECEPCAO_PRODUTO(+)",
        "           AND IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO (+)",
        "           AND RP.ID_ENTIDADE = E.ID_ENTIDADE (+)",
        "           /*P_CANCELADO(I)*/ AND V.CANCELADO                = 0 /*P_CANCELADO(F)*/",
        "           /*P_EXPEDIDO(I)*/ AND V.EXPEDIDO                  = 0 /*P_EXPEDIDO(F)*/",
        "           AND V.TIPO                      = 'E'",
        "           AND (   (V.TIPO_CLASSIFICACAO = 'CCO' AND :P_TENDAL = 1)",
        "                OR (V.TIPO_CLASSIFICACAO = 'CSO' AND :P_DESOSSA = 1)",
        "                OR (V.TIPO_CLASSIFICACAO = 'MIU' AND :P_MIUDO = 1)",
        "                OR (V.TIPO_CLASSIFICACAO = 'SUB' AND :P_SUBPRODUTO = 1))",
        "           AND (TRUNC(SYSDATE) - TRUNC(V.DATA_PRODUCAO)) BETWEEN :P_DIA_ESTOQUE_INI AND :P_DIA_ESTOQUE_FIM",
        "           AND V.CODIGO_PRODUTO  =  DECODE(:P_CODIGO_PRODUTO,0,V.CODIGO_PRODUTO,:P_CODIGO_PRODUTO)",
        "           AND ((:FILTRA_SIF = 1) AND (V.CODIGO_SIF IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2))",
        "                OR  (:FILTRA_SIF = 0))",
        "           /*P_CODIGO_EMPRESA(I)*/ AND A.CODIGO_EMPRESA  = :P_CODIGO_EMPRESA /*P_CODIGO_EMPRESA(F)*/",
        "           /*P_LINHA(I)*/ AND V.SEQUENCIAL_LINHA      = :P_LINHA /*P_LINHA(F)*/",
        "           /*P_CONTRATO(I)*/ AND V.ID_ORDEM_VENDA        = :P_CONTRATO /*P_CONTRATO(F)*/",
        "           /*SEM_CONTRATO(I)*/ AND V.ID_ORDEM_VENDA        IS NULL /*SEM_CONTRATO(F)*/",
        "           /*P_CAMARA(I)*/ AND CA.CODIGO_CAMARA             = :P_CAMARA /*P_CAMARA(F)*/",
        "           /*P_SEM_CAMARA(I)*/ AND V.ID_CAMARA            IS NULL /*P_SEM_CAMARA(F)*/",
        "           /*P_DATA(I)*/ AND V.DATA_PRODUCAO BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL /*P_DATA(F)*/",
        "           /*P_ALMOXARIFADO(I)*/ AND V.CODIGO_ALMOXARIFADO = :P_ALMOXARIFADO /*P_ALMOXARIFADO(F)*/",
        "           /*P_ESPECIE_MOVIMENTO(I)*/ AND V.ESPECIE_MOVIMENTO IN (SELECT CARACTER FROM NORVA.CLAUSULA_IN WHERE CHAVE = 3) /*P_ESPECIE_MOVIMENTO(F)*/",
        "           /*P_MIX_PRODUTO(I)*/ AND V.SEQUENCIAL_PRODUTO IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 4) /*P_MIX_PRODUTO(F)*/",
        "           /*P_ID_TIPO_CONSERVACAO(I)*/ AND V.ID_TIPO_CONSERVACAO = :P_ID_TIPO_CONSERVACAO /*P_ID_TIPO_CONSERVACAO(F)*/",
        "           /*P_DISPONIVEL_VENDA(I)*/ AND NVL(CA.NAO_DISPONIVEL_VENDA,0) = 0 /*P_DISPONIVEL_VENDA(F)*/",
        "           /*P_BLOQUEADO(I)*/ AND V.BLOQUEADO = 0 /*P_BLOQUEADO(F)*/",
    };
    return linhas;
}

// Value per kg, looked up by box number. It has no trailing comma, so a caller adds one unless
// this is the last column before FROM.
const char* const kQLinhaValorUnitario =
    "NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) VALOR_UNITARIO";

// Every item ends in a comma, so the caller must add at least one more column after these.
// TO_NUMBER makes product codes sort as numbers, 9 before 10, and raises an error on a code that
// is not numeric.
std::vector<std::string> QLinhaColunasCaixa(const std::string& recuo)
{
    std::vector<std::string> l;
    for (const char* item :
         {"V.SEQUENCIAL_PRODUTO,", "TO_NUMBER(V.CODIGO_PRODUTO) CODIGO_PRODUTO,", "V.DESCRICAO_PRODUTO,", "V.PESO,",
          "LI.CODIGO_LINHA CODIGO_LINHA,", "LI.DESCRICAO DESCRICAO_LINHA,"})
        l.push_back(recuo + item);
    return l;
}

// Both arguments follow a comma and so must not be empty. They may name only columns of the inner
// query, which the caller has to close as TM. Each column in maisGrupo makes the rows finer:
// TM.FAIXA gives one row per product and band.
std::vector<std::string> QLinhaAgrupamento(const std::string& maisGrupo, const std::string& maisOrdem)
{
    return {
        " GROUP BY TM.SEQUENCIAL_LINHA, TM.CODIGO_LINHA, TM.DESCRICAO_LINHA, TM.SEQUENCIAL_PRODUTO,",
        "          TO_NUMBER(TM.CODIGO_PRODUTO), TM.DESCRICAO_PRODUTO, " + maisGrupo,
        " ORDER BY TM.CODIGO_LINHA, TO_NUMBER(TM.CODIGO_PRODUTO), TM.DESCRICAO_PRODUTO, " + maisOrdem,
    };
}

const std::vector<std::string>& QLinhaSql()
{
    static const std::vector<std::string> linhas = [] {
        // DECODE treats null as equal to null, so it sends each box to either the no-chamber or
        // the chamber columns, and COUNT and SUM skip the nulls left in the other. Take boxes of
        // 10 kg at 5 and 20 kg at 8 in a chamber, and an unweighed one outside it: CAIXAS_END is
        // 2, CAIXAS_NAO_END 1, CAIXAS 3 and MEDIA 10. VALOR_UNITARIO is weighted by kg, (50 + 160)
        // / 30 = 7, and NULLIF makes it null instead of dividing by zero when nothing was weighed.
        std::vector<std::string> l = {
            "SELECT SEQUENCIAL_LINHA,",
            "       CODIGO_LINHA,",
            "       CODIGO_LINHA||' '||DESCRICAO_LINHA DESCRICAO_LINHA,",
            "       DESCRICAO_LINHA DESC_LINHA,",
            "       SEQUENCIAL_PRODUTO,",
            "       CODIGO_FORNECEDOR,",
            "       RAZAO_SOCIAL,",
            "       TO_NUMBER(CODIGO_PRODUTO) CODIGO_PRODUTO,",
            "       DESCRICAO_PRODUTO,",
            "       COUNT(DECODE(ID_CAMARA,NULL,NVL(PESO,0))) CAIXAS_NAO_END,",
            "       SUM(DECODE(ID_CAMARA,NULL,NVL(PESO,0))) PESO_NAO_END,",
            "       COUNT(DECODE(ID_CAMARA,NULL,NULL,NVL(PESO,0))) CAIXAS_END,",
            "       SUM(DECODE(ID_CAMARA,NULL,NULL,NVL(PESO,0))) PESO_END,",
            "       COUNT(NVL(PESO,0)) CAIXAS,",
            "       SUM(NVL(PESO,0)) PESO,",
            "       SUM(NVL(PESO,0)) / COUNT(NVL(PESO,0)) MEDIA,",
            "       SUM(DECODE(ID_CAMARA,NULL,NULL,NVL(QUANTIDADE,0))) QTDE_ENDERECADA,",
            "       SUM(DECODE(ID_CAMARA,NULL,NVL(QUANTIDADE,0), NULL)) QTDE_NAO_ENDERECADAS,",
            "       round(SUM((NVL(PESO,0)) * VALOR_UNITARIO) / NULLIF(SUM(NVL(PESO,0)),0),3) VALOR_UNITARIO,",
            "       SUM(QUANTIDADE) QUANTIDADE_TOTAL,",
            "       SUM((NVL(PESO,0)) * VALOR_UNITARIO) VALOR_TOTAL,",
        };
        l.insert(l.end(), QLinhaEcos().begin(), QLinhaEcos().end());
        l.insert(l.end(),
                 {
                     "  FROM (SELECT V.ID_CAMARA,",
                     "               V.SEQUENCIAL_LINHA,",
                 });
        const std::string recuo = "               ";
        const std::vector<std::string> colunas = QLinhaColunasCaixa(recuo);
        l.insert(l.end(), colunas.begin(), colunas.end());
        // The supplier is blanked here, inside the inner query, so the same GROUP BY serves both
        // forms: with null in both columns, a product's boxes from different suppliers fall into
        // one row.
        l.insert(l.end(),
                 {
                     recuo + "V.QUANTIDADE,",
                     recuo + kQLinhaValorUnitario + ",",
                     recuo + "case when :litar_fornecedor = 1 then E.CODIGO_ENTIDADE else null end CODIGO_FORNECEDOR,",
                     recuo + "case when :litar_fornecedor = 1 then E.NOME  else null end RAZAO_SOCIAL",
                 });
        l.insert(l.end(), QLinhaOrigem().begin(), QLinhaOrigem().end());
        l.push_back("       ) TM");
        const std::vector<std::string> agrupa = QLinhaAgrupamento("CODIGO_FORNECEDOR, RAZAO_SOCIAL", "RAZAO_SOCIAL");
        l.insert(l.end(), agrupa.begin(), agrupa.end());
        return l;
    }();
    return linhas;
}

// Each name must match the marker text in the statement. A section added to QLinhaOrigem() has to
// be listed here too, or SecoesDoFiltro would never switch it off and its condition would apply to
// every run.
const std::vector<std::string>& QLinhaSecoes()
{
    static const std::vector<std::string> secoes = {
        "P_LINHA",
        "P_CONTRATO",
        "SEM_CONTRATO",
        "P_CAMARA",
        "P_SEM_CAMARA",
        "P_DATA",
        "P_CODIGO_EMPRESA",
        "P_ALMOXARIFADO",
        "P_ESPECIE_MOVIMENTO",
        "P_MIX_PRODUTO",
        "P_DATA_BASE",
        "P_ID_TIPO_CONSERVACAO",
        "P_DISPONIVEL_VENDA",
        "P_BLOQUEADO",
        "P_EXPEDIDO",
        "P_CANCELADO",
    };
    return secoes;
}
