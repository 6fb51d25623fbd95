// Every fixed statement the module sends besides the report statement, run
// through the database layer on a demo ERP database file: session rows,
// connection set-up, helpers, error translation, accounting inconsistencies,
// the run's mix, base-date check and generation, and the filter lookups.
// Each must be accepted by the server and give the columns the module reads.
#include "db/db.h"
#include "db/settings.h"
#include "demo_database.h"

#include <gtest/gtest.h>

#include "text/numbers.h"
#include <memory>
#include <string>
#include <vector>

namespace {

// A named bind value held as text, so that one list can mix kinds; bind() does the conversion.
// {"empresa", 'f', "1"} ends up as the float 1 on the parameter :empresa.
struct P {
    std::string name;
    // A letter other than f, i or d is bound as a string, since that is the default branch in
    // bind().
    char type; // f float, i integer, s string, d date-time
    // For 'd' this is a decimal number on the scale of db::localNow(), not a formatted date. A
    // date written out, such as "29/02/2024 13:14:15", goes in as 's' and is left to the server to
    // convert.
    std::string value;
};

// One row of the table in RunThroughTheLayer. The rows are brace-initialised by position, so a
// field that is added or moved here shifts the meaning of the existing entries.
struct Statement {
    const char* name;
    // Handed to setSql() as a list of lines. A statement may be cut in the middle of a clause, as
    // "NUMERO ) " is in the keyed list inserts.
    std::vector<std::string> lines;
    std::vector<P> params;
    bool query; // open() vs execSql()
    // Looked up by name once the query is open. Empty for the lookups by key, where the row count
    // is the whole check.
    std::vector<std::string> columns; // columns the module reads (queries)
    // 0 accepts an empty result, for tables that may hold nothing. Higher numbers follow from the
    // statement: the chamber search adds two fixed rows by UNION ALL, so 3 means that at least one
    // real chamber came back too.
    int minRows; // at least this many rows (queries)
};

// Called after setSql() and before open() or execSql(). A parameter that the statement repeats is
// listed once: :ID_PRODUTO_MIX stands twice in the DECODE of the mix items but has one entry in
// the list.
void bind(db::Query& q, const std::vector<P>& params)
{
    for (const auto& p : params) {
        // Taken by reference so that the setters below change the query's own parameter and not a
        // copy.
        db::Param& prm = q.paramByName(p.name);
        switch (p.type) {
        case 'f': prm.setAsFloat(text::readDecimal(p.value).value()); break;
        // std::stoi throws on text that does not start with a number or does not fit an int. In
        // the statement loop that is reported as a failure of the entry, like a refusal by the
        // server.
        case 'i': prm.setAsInteger(std::stoi(p.value)); break;
        case 'd': prm.setAsDateTime(text::readDecimal(p.value).value()); break;
        default: prm.setAsString(p.value); break;
        }
    }
}

using testsupport::scalar;

} // namespace

// Both the demo database and the connection are static, so the tests of this suite share them and
// can see rows left by one another. The keyed list rows therefore use key 1 in one test and key 4
// in the other.
class FixedStatements : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The demo database has to exist first, because
    // the role password and the connection are taken from it.
    static void SetUpTestSuite()
    {
        // The role password is a letter and 28 letters or digits, as the
        // deployment's: written unquoted after IDENTIFIED BY, a password that
        // starts with a digit is not a valid identifier (see "role, quoted").
        testsupport::DemoSetup setup;
        setup.folderPrefix = "est026-fixed";
        setup.boxes = 500;
        setup.seed = 3;
        setup.user = "EST026_TESTE";
        demo_ = std::make_unique<testsupport::DemoDatabase>(setup);
        path_ = demo_->path();
        rolePassword_ = demo_->rolePassword();
        // The queries in the tests name this same "Data_Base", so the two spellings have to stay
        // equal.
        database_ = demo_->openDatabase("Data_Base");
    }
    static void TearDownTestSuite()
    {
        // The connection goes before the demo database that opened it; the other order would tear
        // the database down under an open connection.
        database_.reset();
        demo_.reset();
    }
    static inline std::unique_ptr<testsupport::DemoDatabase> demo_;
    static inline std::string path_;
    // Joined into the SET ROLE statements as plain text, because the password is part of the
    // statement there and not a bind value.
    static inline std::string rolePassword_;
    static inline std::unique_ptr<db::Database> database_;
};

// Picks existing keys from the demo data, builds the statement table from them and runs it from
// top to bottom on the shared connection. An entry that fails is recorded and the loop goes on, so
// one run shows all the refused statements.
TEST_F(FixedStatements, RunThroughTheLayer)
{
    // MIN picks a key that exists without fixing its value here, so the lookups below do not
    // depend on particular codes in the demo data.
    const std::string linha = scalar("SELECT MIN(CODIGO_LINHA) FROM NORVA_VEN.LINHA");
    const std::string camara = scalar("SELECT MIN(CODIGO_CAMARA) FROM NORVA_MAT.CAMARA");
    const std::string ordem = scalar("SELECT MIN(ID_ORDEM_VENDA) FROM NORVA_VEN.ORDEM_VENDA");
    const std::string conservacao = scalar("SELECT MIN(ID_TIPO_CONSERVACAO) FROM NORVA_VEN.TIPO_CONSERVACAO");
    // Taken from the items and not from PRODUTO_MIX, so the chosen mix has at least one item, as
    // the "mix items" entry requires.
    const std::string mix = scalar("SELECT MIN(ID_PRODUTO_MIX) FROM NORVA_VEN.PRODUTO_MIX_ITEM");
    // Bound as 'f' in "product check", so the code has to be readable as a decimal number.
    const std::string produto = scalar("SELECT MIN(P.CODIGO_PRODUTO) FROM NORVA_VEN.PRODUTO P");
    // Limited to company 1 because "warehouse check" searches for this code within
    // listaAlmox("1"). The lowest code of all could belong to another company and find no row
    // there.
    const std::string almox =
        scalar("SELECT MIN(CODIGO_ALMOXARIFADO) FROM NORVA_MAT.ALMOXARIFADO WHERE CODIGO_EMPRESA = 1");
    // ASSERT leaves the test at once: with an empty key the lookups below would fail one after
    // another and hide the real cause, missing demo data.
    ASSERT_FALSE(linha.empty());
    ASSERT_FALSE(camara.empty());
    ASSERT_FALSE(ordem.empty());
    ASSERT_FALSE(conservacao.empty());
    ASSERT_FALSE(mix.empty());
    ASSERT_FALSE(produto.empty());
    ASSERT_FALSE(almox.empty());

    // The warehouse list of the filter panel, from its fragments.
    auto listaAlmox = [](const std::string& empresa) {
        // The company goes in twice as a quoted literal. With '1' the DECODE yields '1' and keeps
        // that company's warehouses; with '0' it yields a.codigo_empresa itself, so the comparison
        // holds for every row that has a company.
        return std::string("SELECT a.codigo_almoxarifado \"Código\"        ,a.nome \"Descrição\"        ,a.ativo "
                           "    FROM norva_mat.almoxarifado a   WHERE a.codigo_empresa = decode(") +
            "'" + empresa + "'" + ",0,a.codigo_empresa," + "'" + empresa + "'" + ") " +
            "  ORDER BY a.codigo_almoxarifado ";
    };
    // Written out with text::decimalText and read back by bind() for "base-date generation", which
    // asks for ten days before now.
    const double hoje = db::localNow();

    // The order matters. "company set" comes before "logo", which filters on GET_EMPRESA, and the
    // clear of key 1 comes before the inserts under it. The keyed list number and date are bound
    // as strings, so Oracle converts them by the session's NLS settings, which the "NLS" entry
    // sets up earlier. Names such as "existe" are looked up in lower case although Oracle returns
    // an unquoted alias in upper case, so findField has to ignore case.
    const std::vector<Statement> statements = {
        // Session rows and connection set-up.
        {"session rows",
         {"select * from norva.norva_session where name like '*BDE*%' order by n_value"},
         {},
         true,
         {"NAME", "C_VALUE", "N_VALUE"},
         0},
        {"session rows delete", {"delete norva.norva_session where name like '*BDE*%'"}, {}, false, {}, 0},
        {"role", {"SET ROLE NORVA_USER IDENTIFIED BY " + rolePassword_}, {}, false, {}, 0},
        {"role, quoted", {"SET ROLE NORVA_USER IDENTIFIED BY \"" + rolePassword_ + "\""}, {}, false, {}, 0},
        {"NLS", {"BEGIN NORVA.SET_NLS_PARAMETERS; END;"}, {}, false, {}, 0},
        {"company set", {"BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;"}, {{"empresa", 'f', "1"}}, false, {}, 0},
        // Helpers.
        {"company name",
         {"select RAZAO_SOCIAL NOME from NORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"},
         {{"empresa", 'f', "1"}},
         true,
         {"NOME"},
         1},
        {"logo",
         {"SELECT LOGOTIPO FROM NORVA_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = NORVA.PKG_NORVA.GET_EMPRESA"},
         {},
         true,
         {"LOGOTIPO"},
         1},
        {"current company", {"select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual"}, {}, true, {"EMPRESA"}, 1},
        {"server clock", {"SELECT SYSDATE \"Data\" FROM DUAL"}, {}, true, {"Data"}, 1},
        {"keyed list clear", {"DELETE NORVA.CLAUSULA_IN WHERE CHAVE = :Chave"}, {{"Chave", 'i', "1"}}, false, {}, 0},
        {"keyed list number",
         {"INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , ", "NUMERO ) ", "VALUES ( :CHAVE , :DADOS )"},
         {{"CHAVE", 'i', "1"}, {"DADOS", 's', "12.5"}},
         false,
         {},
         0},
        {"keyed list date",
         {"INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , ", "DATA )", "VALUES ( :CHAVE , :DADOS )"},
         {{"CHAVE", 'i', "1"}, {"DADOS", 's', "29/02/2024 13:14:15"}},
         false,
         {},
         0},
        {"keyed list text",
         {"INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , ", "CARACTER ) ", "VALUES ( :CHAVE , :DADOS )"},
         {{"CHAVE", 'i', "1"}, {"DADOS", 's', " E1 "}},
         false,
         {},
         0},
        // Lookups by key, as the leave handlers and the run ask for them.
        {"lookup company",
         {"SELECT Razao_Social FROM NORVA_FIS.Empresa WHERE Codigo_empresa = :1"},
         {{"1", 's', "1"}},
         true,
         {},
         1},
        {"lookup line",
         {"SELECT DESCRICAO FROM NORVA_VEN.LINHA WHERE CODIGO_LINHA = :1"},
         {{"1", 's', linha}},
         true,
         {},
         1},
        {"lookup line number",
         {"SELECT SEQUENCIAL_LINHA FROM NORVA_VEN.LINHA WHERE CODIGO_LINHA = :1"},
         {{"1", 's', linha}},
         true,
         {},
         1},
        {"lookup chamber",
         {"SELECT DESCRICAO FROM NORVA_MAT.CAMARA WHERE CODIGO_CAMARA = :1"},
         {{"1", 's', camara}},
         true,
         {},
         1},
        {"lookup contract",
         {"SELECT DESCRICAO FROM NORVA_VEN.ORDEM_VENDA WHERE ID_ORDEM_VENDA = :1"},
         {{"1", 's', ordem}},
         true,
         {},
         1},
        {"lookup conservation",
         {"SELECT DESCRICAO FROM NORVA_VEN.TIPO_CONSERVACAO WHERE ID_TIPO_CONSERVACAO = :1"},
         {{"1", 's', conservacao}},
         true,
         {},
         1},
        {"lookup mix",
         {"SELECT DESCRICAO FROM NORVA_VEN.PRODUTO_MIX WHERE ID_PRODUTO_MIX = :1"},
         {{"1", 's', mix}},
         true,
         {},
         1},
        // Error translation and accounting inconsistencies.
        {"error wording",
         {"select norva.pkg_erro.mensagem_erro(:1) mensagem from dual"},
         {{"1", 's', "ORA-00001: unique constraint (NORVA.PK) violated"}},
         true,
         {"mensagem"},
         1},
        {"inconsistencies record",
         {"BEGIN  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"},
         {},
         false,
         {},
         0},
        {"inconsistency list",
         {"select i.*, substr(i.descricao_erro, 1, 250) descricao", "  from norva_fis.inconsistencia_contabilizacao i",
          " order by i.data, i.especie"},
         {},
         true,
         {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO", "DESCRICAO"},
         0},
        {"inconsistencies clear",
         {"BEGIN  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"},
         {},
         false,
         {},
         0},
        // The run.
        {"mix items",
         {"SELECT SEQUENCIAL_PRODUTO", "FROM NORVA_VEN.PRODUTO_MIX_ITEM",
          "WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, :ID_PRODUTO_MIX)"},
         {{"ID_PRODUTO_MIX", 'f', mix}},
         true,
         {"SEQUENCIAL_PRODUTO"},
         1},
        {"mix items of every mix",
         {"SELECT SEQUENCIAL_PRODUTO", "FROM NORVA_VEN.PRODUTO_MIX_ITEM",
          "WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, :ID_PRODUTO_MIX)"},
         {{"ID_PRODUTO_MIX", 'f', "0"}},
         true,
         {"SEQUENCIAL_PRODUTO"},
         2},
        {"base-date check",
         {"select 1 existe", "from norva_pcp.lote_entrada l", ",norva_mat.almoxarifado a",
          "where nvl(l.expedido,0)+nvl(l.cancelado,0) > 0", "and l.data_movimentacao_saida is null",
          "and l.data_producao >= sysdate-100", "and a.codigo_almoxarifado = l.codigo_almoxarifado",
          "and a.codigo_almoxarifado = decode(:codigo_almoxarifado,0,a.codigo_almoxarifado,:codigo_almoxarifado)",
          "order by nvl(l.expedido,0)+nvl(l.cancelado,0), l.data_movimentacao_saida"},
         {{"codigo_almoxarifado", 'f', "0"}},
         true,
         {"existe"},
         0},
        {"base-date generation",
         {"begin", "norva_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,", ":p_data_base);",
          "end;"},
         {{"p_codigo_almoxaifado", 'i', "0"}, {"p_data_base", 'd', text::decimalText(hoje - 10)}},
         false,
         {},
         0},
        // Filter lookups.
        {"company search",
         {"select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from norva_fis.empresa  "
          "where norva.permissao_empresa(empresa.codigo_empresa) = 1"},
         {},
         true,
         {"Código Empresa", "Razão Social"},
         1},
        {"warehouse list of a company", {listaAlmox("1")}, {}, true, {"Código", "Descrição", "ativo"}, 1},
        {"warehouse list of every company", {listaAlmox("0")}, {}, true, {"Código", "Descrição", "ativo"}, 2},
        {"warehouse check",
         {" SELECT T.* FROM ( ", listaAlmox("1"), " ) T", " WHERE \"Código\" = :codigo_almoxarifado "},
         {{"codigo_almoxarifado", 's', almox}},
         true,
         {"Código", "Descrição"},
         1},
        {"default warehouse",
         {" SELECT p.almoxarifado_padrao ", "   FROM norva_ven.parametros p ",
          "  WHERE p.codigo_empresa = :codigo_empresa "},
         {{"codigo_empresa", 's', "1"}},
         true,
         {"almoxarifado_padrao"},
         1},
        {"line search",
         {"SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",        descricao  \"Linha\"   "
          "from norva_ven.linha  union all select '0' \"Código\",        ' <Todas>' \"Linha\"   from dual ) "
          "order by \"Linha\"  "},
         {},
         true,
         {"Código", "Linha"},
         2},
        {"chamber search",
         {"SELECT /*PRG# 8303*/ * from( select codigo_camara \"Código\",        descricao||' - '||codigo_camara "
          "\"Câmara\" , numero_camara \"Número Câmara\"   from norva_mat.camara  union all select 0 \"Id\",        "
          "'  <Todas>' \"Câmara\" ,0 \"Número Câmara\"   from dual  union all select -1 \"Id\",        "
          "' <Sem Câmara>' \"Câmara\" ,0 \"Número Câmara\"  from dual ) order by \"Câmara\"  "},
         {},
         true,
         {"Código", "Câmara", "Número Câmara"},
         3},
        {"conservation search",
         {"select id_tipo_conservacao \"Código\",          descricao           \"Descrição\"  "
          "from norva_ven.tipo_conservacao        order by id_tipo_conservacao          "},
         {},
         true,
         {"Código", "Descrição"},
         1},
        {"product check",
         {" Select p.descricao from norva_ven.produto p , norva_ven.linha l ",
          "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) ",
          "     and p.id_tipo_conservacao = decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) ",
          "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = p.sequencial_linha "},
         {{"codigo_produto", 'f', produto}, {"codigo_linha", 's', "0"}, {"id_tipo_conservacao", 'f', "0"}},
         true,
         {"descricao"},
         1},
        {"mix search",
         {"SELECT pm.id_produto_mix \"Código\",        pm.descricao \"Descrição\"    "
          "FROM norva_ven.produto_mix pm  ORDER BY pm.id_produto_mix ASC"},
         {},
         true,
         {"Código", "Descrição"},
         1},
        {"movement kind search",
         {"SELECT E.CODIGO_ESPECIE \"Espécie\",        E.DESCRICAO \"Descrição\"   "
          "FROM NORVA_MAT.ESPECIE E ORDER BY E.CODIGO_ESPECIE"},
         {},
         true,
         {"Espécie", "Descrição"},
         1},
    };

    for (const auto& s : statements) {
        // Adds the entry's name to a failure below; without it the loop would report the same
        // source line for whichever statement failed.
        SCOPED_TRACE(s.name);
        // A new query per entry, so no text, parameters or open result carry over from the one
        // before.
        db::Query q("Data_Base");
        q.setSql(s.lines);
        // Inside the loop on purpose: around it, the first refusal would skip the remaining
        // statements.
        try {
            bind(q, s.params);
            if (s.query) {
                q.open();
                EXPECT_GE(q.recordCount(), s.minRows);
                // The columns are checked even when no row came back, so entries with minRows 0
                // still prove the shape of their result.
                for (const auto& c : s.columns) EXPECT_NE(q.findField(c), nullptr) << "column " << c;
            } else {
                // No result to inspect here; the entry passes when nothing is thrown.
                q.execSql();
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
}

// Writes with one query object and reads with another on the same connection, which shows that the
// rows are visible beyond the query that stored them.
TEST_F(FixedStatements, KeyedListAndBaseDateReachTheirReaders)
{
    // What the run writes is what the report statement reads.
    auto exec = [](const std::vector<std::string>& lines, const std::vector<P>& params) {
        // No try here, unlike the loop above: the later steps need the earlier ones, so an
        // exception ends the test and GoogleTest reports it.
        db::Query q("Data_Base");
        q.setSql(lines);
        bind(q, params);
        q.execSql();
    };
    // Clears key 4 first, so that a 17 already stored under it could not satisfy the check below.
    exec({"DELETE NORVA.CLAUSULA_IN WHERE CHAVE = :Chave"}, {{"Chave", 'i', "4"}});
    exec({"INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , ", "NUMERO ) ", "VALUES ( :CHAVE , :DADOS )"},
         {{"CHAVE", 'i', "4"}, {"DADOS", 's', "17"}});
    db::Query q("Data_Base");
    // DUAL has one row, so the count is 1 when 17 is in the list under key 4 and 0 when it is not,
    // however many rows the list holds.
    q.setSqlText("SELECT COUNT(*) N FROM DUAL WHERE 17 IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 4)");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);

    // The parameter names must be spelled the same in the statement and in the list, since bind()
    // finds them by name. The date is the current time, not ten days back as in the statement
    // table.
    exec({"begin", "norva_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,", ":p_data_base);",
          "end;"},
         {{"p_codigo_almoxaifado", 'i', "0"}, {"p_data_base", 'd', std::to_string(db::localNow())}});
    db::Query v("Data_Base");
    v.setSqlText("SELECT COUNT(*) N FROM NORVA.V_POSICAO_ETIQUETA_DBASE");
    v.open();
    // Asks for some rows and not an exact number, so the test does not depend on how many labels
    // the demo data yields.
    EXPECT_GT(v.field(0).asInteger(), 0);
}

// The X in front keeps the unquoted password a valid identifier: it starts with a letter and has
// 30 characters, within Oracle's older 30-byte limit. The refusal is then about the password and
// not about the syntax.
TEST_F(FixedStatements, RoleWithAWrongPasswordIsRefused)
{
    db::Query q("Data_Base");
    q.setSqlText("SET ROLE NORVA_USER IDENTIFIED BY X" + rolePassword_);
    // Expects db::Error itself, so a server refusal that came out of the layer as some other
    // exception type would fail the test.
    EXPECT_THROW(q.execSql(), db::Error);
}
