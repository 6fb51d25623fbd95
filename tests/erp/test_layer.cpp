// The ERP server behind the database layer: connections through the
// session, and the statements the module sends, in their Oracle form.
#include "fixture.h"

#include "db/db.h"

#include <atomic>

using namespace erptest;

namespace {

db::ParamList params(const std::string& path, const std::string& user, const std::string& pw)
{
    // The server name is the path of the demo file, which is how a test chooses the database to
    // log in to.
    db::ParamList p;
    p.setValue("SERVER NAME", path);
    p.setValue("USER NAME", user);
    p.setValue("PASSWORD", pw);
    return p;
}

// A named database attached to a fresh connection of the default session.
class Attached {
public:
    // Each object gets a database name of its own, ERP_TEST_1, ERP_TEST_2 and so on, so two can be
    // open at once, even on the same file. The connection is opened through the session and then
    // handed to the database object.
    explicit Attached(const std::string& path, const std::string& user = kUser, const std::string& pw = kPassword)
        : name_("ERP_TEST_" + std::to_string(++counter())), db_(name_)
    {
        // Done for each object, and before the login, so that a test also works when it is run
        // alone.
        erp::installServer();
        // If the login fails, the exception leaves the constructor and the destructor does not
        // run, so there is no handle to give back.
        handle_ = db::Session::defaultSession().openConnection(params(path, user, pw));
        db_.setHandle(handle_);
    }
    // The handle was opened here and not by db_, so it is closed here too, after db_ has been
    // closed.
    ~Attached()
    {
        db_.close();
        db::Session::defaultSession().closeConnection(handle_);
    }
    const std::string& name() const { return name_; }
    // The query is tied to its database by name alone, so use it while this object is alive.
    std::unique_ptr<db::Query> query(const std::string& sql)
    {
        auto q = std::make_unique<db::Query>(name_);
        q->setSqlText(sql);
        return q;
    }
    void exec(const std::string& sql) { query(sql)->execSql(); }
    // Gives the first field of the first row, or a null Variant when there is no row.
    db::Variant value(const std::string& sql)
    {
        auto q = query(sql);
        q->open();
        return q->eof() ? db::Variant::null() : q->field(0).value();
    }

private:
    // Shared by all objects of the class. It starts at 0 and is raised before use, so the first
    // name ends in 1.
    static std::atomic<int>& counter()
    {
        static std::atomic<int> c{0};
        return c;
    }
    // Must stay declared before db_, which is constructed from it: members are initialized in the
    // order of declaration.
    std::string name_;
    db::Database db_;
    db::ConnectionHandle handle_ = db::kNoHandle;
};

} // namespace

// A correct login must open and close without an error. A wrong and an empty password must both
// give the Oracle logon message, without repeating the password that was tried.
TEST(ErpLayer, LoginThroughTheSession)
{
    erp::installServer();
    const std::string path = demoFile("main");
    auto& s = db::Session::defaultSession();
    EXPECT_NO_THROW({
        auto h = s.openConnection(params(path, kUser, kPassword));
        s.closeConnection(h);
    });
    for (const std::string& pw : {std::string("senha-errada-123"), std::string()}) {
        try {
            s.openConnection(params(path, kUser, pw));
            ADD_FAILURE() << "connection accepted with a wrong password";
        } catch (const db::Error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("ORA-01017: invalid username/password; logon denied"), std::string::npos) << m;
            // An empty text is found at position 0 of any string, so this check makes sense only
            // for the non-empty password.
            if (!pw.empty()) { EXPECT_EQ(m.find(pw), std::string::npos); }
        }
    }
}

TEST(ErpLayer, SelfConnectSetUpStatements)
{
    Attached a(demoFile("main"));
    // The password stands in the statement as a bare identifier, which is why the fixture builds
    // it from capitals and digits with a letter first.
    EXPECT_NO_THROW(a.exec(std::string("SET ROLE NORVA_USER IDENTIFIED BY ") + kRolePassword));
    try {
        a.exec("SET ROLE NORVA_USER IDENTIFIED BY ERRADA12345");
        ADD_FAILURE() << "wrong role password accepted";
    } catch (const db::Error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("ORA-01979: missing or invalid password for role 'NORVA_USER'"), std::string::npos) << m;
        EXPECT_EQ(m.find("ERRADA12345"), std::string::npos) << "the password leaks into the error";
    }
    EXPECT_NO_THROW(a.exec("BEGIN NORVA.SET_NLS_PARAMETERS; END;"));
    // Sets the current company through a bound number and reads it back on the same connection.
    auto q = a.query("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;");
    q->paramByName("empresa").setAsFloat(2);
    q->execSql();
    EXPECT_EQ(a.value("select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual").toInt32(), 2);
    // A second connection to the same file still reports company 1, so the choice of company
    // belongs to the connection and is not stored in the file.
    Attached b(demoFile("main"));
    EXPECT_EQ(b.value("select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual").toInt32(), 1);
}

// Inserts values under key 2 into the number, date and text columns of the list table, each bound
// as text, and checks what the columns then hold.
TEST(ErpLayer, KeyedListStatementsOfTheModule)
{
    Attached a(demoFile("main"));
    // Clears the key first, because the file is shared and the counts below are exact. DELETE
    // without FROM is Oracle's short form.
    a.exec("DELETE NORVA.CLAUSULA_IN WHERE CHAVE = 2");
    struct Row {
        // A piece of the statement and not just a name: it includes the closing parenthesis and
        // the spacing, which varies between the rows.
        const char* column;
        const char* text;
    };
    const Row rows[] = {{"NUMERO ) ", "226"},
                        {"NUMERO ) ", "10.5"},
                        {"DATA )", "15/03/2024"},
                        {"DATA )", "15/03/2024 13:45:10"},
                        {"CARACTER ) ", " PRD "}};
    for (const auto& r : rows) {
        auto q = a.query(std::string("INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , \r\n") + r.column +
                         "\r\nVALUES ( :CHAVE , :DADOS )");
        q->paramByName("CHAVE").setAsInteger(2);
        q->paramByName("DADOS").setAsString(r.text);
        q->execSql();
    }
    EXPECT_EQ(a.value("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2").toInt32(), 5);
    // Finds both rows only if the texts "226" and "10.5" arrived as the numbers 226 and 10.5.
    EXPECT_EQ(a.value("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2 AND NUMERO IN (226, 10.5)").toInt32(), 2);
    auto d = a.query("SELECT DATA FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2 AND DATA IS NOT NULL ORDER BY DATA");
    d->open();
    ASSERT_EQ(d->recordCount(), 2);
    // The value at midnight sorts first and is shown without a time; the one at 13:45:10 keeps its
    // time.
    EXPECT_EQ(d->field(0).displayText(), "15/03/2024");
    d->next();
    EXPECT_EQ(d->field(0).displayText(), "15/03/2024 13:45:10");

    // A decimal comma is not accepted as a number. The count after it must still be 5, so the
    // failed insert leaves no row behind.
    auto bad = a.query("INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , \r\nNUMERO ) \r\nVALUES ( :CHAVE , :DADOS )");
    bad->paramByName("CHAVE").setAsInteger(2);
    bad->paramByName("DADOS").setAsString("10,5");
    EXPECT_THROW(bad->execSql(), db::Error);
    EXPECT_EQ(a.value("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2").toInt32(), 5);
}

TEST(ErpLayer, ErrorWordingAndPermissionStatements)
{
    Attached a(demoFile("main"));
    auto q = a.query("select norva.pkg_erro.mensagem_erro(:1) mensagem from dual");
    // The expected answer has neither the ORA-20001 prefix nor the ORA-06512 line that follows the
    // message.
    q->paramByName("1").setAsString("ORA-20001: Lote bloqueado\nORA-06512: at line 1");
    q->open();
    EXPECT_EQ(q->fieldByName("mensagem").asString(), "Lote bloqueado");

    Attached r(demoFile("main"), "norva_consulta", kRestrictedPassword);
    // The same statement runs for both users, and the permission function in its condition decides
    // the rows: the normal user gets 3 companies, the restricted one 2. The column is qualified by
    // the table's name without its schema.
    const std::string sql =
        "select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from norva_fis.empresa  "
        "where norva.permissao_empresa(empresa.codigo_empresa) = 1";
    auto all = a.query(sql);
    all->open();
    EXPECT_EQ(all->recordCount(), 3);
    auto some = r.query(sql);
    some->open();
    EXPECT_EQ(some->recordCount(), 2);
}

// Fills the base-date stock for warehouse 1, counts it through the view, and compares that with a
// count taken directly from the box table.
TEST(ErpLayer, BaseDateBlockAndView)
{
    Attached a(demoFile("main"));
    auto q = a.query(
        "begin\r\nnorva_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,\r\n:p_data_base);\r\nend;");
    // The parameter name must be spelled exactly as in the block above.
    q->paramByName("p_codigo_almoxaifado").setAsInteger(1);
    // The base date is 45838 - 30 = 45808. The comparison query uses 45838 - 29 = 45809, the start
    // of the next day, so the whole base day counts for both production and exit.
    q->paramByName("p_data_base").setAsDateTime(anchor() - 30);
    q->execSql();
    // Read on the connection that ran the block.
    const int n = a.value("select count(*) from NORVA.V_POSICAO_ETIQUETA_DBASE V").toInt32();
    Conn raw(demoFile("main"));
    EXPECT_EQ(
        n,
        raw.count(
            "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE CODIGO_ALMOXARIFADO = 1 AND DATA_PRODUCAO < 45838 - 29 "
            "AND NOT ((EXPEDIDO = 1 OR CANCELADO = 1) AND (DATA_MOVIMENTACAO_SAIDA IS NULL OR DATA_MOVIMENTACAO_SAIDA < 45838 - 29))"));
    // Keeps the comparison from passing with zero on both sides.
    EXPECT_GT(n, 0);
}

TEST(ErpLayer, AccountingBlocksOfTheErrorWindow)
{
    Attached a(demoFile("main"));
    // Registers one inconsistency; the next block has it written, and the table is read only after
    // both.
    a.exec(
        "BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA(1, SYSDATE, 77, 'NF-e', '123', 'Conta inexistente'); END;");
    a.exec("BEGIN  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    auto list = a.query(
        "select i.*, substr(i.descricao_erro, 1, 250) descricao from norva_fis.inconsistencia_contabilizacao i order by i.data, i.especie");
    list->open();
    // Exactly one row, which relies on the table being empty in the shared file. The last block
    // empties it again.
    ASSERT_EQ(list->recordCount(), 1);
    EXPECT_EQ(list->fieldByName("DESCRICAO").asString(), "Conta inexistente");
    EXPECT_EQ(list->fieldByName("CHAVE").asInteger(), 77);
    a.exec(
        "BEGIN  NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    EXPECT_EQ(a.value("select count(*) from norva_fis.inconsistencia_contabilizacao").toInt32(), 0);
}

// Lookups of the filter panel, as the module sends them, on the demo data:
// each must find the row its code names (codes held as text or numbers).
TEST(ErpLayer, FilterLookupsFindTheirRows)
{
    Attached a(demoFile("main"));
    struct Case {
        const char* sql;
        // Null when the statement has no parameter to bind.
        const char* param;
        db::Variant value;
        // Null when it is enough that the field is not NULL, as for the logo.
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT Razao_Social FROM NORVA_FIS.Empresa WHERE Codigo_empresa = :1", "1", db::Variant::fromString("1"),
         "Frigorífico São João Ltda"},
        {"SELECT DESCRICAO FROM NORVA_VEN.LINHA WHERE CODIGO_LINHA = :1", "1", db::Variant::fromString("12"),
         "Bovinos - Cortes Desossados"},
        {"SELECT SEQUENCIAL_LINHA FROM NORVA_VEN.LINHA WHERE CODIGO_LINHA = :1", "1", db::Variant::fromString("12"),
         "2"},
        {"SELECT DESCRICAO FROM NORVA_MAT.CAMARA WHERE CODIGO_CAMARA = :1", "1", db::Variant::fromString("103"),
         "Câmara 03 - Sequestro SIF"},
        {"SELECT DESCRICAO FROM NORVA_VEN.TIPO_CONSERVACAO WHERE ID_TIPO_CONSERVACAO = :1", "1",
         db::Variant::fromString("2"), "Congelado"},
        {"SELECT DESCRICAO FROM NORVA_VEN.PRODUTO_MIX WHERE ID_PRODUTO_MIX = :1", "1", db::Variant::fromString("1"),
         "Mix Churrasco"},
        {"SELECT DESCRICAO FROM NORVA_VEN.ORDEM_VENDA WHERE ID_ORDEM_VENDA = :1", "1", db::Variant::fromString("5001"),
         nullptr},
        {" SELECT p.almoxarifado_padrao \r\n   FROM norva_ven.parametros p \r\n  WHERE p.codigo_empresa = :codigo_empresa ",
         "codigo_empresa", db::Variant::fromString("3"), "2"},
        {"SELECT LOGOTIPO FROM NORVA_FIS.EMPRESA\r\n WHERE CODIGO_EMPRESA = NORVA.PKG_NORVA.GET_EMPRESA", nullptr,
         db::Variant(), nullptr},
    };
    for (const auto& k : cases) {
        auto q = a.query(k.sql);
        if (k.param) {
            auto& p = q->paramByName(k.param);
            // Each value is bound as text, also where the column holds numbers, so "1" has to
            // match a numeric code.
            p.setAsString(k.value.toString());
        }
        // ASSERT ends the test at the first statement that fails, since the field reads below need
        // an open query with a row.
        ASSERT_NO_THROW(q->open()) << k.sql;
        ASSERT_FALSE(q->eof()) << k.sql;
        if (k.expected)
            EXPECT_EQ(q->field(0).asString(), k.expected) << k.sql;
        else
            EXPECT_FALSE(q->field(0).isNull()) << k.sql;
    }
    // The product check binds the product code as a number.
    auto p = a.query(
        " Select p.descricao from norva_ven.produto p , norva_ven.linha l \r\n"
        "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) \r\n"
        "     and p.id_tipo_conservacao = decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) \r\n"
        "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = p.sequencial_linha ");
    // The other two parameters are 0, which decode turns into a comparison of the column with
    // itself, so they do not filter. One 0 is bound as text and the other as a number, and both
    // must be recognized. Names that occur twice in the statement are set once.
    p->paramByName("codigo_produto").setAsFloat(1001);
    p->paramByName("codigo_linha").setAsString("0");
    p->paramByName("id_tipo_conservacao").setAsFloat(0);
    p->open();
    ASSERT_EQ(p->recordCount(), 1);
    EXPECT_EQ(p->field(0).asString(), "Picanha Bovina Resfriada");
}
