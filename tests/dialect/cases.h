// Tables of Oracle expressions and their results, run on both engines: the
// embedded SQLite driver (tests/dialect) and the PostgreSQL server driver
// (tests/pg_driver).  Numbers are compared as numbers where an engine writes
// them differently ("3.0" / "3").
#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace dialect_test {

using Value = std::variant<std::monostate, long long, double, std::string>;

struct ExprCase {
    const char* expr;
    const char* expected;
};

struct BoundCase {
    const char* expr;
    std::map<std::string, Value> params;
    const char* expected;
};

// DECODE: NULL matches NULL; the first search value decides the conversion.
inline const std::vector<BoundCase>& decodeCases()
{
    static const std::vector<BoundCase> cases = {
        {"DECODE(NULL, NULL, 'null', 'other')", {}, "null"},
        {"DECODE(:x, NULL, 'null', 'other')", {{"X", std::monostate{}}}, "null"},
        {"DECODE(:x, :y, 'same', 'other')", {{"X", std::monostate{}}, {"Y", std::monostate{}}}, "same"},
        {"DECODE('0', 0, 'a', 'b')", {}, "a"},
        {"DECODE(:x, 0, 'zero', 'other')", {{"X", std::string("0")}}, "zero"},
        {"DECODE(:x, 0, 'zero', 'other')", {{"X", 0.0}}, "zero"},
        {"DECODE(:x, 0, 'zero', 'other')", {{"X", std::string("00")}}, "zero"},
        {"DECODE(:x, '0', 'zero', 'other')", {{"X", std::string("00")}}, "other"},
        {"DECODE(:x, '1', 'one', 'other')", {{"X", 1LL}}, "one"},
        {"DECODE(2, 1, 'one', 2, 'two')", {}, "two"},
        {"DECODE(3, 1, 'one', 2, 'two')", {}, "NULL"},
        {"DECODE(1, 1, 10, 'x')", {}, "10"},
        {"DECODE(2, 1, 'x', 5)", {}, "5"},
    };
    return cases;
}

// TO_CHAR of numbers with masks: the sign goes before the first digit.
inline constexpr ExprCase kToCharCases[] = {
    {"to_char(1, '09')", " 01"},
    {"to_char(-1, '09')", "-01"},
    {"to_char(7, '999')", "   7"},
    {"to_char(0, '999')", "   0"},
    {"to_char(1234, '9990')", " 1234"},
    {"to_char(5, '0000')", " 0005"},
    {"to_char(5, 'FM0000')", "0005"},
    {"to_char(1.5, 'FM990.99')", "1.5"},
    {"to_char(0.5, '990.99')", "   0.50"},
    {"to_char(123, '09')", "###"},
    {"to_char(1234567.891, 'FM9,999,990.00')", "1,234,567.89"},
    {"to_char(0.5)", ".5"},
    {"to_char(10)", "10"},
    {"'(' || to_char(3,'09') || ') - X'", "( 03) - X"},
};

// Text functions, empty text as NULL, number functions.
inline constexpr ExprCase kTextCases[] = {
    {"substr('abcdef', 0, 2)", "ab"},
    {"substr('abcdef', -2)", "ef"},
    {"substr('ação', 2, 2)", "çã"},
    {"substr('abc', 5)", "NULL"},
    {"upper('ação')", "AÇÃO"},
    {"lower('ÉDIÇÃO')", "édição"},
    {"length('ação')", "4"},
    {"length('')", "NULL"},
    {"instr('banana', 'an', 1, 2)", "4"},
    {"lpad('7', 3, '0')", "007"},
    {"rpad('ab', 1)", "a"},
    {"replace('a-b-c', '-')", "abc"},
    {"trim('  x  ')", "x"},
    {"ltrim('xxy', 'x')", "y"},
    {"mod(7, 0)", "7"},
    {"mod(-7, 3)", "-1"},
    {"sign(-3)", "-1"},
    {"greatest(1, 3, 2)", "3"},
    {"least('b', 'a')", "a"},
    {"greatest(1, null)", "NULL"},
    {"round(2.5)", "3"},
    {"round(-2.5)", "-3"},
    {"round(0.285, 2)", "0.29"},
    {"abs(-4)", "4"},
    {"nvl2(null, 1, 2)", "2"},
    {"to_number(' 12 ')", "12"},
    {"coalesce(null, '', 'z')", "z"},
};

// Whole statements: chains of one precedence keep their values and order.
inline std::string repeatText(const std::string& s, size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

struct StatementCase {
    std::string sql;
    const char* expected; // nullptr: the case computes it
};

inline const std::vector<StatementCase>& chainCases()
{
    static const std::vector<StatementCase> cases = {
        {"SELECT 10 - 2 - 3 FROM DUAL", "5"},
        {"SELECT 2 * 3 + 4 * 5 - 6 / 3 FROM DUAL", "24.0"},
        {"SELECT 100 / 10 / 5 FROM DUAL", "2.0"},
        {"SELECT 7 / 0 + 1 FROM DUAL", "<error>"},
        {"SELECT 'a' || (1 + 2) || 'b' FROM DUAL", "a3b"},
        {"SELECT 1 + 2 * 3 - 4 FROM DUAL", "3"},
        {"SELECT 2 * 3 / 4 * 2 FROM DUAL", "3.0"},
        {"SELECT 8 / (2 - 2) * 2 FROM DUAL", "<error>"},
        {"SELECT 1 - (2 - 3) FROM DUAL", "2"},
        {"SELECT 'a' || 'b' || 'c' FROM DUAL", "abc"},
        {"SELECT 'x' || ('y' || 'z') || NULL FROM DUAL", "xyz"},
        {"SELECT 1 + 2 || 3 FROM DUAL", "33"},
        {"SELECT 1" + repeatText("+1", 499) + " FROM DUAL", "500"},
        {"SELECT 'a'" + repeatText("||'a'", 99) + " FROM DUAL", nullptr},
        {"SELECT LENGTH('a'" + repeatText("||LOWER('A')", 99) + ") FROM DUAL", "100"},
    };
    return cases;
}

// Built-ins given empty texts, huge or non-finite numbers, or the wrong
// number of arguments: each answers at once, with a value or an error.
struct HostileCase {
    std::string expr;
    const char* expected; // value, or "ORA-nnnnn" for an error with that code
};

inline const std::vector<HostileCase>& builtInArgumentCases()
{
    static const std::vector<HostileCase> cases = {
        {"REPLACE('abc', ZEROBLOB(0))", "abc"},
        {"REPLACE('abc', ZEROBLOB(0), 'x')", "abc"},
        {"REPLACE('abc', 'b')", "ac"},
        {"LPAD('a', 5, ZEROBLOB(0))", "NULL"},
        {"RPAD('a', 5, ZEROBLOB(0))", "NULL"},
        {"LPAD('a', 3, '*')", "**a"},
        {"LPAD('a', 2e9)", "ORA-01428"},
        {"RPAD('a', 40000)", "ORA-01428"},
        {"LPAD('a', 1e300)", "ORA-01428"},
        {"LPAD('a', -1e300)", "NULL"},
        {"LENGTH(RPAD('a', 32767, 'b'))", "32767"},
        {"SUBSTR('abc', 1e300)", "NULL"},
        {"SUBSTR('abc', -1e300)", "NULL"},
        {"SUBSTR('abc', 2, 1e300)", "bc"},
        {"SUBSTR('abc', 1, -1e300)", "NULL"},
        {"INSTR('abcb', 'b', 1e300)", "0"},
        {"INSTR('abcb', 'b', -1e300)", "0"},
        {"INSTR('abcb', 'b', 1, 1e300)", "0"},
        {"INSTR('abcb', 'b', 1, 2)", "4"},
        {"CHR(1e300)", "ORA-01428"},
        {"CHR(-1)", "ORA-01428"},
        {"CHR(65)", "A"},
        {"ROUND(1.5, 2147483647)", "1.5"},
        {"ROUND(1.5, -2147483647)", "0"},
        {"ROUND(1.25, 1)", "1.3"},
        // binary noise of a sum is not a decimal digit: 1.0025 + 1.2 - 1.2 is 1.0025
        {"ROUND((1.0025 + 1.2) - 1.2, 3)", "1.003"},
        {"TRUNC((0.2 + 1.2) - 1.2, 1)", "0.2"},
        {"TRUNC(1.5, 1e300)", "1.5"},
        {"TRUNC(1.5, -1e300)", "0"},
        {"TO_CHAR(1e300, 'YYYY')", "ORA-01841"},
        {"TO_CHAR(-1e300, 'DD/MM/YYYY')", "ORA-01841"},
        {"TO_CHAR(45356, 'DD/MM/YYYY')", "05/03/2024"},
        {"TO_CHAR(1e300, '" + std::string(1200, '9') + "')", "ORA-01481"},
        {"ADD_MONTHS(45356, 1e300)", "ORA-01428"},
        {"ADD_MONTHS(45356, 120000)", "ORA-01841"},
        {"LAST_DAY(1e300)", "ORA-01841"},
        {"TRUNC(TO_DATE('01/01/2024', 'DD/MM/YYYY') + 1e300, 'MM')", "ORA-01841"},
        {"ORA_LPAD('a')", "ORA-00909"},
        {"ORA_INSTR('a')", "ORA-00909"},
        {"ORA_GREATEST()", "ORA-00909"},
        {"ORA_LTRIM()", "ORA-00909"},
        {"REPLACE(RPAD('a', 30000, 'a'), 'a', RPAD('b', 30000, 'b'))", "ORA-01489"},
    };
    return cases;
}

// ROWNUM conditions of a query on N(K) holding 1 to 5: the number of rows,
// or the error of a form the dialect refuses rather than answer wrongly.
struct RownumCase {
    const char* sql;
    std::map<std::string, Value> params;
    const char* expected;
};

inline const std::vector<RownumCase>& rownumCases()
{
    static const std::vector<RownumCase> cases = {
        {"SELECT K FROM N WHERE ROWNUM <= 3", {}, "3"},
        {"SELECT K FROM N WHERE ROWNUM < 3", {}, "2"},
        {"SELECT K FROM N WHERE ROWNUM = 1", {}, "1"},
        {"SELECT K FROM N WHERE ROWNUM = 2", {}, "0"},
        {"SELECT K FROM N WHERE ROWNUM <= -1", {}, "0"},
        {"SELECT K FROM N WHERE 3 >= ROWNUM", {}, "3"},
        {"SELECT K FROM N WHERE K > 1 AND ROWNUM <= 2", {}, "2"},
        {"SELECT K FROM N WHERE ROWNUM <= 10", {}, "5"},
        {"SELECT K FROM N WHERE ROWNUM <= :n", {{"N", 4LL}}, "4"},
        {"SELECT K FROM N WHERE ROWNUM < :n", {{"N", 2.5}}, "2"},
        {"SELECT K FROM N WHERE ROWNUM <= :n", {{"N", std::monostate{}}}, "0"},
        {"SELECT * FROM (SELECT K FROM N ORDER BY K DESC) WHERE ROWNUM <= 2", {}, "2"},
        {"SELECT K FROM N WHERE ROWNUM <= 2 ORDER BY K", {}, "ORA-03001"},
        {"SELECT COUNT(*) FROM N WHERE ROWNUM <= 2", {}, "ORA-03001"},
        {"SELECT K FROM N WHERE ROWNUM > 1", {}, "ORA-03001"},
        {"SELECT K FROM N WHERE ROWNUM <= K", {}, "ORA-03001"},
        {"SELECT K FROM N WHERE ROWNUM <= 2 UNION SELECT K FROM N", {}, "ORA-03001"},
    };
    return cases;
}

// Long runs of one operator: one node each, translated without deep recursion.
struct FlatChainCase {
    const char* what;
    std::string sql;
};

inline const std::vector<FlatChainCase>& flatChainCases()
{
    static const std::vector<FlatChainCase> cases = {
        {"15,000 additions", "SELECT 1" + repeatText("+1", 15000) + " FROM DUAL"},
        {"15,000 mixed operators", "SELECT 1" + repeatText("+2*3-4/5", 4000) + " FROM DUAL"},
        {"15,000 concatenations", "SELECT 'a'" + repeatText("||X", 15000) + " FROM DUAL"},
        {"15,000 conditions", "SELECT 1 FROM DUAL WHERE 1 = 1" + repeatText(" AND 1 = 1 OR 2 = 2", 7500)},
        {"15,000 list values", "SELECT 1 FROM DUAL WHERE 3 IN (" + repeatText("1, ", 15000) + "3)"},
    };
    return cases;
}

// NVL2 and DECODE nested in the argument that used to be worked out twice
// (NVL2's type) or once per search pair (DECODE's value); :p is bound 'v'.
struct NestingCase {
    using Wrap = std::function<std::string(const std::string&)>;
    const char* what;
    const char* inner;
    Wrap wrap;
    const char* expected;
};

inline std::string nestText(std::string text, size_t levels, const NestingCase::Wrap& wrap)
{
    for (size_t i = 0; i < levels; ++i) text = wrap(text);
    return text;
}

inline const std::vector<NestingCase>& nestingCases()
{
    static const std::vector<NestingCase> cases = {
        {"NVL2", "1", [](const std::string& t) { return "NVL2(1, " + t + ", 2)"; }, "1"},
        {"DECODE value", "1", [](const std::string& t) { return "DECODE(" + t + ", 1, 1, 2, 2)"; }, "1"},
        {"DECODE search", "3", [](const std::string& t) { return "DECODE(3, " + t + ", 3, 0)"; }, "3"},
        {"DECODE default", "5", [](const std::string& t) { return "DECODE(1, 2, 0, " + t + ")"; }, "5"},
        {"DECODE on a parameter", ":p", [](const std::string& t) { return "DECODE(" + t + ", :p, :p, 'x', 'y')"; },
         "v"},
        {"DECODE with a computed first search", "1",
         [](const std::string& t) { return "DECODE(:p, NVL(:p, " + t + "), 'v', 'w')"; }, "v"},
    };
    return cases;
}

} // namespace dialect_test
