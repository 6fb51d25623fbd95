// Every statement text the module sends, as it sends them (the report
// statement is in report_text.h).  Shared by the tests of both engines.
#pragma once

#include <string>
#include <vector>

namespace dialect_test {

// Holds a table of Oracle statements, each with a label, whether it returns rows and how many
// statements it contains. Spacing, line breaks, comments and mixed case are part of the material,
// so tidying a text changes what is tested. This warehouse query is kept apart because texts()
// uses it three times: alone, inside the warehouse check and inside the multi-choice dialog. Its
// decode('1',0,a.codigo_empresa,'1') compares '1' with 0, finds no match and returns the default
// '1', which limits the list to company 1; a 0 in first place would return the column itself and
// let every non-null company through.
inline const std::string kWarehouses =
    "SELECT a.codigo_almoxarifado \"Código\"        ,a.nome \"Descrição\"        ,a.ativo     "
    "FROM norva_mat.almoxarifado a   WHERE a.codigo_empresa = decode('1',0,a.codigo_empresa,'1')   "
    "ORDER BY a.codigo_almoxarifado ";

// One entry of the table. It is an aggregate filled by position, so changing the order of the
// fields means changing every entry in texts() as well.
struct Text {
    // Label that tells the entries apart; it is not part of the statement. It points at a string
    // literal, so it stays valid in copies of the entry.
    const char* what;
    // A std::string rather than a pointer, because some entries are joined at run time from a
    // shared inner query and the dialog text around it.
    std::string sql;
    // True for the entries that are queries, false for DELETE, INSERT, SET ROLE and the BEGIN
    // blocks. A block is false even though the calls in it are written as SELECT for SQLite.
    bool rows;
    // Counts the statements inside a block, not the block itself: "clear inconsistencies" has a
    // package call and a DELETE, so it is 2, while a block with a single call is 1, like any plain
    // statement.
    size_t statements;
};

// Several entries rest on details that are easy to lose when editing. DECODE(:x, 0, col, :x) is an
// optional filter: with 0 it compares the column with itself, with 7 it asks for 7. In the UNION
// ALL lists the first branch names the columns, so the outer ORDER BY must use its aliases even
// where a later branch says "Id". The added rows begin with spaces so that a binary sort puts them
// first: in the chamber list two spaces for '  <Todas>', one for ' <Sem Câmara>', then the real
// names.
inline std::vector<Text> texts()
{
    // Inner query of the single-choice dialog, whose WHERE and ORDER BY refer to the alias "Linha"
    // given here. Both places must change together: SQLite can take a double-quoted name that
    // matches no column as a string literal, so a mismatch might compare or sort by constant text
    // instead of failing. Like kWarehouses, it must not end in a semicolon, since it is placed
    // inside parentheses.
    const std::string dialogLine = "select codigo_linha \"Código\", descricao \"Linha\" from norva_ven.linha";
    return {
        {"session rows", "select * from norva.norva_session where name like '*BDE*%' order by n_value", true, 1},
        {"session delete", "delete norva.norva_session where name like '*BDE*%'", false, 1},
        {"set role", "SET ROLE NORVA_USER IDENTIFIED BY ABC123XYZ", false, 1},
        {"nls block", "BEGIN NORVA.SET_NLS_PARAMETERS; END;", false, 1},
        {"company block", "BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;", false, 1},
        {"error wording", "select norva.pkg_erro.mensagem_erro(:1) mensagem from dual", true, 1},
        {"record inconsistencies", "BEGIN  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;", false, 1},
        {"clear inconsistencies",
         "BEGIN  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
         false, 2},
        {"company name", "select RAZAO_SOCIAL NOME from NORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa", true, 1},
        {"logo", "SELECT LOGOTIPO FROM NORVA_FIS.EMPRESA\r\n WHERE CODIGO_EMPRESA = NORVA.PKG_NORVA.GET_EMPRESA", true,
         1},
        {"field lookup", "SELECT Razao_Social FROM NORVA_FIS.Empresa WHERE Codigo_empresa = :1\r\nAND (1 = 1)", true,
         1},
        {"current company", "select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual", true, 1},
        {"server clock", "SELECT SYSDATE \"Data\" FROM DUAL", true, 1},
        {"keyed list clear", "DELETE NORVA.CLAUSULA_IN WHERE CHAVE = :Chave", false, 1},
        {"keyed list number", "INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , \r\nNUMERO ) \r\nVALUES ( :CHAVE , :DADOS )",
         false, 1},
        {"keyed list date", "INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , \r\nDATA )\r\nVALUES ( :CHAVE , :DADOS )", false,
         1},
        {"keyed list text", "INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , \r\nCARACTER ) \r\nVALUES ( :CHAVE , :DADOS )",
         false, 1},
        {"mix items",
         "SELECT SEQUENCIAL_PRODUTO\r\nFROM NORVA_VEN.PRODUTO_MIX_ITEM\r\n"
         "WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, :ID_PRODUTO_MIX)",
         true, 1},
        {"base-date check",
         "select 1 existe\nfrom norva_pcp.lote_entrada l\n,norva_mat.almoxarifado a\n"
         "where nvl(l.expedido,0)+nvl(l.cancelado,0) > 0\nand l.data_movimentacao_saida is null\n"
         "and l.data_producao >= sysdate-100\nand a.codigo_almoxarifado = l.codigo_almoxarifado\n"
         "and a.codigo_almoxarifado = decode(:codigo_almoxarifado,0,a.codigo_almoxarifado,:codigo_almoxarifado)\n"
         "order by nvl(l.expedido,0)+nvl(l.cancelado,0), l.data_movimentacao_saida",
         true, 1},
        {"base-date block",
         "begin\nnorva_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,\n:p_data_base);\nend;",
         false, 1},
        {"company search",
         "select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from norva_fis.empresa  "
         "where norva.permissao_empresa(empresa.codigo_empresa) = 1",
         true, 1},
        {"warehouse list", kWarehouses, true, 1},
        {"warehouse check", " SELECT T.* FROM ( " + kWarehouses + " ) T WHERE \"Código\" = :codigo_almoxarifado ", true,
         1},
        {"default warehouse",
         " SELECT p.almoxarifado_padrao \r\n   FROM norva_ven.parametros p \r\n  WHERE p.codigo_empresa = :codigo_empresa ",
         true, 1},
        {"line search",
         "SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",        descricao  \"Linha\"   from norva_ven.linha  "
         "union all select '0' \"Código\",        ' <Todas>' \"Linha\"   from dual ) order by \"Linha\"  ",
         true, 1},
        {"chamber search",
         "SELECT /*PRG# 8303*/ * from( select codigo_camara \"Código\",        descricao||' - '||codigo_camara \"Câmara\" , "
         "numero_camara \"Número Câmara\"   from norva_mat.camara  union all select 0 \"Id\",        '  <Todas>' \"Câmara\" ,"
         "0 \"Número Câmara\"   from dual  union all select -1 \"Id\",        ' <Sem Câmara>' \"Câmara\" ,0 \"Número Câmara\"  "
         "from dual ) order by \"Câmara\"  ",
         true, 1},
        {"contract search",
         "SELECT /*PRG# 8303*/ * FROM (SELECT id_ordem_venda \"Id\", substr(descricao, 1, 55) \"Ordem venda\", "
         "numero_referencia_cliente \"Número ref.\" FROM norva_ven.ordem_venda WHERE codigo_empresa = decode(1, 0, codigo_empresa, 1) "
         "UNION ALL SELECT 0, '  <Todos>', ' ' FROM dual UNION ALL SELECT -1, ' <Sem Contrato>', ' ' FROM dual) "
         "ORDER BY \"Ordem venda\"",
         true, 1},
        {"conservation search",
         "select id_tipo_conservacao \"Código\",          descricao           \"Descrição\"  from norva_ven.tipo_conservacao        "
         "order by id_tipo_conservacao          ",
         true, 1},
        {"product search",
         "SELECT * FROM (SELECT p.codigo_produto \"Código Produto\", p.descricao \"Descrição\" FROM norva_ven.produto p, "
         "norva_ven.linha l WHERE l.sequencial_linha = p.sequencial_linha AND l.codigo_linha = 3 AND p.id_tipo_conservacao = 2 "
         "UNION ALL SELECT '0', '<Todos>' FROM dual) ORDER BY \"Código Produto\"",
         true, 1},
        {"product check",
         " Select p.descricao from norva_ven.produto p , norva_ven.linha l \r\n"
         "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) \r\n"
         "     and p.id_tipo_conservacao = decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) \r\n"
         "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = p.sequencial_linha \r\n",
         true, 1},
        {"mix search",
         "SELECT pm.id_produto_mix \"Código\",        pm.descricao \"Descrição\"    FROM norva_ven.produto_mix pm  "
         "ORDER BY pm.id_produto_mix ASC",
         true, 1},
        {"movement kinds",
         "SELECT E.CODIGO_ESPECIE \"Espécie\",        E.DESCRICAO \"Descrição\"   FROM NORVA_MAT.ESPECIE E ORDER BY E.CODIGO_ESPECIE",
         true, 1},
        {"single-choice dialog",
         "SELECT * FROM (\r\n" + dialogLine +
             "\r\n)\r\n/* Clausula WHERE */\r\nWHERE Upper(\"Linha\") LIKE 'AB%' \r\n"
             "/* Clausula ORDER BY */\r\nORDER BY \"Linha\"\r\n",
         true, 1},
        {"multi-choice dialog with situation",
         "SELECT T.*  FROM (\r\n" + kWarehouses +
             "\r\n) T \r\n/* Clausula WHERE */\r\nWHERE Upper(\"Descrição\") LIKE '%' \r\n"
             "/* Clausula ORDER BY */\r\n AND ATIVO = 1 \r\n",
         true, 1},
        {"row-selection dialog",
         "SELECT * FROM (\r\nSELECT E.CODIGO_ESPECIE \"Espécie\", E.DESCRICAO \"Descrição\" FROM NORVA_MAT.ESPECIE E "
         "ORDER BY E.CODIGO_ESPECIE\r\n)\r\n/* Clausula WHERE */\r\n/* Clausula ORDER BY */\r\nORDER BY \"Descrição\"\r\n",
         true, 1},
        {"inconsistency list",
         "select i.*, substr(i.descricao_erro, 1, 250) descricao from norva_fis.inconsistencia_contabilizacao i "
         "order by i.data, i.especie",
         true, 1},
    };
}

} // namespace dialect_test
