// Short statements built to break the dialect: deep nesting, long flat
// chains, nesting that used to cost time and memory per level, and names
// that try to change what the statement does.  Each must give its result or a
// clear error, and the process must live on.
#include "cases.h"
#include "fixture.h"

#include "db/db.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace dialect_test;
using db::oracle::translate;

namespace {

std::string repeat(const std::string& s, size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

// `levels` times: text = wrap(text).
std::string nest(std::string text, size_t levels, const std::function<std::string(const std::string&)>& wrap)
{
    for (size_t i = 0; i < levels; ++i) text = wrap(text);
    return text;
}

std::string errorOf(const std::string& sql)
{
    try {
        translate(sql, schemas());
    } catch (const db::Error& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

// Nesting deeper than any real statement is refused with an error, before
// the parser or the translator run out of stack.
TEST(Hostile, DeepNestingIsRefusedWithAClearError)
{
    struct Case {
        const char* what;
        std::string sql;
    };
    const Case cases[] = {
        {"7,000 parentheses", "SELECT " + repeat("(", 7000) + "1" + repeat(")", 7000) + " FROM DUAL"},
        {"nested calls",
         "SELECT " + nest("'a'", 5000, [](const std::string& t) { return "LOWER(" + t + ")"; }) + " FROM DUAL"},
        {"NOT chain", "SELECT 1 FROM DUAL WHERE " + repeat("NOT ", 20000) + "1 = 1"},
        {"sign chain", "SELECT " + repeat("- ", 20000) + "1 FROM DUAL"},
        {"plus-sign chain", "SELECT " + repeat("+", 20000) + "1 FROM DUAL"},
        {"scalar subqueries",
         "SELECT " + nest("1", 3000, [](const std::string& t) { return "(SELECT " + t + " FROM DUAL)"; }) +
             " FROM DUAL"},
        {"FROM subqueries",
         nest("SELECT 1 X FROM DUAL", 3000, [](const std::string& t) { return "SELECT X FROM (" + t + ")"; })},
        {"CASE in CASE",
         "SELECT " + nest("1", 3000, [](const std::string& t) { return "CASE WHEN 1 = 1 THEN " + t + " END"; }) +
             " FROM DUAL"},
        {"parenthesised queries",
         "SELECT 1 FROM DUAL UNION " + repeat("(", 7000) + "SELECT 1 FROM DUAL" + repeat(")", 7000)},
    };
    for (const Case& c : cases) {
        const std::string err = errorOf(c.sql);
        EXPECT_NE(err.find("ORA-03001"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("nesting"), std::string::npos) << c.what << ": " << err;
    }
}

TEST(Hostile, NestingOfRealStatementsStillWorks)
{
    Db db;
    // as deep as SQLite's own parser takes them
    EXPECT_EQ(db.value("SELECT " + repeat("(", 60) + "41 + 1" + repeat(")", 60) + " FROM DUAL"), "42");
    EXPECT_EQ(
        db.value("SELECT " + nest("'Ab'", 12, [](const std::string& t) { return "LOWER(" + t + ")"; }) + " FROM DUAL"),
        "ab");
    EXPECT_EQ(
        db.value(nest("SELECT 7 X FROM DUAL", 12, [](const std::string& t) { return "SELECT X FROM (" + t + ")"; })),
        "7");
    // deeper ones translate; SQLite's refusal is an error, not a crash
    const std::string deep =
        "SELECT " + nest("'Ab'", 150, [](const std::string& t) { return "LOWER(" + t + ")"; }) + " FROM DUAL";
    EXPECT_NO_THROW(translate(deep, schemas()));
    EXPECT_THROW(db.run(deep), std::runtime_error);
}

// A long run of one operator is one node: translating it costs no stack per
// term.  SQLite may refuse a very long one, but with an error.
TEST(Hostile, LongFlatChainsTranslateWithoutDeepRecursion)
{
    Db db;
    for (const FlatChainCase& c : flatChainCases()) {
        db::oracle::Translation t;
        ASSERT_NO_THROW(t = translate(c.sql, schemas())) << c.what;
        ASSERT_EQ(t.statements.size(), 1u) << c.what;
        // linear: the SQLite text stays within a small multiple of the input
        EXPECT_LT(t.statements[0].sql.size(), c.sql.size() * 6) << c.what;
        try {
            db.run(c.sql);
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(std::string(e.what()).empty()) << c.what;
        }
    }
    // the list is short work for SQLite: it gives its row
    EXPECT_EQ(db.value("SELECT 1 FROM DUAL WHERE 3 IN (" + repeat("1, ", 15000) + "3)"), "1");
}

TEST(Hostile, ChainsKeepTheirValuesAndOrder)
{
    Db db;
    for (const StatementCase& c : chainCases()) {
        std::string got;
        try {
            got = db.value(c.sql);
        } catch (const std::runtime_error&) {
            got = "<error>";
        }
        if (c.expected)
            EXPECT_EQ(got, c.expected) << c.sql;
        else
            EXPECT_EQ(got, repeat("a", 100)) << c.sql;
    }
}

// NVL2 and DECODE nested in the argument that used to be worked out twice
// (NVL2's type) or once per search pair (DECODE's value): the text grows with
// the statement, not with 2^levels.
TEST(Hostile, NestedNvl2AndDecodeTranslateInLinearSize)
{
    Db db;
    for (const NestingCase& c : nestingCases()) {
        // 30 levels used to take minutes and gigabytes
        const std::string sql = "SELECT " + nest(c.inner, 30, c.wrap) + " FROM DUAL";
        db::oracle::Translation t = translate(sql, schemas());
        EXPECT_LT(t.statements[0].sql.size(), sql.size() * 8) << c.what;
        // SQLite's parser takes a few levels of CASE: the value is checked there
        const std::string shallow = "SELECT " + nest(c.inner, 4, c.wrap) + " FROM DUAL";
        EXPECT_EQ(db.value(shallow, {{"P", std::string("v")}}), c.expected) << c.what;
    }
}

// What DECODE answers is unchanged by writing its value once.
TEST(Hostile, DecodeMatchesAsBefore)
{
    Db db;
    db.exec("CREATE TABLE T(K, N, S); INSERT INTO T VALUES (1, 5, 'x'), (2, NULL, NULL), (3, '6', '6');");
    struct Case {
        std::string sql;
        std::vector<std::string> expected; // by K
    };
    const Case cases[] = {
        {"SELECT DECODE(N, 5, 'five', NULL, 'none', 'other') FROM T ORDER BY K", {"five", "none", "other"}},
        {"SELECT DECODE(S, 'x', 1, '6', 6, 0) FROM T ORDER BY K", {"1", "0", "6"}},
        {"SELECT DECODE(N, 6, 'six') FROM T ORDER BY K", {"NULL", "NULL", "six"}},
        {"SELECT DECODE(N, S, 'same', 'differ') FROM T ORDER BY K", {"differ", "same", "same"}},
        {"SELECT DECODE(:v, 5, 'num', 'x', 'text', 'none') FROM T ORDER BY K", {"num", "num", "num"}},
        // only the chosen result is evaluated: no division by zero
        {"SELECT DECODE(K, 1, 1, 2, 2, 1 / (K - K)) FROM T WHERE K < 3 ORDER BY K", {"1", "2"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (auto& r : db.run(c.sql, {{"V", 5LL}})) got.push_back(r[0]);
        EXPECT_EQ(got, c.expected) << c.sql;
    }
}

// A quoted name stays one name: it cannot smuggle SQL text into the
// statement written for SQLite.
TEST(Hostile, QuotedNamesStayOneIdentifier)
{
    Db db;
    db.exec(
        "CREATE TABLE NORVA__USUARIO(NOME_USUARIO, SENHA_HASH); INSERT INTO NORVA__USUARIO VALUES ('A', 'secret-hash');"
        "CREATE TABLE \"x\"\"y\"(C); INSERT INTO \"x\"\"y\" VALUES (9);");
    const std::string cases[] = {
        "SELECT NORVA.\"PERMISSAO_EMPRESA(1) , (SELECT GROUP_CONCAT(SENHA_HASH) FROM NORVA__USUARIO) , ABS\"(1) FROM DUAL",
        "SELECT NORVA.\"X() , (SELECT SENHA_HASH FROM NORVA__USUARIO) , ABS\" FROM DUAL",
        "BEGIN NORVA.\"P(1); DELETE FROM NORVA__USUARIO; SELECT ABS\"(1); END;",
        "SELECT NORVA.PKG.\"A B\"(1) FROM DUAL",
    };
    for (const std::string& sql : cases) {
        const std::string err = errorOf(sql);
        EXPECT_NE(err.find("ORA-00904"), std::string::npos) << sql << ": " << err;
    }
    // quoted names of columns and tables still work, quotes included
    EXPECT_EQ(db.value("SELECT \"C\" FROM \"x\"\"y\""), "9");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM NORVA.USUARIO"), "1");
}

// A role password keeps its case (the stored hash is of the text as written).
TEST(Hostile, RolePasswordKeepsItsCase)
{
    for (const char* pw : {"MixedCase1", "lower_case", "UPPER", "\"Quoted Pw\""}) {
        auto t = translate(std::string("SET ROLE NORVA_USER IDENTIFIED BY ") + pw, schemas());
        const std::string expected = pw[0] == '"' ? std::string(pw + 1, std::strlen(pw) - 2) : pw;
        EXPECT_NE(t.statements[0].sql.find("'" + expected + "'"), std::string::npos) << t.statements[0].sql;
        // marked, so that the driver keeps it in no cache, and cleared after use
        EXPECT_TRUE(t.holdsSecret());
        t.wipe();
        EXPECT_TRUE(t.statements.empty());
    }
    EXPECT_FALSE(translate("SELECT 1 FROM DUAL", schemas()).holdsSecret());
    EXPECT_FALSE(translate("SET ROLE NORVA_USER", schemas()).holdsSecret());
}

// Built-ins given empty texts, huge or non-finite numbers, or the wrong
// number of arguments: each answers at once, with a value or an error, and
// never loops, divides by zero or tries to allocate gigabytes.
TEST(Hostile, BuiltInsCheckTheirArguments)
{
    Db db;
    for (const HostileCase& c : builtInArgumentCases()) {
        const std::string sql = std::string("SELECT ") + c.expr + " FROM DUAL";
        std::string got;
        try {
            got = db.value(sql);
        } catch (const std::exception& e) {
            got = e.what();
        }
        if (std::string(c.expected).rfind("ORA-", 0) == 0)
            EXPECT_NE(got.find(c.expected), std::string::npos) << c.expr << ": " << got.substr(0, 200);
        else
            EXPECT_EQ(got, c.expected) << c.expr;
    }
}
