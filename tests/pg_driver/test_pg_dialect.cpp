// The dialect's semantics on PostgreSQL: the tables of cases the embedded
// driver passes (tests/dialect/cases.h), run through the server driver, and
// the statements of the semantics tests on typed tables.
#include "db/oracle/translate_p.h"
#include "dialect/module_texts.h"
#include "dialect/report_text.h"
#include "pg_db.h"
#include "pg_erp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace pg_test;
using dialect_test::BoundCase;
using dialect_test::ExprCase;

// The type of the first search value decides how DECODE compares, so a text operand with a numeric
// first search has to be a number. The shared cases are compared by value through sameValue.
TEST(PgDialect, DecodeNullMatchesNullAndConversionFollowsTheFirstSearch)
{
    EST026_NEED_SERVER();
    // Several tests below create a table "T" with other columns and never drop it, so a test
    // counts on its PgDb starting without the tables of the one before.
    PgDb db;
    for (const BoundCase& c : dialect_test::decodeCases()) {
        SCOPED_TRACE(c.expr);
        // The streamed query runs again only when the expectation fails, to show what the server
        // gave.
        EXPECT_TRUE(sameValue(c.expected, db.valueOrError(std::string("select ") + c.expr + " from dual", c.params)))
            << db.valueOrError(std::string("select ") + c.expr + " from dual", c.params);
    }
    // The first search is the number 0, so 'abc' must be converted to a number and fails, instead
    // of falling through to the default 2.
    EXPECT_NE(db.valueOrError("select decode('abc', 0, 1, 2) from dual").find("ORA-01722"), std::string::npos);
}

TEST(PgDialect, ToCharNumberMasks)
{
    EST026_NEED_SERVER();
    PgDb db;
    for (const ExprCase& c : dialect_test::kToCharCases) {
        SCOPED_TRACE(c.expr);
        // The comparison is of the exact text, not through sameValue: blanks and separators are
        // part of what a number mask yields.
        EXPECT_EQ(db.valueOrError(std::string("select ") + c.expr + " from dual"), c.expected);
    }
}

TEST(PgDialect, TextAndNumberFunctions)
{
    EST026_NEED_SERVER();
    PgDb db;
    for (const ExprCase& c : dialect_test::kTextCases) {
        SCOPED_TRACE(c.expr);
        const std::string got = db.valueOrError(std::string("select ") + c.expr + " from dual");
        EXPECT_TRUE(sameValue(c.expected, got)) << got;
    }
    EXPECT_NE(db.valueOrError("select to_number('12a') from dual").find("ORA-01722"), std::string::npos);
    // Oracle takes '' as NULL while PostgreSQL keeps it as an empty text, so the translation has
    // to make NVL see a NULL here. The next line asks the same of IS NULL: DUAL's one row must be
    // counted.
    EXPECT_EQ(db.value("select nvl('', 'vazio') from dual"), "vazio");
    EXPECT_EQ(db.value("select count(*) from dual where '' is null"), "1");
}

TEST(PgDialect, ConcatenationSkipsNullAndWritesNumbersAsOracle)
{
    EST026_NEED_SERVER();
    PgDb db;
    // This text goes straight to the server, so the names are quoted: PostgreSQL would fold them
    // to lower case, and the dialect statements find T, K and A in upper case.
    db.server().exec("CREATE TABLE \"T\" (\"K\" integer, \"A\" varchar(10), \"B\" varchar(10), \"N\" numeric(10,2));"
                     "INSERT INTO \"T\" VALUES (1, NULL, NULL, NULL), (2, 'x', NULL, 10), (3, NULL, 'kg', 10.5)");
    // PostgreSQL's own || gives NULL as soon as one side is NULL, and would write the
    // numeric(10,2) values as 10.00 and 10.50. Row 2 shows both differences: n || b is "10", with
    // the empty B skipped and no trailing zeros.
    auto rows = db.run("select a || b, a || ' ' || b, n || b, n || ' ' || b from t order by k");
    ASSERT_EQ(rows.size(), 3u);
    // With both sides NULL the result is NULL, but the blank literal in the middle is enough to
    // make a text of one blank.
    EXPECT_EQ(rows[0], (Row{"NULL", " ", "NULL", " "}));
    EXPECT_EQ(rows[1], (Row{"x", "x ", "10", "10 "}));
    EXPECT_EQ(rows[2], (Row{"kg", " kg", "10.5kg", "10.5 kg"}));
}

TEST(PgDialect, ChainsKeepTheirValuesAndOrder)
{
    EST026_NEED_SERVER();
    PgDb db;
    // A chain without an expected text stands for a result of one hundred letters a, which is
    // built below.
    for (const auto& c : dialect_test::chainCases()) {
        std::string got;
        try {
            got = db.value(c.sql);
        } catch (const std::exception&) {
            // A thrown error becomes a text to compare, so one failing chain does not end the loop
            // before the others have run.
            got = "<error>";
        }
        const std::string expected = c.expected ? c.expected : dialect_test::repeatText("a", 100);
        EXPECT_TRUE(sameValue(expected, got)) << c.sql.substr(0, 80) << ": " << got;
    }
}

// The hostile arguments of the built-ins.  Numbers are no dates on
// PostgreSQL (as on Oracle), and there is no ZEROBLOB: those cases are
// asked with a date, or skipped.
TEST(PgDialect, BuiltInsCheckTheirArguments)
{
    EST026_NEED_SERVER();
    PgDb db;
    // The key is the text of a shared case, and the pair holds the expression to ask instead and
    // its expected result. 45356 is the day number of 05/03/2024, so the date asks the same thing:
    // 120000 months are 10000 years, which leads to the year 12024, past Oracle's last year 9999,
    // hence ORA-01841.
    const std::map<std::string, std::pair<std::string, std::string>> asOnOracle = {
        {"TO_CHAR(1e300, 'YYYY')", {"TO_CHAR(1e300, 'YYYY')", "ORA-01481"}},
        {"TO_CHAR(-1e300, 'DD/MM/YYYY')", {"TO_CHAR(-1e300, 'DD/MM/YYYY')", "ORA-01481"}},
        {"TO_CHAR(45356, 'DD/MM/YYYY')", {"TO_CHAR(TO_DATE('05/03/2024', 'DD/MM/YYYY'), 'DD/MM/YYYY')", "05/03/2024"}},
        {"ADD_MONTHS(45356, 1e300)", {"ADD_MONTHS(TO_DATE('05/03/2024', 'DD/MM/YYYY'), 1e300)", "ORA-01428"}},
        {"ADD_MONTHS(45356, 120000)", {"ADD_MONTHS(TO_DATE('05/03/2024', 'DD/MM/YYYY'), 120000)", "ORA-01841"}},
        {"LAST_DAY(1e300)", {"LAST_DAY(TO_DATE('05/03/2024', 'DD/MM/YYYY') + 1e300)", "ORA-01841"}},
    };
    for (const auto& c : dialect_test::builtInArgumentCases()) {
        if (c.expr.find("ZEROBLOB") != std::string::npos) continue;
        std::string expr = c.expr;
        std::string expected = c.expected;
        // The lookup is by exact text. A case whose wording changes in the shared table no longer
        // finds its entry here and is run with its own expression and expectation.
        if (auto it = asOnOracle.find(c.expr); it != asOnOracle.end()) {
            expr = it->second.first;
            expected = it->second.second;
        }
        const std::string got = db.valueOrError("SELECT " + expr + " FROM DUAL");
        // An expected error is only the code, and the message goes on after it, so the result has
        // to start with it: rfind(expected, 0) searches at position 0 alone and gives 0 on a
        // match. Other results are compared as values.
        if (expected.rfind("ORA-", 0) == 0)
            EXPECT_EQ(got.rfind(expected, 0), 0u) << expr.substr(0, 80) << ": " << got.substr(0, 200);
        else
            EXPECT_TRUE(sameValue(expected, got)) << expr.substr(0, 80) << ": " << got.substr(0, 200);
    }
    // an empty search or pad text (NULL in Oracle) finds or pads nothing
    EXPECT_EQ(db.value("SELECT REPLACE('abc', :e) FROM DUAL", {{"E", std::string()}}), "abc");
    // The empty pad makes the whole result NULL, not the unpadded 'a', whereas REPLACE above gives
    // its first argument back unchanged.
    EXPECT_EQ(db.value("SELECT LPAD('a', 5, :e) FROM DUAL", {{"E", std::string()}}), "NULL");
}

TEST(PgDialect, DecodeOnTypedColumns)
{
    EST026_NEED_SERVER();
    PgDb db;
    // S holds a text that is no number, a NULL and a text that is one, beside a numeric N, so the
    // cases below meet mixed types within one column.
    db.server().exec("CREATE TABLE \"T\" (\"K\" integer, \"N\" numeric, \"S\" varchar(10));"
                     "INSERT INTO \"T\" VALUES (1, 5, 'x'), (2, NULL, NULL), (3, 6, '6')");
    struct Case {
        std::string sql;
        std::vector<std::string> expected; // by K
    };
    // In the fourth case the search value is a column of another type: row 1 compares 5 with 'x'
    // and must give "differ" instead of a conversion error, row 2 has NULL on both sides, which
    // DECODE counts as equal, and row 3 finds the number 6 equal to '6'.
    const Case cases[] = {
        {"SELECT DECODE(N, 5, 'five', NULL, 'none', 'other') FROM T ORDER BY K", {"five", "none", "other"}},
        {"SELECT DECODE(S, 'x', 1, '6', 6, 0) FROM T ORDER BY K", {"1", "0", "6"}},
        {"SELECT DECODE(N, 6, 'six') FROM T ORDER BY K", {"NULL", "NULL", "six"}},
        {"SELECT DECODE(N, S, 'same', 'differ') FROM T ORDER BY K", {"differ", "same", "same"}},
        {"SELECT DECODE(:v, 5, 'num', 'x', 'text', 'none') FROM T ORDER BY K", {"num", "num", "num"}},
        // only the chosen result is evaluated: no division by zero
        {"SELECT DECODE(K, 1, 1, 2, 2, 1 / (K - K)) FROM T WHERE K < 3 ORDER BY K", {"1", "2"}},
        // the value of the report's product filter: the code travels as text or as a number
        {"SELECT K FROM T WHERE S = DECODE(:v, 0, S, :v) ORDER BY K", {"3"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        std::map<std::string, Value> params = {{"V", 5LL}};
        // The filter case gets its code as the double 6.0, which must compare as the text '6' to
        // find row 3. A text such as '6.0' would find no row.
        if (c.sql.find("S = DECODE") != std::string::npos) params = {{"V", 6.0}};
        for (auto& r : db.run(c.sql, params)) got.push_back(r[0]);
        EXPECT_EQ(got, c.expected) << c.sql;
    }
    // The text "0" matches the numeric search 0, so DECODE returns S and the condition becomes S =
    // S. That holds for rows 1 and 3 but not for row 2, where S is NULL, hence two rows.
    EXPECT_EQ(db.run("SELECT K FROM T WHERE S = DECODE(:v, 0, S, :v) ORDER BY K", {{"V", std::string("0")}}).size(),
              2u);
}

// ROUND and TRUNC of a number to some places: NULL when the value or the
// places are NULL (the places are not looked at then), the places bounded.
TEST(PgDialect, RoundAndTruncToPlaces)
{
    EST026_NEED_SERVER();
    PgDb db;
    // Rows 4 and 5 carry numbers of places far beyond any integer type, so a plain cast of P for
    // PostgreSQL's round(numeric, integer) would overflow.
    db.server().exec("CREATE TABLE \"T\" (\"K\" integer, \"N\" numeric, \"P\" numeric);"
                     "INSERT INTO \"T\" VALUES (1, 1.25, 1), (2, NULL, 1), (3, 1.25, NULL), (4, 1.25, 1e300),"
                     " (5, 1.25, -1e300), (6, NULL, NULL)");
    struct Case {
        std::string sql;
        std::vector<std::string> expected; // by K
    };
    // With 1 place, 1.25 rounds to 1.3 and truncates to 1.2. An immense number of places leaves
    // 1.25 as it is, and an immense negative one leaves nothing of it but 0.
    const Case cases[] = {
        {"SELECT ROUND(N, P) FROM T ORDER BY K", {"1.3", "NULL", "NULL", "1.25", "0", "NULL"}},
        {"SELECT TRUNC(N, P) FROM T ORDER BY K", {"1.2", "NULL", "NULL", "1.25", "0", "NULL"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (auto& r : db.run(c.sql)) got.push_back(r[0]);
        // The sizes must agree before the loop below indexes both lists, so a mismatch ends the
        // test here.
        ASSERT_EQ(got.size(), c.expected.size()) << c.sql;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(sameValue(c.expected[i], got[i])) << c.sql << ": " << got[i];
    }
}

// TRUNC(a) - TRUNC(b) over columns whose type only the server knows: whole
// days between two dates (the times of day dropped), a plain difference of
// whole numbers, a date less a number of days; as the report's day
// condition, with bounds that are not whole days.
TEST(PgDialect, DifferencesOfTruncatedValues)
{
    EST026_NEED_SERVER();
    PgDb db;
    // The times of day are chosen to mislead: in row 2 the two moments are almost five days apart,
    // but their dates only four.
    db.server().exec("CREATE TABLE \"T\" (\"K\" integer, \"D\" timestamp, \"E\" timestamp, \"N\" numeric,"
                     " \"M\" numeric);"
                     "INSERT INTO \"T\" VALUES"
                     " (1, '2024-03-05 18:30', '2024-03-01 23:59', 7.9, 2.5),"
                     " (2, '2024-03-01 00:00', '2024-03-05 23:59:59', -7.9, 2),"
                     " (3, '2025-01-01 00:00:01', '2023-12-31 12:00', 0.5, -0.5),"
                     " (4, NULL, '2024-01-01', NULL, 1),"
                     " (5, '2024-10-20 23:00', '2024-10-19 01:00', 1, 1)");
    struct Case {
        std::string sql;
        std::vector<std::string> expected;
    };
    // Row 3 counts 367 days, one to the end of 2023 and 366 for the leap year 2024. For the
    // numbers, -7.9 becomes -7, not -8, so row 2 gives -7 - 2 = -9. The last case has no match
    // among 4, -4, 367, NULL and 1, but would take row 5 if 1.5 were cut to 1, and row 1 if 3.99
    // were rounded to 4.
    const Case cases[] = {
        {"SELECT TRUNC(D) - TRUNC(E) FROM T ORDER BY K", {"4", "-4", "367", "NULL", "1"}},
        {"SELECT TRUNC(N) - TRUNC(M) FROM T ORDER BY K", {"5", "-9", "0", "NULL", "0"}},
        {"SELECT K FROM T WHERE TRUNC(D) - TRUNC(M) = TRUNC(D) - 2 ORDER BY K", {"1", "2"}},
        {"SELECT K FROM T WHERE (TRUNC(D) - TRUNC(E)) BETWEEN 0.5 AND 4.5 ORDER BY K", {"1", "5"}},
        {"SELECT K FROM T WHERE (TRUNC(D) - TRUNC(E)) BETWEEN 1.5 AND 3.99 ORDER BY K", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (auto& r : db.run(c.sql)) got.push_back(r[0]);
        // For the case that expects no rows this is the whole check, as the loop then has nothing
        // to compare.
        ASSERT_EQ(got.size(), c.expected.size()) << c.sql;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(sameValue(c.expected[i], got[i])) << c.sql << ": " << got[i];
    }
}

TEST(PgDialect, OuterJoinsInDependencyOrder)
{
    EST026_NEED_SERVER();
    PgDb db;
    // Each row of V breaks the chain V, IRP, RP, E at another point: 1 reaches the supplier, 2
    // stops at an RP without ID_E, 3 has no ID_IRP, and 4 has an IRP whose RP does not exist.
    db.server().exec(R"(
CREATE TABLE "V"("ID" int, "ID_CAMARA" int, "ID_IRP" int); CREATE TABLE "CA"("ID_CAMARA" int, "CODIGO_CAMARA" int);
CREATE TABLE "IRP"("ID_IRP" int, "ID_RP" int); CREATE TABLE "RP"("ID_RP" int, "ID_E" int); CREATE TABLE "E"("ID_E" int, "NOME" text);
INSERT INTO "V" VALUES (1, 10, 100), (2, NULL, 101), (3, 11, NULL), (4, 10, 102);
INSERT INTO "CA" VALUES (10, 7), (11, 8);
INSERT INTO "IRP" VALUES (100, 1000), (101, 1001), (102, 1002);
INSERT INTO "RP" VALUES (1000, 5), (1001, NULL);
INSERT INTO "E" VALUES (5, 'Fornecedor A');)");
    // Both the FROM list and the conditions name the far end of the chain first. PostgreSQL's LEFT
    // JOIN can refer only to tables already joined, so the translation must order them v, irp, rp,
    // e by their dependencies.
    const std::string chain =
        "select v.id, e.nome from v, e, rp, irp, ca where rp.id_e = e.id_e (+) and irp.id_rp = rp.id_rp(+) "
        "and v.id_irp = irp.id_irp(+) and v.id_camara = ca.id_camara(+) ";
    auto rows = db.run(chain + "order by v.id");
    EXPECT_EQ(rows, (std::vector<Row>{{"1", "Fornecedor A"}, {"2", "NULL"}, {"3", "NULL"}, {"4", "NULL"}}));
    // This condition has no (+), so it applies after the outer join and drops the rows that found
    // no chamber, as well as row 3, whose chamber has code 8.
    rows = db.run(chain + "and ca.codigo_camara = :p_camara order by v.id", {{"P_CAMARA", 7LL}});
    EXPECT_EQ(rows, (std::vector<Row>{{"1", "Fornecedor A"}, {"4", "NULL"}}));
    // With (+) the condition belongs to the join itself: all four rows of V stay, and row 1, whose
    // chamber has code 7, shows NULL instead of being removed.
    rows = db.run("select v.id, ca.codigo_camara from v, ca where v.id_camara = ca.id_camara(+) "
                  "and ca.codigo_camara(+) = 8 order by v.id");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][1], "NULL");
    EXPECT_EQ(rows[2][1], "8");
}

// Date arithmetic in days, TRUNC of dates, SYSDATE once per statement.
TEST(PgDialect, DatesArithmeticTruncAndSysdate)
{
    EST026_NEED_SERVER();
    PgDb db;
    // the server's day, as a day number
    const std::string today = db.value("select to_char(sysdate, 'YYYY-MM-DD') from dual");
    db::DateTime day;
    ASSERT_TRUE(db::tryParseDateTime(today, day)) << today;
    // The bound moment is 21:36 three days ago. Only if its time of day is dropped is the
    // difference 3; otherwise it would be 2.1. Dates travel in the third argument of run, apart
    // from the other parameters.
    EXPECT_EQ(db.run("select trunc(sysdate) - trunc(:d) from dual", {}, {{"D", day - 3 + 0.9}}),
              (std::vector<Row>{{"3"}}));
    EXPECT_EQ(db.run("select trunc(sysdate) - trunc(:d) from dual", {}, {{"D", day + 0.1}}), (std::vector<Row>{{"0"}}));
    EXPECT_EQ(db.value("select to_char(to_date('10/03/2024', 'DD/MM/YYYY') - 100, 'DD/MM/YYYY') from dual"),
              "01/12/2023");
    // A third of a day is eight hours. Integer division would make 1/3 zero and leave midnight,
    // and an inexact fraction must still come out at the full second.
    EXPECT_EQ(db.value("select to_char(to_date('10/03/2024', 'DD/MM/YYYY') + 1/3, 'DD/MM/YYYY HH24:MI:SS') from dual"),
              "10/03/2024 08:00:00");
    EXPECT_TRUE(sameValue("1.5",
                          db.value("select to_date('11/03/2024 12:00', 'DD/MM/YYYY HH24:MI') - "
                                   "to_date('10/03/2024', 'DD/MM/YYYY') from dual")));
    EXPECT_EQ(
        db.value(
            "select to_char(trunc(to_date('15/08/2023 13:45', 'DD/MM/YYYY HH24:MI'), 'MM'), 'DD/MM/YYYY') from dual"),
        "01/08/2023");
    // February 2024 has no day 31, so the result stops at the last day of the month instead of
    // running into March.
    EXPECT_EQ(db.value("select to_char(add_months(to_date('31/01/2024','DD/MM/YYYY'), 1), 'DD/MM/YYYY') from dual"),
              "29/02/2024");
    EXPECT_EQ(db.value("select to_char(last_day(to_date('10/02/2023','DD/MM/YYYY')), 'DD/MM/YYYY') from dual"),
              "28/02/2023");
    // TRUNC cuts towards zero; rounding down would give -3.
    EXPECT_EQ(db.value("select trunc(-2.7) from dual"), "-2");
    EXPECT_TRUE(sameValue("2.78", db.value("select trunc(2.789, 2) from dual")));
    // A well-formed day that the month does not have and a day that is not numeric are told apart
    // by their error codes.
    EXPECT_EQ(db.valueOrError("select to_date('31/02/2024', 'DD/MM/YYYY') from dual").rfind("ORA-01847", 0), 0u);
    EXPECT_EQ(db.valueOrError("select to_date('xx/02/2024', 'DD/MM/YYYY') from dual").rfind("ORA-01858", 0), 0u);
    // days in stock of the report: a box produced today has 0 days
    db.server().exec("CREATE TABLE \"B\" (\"ID\" int, \"DATA_PRODUCAO\" timestamp(0))");
    db.run("insert into b (id, data_producao) values (1, :d)", {}, {{"D", day + 0.4}});
    // Minus 9.9 is 02:24 on the day ten days back, so this box counts 10 days and sits exactly on
    // the upper bound, which BETWEEN includes. The box of 61 days falls outside.
    db.run("insert into b (id, data_producao) values (2, :d)", {}, {{"D", day - 9.9}});
    db.run("insert into b (id, data_producao) values (3, :d)", {}, {{"D", day - 61}});
    auto rows =
        db.run("select id from b where (trunc(sysdate) - trunc(b.data_producao)) between :ini and :fim order by id",
               {{"INI", 0LL}, {"FIM", 10LL}});
    EXPECT_EQ(rows, (std::vector<Row>{{"1"}, {"2"}}));
    // the query's value of SYSDATE is the statement's: the same in every row
    EXPECT_EQ(db.value("select count(distinct to_char(sysdate, 'HH24:MI:SS')) from b"), "1");
    EXPECT_EQ(db.value("select user from dual"), db.user());
}

TEST(PgDialect, DivisionIsRealAndZeroIsAnError)
{
    EST026_NEED_SERVER();
    PgDb db;
    // PostgreSQL divides two integers to an integer, which would give 3 here and 0 for the bound 1
    // / 4 below.
    EXPECT_TRUE(sameValue("3.5", db.value("select 7 / 2 from dual")));
    EXPECT_TRUE(sameValue("0.25", db.value("select :a / :b from dual", {{"A", 1LL}, {"B", 4LL}})));
    EXPECT_EQ(db.valueOrError("select 1 / :b from dual", {{"B", 0LL}}).rfind("ORA-01476: divisor is equal to zero", 0),
              0u);
    // The monostate binds NULL. A NULL divisor is no zero divisor: the result is NULL and no error
    // is raised.
    EXPECT_EQ(db.value("select 1 / :b from dual", {{"B", std::monostate{}}}), "NULL");
}

TEST(PgDialect, RownumConditionsOfAQueryAreItsLimit)
{
    EST026_NEED_SERVER();
    PgDb db;
    db.server().exec("CREATE TABLE \"N\" (\"K\" integer); INSERT INTO \"N\" SELECT generate_series(1, 5)");
    for (const auto& c : dialect_test::rownumCases()) {
        std::string got;
        try {
            // The outcome is either the number of rows or the error message, both as text, so one
            // expected text serves both kinds of case. Comparing just the start lets an error code
            // match the full message.
            got = std::to_string(db.run(c.sql, c.params).size());
        } catch (const std::exception& e) {
            got = e.what();
        }
        EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.sql << ": " << got;
    }
    // The inner ORDER BY must take effect before the limit: the two highest keys come back, not
    // two arbitrary rows sorted afterwards.
    EXPECT_EQ(db.run("SELECT * FROM (SELECT K FROM N ORDER BY K DESC) WHERE ROWNUM <= 2"),
              (std::vector<Row>{{"5"}, {"4"}}));
}

TEST(PgDialect, OrderingNullsLastAscendingFirstDescending)
{
    EST026_NEED_SERVER();
    PgDb db;
    db.server().exec(
        "CREATE TABLE \"T\" (\"N\" int, \"S\" text); INSERT INTO \"T\" VALUES (2, 'b'), (NULL, NULL), (1, 'a')");
    // No NULLS clause is given here, so Oracle's defaults apply: NULL sorts as if it were the
    // highest value. An explicit clause, as in the third query, overrides that.
    EXPECT_EQ(db.run("select n from t order by n"), (std::vector<Row>{{"1"}, {"2"}, {"NULL"}}));
    EXPECT_EQ(db.run("select n from t order by n desc"), (std::vector<Row>{{"NULL"}, {"2"}, {"1"}}));
    EXPECT_EQ(db.run("select s from t order by s nulls first")[0][0], "NULL");
}

TEST(PgDialect, LikeIsCaseSensitiveAndSubqueriesNeedNoName)
{
    EST026_NEED_SERVER();
    PgDb db;
    db.server().exec(
        "CREATE TABLE \"L\" (\"LINHA\" text); INSERT INTO \"L\" VALUES ('ação'), ('Abacate'), ('abc'), ('ÁGUA')");
    // The statement has the shape of a generated one: CRLF line ends, comments between the
    // clauses, a quoted mixed-case alias used from outside, and a subquery in FROM without a name.
    auto rows = db.run("SELECT * FROM (\r\nselect linha \"Linha\" from l\r\n)\r\n/* Clausula WHERE */\r\n"
                       "WHERE Upper(\"Linha\") LIKE 'AB%' \r\n/* Clausula ORDER BY */\r\nORDER BY \"Linha\"\r\n");
    EXPECT_EQ(rows, (std::vector<Row>{{"Abacate"}, {"abc"}}));
    // Only 'abc' matches; 'Abacate' starts with a capital and would be found if LIKE ignored case.
    EXPECT_EQ(db.run("select linha from l where linha like 'ab%'").size(), 1u);
    // UPPER has to turn ç into Ç for 'ação' to be found, so letters beyond ASCII are covered too.
    EXPECT_EQ(db.run("select linha from l where upper(linha) like 'AÇ%'").size(), 1u);
    EXPECT_EQ(db.valueOrError("select \"Nada\" from l").rfind("ORA-00904", 0), 0u);
}

// The report statement of the module on typed tables, as the ERP database
// holds them: filters, groups, headings and Oracle's division error.
TEST(PgDialect, ReportStatementFiltersGroupsAndHeadings)
{
    EST026_NEED_SERVER();
    PgDb db;
    createTypedErp(db.server());
    // Three boxes of one product: 10 in chamber 50 with a receiving record that leads to the
    // supplier, 20 with neither, and 30 marked EXPEDIDO. The expected sums below show that the
    // third is filtered out: 10 + 20 = 30 in two boxes.
    db.server().exec(R"(
INSERT INTO "NORVA_FIS"."EMPRESA" VALUES (1, 'Frigorífico', NULL);
INSERT INTO "NORVA_MAT"."ALMOXARIFADO" VALUES (1, 1, 'Central', 1);
INSERT INTO "NORVA_VEN"."LINHA" VALUES (1, '10', 'Bovinos');
INSERT INTO "NORVA_MAT"."CAMARA" VALUES (50, 7, 'Câmara 7', 7, 0);
INSERT INTO "NORVA_VEN"."ITEM_RECEPCAO_PRODUTO" VALUES (900, 90);
INSERT INTO "NORVA_VEN"."RECEPCAO_PRODUTO" VALUES (90, 3);
INSERT INTO "NORVA_VEN"."ENTIDADE" VALUES (3, 333, 'Fornecedor');
INSERT INTO "NORVA"."V_POSICAO_ETIQUETA" ("ID_CAMARA", "SEQUENCIAL_LINHA", "SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO",
  "DESCRICAO_PRODUTO", "PESO", "QUANTIDADE", "NUMERO_CAIXA", "CODIGO_ALMOXARIFADO", "ID_ITEM_RECEPCAO_PRODUTO", "CANCELADO",
  "EXPEDIDO", "TIPO", "TIPO_CLASSIFICACAO", "DATA_PRODUCAO", "CODIGO_SIF", "ID_ORDEM_VENDA", "ESPECIE_MOVIMENTO",
  "ID_TIPO_CONSERVACAO", "BLOQUEADO") VALUES
 (50,   1, 100, '5', 'Picanha', 10, 1, 1, 1, 900,  0, 0, 'E', 'CSO', localtimestamp(0) - interval '5 hours', 1, NULL, 'A', 1, 0),
 (NULL, 1, 100, '5', 'Picanha', 20, 1, 2, 1, NULL, 0, 0, 'E', 'CSO', localtimestamp(0) - interval '1 day', 1, NULL, 'A', 1, 0),
 (50,   1, 100, '5', 'Picanha', 30, 1, 3, 1, NULL, 0, 1, 'E', 'CSO', localtimestamp(0) - interval '1 day', 1, NULL, 'A', 1, 0);
)");
    // Starts from the full report text and switches off the sections that are not in the list, so
    // a caller names just the filters it wants to keep.
    auto sections = [&](std::vector<std::string> on) {
        std::string sql = dialect_test::kReport;
        for (const char* n : dialect_test::kSections)
            if (std::find(on.begin(), on.end(), n) == on.end()) sql = dialect_test::switchOff(sql, n);
        return sql;
    };
    // A value is given for every filter whether or not its section is on. All but LITAR_FORNECEDOR
    // are doubles, so comparisons with integer and text columns are tried with that type.
    auto params = [](long long analytic, long long camara) {
        return std::map<std::string, Value>{{"P_CODIGO_EMPRESA", 1.0},
                                            {"P_LINHA", 0.0},
                                            {"P_CAMARA", (double)camara},
                                            {"P_CONTRATO", 0.0},
                                            {"P_DATA_INICIAL", 0.0},
                                            {"P_DATA_FINAL", 0.0},
                                            {"DATA_BASE", 45361.0},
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
    const std::vector<std::string> base = {"P_CODIGO_EMPRESA", "P_BLOQUEADO", "P_CANCELADO", "P_EXPEDIDO"};
    auto rows = db.run(sections(base), params(0, 0));
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    // Fields are read by position below, so their number is checked before any index is used.
    ASSERT_EQ(db.fieldNames.size(), 30u);
    EXPECT_EQ(db.fieldNames[2], "DESCRICAO_LINHA");
    // A selected parameter without an alias takes its own text as heading, colon included.
    EXPECT_EQ(db.fieldNames[22], ":P_LINHA");
    EXPECT_EQ(r[2], "10 Bovinos");
    EXPECT_EQ(r[7], "5");
    EXPECT_EQ(r[9], "1"); // boxes without a chamber
    EXPECT_TRUE(sameValue("20", r[10]));
    EXPECT_EQ(r[11], "1"); // boxes in a chamber
    EXPECT_TRUE(sameValue("10", r[12]));
    EXPECT_EQ(r[13], "2");
    EXPECT_TRUE(sameValue("30", r[14]));
    // The average weight of a box: 30 / 2.
    EXPECT_TRUE(sameValue("15", r[15]));
    EXPECT_TRUE(sameValue("1.667", r[18])) << r[18]; // (10*1 + 20*2) / 30, the stand-in value is the box number
    EXPECT_TRUE(sameValue("50", r[20]));
    EXPECT_EQ(r[21], "( 01) - Frigorífico");
    EXPECT_EQ(r[28], db.user());

    // chamber filter: the box without a chamber goes although the join is outer
    auto base2 = base;
    base2.push_back("P_CAMARA");
    // The 7 is the chamber's code, CODIGO_CAMARA, not its key 50.
    rows = db.run(sections(base2), params(0, 7));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][13], "1");
    EXPECT_TRUE(sameValue("10", rows[0][14]));

    // analytic: one row per supplier, the box without a receiving record last
    rows = db.run(sections(base), params(1, 0));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][6], "Fornecedor");
    EXPECT_EQ(rows[1][6], "NULL");
    EXPECT_EQ(rows[1][13], "1");

    // company 0: the heading of every company
    auto all = params(0, 0);
    // The section P_CODIGO_EMPRESA is left out of the list below as well, so the 0 shows in the
    // heading without filtering for a company 0.
    all["P_CODIGO_EMPRESA"] = 0.0;
    rows = db.run(sections({"P_BLOQUEADO", "P_CANCELADO", "P_EXPEDIDO"}), all);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][21], "(0) - Todas ");

    // the keyed lists: SIF numbers, movement kinds
    db.run("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, :n)", {{"N", 2LL}});
    db.run("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, :c)", {{"C", std::string("A")}});
    auto sif = params(0, 0);
    sif["FILTRA_SIF"] = 1.0;
    // FILTRA_SIF is 1 now, but the list holds SIF 2 while the boxes have SIF 1, so nothing is
    // left. Adding 1 to the list brings both boxes back.
    EXPECT_EQ(db.run(sections(base), sif).size(), 0u);
    db.run("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, :n)", {{"N", 1LL}});
    auto base3 = base;
    base3.push_back("P_ESPECIE_MOVIMENTO");
    rows = db.run(sections(base3), sif);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][13], "2");

    // a group weighing nothing in total: Oracle's division error
    db.server().exec("UPDATE \"NORVA\".\"V_POSICAO_ETIQUETA\" SET \"PESO\" = 0");
    // Without an exception the result is "<no error>", so a report that runs through fails the
    // comparison and says so.
    const std::string err = [&] {
        try {
            db.run(sections(base), params(0, 0));
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("<no error>");
    }();
    EXPECT_EQ(err.rfind("ORA-01476", 0), 0u) << err;
}

// Every statement text the module sends translates, prepares and runs on
// PostgreSQL, as on the embedded driver (parameters without a value are NULL).
TEST(PgDialect, EveryModuleTextRuns)
{
    EST026_NEED_SERVER();
    PgDb db;
    createTypedErp(db.server());
    db.bindMissingAsNull = true;
    for (const dialect_test::Text& t : dialect_test::texts()) {
        SCOPED_TRACE(t.what);
        db::oracle::Options options{{"NORVA", "NORVA_FIS", "NORVA_MAT", "NORVA_VEN", "NORVA_PCP", "NORVA_CST"},
                                    db::oracle::Target::Postgres};
        // The text is translated here apart from the run below, to check the number of statements
        // and whether rows are returned, which the run alone would not show.
        db::oracle::Translation tr = db::oracle::translate(t.sql, options);
        EXPECT_EQ(tr.statements.size(), t.statements);
        EXPECT_EQ(tr.returnsRows, t.rows);
        // ":1" is text for the error wording and a company code for the field lookup: a
        // text that is no number would be ORA-01722 there, as on Oracle
        EXPECT_NO_THROW(db.run(t.sql, {{"EMPRESA", 1LL}, {"1", std::string("1")}, {"CHAVE", 2LL}}));
    }
    // the report with either source of boxes, and with each section switched off
    std::map<std::string, Value> report = dialect_test::reportParams();
    const std::map<std::string, db::DateTime> dates = {{"P_DATA_INICIAL", db::makeDate(2023, 3, 15)},
                                                       {"P_DATA_FINAL", db::makeDate(2025, 12, 31)},
                                                       {"DATA_BASE", db::makeDate(2024, 7, 28)}};
    // The same names are bound as dates through the third argument of run, so their numeric values
    // are removed first.
    for (const auto& d : dates) report.erase(d.first); // bound as dates here
    for (const char* name : dialect_test::kSections) {
        SCOPED_TRACE(name);
        std::string sql = dialect_test::switchOff(dialect_test::kReport, name);
        // P_DATA_BASE stays on only in the pass that switches P_EXPEDIDO off, so no pass has both
        // sections on. In the pass named P_DATA_BASE it is already off.
        if (std::string(name) != "P_DATA_BASE" && std::string(name) != "P_EXPEDIDO")
            sql = dialect_test::switchOff(sql, "P_DATA_BASE");
        EXPECT_NO_THROW(db.run(sql, report, dates));
    }
}

namespace {

// The kinds tell the translator the type of a bound parameter before any value is there. With none
// given, the parameters are left undeclared.
db::oracle::Options pgOptions(std::map<std::string, db::oracle::ValueKind> kinds = {})
{
    db::oracle::Options o{{"NORVA", "NORVA_FIS", "NORVA_MAT", "NORVA_VEN", "NORVA_PCP", "NORVA_CST"},
                          db::oracle::Target::Postgres};
    o.paramKinds = std::move(kinds);
    return o;
}

} // namespace

// Long runs of one operator translate in linear size for PostgreSQL too;
// the server gives the result or an error, never a crash.
TEST(PgDialect, LongFlatChainsTranslateWithoutDeepRecursion)
{
    EST026_NEED_SERVER();
    PgDb db;
    for (const auto& c : dialect_test::flatChainCases()) {
        // Declared outside the macro, because ASSERT_NO_THROW runs its statement in a block of its
        // own and the translation is needed after it.
        db::oracle::Translation t;
        ASSERT_NO_THROW(t = db::oracle::translate(c.sql, pgOptions())) << c.what;
        ASSERT_EQ(t.statements.size(), 1u) << c.what;
        // linear: a term of a concatenation is written as text (ORA_TO_CHAR("X")), so the
        // factor is larger than the embedded driver's
        EXPECT_LT(t.statements[0].sql.size(), c.sql.size() * 8) << c.what;
        // A result and an error message both count here. What matters is that the server answers
        // with some text after a chain of this length.
        EXPECT_FALSE(db.valueOrError(c.sql).empty()) << c.what;
    }
    // The value that matches is the last of 15001 list entries, so the whole list has to arrive.
    EXPECT_EQ(db.value("SELECT 1 FROM DUAL WHERE 3 IN (" + dialect_test::repeatText("1, ", 15000) + "3)"), "1");
}

TEST(PgDialect, NestedNvl2AndDecodeTranslateInLinearSize)
{
    EST026_NEED_SERVER();
    PgDb db;
    for (const auto& c : dialect_test::nestingCases()) {
        // At 30 levels, a translation that wrote the nested argument twice per level would grow
        // about 2^30 times. The bound of eight times the source length catches any such doubling.
        const std::string sql = "SELECT " + dialect_test::nestText(c.inner, 30, c.wrap) + " FROM DUAL";
        db::oracle::Translation t = db::oracle::translate(sql, pgOptions({{"P", db::oracle::ValueKind::Text}}));
        EXPECT_LT(t.statements[0].sql.size(), sql.size() * 8) << c.what;
        // PostgreSQL takes the deep one as well
        EXPECT_EQ(db.valueOrError(sql, {{"P", std::string("v")}}), c.expected) << c.what;
        // The same construct with 4 levels must give the same value, so the result may not depend
        // on the depth.
        const std::string shallow = "SELECT " + dialect_test::nestText(c.inner, 4, c.wrap) + " FROM DUAL";
        EXPECT_EQ(db.valueOrError(shallow, {{"P", std::string("v")}}), c.expected) << c.what;
    }
}

// The password of SET ROLE is a bound value, never part of the text, and is
// cleared with the translation.
TEST(PgDialect, SetRoleBindsRoleAndPassword)
{
    // No server is needed, as the translation alone is examined. The three passwords check that
    // case is kept without quotes, although Oracle names are raised to upper case, and that quotes
    // are taken off.
    for (const char* pw : {"MixedCase1", "lower_case", "\"Quoted Pw\""}) {
        auto t = db::oracle::translate(std::string("SET ROLE NORVA_USER IDENTIFIED BY ") + pw, pgOptions());
        // For the quoted password the expected value is the text between the quotes: it starts one
        // character in and is two shorter. The blank inside stays.
        const std::string expected = pw[0] == '"' ? std::string(pw + 1, std::strlen(pw) - 2) : pw;
        ASSERT_EQ(t.statements.size(), 1u);
        EXPECT_EQ(t.statements[0].sql, "SELECT ora_set_role($1, $2)");
        // The order must follow the placeholders: $1 is the role, $2 the password.
        EXPECT_EQ(t.statements[0].extraValues, (std::vector<std::string>{"NORVA_USER", expected}));
        EXPECT_TRUE(t.holdsSecret());
        t.wipe();
        // After wipe the statements are gone along with their extraValues, so a translation has to
        // be executed before it is wiped.
        EXPECT_TRUE(t.statements.empty());
    }
}
