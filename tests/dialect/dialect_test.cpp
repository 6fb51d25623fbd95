// Translation itself: parameters, names, column names and hints, blocks,
// SET ROLE and parse errors.
#include "fixture.h"

#include "db/db.h"

#include <gtest/gtest.h>

using namespace dialect_test;
using db::oracle::translate;

namespace {
// Checks what the translator makes of Oracle text, by reading the returned Translation and, for
// names and blocks, by running the result on an in-memory SQLite database. The helper passes the
// fixture's schema list to translate, so schema prefixes are resolved the same way as in Db::run.
// Tests that need data build a fresh Db, create tables under their flattened names and query them
// under the Oracle names, so a wrong flattening shows up as a failed prepare or a wrong value.
db::oracle::Translation tr(const std::string& sql) { return translate(sql, schemas()); }
} // namespace

TEST(Parameters, NamesUpperCaseOnePlacePerNameColonsAndQuotes)
{
    // Places go by first appearance: :a takes 1, :B takes 2, the second :a reuses 1 and :b reuses
    // 2. The colons in the literal, the quoted name and both comments add no place.
    auto t = tr("select :a, :B, :a, ':x', \"::y\" from dual where 1 = :b /* :gone */ -- :also\n");
    ASSERT_EQ(t.statements.size(), 1u);
    EXPECT_EQ(t.statements[0].paramNames, (std::vector<std::string>{"A", "B"}));
    // switched-off section: doubled colons inside a comment vanish with it
    auto t2 = tr("select 1 x from dual /*P_LINHA(R) AND X = ::P_LINHA P_LINHA(R)*/");
    EXPECT_TRUE(t2.statements[0].paramNames.empty());
}

TEST(Names, SchemaChainsFlattenAndAliasLessTablesKeepTheirName)
{
    Db db;
    db.exec("CREATE TABLE NORVA_FIS__EMPRESA(CODIGO_EMPRESA, RAZAO_SOCIAL);"
            "INSERT INTO NORVA_FIS__EMPRESA VALUES (1, 'Frigorífico Um'), (2, 'Dois');");
    // Answers 1 for company 2 alone, so getting 'Dois' proves that the row's own code reached the
    // function.
    sqlite3_create_function_v2(
        db.handle(), "NORVA__PERMISSAO_EMPRESA", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_int(c, sqlite3_value_int(v[0]) == 2 ? 1 : 0); },
        nullptr, nullptr, nullptr);
    // Registered with zero arguments: the Oracle text names it without parentheses, and the
    // translation has to turn that into a call.
    sqlite3_create_function_v2(
        db.handle(), "NORVA__PKG_NORVA__GET_EMPRESA", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 1); }, nullptr, nullptr, nullptr);
    // The column is qualified by the bare table name, which must still resolve after the table
    // itself has become NORVA_FIS__EMPRESA.
    EXPECT_EQ(
        db.value(
            "select razao_social from norva_fis.empresa where norva.permissao_empresa(empresa.codigo_empresa) = 1"),
        "Dois");
    EXPECT_EQ(db.value("select razao_social from norva_fis.empresa where codigo_empresa = NORVA.PKG_NORVA.GET_EMPRESA"),
              "Frigorífico Um");
    EXPECT_EQ(db.value("select norva_fis.empresa.razao_social from norva_fis.empresa where codigo_empresa = 2"),
              "Dois");
    auto t = tr("select norva.pkg_erro.mensagem_erro(:1) mensagem from dual");
    EXPECT_NE(t.statements[0].sql.find("NORVA__PKG_ERRO__MENSAGEM_ERRO("), std::string::npos);
    EXPECT_EQ(t.statements[0].sql.find("FROM"), std::string::npos); // DUAL disappears
}

TEST(ColumnNames, AsOracleReportsThem)
{
    // Covers each source of a name: a quoted alias keeps its case, a plain alias or column is
    // upper-cased, and an unnamed expression becomes its own text, upper-cased and without spaces.
    auto t = tr("SELECT SYSDATE \"Data\", v.peso, v.peso kg, nvl( v.peso , 0 ), :P_LINHA, USER usuario, "
                "'a' || 'b' \"Código\" FROM t v");
    const auto& st = t.statements[0];
    EXPECT_EQ(st.columnNames,
              (std::vector<std::string>{"Data", "PESO", "KG", "NVL(V.PESO,0)", ":P_LINHA", "USUARIO", "Código"}));
    // Only the column that is nothing but a parameter carries that parameter's name; the list
    // stays parallel to columnNames, with empty strings elsewhere.
    EXPECT_EQ(st.columnParams, (std::vector<std::string>{"", "", "", "", "P_LINHA", "", ""}));
    EXPECT_EQ(st.columnHints[0], db::FieldType::DateTime);
    EXPECT_TRUE(t.returnsRows);
    // * leaves the names to SQLite
    EXPECT_TRUE(tr("select t.*, 1 x from t").statements[0].columnNames.empty());
}

TEST(ColumnHints, DatesWhereTheTypeIsKnown)
{
    // TRUNC drops the time, so a is a Date, while SYSDATE + 1 keeps it. For TO_DATE the format
    // decides: adding HH24:MI turns Date into DateTime. Subtracting two dates gives a number of
    // days, hence no date hint for e.
    auto t = tr("select trunc(sysdate) a, sysdate + 1 b, to_date('01/02/2024','DD/MM/YYYY') c, "
                "to_date('01/02/2024 10:00','DD/MM/YYYY HH24:MI') d, sysdate - sysdate e, to_char(1) f from dual");
    const auto& h = t.statements[0].columnHints;
    ASSERT_EQ(h.size(), 6u);
    EXPECT_EQ(h[0], db::FieldType::Date);
    EXPECT_EQ(h[1], db::FieldType::DateTime);
    EXPECT_EQ(h[2], db::FieldType::Date);
    EXPECT_EQ(h[3], db::FieldType::DateTime);
    EXPECT_EQ(h[4], db::FieldType::Unknown);
    EXPECT_EQ(h[5], db::FieldType::String);
}

TEST(Blocks, EachStatementInOrderWithItsOwnParameters)
{
    auto t = tr("BEGIN\n  NORVA.PKG_X.FAZ(:a, 2);\n  NORVA.SEM_ARGS;\n  DELETE NORVA.T WHERE K = :b;\n"
                "  UPDATE NORVA.T x SET V = :c WHERE x.K = 1;\n  INSERT INTO NORVA.T (K) VALUES (:d);\nEND;");
    ASSERT_EQ(t.statements.size(), 5u);
    EXPECT_FALSE(t.returnsRows);
    // Numbering starts again at ?1 in each statement, so every paramNames list below holds just
    // the names of its own statement.
    EXPECT_EQ(t.statements[0].sql, "SELECT NORVA__PKG_X__FAZ(?1, 2)");
    EXPECT_EQ(t.statements[0].paramNames, (std::vector<std::string>{"A"}));
    EXPECT_EQ(t.statements[1].sql, "SELECT NORVA__SEM_ARGS()");
    EXPECT_EQ(t.statements[2].paramNames, (std::vector<std::string>{"B"}));
    EXPECT_EQ(t.statements[3].paramNames, (std::vector<std::string>{"C"}));
    EXPECT_EQ(t.statements[4].paramNames, (std::vector<std::string>{"D"}));

    Db db;
    db.exec("CREATE TABLE NORVA__T(K, V)");
    // Inserts (1, 'a') and (2, 'b'), then sets V to 'z' where K is 2, so exactly one row matches.
    // The delete of K = 1 afterwards leaves one row.
    db.run("BEGIN INSERT INTO NORVA.T (K, V) VALUES (1, 'a'); INSERT INTO NORVA.T VALUES (2, 'b'); "
           "UPDATE NORVA.T SET V = 'z' WHERE K = :k; END;",
           {{"K", 2LL}});
    EXPECT_EQ(db.value("select count(*) from norva.t where v = 'z'"), "1");
    db.run("DELETE NORVA.T WHERE K = :k", {{"K", 1LL}});
    EXPECT_EQ(db.value("select count(*) from norva.t"), "1");
}

TEST(SetRole, BecomesTheServerCall)
{
    auto t = tr("SET ROLE NORVA_USER IDENTIFIED BY S3CR3TPASS");
    ASSERT_EQ(t.statements.size(), 1u);
    EXPECT_EQ(t.statements[0].sql, "SELECT ORA_SET_ROLE('NORVA_USER', 'S3CR3TPASS')");
    // The SQLite text is a SELECT, yet the Oracle statement yields no rows, so the flag must
    // follow the Oracle side.
    EXPECT_FALSE(t.returnsRows);
}

TEST(Errors, OracleStyleWithPositionNeverTheText)
{
    struct Case {
        const char* sql;
        const char* code;
    };
    // One case per kind of error: unknown verb, missing expression, unclosed parenthesis, unclosed
    // literal, leftover words, too few arguments and a missing password.
    for (Case c : {Case{"selec 1 from dual", "ORA-00900"}, Case{"select from dual", "ORA-00936"},
                   Case{"select (1 from dual", "ORA-00907"}, Case{"select 'abc from dual", "ORA-01756"},
                   Case{"select 1 from dual xyz abc", "ORA-00933"}, Case{"select decode(1) from dual", "ORA-00909"},
                   Case{"SET ROLE R IDENTIFIED BY", "ORA-00988"}}) {
        SCOPED_TRACE(c.sql);
        try {
            tr(c.sql);
            ADD_FAILURE() << "no error";
        } catch (const db::Error& e) {
            std::string m = e.what();
            // rfind with start 0 can match only at the beginning, so this asks that the message
            // start with the code.
            EXPECT_EQ(m.rfind(c.code, 0), 0u) << m;
            EXPECT_NE(m.find("position"), std::string::npos) << m;
            EXPECT_EQ(m.find(c.sql), std::string::npos) << m;
        }
    }
    try {
        // The extra word makes the parse fail after the password has been read, the point at which
        // a message quoting nearby text would reveal it.
        tr("SET ROLE R IDENTIFIED BY TOPSECRET garbage");
        ADD_FAILURE();
    } catch (const db::Error& e) {
        EXPECT_EQ(std::string(e.what()).find("TOPSECRET"), std::string::npos);
    }
}
