// Oracle semantics that change results, checked on real SQLite databases.
#include "erp_fixture.h"
#include "report_text.h"

#include "cases.h"
#include "db/db.h"
#include "db/sqlite_server.h"
#include "fixture.h"
#include "support/number_cases.h"

#include "text/numbers.h"
#include <gtest/gtest.h>

using namespace dialect_test;

namespace {
// Runs queries in Oracle's dialect against a SQLite database and compares the cells, as text, with
// what Oracle would give. Each test builds its own Db, fills it through exec, then reads one cell
// with value or whole rows with run; a null comes back as "NULL" and an empty result as "<no
// row>". The expected values sit where plain SQLite would answer differently or not fail at all.
// Tests that depend on sysdate hold a FixedClock, which sets the shared server clock for its own
// lifetime, so it has to outlive the queries that read the time.
struct FixedClock {
    explicit FixedClock(double now)
    {
        // The lambda holds its own copy of the number, so the clock does not depend on the
        // constructor's argument staying alive.
        db::sqlite::setServerClock([now] { return now; });
    }
    // Runs also when an ASSERT leaves the test early, so a fixed time never reaches the tests that
    // follow.
    ~FixedClock() { db::sqlite::setServerClock(nullptr); }
};
// Dates are day counts with the time of day as the fraction: 45292 is 2024-01-01, 69 days later is
// this date, and adding 0.75 gives 18:00.
const double k2024_03_10 = 45361.0; // 2024-03-10
} // namespace

TEST(Decode, NullMatchesNullAndConversionFollowsTheFirstSearch)
{
    Db db;
    // samples() in translations_test.cpp also reads this table, as it does the to_char, text and
    // rownum tables below, so a new case changes the recorded translations too.
    for (const BoundCase& c : decodeCases()) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(db.value(std::string("select ") + c.expr + " from dual", c.params), c.expected);
    }
    // The first search value, 0, is a number, so 'abc' has to be converted to one and the query
    // fails instead of falling through to the default 2.
    EXPECT_THROW(db.value("select decode('abc', 0, 1, 2) from dual"), std::runtime_error);
}

TEST(Decode, ProductFilterOfTheReportAndTheProductCheck)
{
    Db db;
    createErp(db);
    db.exec("INSERT INTO NORVA_VEN__LINHA VALUES (1, '10', 'Bovinos'), (2, '20', 'Suínos');"
            "INSERT INTO NORVA_VEN__PRODUTO VALUES (100, '5', 'Picanha', 1, 1), (101, '6', 'Lombo', 2, 1);");
    // When a parameter equals 0, decode returns the column itself and the condition becomes column
    // = column, true for any row where the column is not null. Other values are compared with the
    // column directly.
    const std::string check =
        " Select p.descricao from norva_ven.produto p , norva_ven.linha l \r\n"
        "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) \r\n"
        "     and p.id_tipo_conservacao = decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) \r\n"
        "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = p.sequencial_linha \r\n";
    // the line code travels as text: '0' means every line
    EXPECT_EQ(
        db.value(check, {{"CODIGO_LINHA", std::string("0")}, {"ID_TIPO_CONSERVACAO", 0.0}, {"CODIGO_PRODUTO", 6.0}}),
        "Lombo");
    EXPECT_EQ(
        db.value(check, {{"CODIGO_LINHA", std::string("10")}, {"ID_TIPO_CONSERVACAO", 0.0}, {"CODIGO_PRODUTO", 6.0}}),
        "<no row>");
    // Here both filters carry real values. The product code was inserted as the text '5' and is
    // bound as the number 5.0, and the two must still match.
    EXPECT_EQ(
        db.value(check, {{"CODIGO_LINHA", std::string("10")}, {"ID_TIPO_CONSERVACAO", 1.0}, {"CODIGO_PRODUTO", 5.0}}),
        "Picanha");
}

TEST(OuterJoins, PlusMarksBecomeLeftJoinsInDependencyOrder)
{
    Db db;
    // The rows of V leave the chain at different links: 1 reaches supplier 5, 2 stops at RP 1001
    // whose ID_E is null, 3 has no ID_IRP, and 4 stops at IRP 102 because RP has no row 1002.
    db.exec("CREATE TABLE V(ID, ID_CAMARA, ID_IRP); CREATE TABLE CA(ID_CAMARA, CODIGO_CAMARA);"
            "CREATE TABLE IRP(ID_IRP, ID_RP); CREATE TABLE RP(ID_RP, ID_E); CREATE TABLE E(ID_E, NOME);"
            "INSERT INTO V VALUES (1, 10, 100), (2, NULL, 101), (3, 11, NULL), (4, 10, 102);"
            "INSERT INTO CA VALUES (10, 7), (11, 8);"
            "INSERT INTO IRP VALUES (100, 1000), (101, 1001), (102, 1002);"
            "INSERT INTO RP VALUES (1000, 5), (1001, NULL);"
            "INSERT INTO E VALUES (5, 'Fornecedor A');");
    // chain V -> IRP(+) -> RP(+) -> E(+), written with the later joins first
    const std::string chain =
        "select v.id, e.nome from v, e, rp, irp, ca where rp.id_e = e.id_e (+) and irp.id_rp = rp.id_rp(+) "
        "and v.id_irp = irp.id_irp(+) and v.id_camara = ca.id_camara(+) ";
    // A left join can refer only to tables already joined, so IRP must come before RP and RP
    // before E, whatever order FROM and WHERE name them in.
    auto rows = db.run(chain + "order by v.id");
    // ASSERT rather than EXPECT, because the lines below index the rows and would read past the
    // end of a shorter result.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (Row{"1", "Fornecedor A"}));
    EXPECT_EQ(rows[1], (Row{"2", "NULL"}));
    EXPECT_EQ(rows[2], (Row{"3", "NULL"}));
    EXPECT_EQ(rows[3], (Row{"4", "NULL"}));
    // a condition on the outer table without (+) stays in WHERE: boxes without a chamber go
    rows = db.run(chain + "and ca.codigo_camara = :p_camara order by v.id", {{"P_CAMARA", 7LL}});
    // Rows 1 and 4 point to chamber 10 with code 7. Row 3 has code 8, and row 2 has a null code,
    // which equals nothing.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[1][0], "4");
    // a (+) condition with a constant filters the joined rows only
    rows = db.run("select v.id, ca.codigo_camara from v, ca where v.id_camara = ca.id_camara(+) "
                  "and ca.codigo_camara(+) = 8 order by v.id");
    // The condition belongs to the join, so no row of V is lost: rows 1 and 4 find code 7, fail
    // the test for 8 and show null, while row 3 keeps its 8.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][1], "NULL");
    EXPECT_EQ(rows[2][1], "8");
    // With both sides marked, neither table is the one whose rows are kept, so the statement is
    // refused.
    EXPECT_THROW(db.run("select 1 from v, ca where v.id_camara(+) = ca.id_camara(+)"), db::Error);
}

TEST(Dates, ArithmeticTruncAndSysdate)
{
    FixedClock clock(k2024_03_10 + 0.75); // 18:00
    Db db;
    EXPECT_EQ(db.value("select to_char(sysdate, 'DD/MM/YYYY HH24:MI:SS') from dual"), "10/03/2024 18:00:00");
    // Both sides are cut to whole days before subtracting: 45361 - 45358 = 3. The raw difference,
    // 45361.75 - 45358.9, would be 2.85.
    EXPECT_EQ(db.value("select trunc(sysdate) - trunc(:d) from dual", {{"D", k2024_03_10 - 3 + 0.9}}), "3.0");
    EXPECT_EQ(db.value("select trunc(sysdate) - trunc(:d) from dual", {{"D", k2024_03_10 + 0.1}}), "0.0");
    EXPECT_EQ(db.value("select to_char(sysdate - 100, 'DD/MM/YYYY') from dual"), "01/12/2023");
    EXPECT_EQ(
        db.value(
            "select to_char(trunc(to_date('15/08/2023 13:45', 'DD/MM/YYYY HH24:MI'), 'MM'), 'DD/MM/YYYY') from dual"),
        "01/08/2023");
    // 31 January has no counterpart in February, so the result is the month's last day, the 29th
    // in a leap year.
    EXPECT_EQ(db.value("select to_char(add_months(to_date('31/01/2024','DD/MM/YYYY'), 1), 'DD/MM/YYYY') from dual"),
              "29/02/2024");
    // Cuts towards zero; rounding down would give -3.
    EXPECT_EQ(db.value("select trunc(-2.7) from dual"), "-2");
    // Drops the extra digits without rounding, where round would give 2.79.
    EXPECT_EQ(db.value("select trunc(2.789, 2) from dual"), "2.78");
    // An impossible day is an error and must not roll over into March.
    EXPECT_THROW(db.value("select to_date('31/02/2024', 'DD/MM/YYYY') from dual"), std::runtime_error);
    // days in stock of the report: a box produced today has 0 days
    db.exec("CREATE TABLE B(ID, DATA_PRODUCAO); INSERT INTO B VALUES (1, 45361.4), (2, 45351.9), (3, 45300.0);");
    // With today at 45361 the boxes are 0, 10 and 61 days old. BETWEEN includes both ends, so box
    // 2 at exactly 10 days stays and box 3 goes.
    auto rows =
        db.run("select id from b where (trunc(sysdate) - trunc(b.data_producao)) between :ini and :fim order by id",
               {{"INI", 0LL}, {"FIM", 10LL}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "2");
}

TEST(ToChar, NumberMasksWithTheSignPosition)
{
    Db db;
    for (const ExprCase& c : kToCharCases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(db.value(std::string("select ") + c.expr + " from dual"), c.expected);
    }
}

TEST(Text, EmptyIsNullAndConcatenation)
{
    Db db;
    db.exec("CREATE TABLE T(A, B); INSERT INTO T VALUES (NULL, NULL), ('x', NULL), (10.0, 'kg');");
    EXPECT_EQ(db.value("select nvl('', 'vazio') from dual"), "vazio");
    EXPECT_EQ(db.value("select count(*) from dual where '' is null"), "1");
    auto rows = db.run("select a || b, a || ' ' || b from t order by rowid");
    ASSERT_EQ(rows.size(), 3u);
    // In a concatenation null counts as empty text, so the blank between two nulls survives, while
    // two nulls alone give null. SQLite's own || would return null for both columns.
    EXPECT_EQ(rows[0], (Row{"NULL", " "}));
    EXPECT_EQ(rows[1], (Row{"x", "x "}));
    EXPECT_EQ(rows[2], (Row{"10kg", "10 kg"})); // numbers as Oracle writes them
    for (const ExprCase& c : kTextCases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(db.value(std::string("select ") + c.expr + " from dual"), c.expected);
    }
    // A plain SQLite cast would read the leading digits and return 12.
    EXPECT_THROW(db.value("select to_number('12a') from dual"), std::runtime_error);
}

TEST(Division, RealAndZeroIsAnError)
{
    Db db;
    // SQLite divides two integers as integers and would give 3.
    EXPECT_EQ(db.value("select 7 / 2 from dual"), "3.5");
    EXPECT_EQ(db.value("select :a / :b from dual", {{"A", 1LL}, {"B", 4LL}}), "0.25");
    // The message is checked as well as the throw, so ADD_FAILURE has to report the case where no
    // exception comes. SQLite itself returns null for a division by zero.
    try {
        db.value("select 1 / :b from dual", {{"B", 0LL}});
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-01476: divisor is equal to zero"), std::string::npos);
    }
    // A null divisor is not a zero: the result is null and no error is raised.
    EXPECT_EQ(db.value("select 1 / :b from dual", {{"B", std::monostate{}}}), "NULL");
}

TEST(Rownum, ConditionsOfAQueryAreItsLimit)
{
    Db db;
    db.exec("CREATE TABLE N(K); INSERT INTO N VALUES (1), (2), (3), (4), (5);");
    for (const RownumCase& c : rownumCases()) {
        std::string got;
        // got becomes either the row count or the error message, so one table can describe both
        // outcomes.
        try {
            got = std::to_string(db.run(c.sql, c.params).size());
        } catch (const std::exception& e) {
            got = e.what();
        }
        // Tests that got starts with the expected text, so a case need give only the beginning of
        // an error message.
        EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.sql << ": " << got;
    }
    // The inner ORDER BY is applied before the limit, giving the two largest values and not the
    // first two rows inserted.
    EXPECT_EQ(db.run("SELECT * FROM (SELECT K FROM N ORDER BY K DESC) WHERE ROWNUM <= 2"),
              (std::vector<Row>{{"5"}, {"4"}}));
}

TEST(Ordering, NullsLastAscendingFirstDescending)
{
    Db db;
    db.exec("CREATE TABLE T(N, S); INSERT INTO T VALUES (2, 'b'), (NULL, NULL), (1, 'a');");
    // SQLite treats null as the smallest value and would place it at the opposite end in both
    // directions, so the default order has to be stated in the translated text.
    auto asc = db.run("select n from t order by n");
    EXPECT_EQ(asc, (std::vector<Row>{{"1"}, {"2"}, {"NULL"}}));
    auto desc = db.run("select n from t order by n desc");
    EXPECT_EQ(desc, (std::vector<Row>{{"NULL"}, {"2"}, {"1"}}));
    // An explicit NULLS FIRST must win over the ascending default.
    auto explicitFirst = db.run("select s from t order by s nulls first");
    EXPECT_EQ(explicitFirst[0][0], "NULL");
}

TEST(Like, CaseSensitiveWithUpperOfAccentedText)
{
    Db db;
    db.exec("CREATE TABLE L(LINHA); INSERT INTO L VALUES ('ação'), ('Abacate'), ('abc'), ('ÁGUA');");
    auto rows = db.run("SELECT * FROM (\r\nselect linha \"Linha\" from l\r\n)\r\n/* Clausula WHERE */\r\n"
                       "WHERE Upper(\"Linha\") LIKE 'AB%' \r\n/* Clausula ORDER BY */\r\nORDER BY \"Linha\"\r\n");
    EXPECT_EQ(rows, (std::vector<Row>{{"Abacate"}, {"abc"}}));
    // SQLite's LIKE ignores the case of ASCII letters by default and would count 'Abacate' too.
    EXPECT_EQ(db.run("select linha from l where linha like 'ab%'").size(), 1u);
    // SQLite's built-in upper changes ASCII letters only, leaving the ç of 'ação' small and the
    // pattern unmatched.
    EXPECT_EQ(db.run("select linha from l where upper(linha) like 'AÇ%'").size(), 1u);
    // a name in double quotes that names no column is an error, never a text
    EXPECT_THROW(db.run("select \"Nada\" from l"), std::runtime_error);
}

TEST(Report, FiltersGroupsAndHeadings)
{
    FixedClock clock(k2024_03_10 + 0.5);
    Db db("relatorio");
    createErp(db);
    // Box 1 weighs 10, stands in chamber 50 and leads through item 900 and reception 90 to
    // supplier 3. Box 2 weighs 20 and has neither chamber nor reception. Box 3 weighs 30 but has
    // EXPEDIDO 1, so the totals below leave it out.
    db.exec(R"(
INSERT INTO NORVA_FIS__EMPRESA VALUES (1, 'Frigorífico', NULL);
INSERT INTO NORVA_MAT__ALMOXARIFADO VALUES (1, 1, 'Central', 1);
INSERT INTO NORVA_VEN__LINHA VALUES (1, '10', 'Bovinos');
INSERT INTO NORVA_MAT__CAMARA VALUES (50, 7, 'Câmara 7', 7, 0);
INSERT INTO NORVA_VEN__ITEM_RECEPCAO_PRODUTO VALUES (900, 90);
INSERT INTO NORVA_VEN__RECEPCAO_PRODUTO VALUES (90, 3);
INSERT INTO NORVA_VEN__ENTIDADE VALUES (3, 333, 'Fornecedor');
-- box, chamber, line, product, weight, receiving item
INSERT INTO NORVA__V_POSICAO_ETIQUETA (ID_CAMARA, SEQUENCIAL_LINHA, SEQUENCIAL_PRODUTO, CODIGO_PRODUTO,
  DESCRICAO_PRODUTO, PESO, QUANTIDADE, NUMERO_CAIXA, CODIGO_ALMOXARIFADO, ID_ITEM_RECEPCAO_PRODUTO, CANCELADO,
  EXPEDIDO, TIPO, TIPO_CLASSIFICACAO, DATA_PRODUCAO, CODIGO_SIF, ID_ORDEM_VENDA, ESPECIE_MOVIMENTO,
  ID_TIPO_CONSERVACAO, BLOQUEADO) VALUES
 (50,   1, 100, '5', 'Picanha', 10, 1, 1, 1, 900,  0, 0, 'E', 'CSO', 45361.2, 1, NULL, 'A', 1, 0),
 (NULL, 1, 100, '5', 'Picanha', 20, 1, 2, 1, NULL, 0, 0, 'E', 'CSO', 45360.0, 1, NULL, 'A', 1, 0),
 (50,   1, 100, '5', 'Picanha', 30, 1, 3, 1, NULL, 0, 1, 'E', 'CSO', 45360.0, 1, NULL, 'A', 1, 0);
)");
    // as the before-open step leaves it: current stock, company 1, blocked boxes out
    auto sections = [&](std::vector<std::string> on) {
        // Starts from a fresh copy of the report and switches off the sections not listed in on. A
        // misspelt name is not noticed: its section is simply switched off.
        std::string sql = kReport;
        for (const char* n : kSections)
            if (std::find(on.begin(), on.end(), n) == on.end()) sql = switchOff(sql, n);
        return sql;
    };
    // The whole set is passed for each variant, even when the section that uses a parameter is
    // off. The supplier switch and the chamber are the parts that vary.
    auto params = [](long long analytic, long long camara) {
        return std::map<std::string, Value>{{"P_CODIGO_EMPRESA", 1.0},
                                            {"P_LINHA", 0.0},
                                            {"P_CAMARA", (double)camara},
                                            {"P_CONTRATO", 0.0},
                                            {"P_DATA_INICIAL", 0.0},
                                            {"P_DATA_FINAL", 0.0},
                                            {"DATA_BASE", k2024_03_10},
                                            {"P_ID_TIPO_CONSERVACAO", 0.0},
                                            {"LITAR_FORNECEDOR", analytic},
                                            {"P_TENDAL", 1.0},
                                            {"P_DESOSSA", 1.0},
                                            {"P_MIUDO", 1.0},
                                            {"P_SUBPRODUTO", 1.0},
                                            {"P_DIA_ESTOQUE_INI", 0.0},
                                            {"P_DIA_ESTOQUE_FIM", 9999.0},
                                            {"P_CODIGO_PRODUTO", 0.0},
                                            {"FILTRA_SIF", 0.0}};
    };
    // P_EXPEDIDO and P_DATA_BASE each carry a FROM, and exactly one of them must stay on; this
    // list keeps the first.
    const std::vector<std::string> base = {"P_CODIGO_EMPRESA", "P_BLOQUEADO", "P_CANCELADO", "P_EXPEDIDO"};
    db::oracle::Translation tr;
    auto rows = db.run(sections(base), params(0, 0), &tr);
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_EQ(tr.statements[0].columnNames[2], "DESCRICAO_LINHA");
    // A bare parameter in the select list gives a column named after it with the colon, while
    // columnParams holds the name without it.
    EXPECT_EQ(tr.statements[0].columnNames[22], ":P_LINHA");
    EXPECT_EQ(tr.statements[0].columnParams[22], "P_LINHA");
    EXPECT_EQ(r[2], "10 Bovinos");
    EXPECT_EQ(r[7], "5");
    EXPECT_EQ(r[9], "1"); // boxes without a chamber
    EXPECT_EQ(r[10], "20");
    EXPECT_EQ(r[11], "1"); // boxes in a chamber
    EXPECT_EQ(r[12], "10");
    EXPECT_EQ(r[13], "2");
    EXPECT_EQ(r[14], "30");
    EXPECT_EQ(r[15], "15.0");
    EXPECT_EQ(r[18], "1.667"); // (10*1 + 20*2) / 30, the stand-in value is the box number
    EXPECT_EQ(r[20], "50");
    EXPECT_EQ(r[21], "( 01) - Frigorífico");
    EXPECT_EQ(r[28], "RELATORIO");

    // chamber filter: the box without a chamber goes although the join is outer
    auto base2 = base;
    base2.push_back("P_CAMARA");
    rows = db.run(sections(base2), params(0, 7));
    ASSERT_EQ(rows.size(), 1u);
    // Only box 1 remains, since chamber 50 has code 7.
    EXPECT_EQ(rows[0][13], "1");
    EXPECT_EQ(rows[0][14], "10");

    // analytic: one row per supplier, the box without a receiving record last
    rows = db.run(sections(base), params(1, 0));
    // The same two boxes made one row before; with the supplier switch at 1 they split by
    // supplier.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][6], "Fornecedor");
    EXPECT_EQ(rows[1][6], "NULL");
    EXPECT_EQ(rows[1][13], "1");

    // company 0: the heading of every company
    auto all = params(0, 0);
    all["P_CODIGO_EMPRESA"] = 0.0;
    rows = db.run(sections({"P_BLOQUEADO", "P_CANCELADO", "P_EXPEDIDO"}), all);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][21], "(0) - Todas ");

    // a group weighing nothing in total: Oracle's division error
    db.exec("UPDATE NORVA__V_POSICAO_ETIQUETA SET PESO = 0");
    // The weighted value divides by the group's total weight, which is now 0. The update stays in
    // this database, so checks that need real weights belong above it.
    try {
        db.run(sections(base), params(0, 0));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-01476"), std::string::npos);
    }
}

namespace {

// "1,234.5" (the dialect's TO_CHAR separators) as the module writes it: "1.234,5".
std::string moduleSeparators(const std::string& s)
{
    // Both marks are swapped in one pass. Two successive replacements would turn the commas into
    // points and then all the points into commas.
    std::string out = s;
    for (char& c : out) c = c == ',' ? '.' : (c == '.' ? ',' : c);
    return out;
}

// The number a rounded text stands for ("1.234,57" -> 1234.57).
double numberOf(std::string_view moduleText)
{
    // Thousands points are dropped and the decimal comma becomes a point, the form readDecimal is
    // given elsewhere in this test.
    std::string plain;
    for (char c : moduleText)
        if (c != '.') plain += c == ',' ? '.' : c;
    return text::readDecimal(plain).value();
}

} // namespace

// ROUND and TO_CHAR round as the report and the edit control print: half
// away from zero on the decimal value, for literals and for bound doubles.
TEST(DialectRounding, RoundAndToCharFollowTheSharedTable)
{
    Db db;
    for (const auto& c : numbercases::kRounding) {
        const std::string v(c.value);
        const std::string d = std::to_string(c.decimals);
        // FM removes the padding and the sign's blank, and the final 0 keeps a digit before the
        // decimal mark. Two decimals append ".00"; none append nothing, not even the point. The
        // mask holds 15 integer digits, and a longer value would print as # signs.
        const std::string mask =
            "FM999,999,999,999,990" + (c.decimals ? "." + std::string(std::size_t(c.decimals), '0') : std::string());
        EXPECT_EQ(moduleSeparators(db.value("select to_char(" + v + ", '" + mask + "') from dual")), c.expected) << v;
        // The bound value arrives as a double, which often lies slightly off the decimal: 1.005 is
        // stored a little below itself, yet must round to 1.01 at two decimals, just as the
        // literal does.
        EXPECT_EQ(moduleSeparators(
                      db.value("select to_char(:v, '" + mask + "') from dual", {{"V", text::readDecimal(v).value()}})),
                  c.expected)
            << v;
        // Compared as numbers because round returns a number without fixed decimals: 1.5 has to
        // equal the table's "1,50".
        EXPECT_EQ(text::readDecimal(db.value("select round(" + v + ", " + d + ") from dual")).value(),
                  numberOf(c.expected))
            << v;
        EXPECT_EQ(
            text::readDecimal(db.value("select round(:v, " + d + ") from dual", {{"V", text::readDecimal(v).value()}}))
                .value(),
            numberOf(c.expected))
            << v;
    }
}
