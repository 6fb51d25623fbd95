// Syntax tree of the Oracle statements the embedded driver accepts.
// Internal to platform/db/oracle.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace db::oracle::ast {

struct Select;
using SelectP = std::shared_ptr<Select>;
struct Expr;
using ExprP = std::shared_ptr<Expr>;

// One part of a dotted name; unquoted parts are held in upper case.
struct Name {
    std::string text;
    bool quoted = false;
};

struct Expr {
    enum Kind {
        Column, // names (possibly a schema-qualified call without arguments)
        String, // text (never empty: '' is parsed as Null)
        Number, // text as written
        Null,
        Param, // text: upper-case name
        Neg, // a[0]
        Binary, // a[0] ops[0] a[1] ops[1] a[2] ...: one precedence (+ - || or * /),
        // left to right; op is ops[0]
        Not, // a[0]
        And, // a[0..]
        Or, // a[0..]
        Compare, // op in = <> < <= > >=; a[0], a[1]
        Func, // names, a = args; star for COUNT(*), distinct
        Case, // hasOperand: a[0] operand; then when/then pairs; hasElse: last
        Subquery, // sub
        Exists, // sub
        InList, // a[0] IN (a[1..]); negated
        InSub, // a[0] IN (sub); negated
        Between, // a[0] BETWEEN a[1] AND a[2]; negated
        Like, // a[0] LIKE a[1] [ESCAPE a[2]]; negated
        IsNull, // a[0] IS [NOT] NULL; negated
    };
    Kind kind = Null;
    std::string op;
    std::vector<std::string> ops; // Binary: the operator after each term but the last
    std::string text;
    std::vector<Name> names;
    std::vector<ExprP> a;
    SelectP sub;
    bool outer = false; // column marked (+)
    bool negated = false;
    bool star = false;
    bool distinct = false;
    bool hasOperand = false;
    bool hasElse = false;
    size_t begin = 0, end = 0; // source span
};

struct SelectItem {
    ExprP expr; // null for * and t.*
    bool star = false;
    std::vector<Name> starQualifier;
    std::string alias;
    bool aliasQuoted = false;
    size_t begin = 0, end = 0;
};

struct FromItem {
    std::vector<Name> table; // empty for a subquery
    SelectP sub;
    std::string alias; // as written (upper case when unquoted)
    enum Join { Comma, Inner, Left } join = Comma;
    ExprP on;
};

struct OrderItem {
    ExprP expr;
    bool desc = false;
    int nulls = 0; // 0 default, 1 first, 2 last
};

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    ExprP where, having;
    std::vector<ExprP> groupBy;
    // Compound parts after this core: operator (UNION, UNION ALL, MINUS, INTERSECT) and core.
    std::vector<std::pair<std::string, SelectP>> compound;
    std::vector<OrderItem> orderBy; // of the whole (compound) select
};

struct Statement {
    enum Kind { Query, Insert, Update, Delete, Call, SetRole, Block, Nothing } kind = Nothing;
    SelectP select; // Query; Insert ... SELECT
    std::vector<Name> table; // Insert/Update/Delete; Call: routine name
    std::string alias;
    std::vector<Name> columns; // Insert column list; Update targets
    std::vector<ExprP> values; // Insert VALUES; Update values; Call arguments
    ExprP where;
    std::string role, password; // SetRole
    std::vector<std::shared_ptr<Statement>> body; // Block
};
using StatementP = std::shared_ptr<Statement>;

// Parses one statement (or one anonymous block); throws db::Error, also for
// nesting deeper than a fixed limit far above any real statement.
StatementP parse(const std::string& sql);

} // namespace db::oracle::ast
