// Server side of the development ERP database: login check, session state,
// session-private objects and the ERP routines as SQLite functions.

#include "server_internal.h"

#include "dates.h"
#include "erp_server.h"
#include "schema.h"

#include "db/sqlite_statement.h"
#include "text/numbers.h"
#include "text/strings.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace erp::server {
namespace {

// ---------------------------------------------------------------------------
// Small statement helpers (errors as exceptions carrying SQLite's text)

using SqlError = db::Error;
using Stmt = db::sqlite::Statement;

void execScript(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "unknown error";
        sqlite3_free(err);
        throw SqlError(m);
    }
}

std::string upper(std::string_view s) { return text::toUpperAscii(s); }
std::string trim(std::string_view s) { return text::trimmed(s); }

// ---------------------------------------------------------------------------
// Per-connection state

struct CostCache {
    bool loaded = false;
    int64_t dataVersion = -1;
    int64_t totalChanges = -1;
    // product -> (reference month, value per kg), months ascending
    std::unordered_map<int64_t, std::vector<std::pair<double, double>>> byProduct;
};

struct SessionState {
    sqlite3* db = nullptr;
    std::string user; // upper case
    bool nlsSet = false;
    std::optional<double> empresa; // current company
    Stmt permissionStmt;
    Stmt boxStmt;
    CostCache costs;
};

// Prepares a statement kept for the session on first use; false (with the
// function's error set) when it cannot be prepared.
bool prepareOnce(sqlite3_context* ctx, SessionState* st, Stmt& held, const char* sql)
{
    if (held) return true;
    try {
        held = Stmt(st->db, sql, SQLITE_PREPARE_PERSISTENT);
        return true;
    } catch (const SqlError& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        return false;
    }
}

std::mutex g_mutex;
std::map<sqlite3*, std::unique_ptr<SessionState>> g_sessions;

SessionState* stateOf(sqlite3_context* ctx) { return static_cast<SessionState*>(sqlite3_user_data(ctx)); }

void resultError(sqlite3_context* ctx, const std::string& msg)
{
    sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
}

void resultNumber(sqlite3_context* ctx, double v)
{
    if (std::floor(v) == v && std::fabs(v) < 9.0e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else
        sqlite3_result_double(ctx, v);
}

std::string textArg(sqlite3_value* v)
{
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string();
}

// ---------------------------------------------------------------------------
// NLS conversions: numbers with '.' as the decimal separator, dates as
// dd/mm/yyyy optionally followed by hh:mi[:ss].

struct ConvError {
    std::string message;
};

// Oracle's TO_NUMBER with the session's numeric characters ".,": optional
// blanks around, sign, digits with one decimal point, optional exponent.
std::optional<double> nlsToNumber(const std::string& text, bool& isInteger)
{
    std::string s = trim(text);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false, exponent = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t ed = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            ++ed;
        }
        if (ed == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    isInteger = !point && !exponent;
    return text::readDecimal(s); // none beyond the range of a number
}

// Reads 1..maxDigits digits; false when none.
bool readNumber(const std::string& s, size_t& i, int maxDigits, int& out)
{
    int n = 0;
    out = 0;
    while (i < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[i]))) {
        out = out * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    return n > 0;
}

double nlsToDate(const std::string& text)
{
    const std::string s = trim(text);
    const ConvError nonNumeric{"ORA-01858: a non-numeric character was found where a numeric was expected"};
    const ConvError mismatch{"ORA-01861: literal does not match format string"};
    size_t i = 0;
    int d, m, y, hh = 0, mi = 0, ss = 0;
    if (!readNumber(s, i, 2, d)) throw nonNumeric;
    if (i >= s.size() || s[i] != '/') throw i < s.size() ? nonNumeric : mismatch;
    ++i;
    if (!readNumber(s, i, 2, m)) throw nonNumeric;
    if (i >= s.size() || s[i] != '/') throw i < s.size() ? nonNumeric : mismatch;
    ++i;
    if (!readNumber(s, i, 4, y)) throw nonNumeric;
    if (i < s.size()) {
        if (!std::isspace(static_cast<unsigned char>(s[i]))) throw nonNumeric;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (!readNumber(s, i, 2, hh)) throw nonNumeric;
        if (i >= s.size() || s[i] != ':') throw i < s.size() ? nonNumeric : mismatch;
        ++i;
        if (!readNumber(s, i, 2, mi)) throw nonNumeric;
        if (i < s.size()) {
            if (s[i] != ':') throw nonNumeric;
            ++i;
            if (!readNumber(s, i, 2, ss)) throw nonNumeric;
        }
        if (i != s.size()) throw mismatch;
    }
    if (y < 1) throw ConvError{"ORA-01841: (full) year must be between -4713 and +9999, and not be 0"};
    if (m < 1 || m > 12) throw ConvError{"ORA-01843: not a valid month"};
    if (d < 1 || d > dates::daysInMonth(y, m))
        throw ConvError{"ORA-01847: day of month must be between 1 and last day of month"};
    if (hh > 23) throw ConvError{"ORA-01850: hour must be between 0 and 23"};
    if (mi > 59) throw ConvError{"ORA-01851: minutes must be between 0 and 59"};
    if (ss > 59) throw ConvError{"ORA-01852: seconds must be between 0 and 59"};
    return dates::makeDate(y, m, d) + (hh * 3600 + mi * 60 + ss) / 86400.0;
}

// The text an NLS conversion converts; none when its result is set
// already: NULL for NULL and blank text, the value itself for a number.
std::optional<std::string> nlsText(sqlite3_context* ctx, sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, v);
        return std::nullopt;
    }
    std::string s = t == SQLITE_NULL ? std::string() : textArg(v);
    if (trim(s).empty()) {
        sqlite3_result_null(ctx);
        return std::nullopt;
    }
    return s;
}

void fnNlsToNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::optional<std::string> text = nlsText(ctx, argv[0]);
    if (!text) return;
    const std::string& s = *text;
    bool isInt = false;
    auto v = nlsToNumber(s, isInt);
    if (!v) {
        resultError(ctx, "ORA-01722: invalid number");
        return;
    }
    if (isInt && std::fabs(*v) < 9.0e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(*v));
    else
        sqlite3_result_double(ctx, *v);
}

void fnNlsToDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::optional<std::string> text = nlsText(ctx, argv[0]);
    if (!text) return;
    const std::string& s = *text;
    try {
        sqlite3_result_double(ctx, nlsToDate(s));
    } catch (const ConvError& e) {
        resultError(ctx, e.message);
    }
}

// Reads a numeric argument as Oracle would convert it (text with the NLS
// rules).  Returns nullopt for NULL; sets err for text that is not a number.
std::optional<double> numberArg(sqlite3_value* v, bool& err)
{
    err = false;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    default: {
        std::string s = textArg(v);
        if (trim(s).empty()) return std::nullopt;
        bool isInt = false;
        auto n = nlsToNumber(s, isInt);
        if (!n) err = true;
        return n;
    }
    }
}

// Date argument: a day number, or text in the session's date format.
std::optional<double> dateArg(sqlite3_value* v, std::string& err)
{
    err.clear();
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    default: {
        std::string s = textArg(v);
        if (trim(s).empty()) return std::nullopt;
        try {
            return nlsToDate(s);
        } catch (const ConvError& e) {
            err = e.message;
            return std::nullopt;
        }
    }
    }
}

// ---------------------------------------------------------------------------
// NORVA.SET_NLS_PARAMETERS, NORVA.PKG_NORVA.SET_EMPRESA / GET_EMPRESA

void fnSetNls(sqlite3_context* ctx, int, sqlite3_value**)
{
    stateOf(ctx)->nlsSet = true;
    sqlite3_result_null(ctx);
}

void fnSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    bool err = false;
    auto v = numberArg(argv[0], err);
    if (err) {
        resultError(ctx, "ORA-06502: PL/SQL: numeric or value error: character to number conversion error");
        return;
    }
    stateOf(ctx)->empresa = v;
    sqlite3_result_null(ctx);
}

void fnGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto& e = stateOf(ctx)->empresa;
    if (e)
        resultNumber(ctx, *e);
    else
        sqlite3_result_null(ctx);
}

// ---------------------------------------------------------------------------
// SET ROLE r IDENTIFIED BY p

void fnSetRole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState* st = stateOf(ctx);
    const std::string role = upper(trim(textArg(argv[0])));
    const std::string password = textArg(argv[1]);
    try {
        std::string stored;
        {
            Stmt q(st->db, "SELECT SENHA_HASH FROM main.NORVA__PAPEL WHERE NOME_PAPEL = ?1");
            sqlite3_bind_text(q.get(), 1, role.c_str(), -1, SQLITE_TRANSIENT);
            if (!q.step()) {
                resultError(ctx, "ORA-01924: role '" + role + "' not granted or does not exist");
                return;
            }
            const unsigned char* h = sqlite3_column_text(q.get(), 0);
            stored = h ? reinterpret_cast<const char*>(h) : "";
        }
        if (!verifyPassword(password, stored)) {
            resultError(ctx, "ORA-01979: missing or invalid password for role '" + role + "'");
            return;
        }
        execScript(st->db, "DELETE FROM temp.SESSION_ROLES");
        Stmt ins(st->db, "INSERT INTO temp.SESSION_ROLES (ROLE) VALUES (?1)");
        sqlite3_bind_text(ins.get(), 1, role.c_str(), -1, SQLITE_TRANSIENT);
        ins.step();
        sqlite3_result_null(ctx);
    } catch (const std::exception& e) {
        resultError(ctx, e.what());
    }
}

// ---------------------------------------------------------------------------
// NORVA.PKG_ERRO.MENSAGEM_ERRO

// Position of the first "ORA-nnnnn" in the text, or npos.
size_t findOraCode(const std::string& s, std::string& code)
{
    for (size_t p = s.find("ORA-"); p != std::string::npos; p = s.find("ORA-", p + 1)) {
        if (p + 9 <= s.size() &&
            std::all_of(s.begin() + static_cast<long>(p) + 4, s.begin() + static_cast<long>(p) + 9,
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            code = s.substr(p, 9);
            return p;
        }
    }
    return std::string::npos;
}

void fnMensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string text = textArg(argv[0]);
    SessionState* st = stateOf(ctx);
    std::string code;
    size_t pos = findOraCode(text, code);
    if (pos == std::string::npos) {
        // The embedded server's own constraint texts have Oracle counterparts.
        if (text.find("UNIQUE constraint failed") != std::string::npos)
            code = "ORA-00001";
        else if (text.find("NOT NULL constraint failed") != std::string::npos)
            code = "ORA-01400";
    } else {
        const int number = std::stoi(code.substr(4));
        if (number >= 20000 && number <= 20999) {
            // A user error raised by the ERP: its own text is the message,
            // without the code and without the error stack after it.
            size_t b = pos + 9;
            if (b < text.size() && text[b] == ':') ++b;
            size_t e = text.find_first_of("\r\n", b);
            std::string msg = trim(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
            if (!msg.empty()) {
                sqlite3_result_text(ctx, msg.c_str(), static_cast<int>(msg.size()), SQLITE_TRANSIENT);
                return;
            }
            sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            return;
        }
    }
    if (!code.empty()) {
        try {
            Stmt q(st->db, "SELECT MENSAGEM FROM main.NORVA__MENSAGEM_ERRO WHERE CODIGO_ERRO = ?1");
            sqlite3_bind_text(q.get(), 1, code.c_str(), -1, SQLITE_TRANSIENT);
            if (q.step()) {
                sqlite3_result_value(ctx, sqlite3_column_value(q.get(), 0));
                return;
            }
        } catch (const std::exception& e) {
            resultError(ctx, e.what());
            return;
        }
    }
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// ---------------------------------------------------------------------------
// NORVA.PERMISSAO_EMPRESA

void fnPermissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState* st = stateOf(ctx);
    bool err = false;
    auto codigo = numberArg(argv[0], err);
    if (err) {
        resultError(ctx, "ORA-01722: invalid number");
        return;
    }
    if (!codigo) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (!prepareOnce(ctx, st, st->permissionStmt,
                     "SELECT 1 FROM main.NORVA__USUARIO_EMPRESA WHERE NOME_USUARIO = ?1 AND CODIGO_EMPRESA = ?2"))
        return;
    sqlite3_stmt* q = st->permissionStmt.get();
    sqlite3_reset(q);
    sqlite3_bind_text(q, 1, st->user.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(q, 2, *codigo);
    int rc = sqlite3_step(q);
    sqlite3_reset(q);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        resultError(ctx, sqlite3_errmsg(st->db));
        return;
    }
    sqlite3_result_int(ctx, rc == SQLITE_ROW ? 1 : 0);
}

// ---------------------------------------------------------------------------
// NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG(produto, data)
// NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX(caixa)
//
// Value per kilogram of a product's finished product at a date: the cost of
// the product for the most recent reference month at or before the date; 0
// when the product has no such cost.  Of a box: at its production date, for
// its product; NULL for a number that is no box.  Nothing is kept with the
// boxes: the value is worked out from the costs the calling statement sees.
// The cost table is read once per data version (a commit of any connection
// or a change of this one reads it again), so every call of one statement
// answers from the costs of the statement's own read transaction.

struct Stamp {
    int64_t dataVersion;
    int64_t totalChanges;
};

Stamp currentStamp(sqlite3* db)
{
    unsigned int version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return {static_cast<int64_t>(version), static_cast<int64_t>(sqlite3_total_changes64(db))};
}

// The costs as the calling statement sees them.  The data version reflects
// every commit of other connections only while this connection holds a read
// transaction; without one (a call outside any statement that reads the
// database) the table is read again.
bool refreshCosts(SessionState* st, std::string& err)
{
    CostCache& c = st->costs;
    const bool reading = sqlite3_txn_state(st->db, "main") != SQLITE_TXN_NONE;
    const Stamp now = currentStamp(st->db);
    if (reading && c.loaded && c.dataVersion == now.dataVersion && c.totalChanges == now.totalChanges) return true;
    try {
        c.byProduct.clear();
        Stmt q(st->db,
               "SELECT SEQUENCIAL_PRODUTO, MES_REFERENCIA, VALOR_KG FROM main.NORVA_CST__CUSTO_PRODUTO_ACABADO "
               "ORDER BY SEQUENCIAL_PRODUTO, MES_REFERENCIA");
        while (q.step())
            c.byProduct[sqlite3_column_int64(q.get(), 0)].emplace_back(sqlite3_column_double(q.get(), 1),
                                                                       sqlite3_column_double(q.get(), 2));
    } catch (const std::exception& e) {
        c.loaded = false;
        err = e.what();
        return false;
    }
    c.loaded = reading;
    c.dataVersion = now.dataVersion;
    c.totalChanges = now.totalChanges;
    return true;
}

// The rule itself: the last of the product's reference months at or before
// the date gives the value.
double costOf(const CostCache& c, int64_t produto, double data)
{
    auto it = c.byProduct.find(produto);
    if (it == c.byProduct.end()) return 0;
    const auto& v = it->second;
    auto p = std::upper_bound(v.begin(), v.end(), data,
                              [](double d, const std::pair<double, double>& e) { return d < e.first; });
    return p == v.begin() ? 0 : std::prev(p)->second;
}

void fnValorProdutoAcabadoKg(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState* st = stateOf(ctx);
    bool argErr = false;
    auto produto = numberArg(argv[0], argErr);
    if (argErr) {
        resultError(ctx, "ORA-01722: invalid number");
        return;
    }
    std::string err;
    auto data = dateArg(argv[1], err);
    if (!err.empty()) {
        resultError(ctx, err);
        return;
    }
    if (!produto || !data) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!refreshCosts(st, err)) {
        resultError(ctx, err);
        return;
    }
    if (std::floor(*produto) != *produto) {
        sqlite3_result_double(ctx, 0);
        return;
    }
    sqlite3_result_double(ctx, costOf(st->costs, static_cast<int64_t>(*produto), *data));
}

void fnValorProdutoAcabadoKgCx(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState* st = stateOf(ctx);
    bool argErr = false;
    auto numero = numberArg(argv[0], argErr);
    if (argErr) {
        resultError(ctx, "ORA-01722: invalid number");
        return;
    }
    if (!numero) {
        sqlite3_result_null(ctx);
        return;
    }
    const double n = *numero;
    if (!prepareOnce(
            ctx, st, st->boxStmt,
            "SELECT SEQUENCIAL_PRODUTO, DATA_PRODUCAO FROM main.NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = ?1"))
        return;
    sqlite3_stmt* q = st->boxStmt.get();
    sqlite3_reset(q);
    if (std::floor(n) == n)
        sqlite3_bind_int64(q, 1, static_cast<sqlite3_int64>(n));
    else
        sqlite3_bind_double(q, 1, n);
    int rc = sqlite3_step(q);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(q);
        if (rc == SQLITE_DONE)
            sqlite3_result_null(ctx);
        else
            resultError(ctx, sqlite3_errmsg(st->db));
        return;
    }
    const int64_t produto = sqlite3_column_int64(q, 0);
    const double producao = sqlite3_column_double(q, 1);
    // The box lookup holds the read transaction now: the costs are read
    // under the same one.
    std::string err;
    const bool costsOk = refreshCosts(st, err);
    sqlite3_reset(q);
    if (!costsOk) {
        resultError(ctx, err);
        return;
    }
    sqlite3_result_double(ctx, costOf(st->costs, produto, producao));
}

// ---------------------------------------------------------------------------
// NORVA_PCP.PKG_LOTE_ENTRADA_DTBASE.GERAR_ESTOQUE_DATA_BASE
//
// Fills the session's base-date position: the boxes of the warehouse (every
// warehouse for 0) produced up to the base date that had not gone out at
// that date (neither shipped nor cancelled, or shipped/cancelled with an
// exit date after it).  A base date without time of day means the end of
// that day.  Shipped or cancelled boxes without an exit date cannot be
// placed in time and are left out.

void fnGerarEstoqueDataBase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState* st = stateOf(ctx);
    bool err = false;
    auto almox = numberArg(argv[0], err);
    if (err) {
        resultError(ctx, "ORA-06502: PL/SQL: numeric or value error: character to number conversion error");
        return;
    }
    std::string dateErr;
    auto base = dateArg(argv[1], dateErr);
    if (!dateErr.empty()) {
        resultError(ctx, dateErr);
        return;
    }
    if (!base) {
        resultError(ctx, "ORA-20001: Data base não informada.");
        return;
    }
    const double almoxarifado = almox ? std::trunc(*almox) : 0;
    const bool wholeDay = std::floor(*base) == *base;
    try {
        execScript(st->db, "DELETE FROM temp.NORVA_PCP__ESTOQUE_DATA_BASE");
        const char* sqlWholeDay =
            "INSERT INTO temp.NORVA_PCP__ESTOQUE_DATA_BASE (NUMERO_CAIXA, DATA_BASE, EXPEDIDO, CANCELADO) "
            "SELECT L.NUMERO_CAIXA, ?1, 0, 0 FROM main.NORVA_PCP__LOTE_ENTRADA L "
            " WHERE L.DATA_PRODUCAO < ?1 + 1 "
            "   AND (?2 = 0 OR L.CODIGO_ALMOXARIFADO = ?2) "
            "   AND ((IFNULL(L.EXPEDIDO, 0) = 0 AND IFNULL(L.CANCELADO, 0) = 0) "
            "        OR L.DATA_MOVIMENTACAO_SAIDA >= ?1 + 1)";
        const char* sqlExact =
            "INSERT INTO temp.NORVA_PCP__ESTOQUE_DATA_BASE (NUMERO_CAIXA, DATA_BASE, EXPEDIDO, CANCELADO) "
            "SELECT L.NUMERO_CAIXA, ?1, 0, 0 FROM main.NORVA_PCP__LOTE_ENTRADA L "
            " WHERE L.DATA_PRODUCAO <= ?1 "
            "   AND (?2 = 0 OR L.CODIGO_ALMOXARIFADO = ?2) "
            "   AND ((IFNULL(L.EXPEDIDO, 0) = 0 AND IFNULL(L.CANCELADO, 0) = 0) "
            "        OR L.DATA_MOVIMENTACAO_SAIDA > ?1)";
        Stmt ins(st->db, wholeDay ? sqlWholeDay : sqlExact);
        sqlite3_bind_double(ins.get(), 1, *base);
        sqlite3_bind_int64(ins.get(), 2, static_cast<sqlite3_int64>(almoxarifado));
        ins.step();
    } catch (const std::exception& e) {
        resultError(ctx, e.what());
        return;
    }
    sqlite3_result_null(ctx);
}

// ---------------------------------------------------------------------------
// NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL
//
// The online accounting registers what it could not post as pending rows of
// the session (REGISTRA_INCONSISTENCIA); GRAVA_INCONSISTENCIA records the
// pending rows not yet recorded into INCONSISTENCIA_CONTABILIZACAO;
// ZERA_INCONSISTENCIA clears the pending state.

void fnRegistraInconsistencia(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    SessionState* st = stateOf(ctx);
    try {
        Stmt ins(st->db,
                 "INSERT INTO temp.NORVA_FIS__INCONSISTENCIA_PENDENTE "
                 "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        bool err = false;
        auto empresa = numberArg(argv[0], err);
        if (err) {
            resultError(ctx, "ORA-01722: invalid number");
            return;
        }
        if (empresa)
            sqlite3_bind_double(ins.get(), 1, *empresa);
        else if (st->empresa)
            sqlite3_bind_double(ins.get(), 1, *st->empresa);
        std::string dateErr;
        auto data = dateArg(argv[1], dateErr);
        if (!dateErr.empty()) {
            resultError(ctx, dateErr);
            return;
        }
        if (data) sqlite3_bind_double(ins.get(), 2, *data);
        for (int i = 2; i < 6; ++i) sqlite3_bind_value(ins.get(), i + 1, argv[i]);
        ins.step();
    } catch (const std::exception& e) {
        resultError(ctx, e.what());
        return;
    }
    sqlite3_result_null(ctx);
}

void fnGravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    SessionState* st = stateOf(ctx);
    try {
        execScript(st->db,
                   "INSERT INTO temp.NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO "
                   "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                   "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, SUBSTR(DESCRICAO_ERRO, 1, 4000) "
                   "  FROM temp.NORVA_FIS__INCONSISTENCIA_PENDENTE WHERE GRAVADO = 0 ORDER BY ID_PENDENTE;"
                   "UPDATE temp.NORVA_FIS__INCONSISTENCIA_PENDENTE SET GRAVADO = 1 WHERE GRAVADO = 0;");
    } catch (const std::exception& e) {
        resultError(ctx, e.what());
        return;
    }
    sqlite3_result_null(ctx);
}

void fnZeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    SessionState* st = stateOf(ctx);
    try {
        execScript(st->db, "DELETE FROM temp.NORVA_FIS__INCONSISTENCIA_PENDENTE");
    } catch (const std::exception& e) {
        resultError(ctx, e.what());
        return;
    }
    sqlite3_result_null(ctx);
}

// ---------------------------------------------------------------------------

struct FunctionDef {
    const char* name;
    int nArg;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

// SQLite calls these from C: no C++ exception may leave them.  Whatever one
// throws becomes the statement's error.
template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
void guarded(sqlite3_context* ctx, int n, sqlite3_value** argv) noexcept
{
    try {
        F(ctx, n, argv);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        resultError(ctx, e.what());
    } catch (...) {
        resultError(ctx, "ORA-06512: unexpected failure in an ERP routine");
    }
}

const FunctionDef kFunctions[] = {
    {"ORA_NLS_TO_NUMBER", 1, guarded<fnNlsToNumber>, true},
    {"ORA_NLS_TO_DATE", 1, guarded<fnNlsToDate>, true},
    {"ORA_SET_ROLE", 2, guarded<fnSetRole>, false},
    {"NORVA__SET_NLS_PARAMETERS", 0, guarded<fnSetNls>, false},
    {"NORVA__PKG_NORVA__SET_EMPRESA", 1, guarded<fnSetEmpresa>, false},
    {"NORVA__PKG_NORVA__GET_EMPRESA", 0, guarded<fnGetEmpresa>, false},
    {"NORVA__PKG_ERRO__MENSAGEM_ERRO", 1, guarded<fnMensagemErro>, false},
    {"NORVA__PERMISSAO_EMPRESA", 1, guarded<fnPermissaoEmpresa>, false},
    {"NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG", 2, guarded<fnValorProdutoAcabadoKg>, false},
    {"NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX", 1, guarded<fnValorProdutoAcabadoKgCx>, false},
    {"NORVA_PCP__PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE", 2, guarded<fnGerarEstoqueDataBase>, false},
    {"NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0, guarded<fnGravaInconsistencia>, false},
    {"NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0, guarded<fnZeraInconsistencia>, false},
    {"NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA", 6, guarded<fnRegistraInconsistencia>, false},
};

} // namespace

bool isErpDatabase(sqlite3* db)
{
    try {
        Stmt q(db, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'NORVA__USUARIO'");
        return q.step();
    } catch (const std::exception&) {
        return false;
    }
}

void initConnection(sqlite3* db, const std::string& userName, const std::string& password)
{
    if (!isErpDatabase(db)) return;
    const LogonError invalid("ORA-01017: invalid username/password; logon denied");
    const std::string user = upper(trim(userName));
    if (user.empty()) throw invalid;

    auto st = std::make_unique<SessionState>();
    st->db = db;
    st->user = user;
    try {
        Stmt q(db, "SELECT SENHA_HASH, CODIGO_EMPRESA_PADRAO, ATIVO FROM main.NORVA__USUARIO WHERE NOME_USUARIO = ?1");
        sqlite3_bind_text(q.get(), 1, user.c_str(), -1, SQLITE_TRANSIENT);
        if (!q.step()) {
            verifyPassword(password, ""); // same work whether or not the user exists
            throw invalid;
        }
        const unsigned char* h = sqlite3_column_text(q.get(), 0);
        const std::string stored = h ? reinterpret_cast<const char*>(h) : "";
        if (!verifyPassword(password, stored)) throw invalid;
        if (sqlite3_column_int(q.get(), 2) == 0) throw LogonError("ORA-28000: the account is locked");
        if (sqlite3_column_type(q.get(), 1) != SQLITE_NULL) st->empresa = sqlite3_column_double(q.get(), 1);
    } catch (const SqlError& e) {
        throw LogonError(std::string("ORA-01034: ERP database not available: ") + e.what());
    }

    SessionState* raw = st.get();
    auto unregister = [db] {
        for (const auto& f : kFunctions)
            sqlite3_create_function_v2(db, f.name, f.nArg, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    for (const auto& f : kFunctions) {
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.name, f.nArg, flags, raw, f.fn, nullptr, nullptr, nullptr) != SQLITE_OK) {
            unregister();
            throw LogonError(std::string("ORA-06550: cannot register ") + f.name);
        }
    }
    try {
        execScript(db, schema::sessionObjects().c_str());
    } catch (const SqlError& e) {
        unregister();
        throw LogonError(std::string("ORA-01034: session set-up failed: ") + e.what());
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sessions[db] = std::move(st);
}

void finalizeConnection(sqlite3* db)
{
    std::unique_ptr<SessionState> st;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_sessions.find(db);
        if (it == g_sessions.end()) return;
        st = std::move(it->second);
        g_sessions.erase(it);
    }
    // The functions keep a pointer to the state: unregister them first.
    for (const auto& f : kFunctions)
        sqlite3_create_function_v2(db, f.name, f.nArg, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace erp::server
