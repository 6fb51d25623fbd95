// Tokenizer and parser of the Oracle dialect.
#include "db/oracle/ast_p.h"

#include "db/db.h"
#include "text/strings.h"

#include <cctype>
#include <set>

namespace db::oracle::ast {
namespace {

// Turns the text of one Oracle statement, or of a BEGIN ... END block of statements, into the
// syntax tree declared in ast_p.h. The text is first split completely into tokens, ending with an
// End token; a recursive descent parser then walks them with one index, each grammar method
// consuming what it recognises and leaving the rest to its caller. Expressions descend from OR
// through AND, NOT, predicates, additive and multiplicative runs to primaries, so precedence is
// the order of the calls. Nodes carry byte offsets into the source text. Any refusal is thrown as
// db::Error with an ORA code and a position.
enum class Tk { End, Ident, QIdent, String, Number, Param, Op, OuterMark };

// pos and end are byte offsets into the statement, end exclusive. They cover the source spelling,
// quotes included, while text holds the decoded form, so the two lengths can differ: 'it''s' spans
// 7 bytes and has a text of 4.
struct Token {
    Tk kind = Tk::End;
    std::string text; // Ident: upper case; QIdent/String: content; Op: symbol
    size_t pos = 0, end = 0;
};

// Offsets are counted from 0 inside the parser and from 1 in the message: an error on the first
// byte reads "at position 1".
[[noreturn]] void fail(const std::string& code, size_t pos)
{
    throw db::Error(code + " at position " + std::to_string(pos + 1));
}

// Bytes from 0x80 up count as letters, so names in UTF-8 pass without being decoded. The parameter
// is unsigned char because isalpha is undefined for negative values. Digits, _, $ and # may
// continue a name but not begin one.
bool identStart(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool identChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

std::string upper(const std::string& s) { return text::toUpperAscii(s); }

// Scans left to right, one token per turn of the outer loop. Each branch must leave i just past
// what it read, because the next token starts there. The result is never empty: its last element
// is the End token, which the parser relies on as a stop.
std::vector<Token> tokenize(const std::string& s)
{
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    // Looks ahead without moving i. It passes blanks but not comments, so "( + )" is still an
    // outer join mark while one with a comment inside is not.
    auto skipBlank = [&](size_t k) {
        while (k < n && std::isspace((unsigned char)s[k])) ++k;
        return k;
    };
    while (true) {
        // blanks and comments
        while (i < n) {
            if (std::isspace((unsigned char)s[i])) {
                ++i;
                continue;
            }
            // Tested before operators, so two minus signs in a row always open a comment: 1--1 is
            // the number 1 followed by a comment. The newline itself is left for the blank test
            // above.
            if (s[i] == '-' && i + 1 < n && s[i + 1] == '-') {
                while (i < n && s[i] != '\n') ++i;
                continue;
            }
            if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
                size_t j = s.find("*/", i + 2);
                if (j == std::string::npos) fail("ORA-01742: comment not properly terminated", i);
                i = j + 2;
                continue;
            }
            break;
        }
        Token t;
        t.pos = i;
        // End sits at the length of the text, which gives errors about a statement that stops too
        // early a position to report.
        if (i >= n) {
            t.end = n;
            out.push_back(t);
            break;
        }
        unsigned char c = (unsigned char)s[i];
        // Strings and quoted identifiers share this loop and differ in the closing character. A
        // doubled quote stands for one: "a""b" gives a"b. The content keeps its case, unlike a
        // bare identifier.
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            std::string v;
            while (true) {
                if (j >= n)
                    fail(c == '\'' ? "ORA-01756: quoted string not properly terminated"
                                   : "ORA-01740: missing double quote in identifier",
                         i);
                if ((unsigned char)s[j] == c) {
                    if (j + 1 < n && (unsigned char)s[j + 1] == c) {
                        v += (char)c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                v += s[j++];
            }
            t.kind = c == '\'' ? Tk::String : Tk::QIdent;
            // An empty string literal is allowed here, and primary() turns it into NULL; only an
            // empty identifier is refused.
            if (t.kind == Tk::QIdent && v.empty()) fail("ORA-01741: illegal zero-length identifier", i);
            t.text = v;
            i = j + 1;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)s[i + 1]))) {
            // No sign is read here: -5 is an operator and the number 5, joined by unary().
            size_t j = i;
            while (j < n && std::isdigit((unsigned char)s[j])) ++j;
            // A dot followed by a second dot is not part of the number, so 1..3 begins with the
            // number 1 and not with "1.".
            if (j < n && s[j] == '.' && !(j + 1 < n && s[j + 1] == '.')) {
                ++j;
                while (j < n && std::isdigit((unsigned char)s[j])) ++j;
            }
            // The exponent is taken only if at least one digit follows it. 1e5 is one number, but
            // in "1e FROM" j stays before the e, which becomes an identifier and so can serve as
            // an alias of 1.
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < n && std::isdigit((unsigned char)s[k])) {
                    while (k < n && std::isdigit((unsigned char)s[k])) ++k;
                    j = k;
                }
            }
            t.kind = Tk::Number;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (identStart(c)) {
            size_t j = i;
            while (j < n && identChar((unsigned char)s[j])) ++j;
            t.kind = Tk::Ident;
            t.text = upper(s.substr(i, j - i));
            i = j;
        } else if (c == ':' && i + 1 < n && (identChar((unsigned char)s[i + 1]))) {
            // The first character may be a digit, so :1 works like :name. Upper-casing makes :id
            // and :ID the same parameter.
            size_t j = i + 1;
            while (j < n && identChar((unsigned char)s[j])) ++j;
            t.kind = Tk::Param;
            t.text = upper(s.substr(i + 1, j - i - 1));
            i = j;
        } else if (c == '(') {
            // Recognising (+) as one token keeps the expression parser from seeing a parenthesis
            // with a sign and no operand. When the closing parenthesis does not follow, as in
            // (+1), nothing has been consumed and a plain "(" is produced.
            size_t k = skipBlank(i + 1);
            if (k < n && s[k] == '+') {
                size_t m = skipBlank(k + 1);
                if (m < n && s[m] == ')') {
                    t.kind = Tk::OuterMark;
                    t.text = "(+)";
                    i = m + 1;
                    // The token is finished here because continue skips the common ending of the
                    // loop.
                    t.end = i;
                    out.push_back(t);
                    continue;
                }
            }
            t.kind = Tk::Op;
            t.text = "(";
            ++i;
        } else {
            // Two-character operators are tried first; otherwise <= would come out as < and =.
            // Near the end of the text compare() sees just the one character left and does not
            // match.
            static const char* two[] = {"||", "<=", ">=", "<>", "!=", "^=", "::"};
            t.kind = Tk::Op;
            for (const char* op : two) {
                if (s.compare(i, 2, op) == 0) {
                    t.text = op;
                    break;
                }
            }
            if (t.text.empty()) {
                if (std::string("+-*/=<>(),.;").find((char)c) == std::string::npos)
                    fail("ORA-00911: invalid character", i);
                t.text = std::string(1, (char)c);
            }
            if (t.text == "::") t.text = ":";
            // The text of "::" has just been shortened to one character although two were read, so
            // its step is written out rather than taken from the text's size.
            i += t.text == ":" ? 2 : t.text.size();
        }
        t.end = i;
        out.push_back(t);
    }
    return out;
}

// Words that a bare identifier may not be where an alias or an operand could stand. Without WHERE
// in it, "FROM t WHERE ..." would take WHERE as the alias of t. Words tested elsewhere but absent
// here, such as FIRST or IDENTIFIED, stay usable as names. Entries must be upper case, as
// identifier tokens are. After a dot the set is not consulted, so t.order is accepted.
const std::set<std::string>& reserved()
{
    static const std::set<std::string> r = {
        "SELECT", "FROM",     "WHERE", "GROUP",  "HAVING", "ORDER",  "BY",   "UNION",   "ALL",     "MINUS", "INTERSECT",
        "AND",    "OR",       "NOT",   "IN",     "IS",     "NULL",   "LIKE", "BETWEEN", "EXISTS",  "CASE",  "WHEN",
        "THEN",   "ELSE",     "END",   "AS",     "ON",     "JOIN",   "LEFT", "RIGHT",   "INNER",   "OUTER", "FULL",
        "CROSS",  "DISTINCT", "SET",   "VALUES", "INTO",   "ASC",    "DESC", "NULLS",   "CONNECT", "START", "WITH",
        "FOR",    "ESCAPE",   "PRIOR", "UPDATE", "DELETE", "INSERT", "BEGIN"};
    return r;
}

// Nesting (parentheses, subqueries, function arguments, NOT and sign
// chains) deeper than this is refused: real statements stay far below it, and
// the parser and the translator recurse once per level.
constexpr int kMaxDepth = 200;

class Parser {
public:
    // The whole text is tokenized before any parsing, so a lexical error late in the statement is
    // reported ahead of a syntax error near its start. Only a reference to sql is kept: the string
    // must outlive the parser.
    explicit Parser(const std::string& sql) : sql_(sql), toks_(tokenize(sql)) { }
    // The tokens of a password are overwritten before they are freed.
    ~Parser()
    {
        if (!secret_) return;
        for (auto& t : toks_) {
            // Writing through volatile keeps the compiler from dropping stores to memory that is
            // about to be freed. Each token is cleared, since none is marked as the password.
            volatile char* p = t.text.data();
            for (size_t i = 0; i < t.text.size(); ++i) p[i] = 0;
        }
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses the one top-level statement, with an optional semicolon after it. Whatever the
    // grammar methods left unconsumed ends up here: a clause this parser does not know, such as
    // CONNECT BY after a table, is refused by the End test instead of being ignored.
    StatementP statement()
    {
        auto st = oneStatement(false);
        accept(";");
        if (cur().kind != Tk::End) fail("ORA-00933: SQL command not properly ended", cur().pos);
        return st;
    }

private:
    const std::string& sql_;
    std::vector<Token> toks_;
    // Index of the current token. It moves past a token only after that token has been recognised,
    // and End is never consumed, so toks_[p_] stays valid.
    size_t p_ = 0;
    int depth_ = 0;
    // Set once a statement carries a password; tells the destructor to clear the tokens.
    bool secret_ = false;

    // One level of nesting for as long as it lives.
    struct Level {
        Parser& p;
        explicit Level(Parser& parser) : p(parser)
        {
            // The depth is taken back before throwing because the destructor does not run for an
            // object whose constructor failed. With a limit of 200, the 201st level is the first
            // one refused.
            if (++p.depth_ > kMaxDepth) {
                --p.depth_;
                fail("ORA-03001: unimplemented feature: nesting deeper than " + std::to_string(kMaxDepth) + " levels",
                     p.cur().pos);
            }
        }
        ~Level() { --p.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    };

    const Token& cur() const { return toks_[p_]; }
    // Clamped to the last token, so looking past the end yields End and callers need no bounds
    // check.
    const Token& peek(size_t k = 1) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }
    // Matches bare identifiers only: "SELECT" in double quotes is a name, never a keyword. kw must
    // be given in upper case.
    bool isKw(const char* kw, size_t k = 0) const
    {
        const Token& t = peek(k);
        return t.kind == Tk::Ident && t.text == kw;
    }
    bool isOp(const char* op) const { return cur().kind == Tk::Op && cur().text == op; }
    // Consumes the current token on a match and leaves everything as it was otherwise. Many calls
    // ignore the result, which is how optional words such as ASC or the FROM of a DELETE are
    // passed over.
    bool accept(const char* opOrKw)
    {
        if ((cur().kind == Tk::Op && cur().text == opOrKw) || isKw(opOrKw)) {
            ++p_;
            return true;
        }
        return false;
    }
    void expectKw(const char* kw, const char* code)
    {
        if (!isKw(kw)) fail(code, cur().pos);
        ++p_;
    }
    void expectClose()
    {
        if (!isOp(")")) fail("ORA-00907: missing right parenthesis", cur().pos);
        ++p_;
    }
    // End offset of the last consumed token. Nodes are closed with it, so their range stops before
    // any blanks or comments that follow.
    size_t lastEnd() const { return p_ > 0 ? toks_[p_ - 1].end : 0; }

    // Accepts any bare identifier, reserved or not; callers for which that matters check
    // reserved() first. The flag in the result tells whether the name was quoted.
    Name nameToken(const char* code = "ORA-00904: invalid identifier")
    {
        const Token& t = cur();
        if (t.kind == Tk::Ident) {
            ++p_;
            return {t.text, false};
        }
        if (t.kind == Tk::QIdent) {
            ++p_;
            return {t.text, true};
        }
        fail(code, t.pos);
    }
    std::vector<Name> dottedName()
    {
        std::vector<Name> v{nameToken()};
        // The dot is consumed only when a name follows it, so for t.* the ".*" is left to
        // selectItem().
        while (isOp(".") && (peek().kind == Tk::Ident || peek().kind == Tk::QIdent)) {
            ++p_;
            v.push_back(nameToken());
        }
        return v;
    }

    // Chooses the statement by its leading keywords. inBlock is true for statements between BEGIN
    // and END: it enables NULL and procedure calls and disables SET ROLE and nested blocks. The
    // terminating semicolon is left to the caller.
    StatementP oneStatement(bool inBlock)
    {
        auto st = std::make_shared<Statement>();
        if (isKw("SELECT") || (isOp("(") && isKw("SELECT", 1))) {
            st->kind = Statement::Query;
            st->select = query();
        } else if (isKw("INSERT")) {
            ++p_;
            expectKw("INTO", "ORA-00925: missing INTO keyword");
            st->kind = Statement::Insert;
            st->table = dottedName();
            if (cur().kind == Tk::Ident && !reserved().count(cur().text)) st->alias = nameToken().text;
            // A parenthesis after the table opens the column list unless SELECT follows it, in
            // which case it belongs to the query that supplies the rows.
            if (isOp("(") && !isKw("SELECT", 1)) {
                ++p_;
                do {
                    // A qualifier is accepted and dropped: t.name is stored as name.
                    st->columns.push_back(dottedName().back());
                } while (accept(","));
                expectClose();
            }
            if (accept("VALUES")) {
                if (!accept("(")) fail("ORA-00926: missing VALUES keyword", cur().pos);
                do {
                    st->values.push_back(expr());
                } while (accept(","));
                expectClose();
            } else if (isKw("SELECT") || isOp("(")) {
                st->select = query();
            } else {
                fail("ORA-00926: missing VALUES keyword", cur().pos);
            }
        } else if (isKw("UPDATE")) {
            ++p_;
            st->kind = Statement::Update;
            st->table = dottedName();
            if ((cur().kind == Tk::Ident && !reserved().count(cur().text)) || cur().kind == Tk::QIdent)
                st->alias = nameToken().text;
            expectKw("SET", "ORA-00971: missing SET keyword");
            do {
                // columns and values grow in step: columns[i] is assigned values[i].
                st->columns.push_back(dottedName().back());
                if (!accept("=")) fail("ORA-00927: missing equal sign", cur().pos);
                st->values.push_back(expr());
            } while (accept(","));
            if (accept("WHERE")) st->where = expr();
        } else if (isKw("DELETE")) {
            ++p_;
            accept("FROM");
            st->kind = Statement::Delete;
            st->table = dottedName();
            if ((cur().kind == Tk::Ident && !reserved().count(cur().text)) || cur().kind == Tk::QIdent)
                st->alias = nameToken().text;
            if (accept("WHERE")) st->where = expr();
        } else if (!inBlock && isKw("SET") && isKw("ROLE", 1)) {
            p_ += 2;
            st->kind = Statement::SetRole;
            st->role = nameToken("ORA-01919: role does not exist").text;
            if (accept("IDENTIFIED")) {
                // Set before the password token is looked at, so the tokens are cleared even when
                // the checks below throw.
                secret_ = true;
                expectKw("BY", "ORA-00924: missing BY keyword");
                const Token& t = cur();
                if (t.kind != Tk::Ident && t.kind != Tk::QIdent && t.kind != Tk::Number)
                    fail("ORA-00988: missing or invalid password(s)", t.pos);
                // a password keeps its case, as the server stores it
                st->password = t.kind == Tk::Ident ? sql_.substr(t.pos, t.end - t.pos) : t.text;
                ++p_;
            }
        } else if (!inBlock && (isKw("BEGIN") || isKw("DECLARE"))) {
            if (isKw("DECLARE")) fail("ORA-06550: declarations are not supported", cur().pos);
            ++p_;
            st->kind = Statement::Block;
            // Stray semicolons are skipped, but a statement must be followed by one, also before
            // END. The End test is needed because the loop otherwise stops only at the END
            // keyword.
            while (!isKw("END")) {
                if (cur().kind == Tk::End) fail("ORA-06550: END expected", cur().pos);
                if (accept(";")) continue;
                st->body.push_back(oneStatement(true));
                if (!accept(";")) fail("ORA-06550: ';' expected", cur().pos);
            }
            ++p_;
        } else if (inBlock && isKw("NULL")) {
            ++p_;
            st->kind = Statement::Nothing;
        } else if (inBlock && (cur().kind == Tk::Ident || cur().kind == Tk::QIdent) && !reserved().count(cur().text)) {
            // A name that starts a statement inside a block is a procedure call. Parentheses are
            // optional, and both "p" and "p()" leave values empty.
            st->kind = Statement::Call;
            st->table = dottedName();
            if (accept("(")) {
                if (!isOp(")")) {
                    do {
                        st->values.push_back(expr());
                    } while (accept(","));
                }
                expectClose();
            }
        } else {
            fail("ORA-00900: invalid SQL statement", cur().pos);
        }
        return st;
    }

    // query: compound of cores with an optional ORDER BY
    SelectP query()
    {
        Level level(*this);
        // The first term is the node returned: the other branches go into its compound list in
        // source order, each with its operator, and the ORDER BY after the last branch is stored
        // on it too. It therefore sorts the whole compound, not the last SELECT.
        SelectP first = selectTerm();
        while (true) {
            std::string op;
            if (isKw("UNION")) {
                ++p_;
                op = accept("ALL") ? "UNION ALL" : "UNION";
            } else if (isKw("MINUS")) {
                ++p_;
                // Oracle's MINUS is stored under its standard SQL name, so users of the tree see
                // EXCEPT.
                op = "EXCEPT";
            } else if (isKw("INTERSECT")) {
                ++p_;
                op = "INTERSECT";
            } else {
                break;
            }
            first->compound.push_back({op, selectTerm()});
        }
        if (isKw("ORDER") && isKw("BY", 1)) {
            p_ += 2;
            do {
                OrderItem o;
                o.expr = expr();
                if (accept("DESC"))
                    o.desc = true;
                else
                    accept("ASC");
                // nulls becomes 1 for NULLS FIRST and 2 for NULLS LAST, and keeps its initial
                // value when the clause is absent.
                if (accept("NULLS")) {
                    if (accept("FIRST"))
                        o.nulls = 1;
                    else if (accept("LAST"))
                        o.nulls = 2;
                    else
                        fail("ORA-00933: SQL command not properly ended", cur().pos);
                }
                first->orderBy.push_back(o);
            } while (accept(","));
        }
        return first;
    }

    SelectP selectTerm()
    {
        if (isOp("(")) {
            ++p_;
            SelectP q = query();
            expectClose();
            // A plain parenthesised SELECT can be returned as it is. One with its own branches or
            // ORDER BY cannot, because query() appends to the node it gets and would merge the two
            // levels. In A MINUS (B UNION C) the second term becomes SELECT * FROM (B UNION C),
            // which keeps the grouping.
            if (q->compound.empty() && q->orderBy.empty()) return q;
            // a parenthesised compound used as one branch: wrap it
            auto w = std::make_shared<Select>();
            SelectItem it;
            it.star = true;
            w->items.push_back(it);
            FromItem f;
            f.sub = q;
            w->from.push_back(f);
            return w;
        }
        expectKw("SELECT", "ORA-00928: missing SELECT keyword");
        auto s = std::make_shared<Select>();
        if (accept("DISTINCT") || accept("UNIQUE"))
            s->distinct = true;
        else
            accept("ALL");
        do {
            s->items.push_back(selectItem());
        } while (accept(","));
        if (accept("FROM")) {
            // FROM may be missing, but then only the end of the query, WHERE, ORDER or a set
            // operator may follow. In "SELECT a b c" b is the alias of a, and c is reported here.
            fromList(*s);
        } else if (!(cur().kind == Tk::End || isOp(")") || isOp(";") || isKw("UNION") || isKw("MINUS") ||
                     isKw("INTERSECT") || isKw("WHERE") || isKw("ORDER"))) {
            fail("ORA-00923: FROM keyword not found where expected", cur().pos);
        }
        if (accept("WHERE")) s->where = expr();
        if (isKw("GROUP") && isKw("BY", 1)) {
            p_ += 2;
            do {
                s->groupBy.push_back(expr());
            } while (accept(","));
        }
        if (accept("HAVING")) s->having = expr();
        return s;
    }

    // begin and end delimit the source text of the item without its alias: end is taken before the
    // alias is read.
    SelectItem selectItem()
    {
        SelectItem it;
        it.begin = cur().pos;
        if (isOp("*")) {
            ++p_;
            it.star = true;
            it.end = lastEnd();
            return it;
        }
        // t.*  /  schema.t.*
        if (cur().kind == Tk::Ident || cur().kind == Tk::QIdent) {
            // Telling t.* from an expression such as t.a * 2 needs an unbounded look ahead, so the
            // names are read tentatively. If no ".*" follows, p_ goes back and expr() reads them
            // again.
            size_t save = p_;
            std::vector<Name> q{nameToken()};
            while (isOp(".") && (peek().kind == Tk::Ident || peek().kind == Tk::QIdent)) {
                ++p_;
                q.push_back(nameToken());
            }
            if (isOp(".") && peek().kind == Tk::Op && peek().text == "*") {
                p_ += 2;
                it.star = true;
                it.starQualifier = q;
                it.end = lastEnd();
                return it;
            }
            p_ = save;
        }
        it.expr = expr();
        it.end = lastEnd();
        if (accept("AS")) {
            Name n = nameToken();
            it.alias = n.text;
            it.aliasQuoted = n.quoted;
        } else if (cur().kind == Tk::QIdent || (cur().kind == Tk::Ident && !reserved().count(cur().text))) {
            // An alias without AS must not be a reserved word, or the FROM that follows the last
            // item would be taken for one.
            Name n = nameToken();
            it.alias = n.text;
            it.aliasQuoted = n.quoted;
        }
        return it;
    }

    // Items are kept in one flat list in source order, with the join kind and ON condition on the
    // right-hand item. A comma and CROSS JOIN both add an item with join left at its default, so
    // the tree does not tell them apart.
    void fromList(Select& s)
    {
        s.from.push_back(fromItem());
        while (true) {
            if (accept(",")) {
                s.from.push_back(fromItem());
                continue;
            }
            FromItem::Join j;
            if (isKw("JOIN") || (isKw("INNER") && isKw("JOIN", 1))) {
                if (isKw("INNER")) ++p_;
                ++p_;
                j = FromItem::Inner;
            } else if (isKw("LEFT") && (isKw("JOIN", 1) || (isKw("OUTER", 1) && isKw("JOIN", 2)))) {
                p_ += isKw("OUTER", 1) ? 3 : 2;
                j = FromItem::Left;
            } else if (isKw("CROSS") && isKw("JOIN", 1)) {
                p_ += 2;
                s.from.push_back(fromItem());
                continue;
            } else {
                // Words such as RIGHT and FULL arrive here unconsumed. Being reserved, they were
                // not taken as an alias either, so the statement is refused further up.
                break;
            }
            FromItem f = fromItem();
            f.join = j;
            // ON is required for inner and left joins. Its condition ends at the next JOIN, comma
            // or clause because none of these can continue an expression.
            expectKw("ON", "ORA-00905: missing keyword");
            f.on = expr();
            s.from.push_back(f);
        }
    }

    FromItem fromItem()
    {
        FromItem f;
        if (isOp("(")) {
            ++p_;
            // A parenthesis in FROM holds a query; query() demands a SELECT or a further
            // parenthesis.
            f.sub = query();
            expectClose();
        } else {
            f.table = dottedName();
        }
        if (cur().kind == Tk::QIdent || (cur().kind == Tk::Ident && !reserved().count(cur().text))) {
            f.alias = nameToken().text;
        }
        return f;
    }

    // ---- expressions
    ExprP make(Expr::Kind k, size_t begin)
    {
        auto e = std::make_shared<Expr>();
        e->kind = k;
        e->begin = begin;
        return e;
    }
    // Must be called right after the node's last token has been consumed, as the end offset comes
    // from lastEnd().
    ExprP finish(ExprP e)
    {
        e->end = lastEnd();
        return e;
    }

    // Entry point for every nested expression: parentheses, function arguments, list items and
    // CASE parts. The depth is counted here, so the precedence methods below need not count their
    // own calls.
    ExprP expr()
    {
        Level level(*this);
        return orExpr();
    }

    ExprP orExpr()
    {
        size_t b = cur().pos;
        ExprP l = andExpr();
        // With a single operand no node is built and the operand itself is returned. Otherwise all
        // operands share one node: a OR b OR c is one Or with three children.
        if (!isKw("OR")) return l;
        auto e = make(Expr::Or, b);
        e->a.push_back(l);
        while (accept("OR")) e->a.push_back(andExpr());
        return finish(e);
    }
    ExprP andExpr()
    {
        size_t b = cur().pos;
        ExprP l = notExpr();
        if (!isKw("AND")) return l;
        auto e = make(Expr::And, b);
        e->a.push_back(l);
        while (accept("AND")) e->a.push_back(notExpr());
        return finish(e);
    }
    // NOT binds more loosely than comparisons and more tightly than AND: NOT a = 1 AND b is
    // And(Not(a = 1), b).
    ExprP notExpr()
    {
        size_t b = cur().pos;
        if (accept("NOT")) {
            Level level(*this);
            auto e = make(Expr::Not, b);
            e->a.push_back(notExpr());
            return finish(e);
        }
        return predicate();
    }
    ExprP predicate()
    {
        size_t b = cur().pos;
        if (isKw("EXISTS")) {
            ++p_;
            if (!accept("(")) fail("ORA-00906: missing left parenthesis", cur().pos);
            auto e = make(Expr::Exists, b);
            e->sub = query();
            expectClose();
            return finish(e);
        }
        // Conditions and values share one grammar. A condition in parentheses, as in (a = 1 OR b =
        // 2) AND c = 3, is read by this call through primary(), which starts again at expr(); with
        // no operator after it, it is returned unchanged at the end.
        ExprP l = additive();
        static const std::set<std::string> cmp = {"=", "<>", "!=", "^=", "<", "<=", ">", ">="};
        if (cur().kind == Tk::Op && cmp.count(cur().text)) {
            std::string op = cur().text;
            // The three spellings of "not equal" are reduced to one, so users of the tree test for
            // <> alone.
            if (op == "!=" || op == "^=") op = "<>";
            ++p_;
            auto e = make(Expr::Compare, b);
            e->op = op;
            e->a = {l, additive()};
            return finish(e);
        }
        bool neg = false;
        // NOT is consumed only when the word after it confirms the negated form.
        if (isKw("NOT") && (isKw("IN", 1) || isKw("LIKE", 1) || isKw("BETWEEN", 1))) {
            ++p_;
            neg = true;
        }
        if (accept("IS")) {
            auto e = make(Expr::IsNull, b);
            e->negated = accept("NOT");
            expectKw("NULL", "ORA-00908: missing NULL keyword");
            e->a.push_back(l);
            return finish(e);
        }
        if (accept("IN")) {
            if (!accept("(")) fail("ORA-00906: missing left parenthesis", cur().pos);
            ExprP e;
            // For a list, a[0] is the tested value and the rest are the candidates: x IN (1, 2)
            // gives {x, 1, 2}. For a subquery, a holds x alone and the query is in sub.
            if (isKw("SELECT") || (isOp("(") && isKw("SELECT", 1))) {
                e = make(Expr::InSub, b);
                e->a.push_back(l);
                e->sub = query();
            } else {
                e = make(Expr::InList, b);
                e->a.push_back(l);
                do {
                    e->a.push_back(expr());
                } while (accept(","));
            }
            expectClose();
            e->negated = neg;
            return finish(e);
        }
        if (accept("LIKE")) {
            auto e = make(Expr::Like, b);
            e->a = {l, additive()};
            // The third child exists only when ESCAPE was written, so its presence is read from
            // the size of a.
            if (accept("ESCAPE")) e->a.push_back(additive());
            e->negated = neg;
            return finish(e);
        }
        if (accept("BETWEEN")) {
            auto e = make(Expr::Between, b);
            e->a.push_back(l);
            // The bounds are read by additive(), which stops at AND. In x BETWEEN 1 AND 2 AND y =
            // 3 the first AND separates the bounds and the second is left to andExpr().
            e->a.push_back(additive());
            expectKw("AND", "ORA-00905: missing keyword");
            e->a.push_back(additive());
            e->negated = neg;
            return finish(e);
        }
        if (neg) fail("ORA-00905: missing keyword", cur().pos);
        return l;
    }
    // A run of operators of one precedence is one node with all its terms,
    // evaluated left to right: a long chain costs no stack per term.
    ExprP additive()
    {
        size_t b = cur().pos;
        ExprP l = multiplicative();
        if (!(isOp("+") || isOp("-") || isOp("||"))) return l;
        auto e = make(Expr::Binary, b);
        e->a.push_back(l);
        // ops[i] stands between a[i] and a[i + 1], so a has one element more than ops. x - y + z
        // gives a = {x, y, z} and ops = {"-", "+"}.
        while (isOp("+") || isOp("-") || isOp("||")) {
            e->ops.push_back(cur().text);
            ++p_;
            e->a.push_back(multiplicative());
        }
        // op repeats only the first operator of the run; a mixed run has to be read through ops.
        e->op = e->ops.front();
        return finish(e);
    }
    ExprP multiplicative()
    {
        size_t b = cur().pos;
        ExprP l = unary();
        if (!(isOp("*") || isOp("/"))) return l;
        auto e = make(Expr::Binary, b);
        e->a.push_back(l);
        while (isOp("*") || isOp("/")) {
            e->ops.push_back(cur().text);
            ++p_;
            e->a.push_back(unary());
        }
        e->op = e->ops.front();
        return finish(e);
    }
    ExprP unary()
    {
        size_t b = cur().pos;
        if (accept("-")) {
            // A chain of signs recurses without passing through expr(), so each sign counts its
            // own level.
            Level level(*this);
            auto e = make(Expr::Neg, b);
            e->a.push_back(unary());
            return finish(e);
        }
        // A unary plus leaves no node: the operand is returned, with a range that begins after the
        // sign.
        if (accept("+")) {
            Level level(*this);
            return unary();
        }
        return primary();
    }
    ExprP primary()
    {
        // The reference stays valid after p_ moves, because the token vector is not changed during
        // parsing.
        const Token& t = cur();
        size_t b = t.pos;
        switch (t.kind) {
        case Tk::String: {
            ++p_;
            // Oracle treats the empty string as NULL, so '' becomes a Null node here and later
            // stages need not look for it.
            auto e = make(t.text.empty() ? Expr::Null : Expr::String, b);
            e->text = t.text;
            return finish(e);
        }
        case Tk::Number: {
            ++p_;
            auto e = make(Expr::Number, b);
            e->text = t.text;
            return finish(e);
        }
        case Tk::Param: {
            ++p_;
            auto e = make(Expr::Param, b);
            e->text = t.text;
            return finish(e);
        }
        case Tk::Op:
            if (t.text == "(") {
                ++p_;
                if (isKw("SELECT") || (isOp("(") && isKw("SELECT", 1))) {
                    auto e = make(Expr::Subquery, b);
                    e->sub = query();
                    expectClose();
                    return finish(e);
                }
                ExprP inner = expr();
                expectClose();
                // Parentheses leave no node; the shape of the tree carries the grouping. The inner
                // range excludes them, while an enclosing node begins at them: in (a + b) * c the
                // product starts at the parenthesis and the sum at a.
                return inner;
            }
            break;
        case Tk::Ident:
            if (t.text == "NULL") {
                ++p_;
                return finish(make(Expr::Null, b));
            }
            // NULL and CASE are reserved too, so they have to be handled before the test that
            // refuses reserved words as operands.
            if (t.text == "CASE") return caseExpr();
            if (reserved().count(t.text)) break;
            [[fallthrough]];
        case Tk::QIdent: {
            std::vector<Name> names = dottedName();
            if (isOp("(")) {
                ++p_;
                // Any name followed by a parenthesis is a call; whether such a function exists is
                // not checked here. f() leaves a empty, and COUNT(*) sets star instead of adding
                // an argument.
                auto e = make(Expr::Func, b);
                e->names = names;
                if (isOp("*")) {
                    ++p_;
                    e->star = true;
                } else if (!isOp(")")) {
                    if (accept("DISTINCT"))
                        e->distinct = true;
                    else
                        accept("ALL");
                    do {
                        e->a.push_back(expr());
                    } while (accept(","));
                }
                expectClose();
                return finish(e);
            }
            auto e = make(Expr::Column, b);
            e->names = names;
            // The mark is accepted only directly after a column. Anywhere else the token stays
            // unconsumed and the statement is refused.
            if (cur().kind == Tk::OuterMark) {
                ++p_;
                e->outer = true;
            }
            return finish(e);
        }
        default: break;
        }
        fail("ORA-00936: missing expression", t.pos);
    }
    // The children are stored flat: the operand if there is one, then WHEN and THEN in pairs, then
    // ELSE. CASE x WHEN 1 THEN 'a' ELSE 'b' END gives {x, 1, 'a', 'b'}. hasOperand and hasElse are
    // needed to read this, since an operand without ELSE and an ELSE without an operand have the
    // same count.
    ExprP caseExpr()
    {
        size_t b = cur().pos;
        ++p_;
        auto e = make(Expr::Case, b);
        if (!isKw("WHEN")) {
            e->hasOperand = true;
            e->a.push_back(expr());
        }
        if (!isKw("WHEN")) fail("ORA-00905: missing keyword", cur().pos);
        while (accept("WHEN")) {
            e->a.push_back(expr());
            expectKw("THEN", "ORA-00905: missing keyword");
            e->a.push_back(expr());
        }
        if (accept("ELSE")) {
            e->hasElse = true;
            e->a.push_back(expr());
        }
        expectKw("END", "ORA-00905: missing keyword");
        return finish(e);
    }
};

} // namespace

// The offsets in the returned tree refer to sql, so a caller that wants the source text of a node
// must still have that string.
StatementP parse(const std::string& sql)
{
    Parser p(sql);
    return p.statement();
}

} // namespace db::oracle::ast
