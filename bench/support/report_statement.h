// The report statement as the benchmarks run it, with the typical filters
// (company 1, every warehouse, current stock, every class, 0 to 9999 days,
// blocked boxes left out, every chamber): through the database layer, the
// stored text with its sections switched and its parameters set as the
// report does; and written for SQLite by hand, run by the sqlite3 library on
// a connection with the ERP's routines (the box value is the routine of
// product and production date, as the driver writes it for the file).
#pragma once

#include "data/helpers.h"
#include "db/db.h"
#include "reports/q_linha_sql.h"

#include <sqlite3.h>

#include <cmath>

namespace bench {

// The layer's query set for the typical run on `today` (a day number).
inline void prepareTypicalStatement(db::Query& q, db::DateTime today)
{
    q.close();
    q.setSql(QLinhaSql());
    q.paramByName("P_CODIGO_PRODUTO").setAsFloat(0);
    q.paramByName("P_CODIGO_EMPRESA").setAsFloat(1);
    q.paramByName("P_LINHA").setAsFloat(0);
    q.paramByName("P_CAMARA").setAsFloat(0);
    q.paramByName("P_CONTRATO").setAsFloat(0);
    q.paramByName("P_DATA_INICIAL").setAsDate(today - 30);
    q.paramByName("P_DATA_FINAL").setAsDate(today);
    q.paramByName("P_DIA_ESTOQUE_INI").setAsFloat(0);
    q.paramByName("P_DIA_ESTOQUE_FIM").setAsFloat(9999);
    for (const char* c : {"P_TENDAL", "P_DESOSSA", "P_MIUDO", "P_SUBPRODUTO"}) q.paramByName(c).setAsFloat(1);
    q.paramByName("FILTRA_SIF").setAsFloat(0);
    q.paramByName("DATA_BASE").setAsDateTime(today);
    q.paramByName("P_ID_TIPO_CONSERVACAO").setAsFloat(0);
    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    for (const char* s : {"P_CODIGO_EMPRESA", "P_CANCELADO", "P_EXPEDIDO", "P_BLOQUEADO"})
        AlternaSecoesSQL(q, {s}, true);
    q.paramByName("litar_fornecedor").setAsInteger(0);
}

// The statement with the typical switch state, written for SQLite by hand.
inline constexpr const char* kPlainSql = R"SQL(
SELECT SEQUENCIAL_LINHA, CODIGO_LINHA, CODIGO_LINHA || ' ' || DESCRICAO_LINHA AS DESCRICAO_LINHA,
       DESCRICAO_LINHA AS DESC_LINHA, SEQUENCIAL_PRODUTO, CODIGO_FORNECEDOR, RAZAO_SOCIAL,
       CAST(CODIGO_PRODUTO AS REAL) AS CODIGO_PRODUTO, DESCRICAO_PRODUTO,
       COUNT(CASE WHEN ID_CAMARA IS NULL THEN IFNULL(PESO, 0) END) AS CAIXAS_NAO_END,
       SUM(CASE WHEN ID_CAMARA IS NULL THEN IFNULL(PESO, 0) END) AS PESO_NAO_END,
       COUNT(CASE WHEN ID_CAMARA IS NULL THEN NULL ELSE IFNULL(PESO, 0) END) AS CAIXAS_END,
       SUM(CASE WHEN ID_CAMARA IS NULL THEN NULL ELSE IFNULL(PESO, 0) END) AS PESO_END,
       COUNT(IFNULL(PESO, 0)) AS CAIXAS,
       SUM(IFNULL(PESO, 0)) AS PESO,
       SUM(IFNULL(PESO, 0)) / COUNT(IFNULL(PESO, 0)) AS MEDIA,
       SUM(CASE WHEN ID_CAMARA IS NULL THEN NULL ELSE IFNULL(QUANTIDADE, 0) END) AS QTDE_ENDERECADA,
       SUM(CASE WHEN ID_CAMARA IS NULL THEN IFNULL(QUANTIDADE, 0) END) AS QTDE_NAO_ENDERECADAS,
       ROUND(SUM(IFNULL(PESO, 0) * VALOR_UNITARIO) / SUM(IFNULL(PESO, 0)), 3) AS VALOR_UNITARIO,
       SUM(QUANTIDADE) AS QUANTIDADE_TOTAL,
       SUM(IFNULL(PESO, 0) * VALOR_UNITARIO) AS VALOR_TOTAL,
       (SELECT '(' || printf(' %02d', CODIGO_EMPRESA) || ') - ' || RAZAO_SOCIAL
          FROM NORVA_FIS__EMPRESA WHERE CODIGO_EMPRESA = ?1
        UNION ALL SELECT '(0) - Todas ' WHERE ?1 = 0) AS P_EMPRESA,
       ?2, ?3, ?4, ?5, ?6, ?7, 'USER' AS USUARIO, ?8
  FROM (SELECT V.ID_CAMARA, V.SEQUENCIAL_LINHA, V.SEQUENCIAL_PRODUTO,
               CAST(V.CODIGO_PRODUTO AS REAL) AS CODIGO_PRODUTO, V.DESCRICAO_PRODUTO, V.PESO,
               LI.CODIGO_LINHA AS CODIGO_LINHA, LI.DESCRICAO AS DESCRICAO_LINHA, V.QUANTIDADE,
               NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG(V.SEQUENCIAL_PRODUTO, V.DATA_PRODUCAO)
                 AS VALOR_UNITARIO,
               CASE WHEN ?9 = 1 THEN E.CODIGO_ENTIDADE END AS CODIGO_FORNECEDOR,
               CASE WHEN ?9 = 1 THEN E.NOME END AS RAZAO_SOCIAL
          FROM NORVA__V_POSICAO_ETIQUETA V
          JOIN NORVA_MAT__ALMOXARIFADO A ON V.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
          JOIN NORVA_VEN__LINHA LI ON V.SEQUENCIAL_LINHA = LI.SEQUENCIAL_LINHA
          LEFT JOIN NORVA_MAT__CAMARA CA ON V.ID_CAMARA = CA.ID_CAMARA
          LEFT JOIN NORVA_VEN__ITEM_RECEPCAO_PRODUTO IRP ON V.ID_ITEM_RECEPCAO_PRODUTO = IRP.ID_ITEM_RECEPCAO_PRODUTO
          LEFT JOIN NORVA_VEN__RECEPCAO_PRODUTO RP ON IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO
          LEFT JOIN NORVA_VEN__ENTIDADE E ON RP.ID_ENTIDADE = E.ID_ENTIDADE
         WHERE V.CANCELADO = 0
           AND V.EXPEDIDO = 0
           AND V.TIPO = 'E'
           AND ((V.TIPO_CLASSIFICACAO = 'CCO' AND ?10 = 1) OR (V.TIPO_CLASSIFICACAO = 'CSO' AND ?11 = 1)
             OR (V.TIPO_CLASSIFICACAO = 'MIU' AND ?12 = 1) OR (V.TIPO_CLASSIFICACAO = 'SUB' AND ?13 = 1))
           AND (CAST(?18 AS INTEGER) - CAST(V.DATA_PRODUCAO AS INTEGER)) BETWEEN ?14 AND ?15
           AND (?16 = 0 OR CAST(V.CODIGO_PRODUTO AS REAL) = ?16)
           AND ((?17 = 1 AND V.CODIGO_SIF IN (SELECT NUMERO FROM temp.NORVA__CLAUSULA_IN WHERE CHAVE = 2)) OR ?17 = 0)
           AND A.CODIGO_EMPRESA = ?1
           AND V.BLOQUEADO = 0) TM
 GROUP BY SEQUENCIAL_LINHA, CODIGO_LINHA, DESCRICAO_LINHA, SEQUENCIAL_PRODUTO, CAST(CODIGO_PRODUTO AS REAL),
          DESCRICAO_PRODUTO, CODIGO_FORNECEDOR, RAZAO_SOCIAL
 ORDER BY CODIGO_LINHA, CAST(CODIGO_PRODUTO AS REAL), DESCRICAO_PRODUTO, RAZAO_SOCIAL IS NULL, RAZAO_SOCIAL
)SQL";

// Binds the typical values on the prepared kPlainSql, for the moment `now`
// (a day number with its time); `analytic` lists the suppliers.
inline void bindPlainStatement(sqlite3_stmt* st, double now, bool analytic)
{
    sqlite3_bind_double(st, 1, 1);
    for (int i = 2; i <= 4; ++i) sqlite3_bind_double(st, i, 0);
    sqlite3_bind_double(st, 5, std::floor(now) - 30);
    sqlite3_bind_double(st, 6, std::floor(now));
    sqlite3_bind_double(st, 7, now);
    sqlite3_bind_double(st, 8, 0);
    sqlite3_bind_int(st, 9, analytic ? 1 : 0);
    for (int i = 10; i <= 13; ++i) sqlite3_bind_double(st, i, 1);
    sqlite3_bind_double(st, 14, 0);
    sqlite3_bind_double(st, 15, 9999);
    sqlite3_bind_double(st, 16, 0);
    sqlite3_bind_double(st, 17, 0);
    sqlite3_bind_double(st, 18, now);
}

// Reads every one of the `columns` values of the row `st` stands on, each as
// its type says (what a program showing the rows does).
inline void readPlainRow(sqlite3_stmt* st, int columns)
{
    for (int i = 0; i < columns; ++i) {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_TEXT: (void)sqlite3_column_text(st, i); break;
        case SQLITE_INTEGER: (void)sqlite3_column_int64(st, i); break;
        case SQLITE_FLOAT: (void)sqlite3_column_double(st, i); break;
        default: break;
        }
    }
}

} // namespace bench
