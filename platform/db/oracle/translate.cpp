// Oracle dialect -> SQLite or PostgreSQL translation: walks the syntax tree
// of ast.h and writes text that gives Oracle's results.  Native SQL is
// written wherever its semantics equal Oracle's; the ORA_* functions (the
// SQLite built-ins of builtins.cpp, or the functions of the PostgreSQL
// dialect script, pg_dialect.sql) cover the rest.
#include "db/oracle/translate_p.h"

#include "db/oracle/ast_p.h"
#include "db/oracle/dialect_p.h"
#include "db/oracle/functions_p.h"
#include "text/numbers.h"
#include "text/strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>

namespace db::oracle {
namespace {

using namespace ast;

enum class T { U, N, S, D }; // unknown, number, text, date

// The value of a number literal; one beyond a double's range counts as
// infinite, as SQLite reads it.
double numberToken(const std::string& t)
{
    return text::readDecimal(t).value_or(std::numeric_limits<double>::infinity());
}

std::string quoteIdent(const std::string& s)
{
    if (s == "ROWID") return s;
    std::string r = "\"";
    for (char c : s) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

std::string quoteText(const std::string& s)
{
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

bool isAggregate(const std::string& n)
{
    return n == "COUNT" || n == "SUM" || n == "AVG" || n == "MIN" || n == "MAX" || n == "STDDEV" || n == "VARIANCE";
}

struct Source {
    std::string alias; // as written (upper when unquoted)
    std::vector<std::string> table; // upper-case name parts of a table (empty for a subquery)
    std::map<std::string, T> columnTypes; // of a subquery's select list
};

// Each scope built gets its own number, so that what was worked out for an
// expression in one scope can be remembered (copies keep the number: they
// hold the same sources).
uint64_t nextScopeId()
{
    static thread_local uint64_t n = 0;
    return ++n;
}

struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
    uint64_t id = nextScopeId();
};

class Gen {
public:
    Gen(const std::string& text, const Options& o) : text_(text), d_(dialectOf(o.target)), options_(o)
    {
        for (auto& s : o.schemas) schemas_.insert(s);
    }

    SqlStatement run(const Statement& st)
    {
        SqlStatement out;
        params_.clear();
        switch (st.kind) {
        case Statement::Query: {
            Scope root;
            out.sql = select(*st.select, &root, &out);
            out.returnsRows = true;
            break;
        }
        case Statement::Insert: out.sql = insert(st); break;
        case Statement::Update: out.sql = update(st); break;
        case Statement::Delete: out.sql = del(st); break;
        case Statement::Call: {
            Scope root;
            std::string s = "SELECT " + routineName(st.table, 0) + "(";
            // arguments reach the routine with their bound types
            for (size_t i = 0; i < st.values.size(); ++i)
                s += (i ? ", " : "") +
                    (st.values[i]->kind == Expr::Param
                         ? (d_.explicitConversions ? typedParam(st.values[i]->text) : param(st.values[i]->text))
                         : expr(*st.values[i], root));
            out.sql = s + ")";
            break;
        }
        case Statement::SetRole:
            if (d_.setRoleBound) {
                // role and password travel as bound values, never in the text
                out.sql = "SELECT ora_set_role($1, $2)";
                out.extraValues = {st.role, st.password};
            } else {
                out.sql = "SELECT ORA_SET_ROLE(" + quoteText(st.role) + ", " + quoteText(st.password) + ")";
            }
            out.holdsSecret = !st.password.empty();
            break;
        default: break;
        }
        out.paramNames = params_;
        return out;
    }

private:
    const std::string& text_;
    const Dialect& d_;
    const Options& options_;
    int subqueryAliases_ = 0;
    std::set<std::string> schemas_;
    std::vector<std::string> params_;
    bool inConstant_ = false;
    std::map<std::string, ExprP> forms_; // the parsed routine forms of this translation
    // Types and SYSDATE constancy already worked out, per expression and
    // scope: every node is examined once, however often its parents ask.
    using MemoKey = std::pair<const Expr*, uint64_t>;
    mutable std::map<MemoKey, T> types_;
    mutable std::map<MemoKey, std::pair<bool, bool>> constants_;

    static std::string upperText(const std::string& s) { return text::toUpperAscii(s); }
    bool isSchema(const Name& n) const { return !n.quoted && schemas_.count(n.text) > 0; }

    std::string flatName(const std::vector<Name>& names) const
    {
        std::string r;
        for (size_t i = 0; i < names.size(); ++i) r += (i ? "__" : "") + upperText(names[i].text);
        return r;
    }
    // The SQLite function that stands for a routine of the database: written
    // bare, so a quoted part must be a plain name too (one identifier stays
    // one identifier).
    std::string routineName(const std::vector<Name>& names, size_t pos) const
    {
        for (auto& n : names) {
            bool plain = !n.text.empty() && !std::isdigit((unsigned char)n.text[0]);
            for (unsigned char c : n.text)
                if (!(std::isalnum(c) || c == '_' || c == '$' || c == '#')) plain = false;
            if (!plain) throw db::Error("ORA-00904: invalid identifier at position " + std::to_string(pos + 1));
        }
        if (d_.schemaQualified) {
            // SCHEMA.PACKAGE.NAME is "SCHEMA"."PACKAGE__NAME"; SCHEMA.NAME is "SCHEMA"."NAME"
            if (names.size() == 1) return quoteIdent(upperText(names[0].text));
            std::vector<Name> rest(names.begin() + 1, names.end());
            return quoteIdent(upperText(names[0].text)) + "." + quoteIdent(flatName(rest));
        }
        return flatName(names);
    }
    std::string tableRef(const std::vector<Name>& names) const
    {
        if (d_.schemaQualified) {
            // "SCHEMA"."NAME"; a session-private object is the session's
            // temporary pg_temp."SCHEMA__NAME"
            std::string key;
            for (size_t i = 0; i < names.size(); ++i) key += (i ? "." : "") + upperText(names[i].text);
            if (d_.sessionSchema && options_.sessionObjects.count(key))
                return d_.sessionSchema + ("." + quoteIdent(flatName(names)));
            if (names.size() == 1) return quoteIdent(names[0].text);
            std::vector<Name> rest(names.begin() + 1, names.end());
            return quoteIdent(upperText(names[0].text)) + "." + quoteIdent(flatName(rest));
        }
        if (names.size() == 1) return quoteIdent(names[0].text);
        return quoteIdent(flatName(names));
    }

    std::string param(const std::string& name)
    {
        if (d_.paramPerOccurrence) {
            // one placeholder per occurrence, so that each takes the type of
            // its own place (the driver binds the value to each)
            params_.push_back(name);
            return d_.paramMarker + std::to_string(params_.size());
        }
        auto it = std::find(params_.begin(), params_.end(), name);
        size_t k = it - params_.begin();
        if (it == params_.end()) params_.push_back(name);
        return d_.paramMarker + std::to_string(k + 1);
    }
    ValueKind paramKind(const std::string& name) const
    {
        auto it = options_.paramKinds.find(name);
        return it == options_.paramKinds.end() ? ValueKind::Unknown : it->second;
    }
    // PostgreSQL: a parameter where its type matters (arguments of the
    // dialect's functions, arithmetic) is cast to the kind of its value;
    // elsewhere it stays untyped and the server takes the type from the
    // context (a column it is compared with, a routine's argument...).
    std::string typedParam(const std::string& name)
    {
        std::string p = param(name);
        switch (paramKind(name)) {
        case ValueKind::Number: return "CAST(" + p + " AS numeric)";
        case ValueKind::Text: return "CAST(" + p + " AS text)";
        case ValueKind::Date: return "CAST(" + p + " AS timestamp)";
        case ValueKind::Unknown: break;
        }
        return p;
    }
    // An operand whose type the context decides: a bare parameter on PostgreSQL.
    std::string loose(const Expr& e, const Scope& sc)
    {
        if (d_.explicitConversions && e.kind == Expr::Param) return param(e.text);
        return expr(e, sc);
    }

    // ---- name resolution
    const Source* findAlias(const std::string& a, const Scope& sc) const
    {
        for (const Scope* s = &sc; s; s = s->parent)
            for (auto& src : s->sources)
                if (src.alias == a) return &src;
        return nullptr;
    }
    const Source* findTable(const std::vector<Name>& prefix, const Scope& sc) const
    {
        for (const Scope* s = &sc; s; s = s->parent)
            for (auto& src : s->sources) {
                if (src.table.size() != prefix.size()) continue;
                bool eq = true;
                for (size_t i = 0; i < prefix.size(); ++i)
                    if (src.table[i] != upperText(prefix[i].text)) eq = false;
                if (eq) return &src;
            }
        return nullptr;
    }

    enum class Ref { Column, Call, Sysdate, User };
    struct Resolved {
        Ref ref = Ref::Column;
        const Source* source = nullptr;
        std::string column;
        std::vector<Name> call;
    };
    Resolved resolve(const Expr& e, const Scope& sc) const
    {
        Resolved r;
        const auto& n = e.names;
        if (n.size() == 1) {
            if (!n[0].quoted && n[0].text == "SYSDATE") {
                r.ref = Ref::Sysdate;
                return r;
            }
            if (!n[0].quoted && n[0].text == "USER") {
                r.ref = Ref::User;
                return r;
            }
            r.column = n[0].text;
            return r;
        }
        if (const Source* s = findAlias(n[0].text, sc); s && n.size() == 2) {
            r.source = s;
            r.column = n[1].text;
            return r;
        }
        if (isSchema(n[0])) {
            if (n.size() >= 3) {
                std::vector<Name> prefix(n.begin(), n.end() - 1);
                if (const Source* s = findTable(prefix, sc)) {
                    r.source = s;
                    r.column = n.back().text;
                    return r;
                }
            }
            r.ref = Ref::Call;
            r.call = n;
            return r;
        }
        if (n.size() == 2) {
            std::vector<Name> prefix{n[0]};
            if (const Source* s = findTable(prefix, sc)) {
                r.source = s;
                r.column = n[1].text;
                return r;
            }
        }
        r.call = n; // unknown qualifier: written as it stands, SQLite reports it
        r.column = n.back().text;
        return r;
    }
    std::string columnSql(const Resolved& r, const std::vector<Name>& names) const
    {
        if (r.source) return quoteIdent(r.source->alias) + "." + quoteIdent(r.column);
        if (names.size() == 1) return quoteIdent(r.column);
        std::string s;
        for (size_t i = 0; i < names.size(); ++i) s += (i ? "." : "") + quoteIdent(names[i].text);
        return s;
    }

    // ---- static types
    T columnType(const Resolved& r, const Scope& sc) const
    {
        if (r.ref == Ref::Sysdate) return T::D;
        if (r.ref == Ref::User) return T::S;
        if (r.ref == Ref::Call) return T::U;
        if (r.source) {
            auto it = r.source->columnTypes.find(r.column);
            return it == r.source->columnTypes.end() ? T::U : it->second;
        }
        for (const Scope* s = &sc; s; s = s->parent) {
            for (auto& src : s->sources) {
                auto it = src.columnTypes.find(r.column);
                if (it != src.columnTypes.end()) return it->second;
            }
            if (!s->sources.empty()) break;
        }
        return T::U;
    }

    static std::string funcName(const Expr& e)
    {
        return e.names.size() == 1 && !e.names[0].quoted ? e.names[0].text : std::string();
    }

    T type(const Expr& e, const Scope& sc) const
    {
        MemoKey key{&e, sc.id};
        if (auto it = types_.find(key); it != types_.end()) return it->second;
        T t = typeOf(e, sc);
        types_[key] = t;
        return t;
    }

    static T binaryType(const std::string& op, T l, T r)
    {
        if (op == "+") {
            if (l == T::D || r == T::D) return T::D;
            return (l == T::U || r == T::U) ? T::U : T::N;
        }
        if (l == T::D && r == T::D) return T::N;
        if (l == T::D && r == T::N) return T::D;
        if (l == T::D) return T::U;
        return (l == T::U || r == T::U) ? T::U : T::N;
    }

    T typeOf(const Expr& e, const Scope& sc) const
    {
        switch (e.kind) {
        case Expr::String: return T::S;
        case Expr::Number: return T::N;
        case Expr::Param:
            switch (paramKind(e.text)) {
            case ValueKind::Number: return T::N;
            case ValueKind::Text: return T::S;
            case ValueKind::Date: return T::D;
            case ValueKind::Unknown: break;
            }
            return T::U;
        case Expr::Column: return columnType(resolve(e, sc), sc);
        case Expr::Neg: return T::N;
        case Expr::Binary: {
            // left to right over the terms
            T cur = T::U;
            for (size_t j = 0; j < e.ops.size(); ++j) {
                const std::string& op = e.ops[j];
                if (op == "||")
                    cur = T::S;
                else if (op == "*" || op == "/")
                    cur = T::N;
                else
                    cur = binaryType(op, j == 0 ? type(*e.a[0], sc) : cur, type(*e.a[j + 1], sc));
            }
            return cur;
        }
        case Expr::Case: {
            size_t first = e.hasOperand ? 2 : 1;
            return first < e.a.size() ? type(*e.a[first], sc) : T::U;
        }
        case Expr::Subquery:
            if (e.sub && !e.sub->items.empty() && e.sub->items[0].expr) {
                Scope inner = sourcesOf(*e.sub, &sc);
                return type(*e.sub->items[0].expr, inner);
            }
            return T::U;
        case Expr::Func: {
            std::string f = funcName(e);
            auto arg = [&](size_t i) { return i < e.a.size() ? type(*e.a[i], sc) : T::U; };
            if (const Function* fn = oracleFunction(f)) switch (fn->result) {
                case 'n': return T::N;
                case 't': return T::S;
                case 'd': return T::D;
                case '1': return arg(0);
                default: return T::U;
                }
            if (f == "TO_NUMBER" || f == "COUNT" || f == "SUM" || f == "AVG" || f == "STDDEV" || f == "VARIANCE")
                return T::N;
            if (f == "TO_CHAR") return T::S;
            if (f == "TO_DATE") return T::D;
            if (f == "TRUNC" || f == "ROUND") {
                if (e.a.size() == 2 && e.a[1]->kind == Expr::String) return T::D;
                T t = arg(0);
                return t == T::D ? T::D : (e.a.size() == 2 || t == T::N ? T::N : T::U);
            }
            if (f == "NVL" || f == "COALESCE") {
                for (size_t i = 0; i < e.a.size(); ++i)
                    if (T t = arg(i); t != T::U) return t;
                return T::U;
            }
            if (f == "NVL2") {
                T t = arg(1);
                return t != T::U ? t : arg(2);
            }
            if (f == "DECODE") return e.a.size() >= 3 ? arg(2) : T::U;
            if (f == "MIN" || f == "MAX" || f == "NULLIF") return arg(0);
            return T::U;
        }
        default: return T::U;
        }
    }

    // Date (no time of day) or DateTime for an expression of date type.
    FieldType dateKind(const Expr& e) const
    {
        if (e.kind == Expr::Func) {
            std::string f = funcName(e);
            if (f == "TRUNC") return FieldType::Date;
            if (f == "TO_DATE" && e.a.size() == 2 && e.a[1]->kind == Expr::String) {
                std::string m = upperText(e.a[1]->text);
                if (m.find("HH") == std::string::npos && m.find("MI") == std::string::npos &&
                    m.find("SS") == std::string::npos)
                    return FieldType::Date;
            }
        }
        return FieldType::DateTime;
    }

    // ---- statement constants holding SYSDATE are evaluated once per execution
    bool constantWithSysdate(const Expr& e, const Scope& sc, bool& sys) const
    {
        MemoKey key{&e, sc.id};
        if (auto it = constants_.find(key); it != constants_.end()) {
            sys = sys || it->second.second;
            return it->second.first;
        }
        bool mine = false;
        bool constant = constantWithSysdateOf(e, sc, mine);
        constants_[key] = {constant, mine};
        sys = sys || mine;
        return constant;
    }
    bool constantWithSysdateOf(const Expr& e, const Scope& sc, bool& sys) const
    {
        switch (e.kind) {
        case Expr::Column: {
            Resolved r = resolve(e, sc);
            if (r.ref == Ref::Sysdate) {
                sys = true;
                return true;
            }
            return r.ref == Ref::User;
        }
        case Expr::Subquery:
        case Expr::Exists:
        case Expr::InSub: return false;
        case Expr::Func:
            if (isAggregate(funcName(e)) || e.names.size() > 1) return false;
            break;
        default: break;
        }
        for (auto& a : e.a)
            if (!constantWithSysdate(*a, sc, sys)) return false;
        return true;
    }

    // ---- expressions
    std::string toNumber(const Expr& e, const Scope& sc)
    {
        std::string s = expr(e, sc);
        return type(e, sc) == T::N ? s : "ORA_TO_NUMBER(" + s + ")";
    }
    std::string toText(const Expr& e, const Scope& sc)
    {
        std::string s = expr(e, sc);
        T t = type(e, sc);
        if (t == T::S) return s;
        if (d_.explicitConversions && e.kind == Expr::Null) return "CAST(NULL AS text)";
        return (t == T::D ? "ORA_TO_CHAR_DATE(" : "ORA_TO_CHAR(") + s + ")";
    }
    // PostgreSQL: an argument where the dialect's function takes text (a
    // number or a date is written as Oracle writes it) or a number (text is
    // converted as TO_NUMBER does).  Literals stay as they are: the server
    // reads an untyped literal as the argument's type.
    std::string textArg(const Expr& e, const Scope& sc)
    {
        if (e.kind == Expr::String || e.kind == Expr::Null) return expr(e, sc);
        return toText(e, sc);
    }
    std::string numberArg(const Expr& e, const Scope& sc)
    {
        if (e.kind == Expr::String || e.kind == Expr::Null || type(e, sc) != T::S) return expr(e, sc);
        return "ORA_TO_NUMBER(" + expr(e, sc) + ")";
    }

    std::string expr(const Expr& e, const Scope& sc)
    {
        if (!inConstant_ && e.kind != Expr::Column) {
            bool sys = false;
            if (constantWithSysdate(e, sc, sys) && sys) {
                inConstant_ = true;
                std::string s = "(SELECT " + exprInner(e, sc) + ")";
                inConstant_ = false;
                return s;
            }
        }
        if (!inConstant_ && e.kind == Expr::Column && resolve(e, sc).ref == Ref::Sysdate)
            return "(SELECT ORA_SYSDATE())";
        return exprInner(e, sc);
    }

    // PostgreSQL: a value whose type only the server knows (a column...)
    // compared with a number is read as a number, as Oracle converts text
    // compared with a number (ORA_TO_NUMBER keeps a number as it is).
    bool pgNumberWanted(const Expr& e, T mine, T theirs) const
    {
        return d_.explicitConversions && theirs == T::N && mine == T::U && e.kind != Expr::Param &&
            e.kind != Expr::Null && e.kind != Expr::String && e.kind != Expr::Number;
    }

    // Implicit conversion of a comparison operand: Oracle converts text to
    // number when the other side is a number.
    std::string operand(const Expr& e, const Expr& other, const Scope& sc)
    {
        T mine = type(e, sc), theirs = type(other, sc);
        if (pgNumberWanted(e, mine, theirs)) return "ORA_TO_NUMBER(" + expr(e, sc) + ")";
        if (d_.explicitConversions && e.kind == Expr::Param) {
            // Oracle converts text to the other side's number or date
            if (theirs == T::N) return mine == T::S ? "ORA_TO_NUMBER(" + expr(e, sc) + ")" : expr(e, sc);
            if (theirs == T::D && mine == T::S) return "ORA_TO_DATE(" + expr(e, sc) + ")";
            // compared with a column: untyped, the server reads the value as
            // the column's type (text that is no number fails as ORA-01722)
            if (other.kind != Expr::Param && other.kind != Expr::Null && theirs == T::U) return param(e.text);
            return expr(e, sc);
        }
        if (theirs == T::N && (e.kind == Expr::Param || (mine == T::S && e.kind == Expr::String)))
            return "ORA_TO_NUMBER(" + expr(e, sc) + ")";
        if (theirs == T::D && e.kind == Expr::String) return "ORA_TO_DATE(" + expr(e, sc) + ")";
        return expr(e, sc);
    }

    static bool isConcatenation(const Expr& e)
    {
        return e.kind == Expr::Binary &&
            std::all_of(e.ops.begin(), e.ops.end(), [](const std::string& op) { return op == "||"; });
    }
    // The terms of a concatenation, those of a concatenation in parentheses included.
    void concatOperands(const Expr& e, std::vector<const Expr*>& out) const
    {
        if (isConcatenation(e)) {
            for (auto& a : e.a) concatOperands(*a, out);
        } else {
            out.push_back(&e);
        }
    }

    std::string concatenation(const std::vector<const Expr*>& ops, const Scope& sc)
    {
        bool literal = std::all_of(ops.begin(), ops.end(),
                                   [](const Expr* x) { return x->kind == Expr::String || x->kind == Expr::Null; });
        if (literal) {
            std::string v;
            for (auto* x : ops) v += x->text;
            return v.empty() ? "NULL" : quoteText(v);
        }
        // one call, so that any number of terms fits
        std::string s = d_.concatOpen;
        for (size_t i = 0; i < ops.size(); ++i)
            s += (i ? ", " : "") + (d_.explicitConversions ? textArg(*ops[i], sc) : expr(*ops[i], sc));
        return s + d_.concatClose;
    }

    // Terms of one precedence, left to right.  A run of + and - (or of * and
    // division by a number) is written flat in one pair of parentheses, as
    // SQLite reads it the same way; a concatenation or a checked division
    // wraps what came before.  The text is built as the openings of every
    // wrapping step (outermost first), the first term, then the rest of
    // every step in order: linear in the number of terms.
    static bool dayTrunc(const Expr& e)
    {
        return e.kind == Expr::Func && e.names.size() == 1 && e.a.size() == 1 && funcName(e) == "TRUNC";
    }
    std::string chain(const Expr& e, const Scope& sc)
    {
        std::vector<std::string> openings;
        std::string head, tail;
        size_t j = 0;
        const size_t n = e.ops.size();
        bool inRun = false;
        // PostgreSQL: the type so far decides whether + and - are plain
        // number arithmetic or date arithmetic (ora_add / ora_sub, which
        // take numbers and dates, pick it by the values' types)
        T cur = type(*e.a[0], sc);
        auto arith = [&](const Expr& x) { return d_.explicitConversions ? numberArg(x, sc) : expr(x, sc); };
        auto endRun = [&] {
            if (inRun) tail += ")";
            inRun = false;
        };
        // the terms after the operators from ops[j] on while they are ||
        auto concatRun = [&](std::vector<const Expr*>& ops) {
            while (j < n && e.ops[j] == "||") {
                concatOperands(*e.a[j + 1], ops);
                ++j;
            }
        };
        if (e.ops[0] == "||") {
            std::vector<const Expr*> ops;
            concatOperands(*e.a[0], ops);
            concatRun(ops);
            head = concatenation(ops, sc);
            cur = T::S;
        } else {
            head = arith(*e.a[0]);
        }
        while (j < n) {
            const std::string& op = e.ops[j];
            const Expr& rhs = *e.a[j + 1];
            if (op == "||") {
                endRun();
                std::vector<const Expr*> ops;
                concatRun(ops);
                if (d_.explicitConversions) {
                    openings.push_back(d_.concatOpen + std::string("ORA_TO_CHAR("));
                    tail += ")";
                    for (auto* x : ops) tail += ", " + textArg(*x, sc);
                } else {
                    openings.push_back(d_.concatOpen);
                    for (auto* x : ops) tail += ", " + expr(*x, sc);
                }
                tail += d_.concatClose;
                cur = T::S;
                continue;
            }
            const T before = cur;
            const T rt = type(rhs, sc);
            cur = (op == "*" || op == "/") ? T::N : binaryType(op, before, rt);
            if (d_.dateArithmeticByFunction && (op == "+" || op == "-") && !(before == T::N && rt == T::N)) {
                endRun();
                // TRUNC(a) - TRUNC(b): whole days apart, subtracted as days
                const bool days = op == "-" && j == 0 && dayTrunc(*e.a[0]) && dayTrunc(rhs);
                openings.push_back(op == "+" ? "ORA_ADD(" : days ? "ORA_SUB_DAYS(" : "ORA_SUB(");
                tail += ", " + arith(rhs) + ")";
                ++j;
                continue;
            }
            std::string plain;
            if (op != "/") {
                plain = " " + op + " " + arith(rhs);
            } else if (rhs.kind == Expr::Number && numberToken(rhs.text) != 0.0) {
                std::string lit = exprInner(rhs, sc);
                if (lit.find_first_of(".eE") == std::string::npos) lit += ".0";
                plain = " / " + lit;
            } else {
                endRun();
                openings.push_back("ORA_DIV(");
                tail += ", " + arith(rhs) + ")";
                ++j;
                continue;
            }
            if (!inRun) openings.push_back("(");
            inRun = true;
            tail += plain;
            ++j;
        }
        endRun();
        std::string out;
        for (auto it = openings.rbegin(); it != openings.rend(); ++it) out += *it;
        return out + head + tail;
    }

    std::string exprInner(const Expr& e, const Scope& sc)
    {
        switch (e.kind) {
        case Expr::Column: {
            Resolved r = resolve(e, sc);
            if (r.ref == Ref::Sysdate) return "ORA_SYSDATE()";
            if (r.ref == Ref::User) return "ORA_USER()";
            if (r.ref == Ref::Call) return routineName(r.call, e.begin) + "()";
            return columnSql(r, e.names);
        }
        case Expr::String: return quoteText(e.text);
        case Expr::Number: return e.text[0] == '.' ? "0" + e.text : e.text;
        case Expr::Null: return "NULL";
        case Expr::Param: return d_.paramFunction ? d_.paramFunction + ("(" + param(e.text)) + ")" : typedParam(e.text);
        case Expr::Neg: return "(-" + expr(*e.a[0], sc) + ")";
        case Expr::Binary: return chain(e, sc);
        case Expr::Not: return "(NOT " + expr(*e.a[0], sc) + ")";
        case Expr::And:
        case Expr::Or: {
            std::string s = "(";
            for (size_t i = 0; i < e.a.size(); ++i)
                s += (i ? (e.kind == Expr::And ? " AND " : " OR ") : "") + expr(*e.a[i], sc);
            return s + ")";
        }
        case Expr::Compare:
            return "(" + operand(*e.a[0], *e.a[1], sc) + " " + e.op + " " + operand(*e.a[1], *e.a[0], sc) + ")";
        case Expr::Func: return function(e, sc);
        case Expr::Case: {
            std::string s = "CASE";
            size_t i = 0;
            if (e.hasOperand) s += " " + expr(*e.a[i++], sc);
            size_t end = e.a.size() - (e.hasElse ? 1 : 0);
            for (; i + 1 < end; i += 2) s += " WHEN " + expr(*e.a[i], sc) + " THEN " + loose(*e.a[i + 1], sc);
            if (e.hasElse) s += " ELSE " + loose(*e.a.back(), sc);
            return s + " END";
        }
        case Expr::Subquery: return "(" + select(*e.sub, &sc, nullptr) + ")";
        case Expr::Exists: return "(EXISTS (" + select(*e.sub, &sc, nullptr) + "))";
        case Expr::InList: {
            bool numbers = false;
            for (size_t i = 1; i < e.a.size(); ++i) numbers = numbers || type(*e.a[i], sc) == T::N;
            const Expr& x = *e.a[0];
            std::string left = pgNumberWanted(x, type(x, sc), numbers ? T::N : T::U)
                ? "ORA_TO_NUMBER(" + expr(x, sc) + ")"
                : expr(x, sc);
            std::string s = "(" + left + (e.negated ? " NOT IN (" : " IN (");
            for (size_t i = 1; i < e.a.size(); ++i) s += (i > 1 ? ", " : "") + operand(*e.a[i], *e.a[0], sc);
            return s + "))";
        }
        case Expr::InSub:
            return "(" + expr(*e.a[0], sc) + (e.negated ? " NOT IN (" : " IN (") + select(*e.sub, &sc, nullptr) + "))";
        case Expr::Between:
            return "(" +
                (pgNumberWanted(*e.a[0], type(*e.a[0], sc),
                                type(*e.a[1], sc) == T::N || type(*e.a[2], sc) == T::N ? T::N : T::U)
                     ? "ORA_TO_NUMBER(" + expr(*e.a[0], sc) + ")"
                     : expr(*e.a[0], sc)) +
                (e.negated ? " NOT BETWEEN " : " BETWEEN ") + operand(*e.a[1], *e.a[0], sc) + " AND " +
                operand(*e.a[2], *e.a[0], sc) + ")";
        case Expr::Like: {
            // Oracle has no default escape in a pattern; where the target has
            // one (PostgreSQL's backslash) an empty ESCAPE keeps every
            // character of the pattern literal but % and _.
            auto arg = [&](const Expr& x) { return d_.explicitConversions ? textArg(x, sc) : expr(x, sc); };
            std::string s = "(" + arg(*e.a[0]) + (e.negated ? " NOT LIKE " : " LIKE ") + arg(*e.a[1]);
            if (e.a.size() > 2)
                s += " ESCAPE " + arg(*e.a[2]);
            else if (d_.defaultLikeEscape)
                s += std::string(" ESCAPE ") + d_.defaultLikeEscape;
            return s + ")";
        }
        case Expr::IsNull: {
            // Only whether it is NULL counts: on PostgreSQL a parameter of no
            // known kind (a NULL without a type) needs one, or the server
            // cannot prepare the statement.
            const Expr& x = *e.a[0];
            const std::string v =
                d_.explicitConversions && x.kind == Expr::Param && paramKind(x.text) == ValueKind::Unknown
                ? "CAST(" + param(x.text) + " AS text)"
                : expr(x, sc);
            return "(" + v + (e.negated ? " IS NOT NULL)" : " IS NULL)");
        }
        }
        return "NULL";
    }

    std::string args(const Expr& e, const Scope& sc, size_t from = 0)
    {
        std::string s;
        for (size_t i = from; i < e.a.size(); ++i) s += (i > from ? ", " : "") + expr(*e.a[i], sc);
        return s;
    }
    [[noreturn]] void argError(const Expr& e) const
    {
        throw db::Error("ORA-00909: invalid number of arguments at position " + std::to_string(e.begin + 1));
    }
    void arity(const Expr& e, size_t lo, size_t hi) const
    {
        if (e.star || e.a.size() < lo || e.a.size() > hi) argError(e);
    }

    // A result of DECODE, converted to the type of the first result as
    // Oracle does (a bare parameter on PostgreSQL takes its type from there).
    std::string decodeResult(const Expr& r, T res, const Scope& sc)
    {
        T t = type(r, sc);
        if (res == T::N && t != T::N && r.kind != Expr::Null) return "ORA_TO_NUMBER(" + expr(r, sc) + ")";
        if (res == T::S && t != T::S && t != T::U && r.kind != Expr::Null) return toText(r, sc);
        if (res == T::S && r.kind == Expr::Param) return "ORA_TO_CHAR(" + expr(r, sc) + ")";
        return loose(r, sc);
    }

    // Every search value of the DECODE is the NULL literal.
    static bool onlyNullSearch(const Expr& e)
    {
        for (size_t i = 1; i + 1 < e.a.size(); i += 2)
            if (e.a[i]->kind != Expr::Null) return false;
        return true;
    }
    // DECODE(x, NULL, a[, b]) written as a CASE on `isNull`, the test that x
    // is NULL or the empty text.
    std::string decodeOnNull(const Expr& e, const std::string& isNull, T res, const Scope& sc)
    {
        const bool hasDefault = (e.a.size() - 1) % 2 == 1;
        return "CASE WHEN " + isNull + " THEN " + decodeResult(*e.a[2], res, sc) + " ELSE " +
            (hasDefault ? decodeResult(*e.a.back(), res, sc) : std::string("NULL")) + " END";
    }

    // What both spellings of DECODE start from: the value, the first search
    // value, how many search/result pairs follow, whether a default ends
    // them, the kind the search values are compared as and the results'.
    struct DecodeArgs {
        const Expr& x;
        const Expr& first;
        size_t pairs;
        bool hasDefault;
        T cmp, res;
    };
    DecodeArgs decodeArgs(const Expr& e, const Scope& sc)
    {
        const Expr& first = *e.a[1];
        return {*e.a[0],
                first,
                (e.a.size() - 1) / 2,
                (e.a.size() - 1) % 2 == 1,
                first.kind == Expr::Null ? T::S : type(first, sc),
                type(*e.a[2], sc)};
    }
    // A value written as it stands: a column, a parameter or a literal.
    static bool decodeLeaf(const Expr& v)
    {
        return v.kind == Expr::Column || v.kind == Expr::Param || v.kind == Expr::String || v.kind == Expr::Number ||
            v.kind == Expr::Null;
    }

    // PostgreSQL: the same CASE on a key, with typed stand-ins for NULL
    // (ora_decode_key maps NULL and '' to a value of the key's type that no
    // real value of the ERP takes).
    std::string pgDecode(const Expr& e, const Scope& sc)
    {
        const DecodeArgs d = decodeArgs(e, sc);
        auto result = [&](const Expr& r) { return decodeResult(r, d.res, sc); };
        std::string s;
        if (onlyNullSearch(e) && decodeLeaf(d.x)) {
            // DECODE(x, NULL, a, b): only whether x is NULL (or '') counts,
            // so x keeps its own type
            auto value = [&] {
                if (d.x.kind == Expr::Param && paramKind(d.x.text) == ValueKind::Unknown)
                    return "CAST(" + param(d.x.text) + " AS text)";
                return expr(d.x, sc);
            };
            return decodeOnNull(e, value() + " IS NULL OR CAST(" + value() + " AS text) = ''", d.res, sc);
        }
        if (d.cmp == T::U && !decodeLeaf(d.first)) {
            s = "CASE ORA_DECODE_INDEX(" + expr(d.x, sc) + ", VARIADIC ARRAY[";
            for (size_t i = 0; i < d.pairs; ++i) s += (i ? ", " : "") + expr(*e.a[1 + 2 * i], sc);
            s += "])";
            for (size_t i = 0; i < d.pairs; ++i)
                s += " WHEN " + std::to_string(i + 1) + " THEN " + result(*e.a[2 + 2 * i]);
        } else {
            auto key = [&](const Expr& v) -> std::string {
                if (v.kind == Expr::Null) {
                    switch (d.cmp) {
                    case T::N: return "ORA_DECODE_KEY(CAST(NULL AS numeric))";
                    case T::S: return "ORA_DECODE_KEY(CAST(NULL AS text))";
                    case T::D: return "ORA_DECODE_KEY(CAST(NULL AS timestamp))";
                    case T::U: break;
                    }
                    return "ORA_DECODE_KEY(NULL, " + expr(d.first, sc) + ")";
                }
                if (d.cmp == T::N) {
                    if (v.kind == Expr::Number) return expr(v, sc);
                    return "ORA_DECODE_KEY(" + toNumber(v, sc) + ")";
                }
                if (d.cmp == T::S) return "ORA_DECODE_KEY(" + textArg(v, sc) + ")";
                if (d.cmp == T::D)
                    return "ORA_DECODE_KEY(" +
                        (v.kind == Expr::String || type(v, sc) == T::S ? "ORA_TO_DATE(" + expr(v, sc) + ")"
                                                                       : expr(v, sc)) +
                        ")";
                return "ORA_DECODE_KEY(" + expr(v, sc) + ", " + expr(d.first, sc) + ")";
            };
            s = "CASE " + key(d.x);
            for (size_t i = 0; i < d.pairs; ++i)
                s += " WHEN " + key(*e.a[1 + 2 * i]) + " THEN " + result(*e.a[2 + 2 * i]);
        }
        if (d.hasDefault) s += " ELSE " + result(*e.a.back());
        return s + " END";
    }

    std::string decode(const Expr& e, const Scope& sc)
    {
        if (e.a.size() < 3) argError(e);
        if (d_.explicitConversions) return pgDecode(e, sc);
        const DecodeArgs d = decodeArgs(e, sc);
        auto result = [&](const Expr& r) { return decodeResult(r, d.res, sc); };
        // The value is written once, as the operand of a CASE: each search
        // value is then evaluated only when its turn comes, as in Oracle.
        // ORA_DECODE_KEY turns NULL (and the empty text) into a value that
        // only another NULL turns into, so NULL matches NULL.
        static const std::string kNullKey = "X'00DEC0DE00'";
        std::string s;
        if (onlyNullSearch(e) && decodeLeaf(d.x)) {
            // DECODE(x, NULL, a, b): whether x is NULL or the empty text, asked
            // without converting x (a number never is the empty text)
            const std::string v = expr(d.x, sc);
            return decodeOnNull(e, v + " IS NULL OR " + v + " = ''", d.res, sc);
        }
        if (d.cmp == T::U && !decodeLeaf(d.first)) {
            // converted as the first search value's kind dictates, which is
            // worked out once: every search value is evaluated up front
            s = "CASE ORA_DECODE_INDEX(" + expr(d.x, sc);
            for (size_t i = 0; i < d.pairs; ++i) s += ", " + expr(*e.a[1 + 2 * i], sc);
            s += ")";
            for (size_t i = 0; i < d.pairs; ++i)
                s += " WHEN " + std::to_string(i + 1) + " THEN " + result(*e.a[2 + 2 * i]);
        } else {
            const std::string kind = d.cmp == T::U ? ", " + expr(d.first, sc) : std::string();
            auto key = [&](const Expr& v, bool isValue) -> std::string {
                if (v.kind == Expr::Null) return kNullKey;
                if (d.cmp == T::N) {
                    if (v.kind == Expr::Number) return expr(v, sc);
                    return "ORA_DECODE_KEY(" + toNumber(v, sc) + ")";
                }
                if (d.cmp == T::S) return "ORA_DECODE_KEY(" + toText(v, sc) + ")";
                if (d.cmp == T::D)
                    return "ORA_DECODE_KEY(" +
                        (!isValue && v.kind == Expr::String ? "ORA_TO_DATE(" + expr(v, sc) + ")" : expr(v, sc)) + ")";
                return "ORA_DECODE_KEY(" + expr(v, sc) + kind + ")";
            };
            s = "CASE " + key(d.x, true);
            for (size_t i = 0; i < d.pairs; ++i)
                s += " WHEN " + key(*e.a[1 + 2 * i], false) + " THEN " + result(*e.a[2 + 2 * i]);
        }
        if (d.hasDefault) s += " ELSE " + result(*e.a.back());
        return s + " END";
    }

    std::string looseArgs(const Expr& e, const Scope& sc)
    {
        std::string s;
        for (size_t i = 0; i < e.a.size(); ++i) s += (i ? ", " : "") + loose(*e.a[i], sc);
        return s;
    }

    // PostgreSQL: arguments of a dialect function by kind: t text, n number,
    // anything else as it stands.
    std::string kindArgs(const Expr& e, const Scope& sc, const char* kinds)
    {
        std::string s;
        const size_t nk = std::char_traits<char>::length(kinds);
        for (size_t i = 0; i < e.a.size(); ++i) {
            char k = i < nk ? kinds[i] : '?';
            const Expr& a = *e.a[i];
            s += (i ? ", " : "") + (k == 't' ? textArg(a, sc) : k == 'n' ? numberArg(a, sc) : expr(a, sc));
        }
        return s;
    }

    // ROUTINE(alias.KEY) over a row of an object for which the database
    // declares a faster form: that form over the same row, translated in the
    // call's scope ("" when not such a call, or when the form does not parse).
    std::string routineForm(const Expr& e, const Scope& sc)
    {
        if (options_.routineForms.empty() || e.star || e.a.size() != 1 || e.a[0]->kind != Expr::Column) return {};
        const Resolved r = resolve(*e.a[0], sc);
        if (r.ref != Ref::Column || !r.source || r.source->table.empty() || r.source->alias.empty()) return {};
        std::string routine, object;
        for (size_t i = 0; i < e.names.size(); ++i) routine += (i ? "." : "") + upperText(e.names[i].text);
        for (size_t i = 0; i < r.source->table.size(); ++i) object += (i ? "." : "") + r.source->table[i];
        for (const RoutineForm& k : options_.routineForms) {
            if (k.routine != routine || k.object != object || k.keyColumn != r.column) continue;
            ExprP form = parsedForm(k.form);
            if (!form) return {};
            return expr(*overRow(*form, r.source->alias), sc);
        }
        return {};
    }
    // The expression of a form (null when it does not parse as one
    // expression without subqueries).
    ExprP parsedForm(const std::string& text)
    {
        auto it = forms_.find(text);
        if (it != forms_.end()) return it->second;
        ExprP e;
        try {
            StatementP st = ast::parse("SELECT " + text + " FROM DUAL");
            if (st->kind == Statement::Query && st->select && st->select->items.size() == 1 &&
                st->select->compound.empty() && st->select->items[0].expr && !hasSubquery(*st->select->items[0].expr))
                e = st->select->items[0].expr;
        } catch (const Error&) {
        }
        return forms_[text] = e;
    }
    static bool hasSubquery(const Expr& e)
    {
        if (e.sub) return true;
        for (const ExprP& a : e.a)
            if (a && hasSubquery(*a)) return true;
        return false;
    }
    // A copy of a form with its ROW columns qualified by `alias`.
    static ExprP overRow(const Expr& e, const std::string& alias)
    {
        auto c = std::make_shared<Expr>(e);
        if (c->kind == Expr::Column && c->names.size() == 2 && !c->names[0].quoted && c->names[0].text == "ROW")
            c->names[0] = Name{alias, true};
        for (ExprP& a : c->a)
            if (a) a = overRow(*a, alias);
        return c;
    }

    std::string function(const Expr& e, const Scope& sc)
    {
        if (e.names.size() > 1) {
            if (std::string form = routineForm(e, sc); !form.empty()) return form;
        }
        if (e.names.size() > 1)
            return routineName(e.names, e.begin) + "(" + (d_.explicitConversions ? looseArgs(e, sc) : args(e, sc)) +
                ")";
        std::string f = funcName(e);
        if (f.empty())
            return quoteIdent(e.names[0].text) + "(" + (d_.explicitConversions ? looseArgs(e, sc) : args(e, sc)) + ")";
        if (isAggregate(f)) {
            if (e.star) return f + "(*)";
            return f + "(" + (e.distinct ? "DISTINCT " : "") + args(e, sc) + ")";
        }
        if (e.star) argError(e);
        if (f == "DECODE") return decode(e, sc);
        if (f == "NVL") {
            arity(e, 2, 2);
            if (d_.explicitConversions) {
                // Oracle converts the second value to the first one's type
                const Expr& a0 = *e.a[0];
                const Expr& a1 = *e.a[1];
                switch (type(a0, sc)) {
                case T::S: return "COALESCE(" + expr(a0, sc) + ", " + textArg(a1, sc) + ")";
                case T::N: return "COALESCE(" + expr(a0, sc) + ", " + numberArg(a1, sc) + ")";
                case T::D:
                    return "COALESCE(" + expr(a0, sc) + ", " +
                        (a1.kind == Expr::String || type(a1, sc) == T::S ? "ORA_TO_DATE(" + expr(a1, sc) + ")"
                                                                         : expr(a1, sc)) +
                        ")";
                case T::U: break;
                }
                return "COALESCE(" + looseArgs(e, sc) + ")";
            }
            return "IFNULL(" + args(e, sc) + ")";
        }
        if (f == "NVL2") {
            arity(e, 3, 3);
            return "CASE WHEN " + expr(*e.a[0], sc) + " IS NOT NULL THEN " + loose(*e.a[1], sc) + " ELSE " +
                loose(*e.a[2], sc) + " END";
        }
        if (f == "COALESCE") {
            arity(e, 1, 999);
            return e.a.size() == 1 ? expr(*e.a[0], sc)
                                   : "COALESCE(" + (d_.explicitConversions ? looseArgs(e, sc) : args(e, sc)) + ")";
        }
        if (f == "NULLIF") {
            arity(e, 2, 2);
            return "NULLIF(" + (d_.explicitConversions ? looseArgs(e, sc) : args(e, sc)) + ")";
        }
        if (f == "TO_NUMBER") {
            arity(e, 1, 2);
            if (e.a.size() == 1 && type(*e.a[0], sc) == T::N) return expr(*e.a[0], sc);
            return "ORA_TO_NUMBER(" + args(e, sc) + ")";
        }
        if (f == "TO_CHAR") {
            arity(e, 1, 2);
            T t = type(*e.a[0], sc);
            if (t == T::S && e.a.size() == 1) return expr(*e.a[0], sc);
            return std::string(t == T::D ? "ORA_TO_CHAR_DATE(" : "ORA_TO_CHAR(") + args(e, sc) + ")";
        }
        if (f == "TO_DATE") {
            arity(e, 1, 2);
            return "ORA_TO_DATE(" + args(e, sc) + ")";
        }
        if (f == "TRUNC") {
            arity(e, 1, 2);
            T t = type(*e.a[0], sc);
            if (t == T::D || (e.a.size() == 2 && e.a[1]->kind == Expr::String))
                return "ORA_TRUNC_DATE(" + args(e, sc) + ")";
            // PostgreSQL: ORA_TRUNC takes numbers and dates (a column's type is the server's to know)
            if (d_.explicitConversions) return "ORA_TRUNC(" + kindArgs(e, sc, "?n") + ")";
            if (e.a.size() == 1) return "CAST(" + expr(*e.a[0], sc) + " AS INTEGER)";
            return "ORA_TRUNC(" + args(e, sc) + ")";
        }
        if (f == "ROUND") {
            arity(e, 1, 2);
            if (d_.explicitConversions) return "ORA_ROUND(" + kindArgs(e, sc, "?n") + ")";
            if (type(*e.a[0], sc) == T::D && e.a.size() == 1) return "ORA_TRUNC_DATE(" + expr(*e.a[0], sc) + " + 0.5)";
            return "ORA_ROUND(" + args(e, sc) + ")";
        }
        if (const Function* fn = oracleFunction(f)) {
            arity(e, fn->oracleMin, fn->oracleMax);
            if (!d_.explicitConversions) return fn->name + ("(" + args(e, sc)) + ")";
            const std::string name = postgresName(*fn);
            if (std::string_view(fn->postgresArgs) == "*") return name + "(VARIADIC ARRAY[" + looseArgs(e, sc) + "])";
            return name + "(" + kindArgs(e, sc, fn->postgresArgs) + ")";
        }
        // a routine of the database itself
        return f + "(" + args(e, sc) + ")";
    }

    // ---- queries
    Scope sourcesOf(const Select& s, const Scope* parent) const
    {
        Scope sc;
        sc.parent = parent;
        for (auto& f : s.from) {
            Source src;
            if (f.sub) {
                src.alias = f.alias;
                Scope inner = sourcesOf(*f.sub, parent);
                for (auto& it : f.sub->items)
                    if (it.expr) src.columnTypes[itemName(it)] = type(*it.expr, inner);
            } else {
                for (auto& n : f.table) src.table.push_back(upperText(n.text));
                src.alias = f.alias.empty() ? f.table.back().text : f.alias;
            }
            sc.sources.push_back(src);
        }
        return sc;
    }

    static bool isDual(const FromItem& f)
    {
        if (f.sub || !f.alias.empty()) return false;
        const auto& t = f.table;
        return (t.size() == 1 && !t[0].quoted && t[0].text == "DUAL") ||
            (t.size() == 2 && t[0].text == "SYS" && t[1].text == "DUAL");
    }

    // The name Oracle reports for a select item.
    std::string itemName(const SelectItem& it) const
    {
        if (!it.alias.empty()) return it.alias;
        const Expr& e = *it.expr;
        if (e.kind == Expr::Column) {
            if (e.names.size() == 1 && !e.names[0].quoted &&
                (e.names[0].text == "SYSDATE" || e.names[0].text == "USER"))
                return e.names[0].text;
            if (!isSchema(e.names[0]) || e.names.size() >= 3) return e.names.back().text;
        }
        std::string r;
        char q = 0;
        for (size_t i = it.begin; i < it.end && i < text_.size(); ++i) {
            char c = text_[i];
            if (q) {
                r += c;
                if (c == q) q = 0;
            } else if (c == '\'' || c == '"') {
                q = c;
                r += c;
            } else if (!std::isspace((unsigned char)c)) {
                r += text::upperAscii(c);
            }
        }
        return r;
    }

    // Qualifiers of the columns of a conjunct: those marked (+) and the others.
    void qualifiers(const Expr& e, const Scope& sc, std::set<int>& outer, std::set<int>& other, bool& unqualified) const
    {
        if (e.kind == Expr::Column) {
            Resolved r = resolve(e, sc);
            if (r.ref != Ref::Column) return;
            int idx = -1;
            for (size_t i = 0; i < sc.sources.size(); ++i)
                if (r.source == &sc.sources[i]) idx = (int)i;
            if (idx < 0) {
                if (!r.source) {
                    if (e.outer)
                        throw db::Error("ORA-00918: outer-joined column must name its table at position " +
                                        std::to_string(e.begin + 1));
                    unqualified = true;
                }
                return;
            }
            (e.outer ? outer : other).insert(idx);
            return;
        }
        for (auto& a : e.a) qualifiers(*a, sc, outer, other, unqualified);
    }

    std::string fromItemSql(const FromItem& f, const Source& src, const Scope& sc)
    {
        if (f.sub) {
            std::string s = "(" + select(*f.sub, sc.parent, nullptr) + ")";
            // PostgreSQL 15 wants a name for every subquery in FROM
            if (src.alias.empty() && d_.subqueryNeedsAlias)
                return s + " AS " + quoteIdent("_S" + std::to_string(++subqueryAliases_));
            return src.alias.empty() ? s : s + " AS " + quoteIdent(src.alias);
        }
        return tableRef(f.table) + " AS " + quoteIdent(src.alias);
    }

    static bool isRownum(const Expr& e)
    {
        return e.kind == Expr::Column && e.names.size() == 1 && !e.names[0].quoted && e.names[0].text == "ROWNUM";
    }
    static bool hasAggregate(const Expr& e)
    {
        if (e.kind == Expr::Func && isAggregate(funcName(e))) return true;
        for (auto& a : e.a)
            if (hasAggregate(*a)) return true;
        return false; // subqueries count their own rows
    }
    [[noreturn]] static void rownumRefused(const Expr& e)
    {
        throw db::Error("ORA-03001: unimplemented feature: this use of ROWNUM at position " +
                        std::to_string(e.begin + 1));
    }
    // A condition ROWNUM <= n, ROWNUM < n or ROWNUM = 1 (n a number or a
    // parameter) of a query core: Oracle numbers the rows as it finds them,
    // so the condition is the core's LIMIT.
    bool rownumLimit(const Expr& c, std::string& limit)
    {
        if (c.kind != Expr::Compare || !(isRownum(*c.a[0]) || isRownum(*c.a[1]))) return false;
        std::string op = c.op;
        const Expr* n = c.a[1].get();
        if (!isRownum(*c.a[0])) {
            n = c.a[0].get();
            op = op == "<" ? ">" : op == "<=" ? ">=" : op == ">" ? "<" : op == ">=" ? "<=" : op;
        }
        const bool negative = n->kind == Expr::Neg && n->a[0]->kind == Expr::Number;
        if (negative) n = n->a[0].get();
        if (isRownum(*n) || (n->kind != Expr::Number && n->kind != Expr::Param)) rownumRefused(c);
        if (n->kind == Expr::Number) {
            const double v = (negative ? -1 : 1) * numberToken(n->text);
            double rows;
            if (op == "<=")
                rows = std::floor(v);
            else if (op == "<")
                rows = std::ceil(v) - 1;
            else if (op == "=")
                rows = v == 1 ? 1 : 0;
            else
                rownumRefused(c);
            rows = std::max(0.0, std::min(rows, 9e18));
            limit = std::to_string(static_cast<long long>(rows));
            return true;
        }
        if (op != "<=" && op != "<") rownumRefused(c);
        const std::string v = d_.explicitConversions ? "CAST(" + param(n->text) + " AS numeric)" : expr(*n, Scope{});
        limit = op == "<=" ? d_.limitAtMostOpen + v + d_.limitAtMostClose : d_.limitBelowOpen + v + d_.limitBelowClose;
        return true;
    }

    std::string core(const Select& s, const Scope* parent, SqlStatement* top, bool first, bool alone = true)
    {
        Scope sc = sourcesOf(s, parent);
        std::string out = s.distinct ? "SELECT DISTINCT " : "SELECT ";
        bool star = false;
        for (size_t i = 0; i < s.items.size(); ++i) {
            const SelectItem& it = s.items[i];
            if (i) out += ", ";
            if (it.star) {
                star = true;
                if (it.starQualifier.empty()) {
                    out += "*";
                } else {
                    const Source* src =
                        it.starQualifier.size() == 1 ? findAlias(it.starQualifier[0].text, sc) : nullptr;
                    if (!src) src = findTable(it.starQualifier, sc);
                    out += (src ? quoteIdent(src->alias) : tableRef(it.starQualifier)) + ".*";
                }
                continue;
            }
            std::string name = itemName(it);
            // a bare parameter keeps its bound type
            out +=
                (it.expr->kind == Expr::Param ? param(it.expr->text) : expr(*it.expr, sc)) + " AS " + quoteIdent(name);
            if (top && first) {
                T t = type(*it.expr, sc);
                top->columnNames.push_back(name);
                top->columnHints.push_back(it.expr->kind == Expr::Param ? FieldType::Unknown // its bound type
                                               : t == T::D              ? dateKind(*it.expr)
                                               : t == T::S              ? FieldType::String
                                                                        : FieldType::Unknown);
                top->columnParams.push_back(it.expr->kind == Expr::Param ? it.expr->text : std::string());
            }
        }
        if (top && first && star) {
            top->columnNames.clear();
            top->columnHints.clear();
            top->columnParams.clear();
        }

        // WHERE conjuncts; those with (+) become the ON of their outer table
        std::vector<const Expr*> conj;
        std::function<void(const Expr&)> split = [&](const Expr& e) {
            if (e.kind == Expr::And)
                for (auto& a : e.a) split(*a);
            else
                conj.push_back(&e);
        };
        if (s.where) split(*s.where);
        size_t nsrc = s.from.size();
        std::vector<std::vector<const Expr*>> on(nsrc);
        std::vector<std::set<int>> deps(nsrc);
        std::vector<bool> isOuter(nsrc, false);
        std::vector<const Expr*> where;
        std::string limit;
        for (const Expr* c : conj) {
            if (rownumLimit(*c, limit)) {
                // before grouping, sorting or joining another query's rows: not a LIMIT
                bool aggregates = false;
                for (auto& it : s.items) aggregates = aggregates || (it.expr && hasAggregate(*it.expr));
                if (!alone || !s.groupBy.empty() || s.having || aggregates) rownumRefused(*c);
                continue;
            }
            std::set<int> outer, other;
            bool unq = false;
            qualifiers(*c, sc, outer, other, unq);
            if (outer.empty()) {
                where.push_back(c);
                continue;
            }
            if (outer.size() > 1)
                throw db::Error("ORA-01468: a predicate may reference only one outer-joined table at position " +
                                std::to_string(c->begin + 1));
            int t = *outer.begin();
            if (other.count(t))
                throw db::Error("ORA-01416: two tables cannot be outer-joined to each other at position " +
                                std::to_string(c->begin + 1));
            isOuter[t] = true;
            on[t].push_back(c);
            deps[t].insert(other.begin(), other.end());
        }
        std::vector<int> order;
        std::vector<bool> placed(nsrc, false);
        for (size_t i = 0; i < nsrc; ++i)
            if (!isOuter[i]) {
                order.push_back((int)i);
                placed[i] = true;
            }
        while (order.size() < nsrc) {
            bool progress = false;
            for (size_t i = 0; i < nsrc; ++i) {
                if (placed[i]) continue;
                bool ready = std::all_of(deps[i].begin(), deps[i].end(), [&](int d) { return placed[d]; });
                if (!ready) continue;
                order.push_back((int)i);
                placed[i] = true;
                progress = true;
                break;
            }
            if (!progress) throw db::Error("ORA-01416: two tables cannot be outer-joined to each other");
        }
        std::string from;
        bool any = false;
        for (int i : order) {
            const FromItem& f = s.from[i];
            if (isDual(f)) continue;
            std::string item = fromItemSql(f, sc.sources[i], sc);
            if (isOuter[i]) {
                if (!any) throw db::Error("ORA-01417: a table may be outer joined to at most one other table");
                std::string cond;
                for (size_t k = 0; k < on[i].size(); ++k) cond += (k ? " AND " : "") + expr(*on[i][k], sc);
                from += " LEFT JOIN " + item + " ON " + cond;
            } else if (f.join == FromItem::Comma) {
                // PostgreSQL binds a JOIN tighter than a comma: a later join's
                // condition sees the earlier tables only when every item is
                // joined left to right
                const bool anyJoin = d_.crossJoinAfterJoins &&
                    (std::find(isOuter.begin(), isOuter.end(), true) != isOuter.end() ||
                     std::any_of(s.from.begin(), s.from.end(),
                                 [](const FromItem& x) { return x.join != FromItem::Comma; }));
                from += (any ? (anyJoin ? " CROSS JOIN " : ", ") : "") + item;
            } else {
                from +=
                    std::string(f.join == FromItem::Left ? " LEFT JOIN " : " JOIN ") + item + " ON " + expr(*f.on, sc);
            }
            any = true;
        }
        if (any) out += " FROM " + from;
        if (!where.empty()) {
            out += " WHERE ";
            for (size_t k = 0; k < where.size(); ++k) out += (k ? " AND " : "") + expr(*where[k], sc);
        }
        if (!s.groupBy.empty()) {
            out += " GROUP BY ";
            for (size_t k = 0; k < s.groupBy.size(); ++k) {
                const Expr& g = *s.groupBy[k];
                std::string gs = expr(g, sc);
                // a bare name groups by the source column, never by a select alias
                if (g.kind == Expr::Column && g.names.size() == 1 && sc.sources.size() == 1 &&
                    !sc.sources[0].alias.empty() && resolve(g, sc).ref == Ref::Column)
                    gs = quoteIdent(sc.sources[0].alias) + "." + gs;
                out += (k ? ", " : "") + gs;
            }
        }
        if (s.having) out += " HAVING " + expr(*s.having, sc);
        if (!limit.empty()) out += " LIMIT " + limit;
        return out;
    }

    std::string select(const Select& s, const Scope* parent, SqlStatement* top)
    {
        const bool alone = s.compound.empty() && s.orderBy.empty();
        std::string out = core(s, parent, top, true, alone);
        for (auto& [op, part] : s.compound) out += " " + op + " " + core(*part, parent, top, false, false);
        if (!s.orderBy.empty()) {
            Scope sc = sourcesOf(s, parent);
            out += " ORDER BY ";
            for (size_t k = 0; k < s.orderBy.size(); ++k) {
                const OrderItem& o = s.orderBy[k];
                out += (k ? ", " : "") + expr(*o.expr, s.compound.empty() ? sc : Scope{});
                if (o.desc) out += " DESC";
                int nulls = o.nulls ? o.nulls : (o.desc ? 1 : 2);
                out += nulls == 1 ? " NULLS FIRST" : " NULLS LAST";
            }
        }
        return out;
    }

    // ---- DML
    Scope tableScope(const Statement& st) const
    {
        Scope sc;
        Source src;
        for (auto& n : st.table) src.table.push_back(upperText(n.text));
        src.alias = st.alias.empty() ? st.table.back().text : st.alias;
        sc.sources.push_back(src);
        return sc;
    }
    std::string insert(const Statement& st)
    {
        std::string s = "INSERT INTO " + tableRef(st.table);
        if (!st.columns.empty()) {
            s += " (";
            for (size_t i = 0; i < st.columns.size(); ++i) s += (i ? ", " : "") + quoteIdent(st.columns[i].text);
            s += ")";
        }
        Scope root;
        if (st.select) return s + " " + select(*st.select, &root, nullptr);
        s += " VALUES (";
        for (size_t i = 0; i < st.values.size(); ++i) s += (i ? ", " : "") + loose(*st.values[i], root);
        return s + ")";
    }
    std::string update(const Statement& st)
    {
        Scope sc = tableScope(st);
        std::string s = "UPDATE " + tableRef(st.table) + " AS " + quoteIdent(sc.sources[0].alias) + " SET ";
        for (size_t i = 0; i < st.columns.size(); ++i)
            s += (i ? ", " : "") + quoteIdent(st.columns[i].text) + " = " + loose(*st.values[i], sc);
        if (st.where) s += " WHERE " + expr(*st.where, sc);
        return s;
    }
    std::string del(const Statement& st)
    {
        Scope sc = tableScope(st);
        std::string s = "DELETE FROM " + tableRef(st.table) + " AS " + quoteIdent(sc.sources[0].alias);
        if (st.where) s += " WHERE " + expr(*st.where, sc);
        return s;
    }
};

} // namespace

namespace {

void wipeText(std::string& s)
{
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

} // namespace

bool Translation::holdsSecret() const
{
    return std::any_of(statements.begin(), statements.end(), [](const SqlStatement& s) { return s.holdsSecret; });
}

void Translation::wipe()
{
    for (auto& s : statements) {
        wipeText(s.sql);
        for (auto& v : s.extraValues) wipeText(v);
        s.extraValues.clear();
    }
    statements.clear();
}

std::string optionsKey(const Options& options)
{
    std::string key;
    for (const auto& s : options.schemas) key += s + ",";
    key += ";";
    for (const auto& s : options.sessionObjects) key += s + ",";
    key += ";";
    for (const auto& k : options.routineForms)
        key += k.routine + "(" + k.object + "." + k.keyColumn + ")=" + k.form + ";";
    return key;
}

Translation translate(const std::string& oracleSql, const Options& options)
{
    ast::StatementP st = ast::parse(oracleSql);
    // the parse of a password is cleared as soon as the text is written
    struct Wipe {
        ast::Statement& st;
        ~Wipe() { wipeText(st.password); }
    } wipe{*st};
    Gen gen(oracleSql, options);
    Translation t;
    if (st->kind == ast::Statement::Block) {
        for (auto& inner : st->body)
            if (inner->kind != ast::Statement::Nothing) t.statements.push_back(gen.run(*inner));
        return t;
    }
    t.statements.push_back(gen.run(*st));
    t.returnsRows = t.statements.back().returnsRows;
    return t;
}

} // namespace db::oracle
