// The statements the module sends, in the Oracle dialect, through the layer:
// schema-qualified names, DUAL, SYSDATE, quoted aliases, blocks; on the
// embedded file and on the PostgreSQL server alike.
#include "db/db.h"
#include "db/sqlite_server.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>

using namespace db;

namespace {

const char* kErpSqliteScript = R"(
CREATE TABLE ORA_SCHEMAS (NAME TEXT PRIMARY KEY);
INSERT INTO ORA_SCHEMAS VALUES ('NORVA'), ('norva_fis');
CREATE TABLE NORVA_FIS__EMPRESA (CODIGO_EMPRESA INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60), LOGOTIPO BLOB);
INSERT INTO NORVA_FIS__EMPRESA VALUES (1, 'Frigorífico São João Ltda', NULL), (2, 'Carnes do Sul', x'424D00');
CREATE TABLE NORVA__CLAUSULA_IN (CHAVE INTEGER NOT NULL, NUMERO NUMBER, DATA DATE, CARACTER VARCHAR2(100),
                                 UNIQUE (CHAVE, NUMERO));
INSERT INTO NORVA__CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 10), (2, 20), (3, NULL);
)";

// The same objects on the server, as the ERP holds them there.
const char* kErpPgScript = R"(
CREATE SCHEMA "NORVA"; CREATE SCHEMA "NORVA_FIS";
INSERT INTO public."ORA_SCHEMAS" VALUES ('NORVA'), ('NORVA_FIS');
CREATE TABLE "NORVA_FIS"."EMPRESA" ("CODIGO_EMPRESA" integer PRIMARY KEY, "RAZAO_SOCIAL" varchar(60), "LOGOTIPO" bytea);
INSERT INTO "NORVA_FIS"."EMPRESA" VALUES (1, 'Frigorífico São João Ltda', NULL), (2, 'Carnes do Sul', '\x424D00');
CREATE TABLE "NORVA"."CLAUSULA_IN" ("CHAVE" integer NOT NULL, "NUMERO" numeric, "DATA" timestamp(0),
                                   "CARACTER" varchar(100), UNIQUE ("CHAVE", "NUMERO"));
INSERT INTO "NORVA"."CLAUSULA_IN" ("CHAVE", "NUMERO") VALUES (2, 10), (2, 20), (3, NULL);
-- stand-in server routine: the ERP's wording of a message
CREATE FUNCTION "NORVA"."PKG_ERRO__MENSAGEM_ERRO"(t text) RETURNS text LANGUAGE sql
  AS $$ SELECT 'Mensagem: ' || coalesce(t, '(nula)') $$;
)";

// Stand-in server routine: the ERP's wording of a message.
void mensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const unsigned char* t = sqlite3_value_text(argv[0]);
    std::string s = "Mensagem: ";
    s += t ? reinterpret_cast<const char*>(t) : "(nula)";
    sqlite3_result_text(ctx, s.c_str(), -1, SQLITE_TRANSIENT);
}

class OracleFormsTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    OracleFormsTest() : EngineTest(GetParam(), {kErpSqliteScript, kErpPgScript}, "Data_Base") { }

    void SetUp() override
    {
        EngineTest::SetUp();
        if (sqlite())
            sqlite::setServerInitializer([](sqlite3* db, const sqlite::ConnectionContext&) {
                sqlite3_create_function_v2(db, "NORVA__PKG_ERRO__MENSAGEM_ERRO", 1, SQLITE_UTF8, nullptr, mensagemErro,
                                           nullptr, nullptr, nullptr);
            });
    }
    long long countKeys(int chave, const std::string& more = std::string())
    {
        return server->scalar("SELECT COUNT(*) FROM " + server->table("NORVA", "CLAUSULA_IN") +
                              " WHERE \"CHAVE\" = " + std::to_string(chave) + more);
    }
};
EST026_BOTH_ENGINES(OracleFormsTest);

} // namespace

TEST_P(OracleFormsTest, SchemaQualifiedTablesAndFloatParameters)
{
    Query q("data_base");
    q.setSqlText("select RAZAO_SOCIAL NOME from NORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    q.paramByName("empresa").setAsFloat(1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("NOME").type(), FieldType::String);
    EXPECT_EQ(q.fieldByName("nome").asString(), "Frigorífico São João Ltda");
}

TEST_P(OracleFormsTest, RoutineFromDualWithADigitParameter)
{
    Query q("Data_Base");
    q.setSqlText("select norva.pkg_erro.mensagem_erro(:1) mensagem from dual");
    ASSERT_EQ(q.paramNames(), (std::vector<std::string>{"1"}));
    q.paramByName("1").setAsString("ORA-00001: unique constraint");
    q.open();
    EXPECT_EQ(q.fieldByName("MENSAGEM").asString(), "Mensagem: ORA-00001: unique constraint");
}

TEST_P(OracleFormsTest, SysdateWithAQuotedAliasFollowsTheServerClock)
{
    // The embedded server's clock can be set; the real server's is read.
    DateTime fixed = makeDateTime(2031, 7, 14, 9, 30, 0);
    if (sqlite()) sqlite::setServerClock([fixed] { return fixed; });
    const DateTime before = localNow();
    Query q("Data_Base");
    q.setSqlText("SELECT SYSDATE \"Data\" FROM DUAL");
    q.open();
    Field& f = q.fieldByName("Data");
    EXPECT_EQ(f.name(), "Data");
    EXPECT_EQ(f.type(), FieldType::DateTime);
    if (sqlite()) {
        EXPECT_DOUBLE_EQ(f.asDateTime(), fixed);
        EXPECT_EQ(f.displayText(), "14/07/2031 09:30:00");
    } else {
        // whole seconds, between the moments before and after the statement
        EXPECT_GE(f.asDateTime(), before - 1.0 / 86400);
        EXPECT_LE(f.asDateTime(), localNow() + 1.0 / 86400);
        const double seconds = f.asDateTime() * 86400;
        EXPECT_NEAR(seconds, std::round(seconds), 1e-3) << f.displayText();
    }
}

TEST_P(OracleFormsTest, BareParameterColumnTakesTheBoundType)
{
    struct Case {
        const char* what;
        std::function<void(Param&)> set;
        FieldType type;
        const char* text;
    };
    const Case cases[] = {
        {"date-time", [](Param& p) { p.setAsDateTime(makeDateTime(2024, 3, 5, 8, 0, 0)); }, FieldType::DateTime,
         "05/03/2024 08:00:00"},
        {"date", [](Param& p) { p.setAsDate(makeDate(2024, 3, 5)); }, FieldType::Date, "05/03/2024"},
        {"integer", [](Param& p) { p.setAsInteger(7); }, FieldType::Integer, "7"},
        {"float", [](Param& p) { p.setAsFloat(7.5); }, FieldType::Float, "7.5"},
        {"text", [](Param& p) { p.setAsString("abc"); }, FieldType::String, "abc"},
    };
    for (const auto& c : cases) {
        Query q("Data_Base");
        q.setSqlText("SELECT :VALOR VALOR FROM DUAL");
        c.set(q.paramByName("valor"));
        q.open();
        EXPECT_EQ(q.fieldByName("VALOR").type(), c.type) << c.what;
        EXPECT_EQ(q.fieldByName("VALOR").displayText(), c.text) << c.what;
    }
}

TEST_P(OracleFormsTest, KeyedListStatements)
{
    Query del("Data_Base");
    del.setSqlText("DELETE NORVA.CLAUSULA_IN WHERE CHAVE = :Chave");
    del.paramByName("Chave").setAsInteger(2);
    del.execSql();
    EXPECT_EQ(del.rowsAffected(), 2);

    Query ins("Data_Base");
    ins.setSql({"INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , ", "NUMERO ) ", "VALUES ( :CHAVE , :DADOS )"});
    ins.paramByName("CHAVE").setAsInteger(2);
    ins.paramByName("DADOS").setAsString("15");
    ins.execSql();
    EXPECT_EQ(ins.rowsAffected(), 1);
    EXPECT_EQ(countKeys(2, " AND \"NUMERO\" = 15"), 1);
}

TEST_P(OracleFormsTest, BlockRunsWholeOrNotAtAll)
{
    Query q("Data_Base");
    // The third statement breaks the unique key: the first two are undone.
    q.setSqlText("BEGIN DELETE NORVA.CLAUSULA_IN WHERE CHAVE = 3; "
                 "INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:k, 30); "
                 "INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 10); END;");
    q.paramByName("k").setAsInteger(4);
    EXPECT_THROW(q.execSql(), Error);
    EXPECT_EQ(countKeys(3), 1);
    EXPECT_EQ(countKeys(4), 0);

    // The same block without the clash changes all it says, and counts it.
    q.setSqlText("BEGIN DELETE NORVA.CLAUSULA_IN WHERE CHAVE = 3; "
                 "INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:k, 30); "
                 "INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:k, 40); END;");
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 3);
    EXPECT_EQ(countKeys(3), 0);
    EXPECT_EQ(countKeys(4), 2);
}

TEST_P(OracleFormsTest, SwitchedOffSectionsNeedNoValue)
{
    Query q("Data_Base");
    q.setSqlText("SELECT COUNT(*) N FROM NORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE\r\n"
                 "/*P_NUMERO(R)AND NUMERO = ::P_NUMERO P_NUMERO(R)*/");
    ASSERT_EQ(q.paramNames(), (std::vector<std::string>{"CHAVE"}));
    q.paramByName("CHAVE").setAsInteger(2);
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 2);
    q.setSqlText("SELECT COUNT(*) N FROM NORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE\r\n"
                 "/*P_NUMERO(I)*/AND NUMERO = :P_NUMERO /*P_NUMERO(F)*/");
    EXPECT_THROW(q.open(), Error); // switched on: its parameter needs a value again
    q.paramByName("P_NUMERO").setAsFloat(20);
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 1);
}
