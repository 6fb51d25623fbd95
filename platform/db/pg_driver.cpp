// PostgreSQL server driver: the multi-user ERP database.  Statements arrive
// in the Oracle dialect; each distinct text (with the kinds of its bound
// values) is translated once per process, then sent with its values bound
// as text of no declared type, so that the server reads each as the type its
// place in the statement asks for.  The server's errors become the Oracle
// texts that the module and the ERP's error wording know.
#include "db/driver.h"
#include "db/lru_cache_p.h"
#include "db/oracle/translate_p.h"
#include "db/pg_dialect.h"
#include "db/pg_dialect_sql.h"
#include "text/strings.h"

#include <libpq-fe.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <libintl.h>
#include <poll.h>
#include <sys/socket.h>

namespace db::pg {

std::string dialectInstallSql() { return generated::kDialectSql; }

const std::vector<std::pair<std::string, std::string>>& sessionSettings()
{
    static const std::vector<std::pair<std::string, std::string>> settings = {
        {"standard_conforming_strings", "on"}, {"search_path", "public,pg_temp"}, {"DateStyle", "ISO,DMY"},
        {"transform_null_equals", "off"},      {"extra_float_digits", "1"},       {"from_collapse_limit", "12"},
        {"join_collapse_limit", "12"},
    };
    return settings;
}

bool isServerUri(const std::string& serverName)
{
    return text::startsWithIgnoreCase(serverName, "postgresql://") ||
        text::startsWithIgnoreCase(serverName, "postgres://");
}

namespace {

// ------------------------------------------------------------ errors

const char* kNotConnected = "ORA-03114: not connected to ORACLE";
const char* kLost = "ORA-03113: end-of-file on communication channel";
const char* kLogonDenied = "ORA-01017: invalid username/password; logon denied";
const char* kKilled = "ORA-00028: your session has been killed";
const char* kShutdown = "ORA-01089: immediate shutdown or close in progress - no operations are permitted";
const char* kStarting = "ORA-01033: ORACLE initialization or shutdown in progress";
const char* kLostContact = "ORA-03135: connection lost contact";
const char* kCancelled = "ORA-01013: user requested cancel of current operation";

std::string firstLine(const char* s)
{
    if (!s) return std::string();
    std::string r(s);
    auto p = r.find('\n');
    if (p != std::string::npos) r.resize(p);
    return text::trimmed(r);
}

// The Oracle text of a server error.  A message the database's own routines
// raise as "ORA-nnnnn: ..." passes through as it stands.
std::string oracleText(const char* sqlstateC, const char* primaryC)
{
    const std::string state = sqlstateC ? sqlstateC : "";
    const std::string msg = primaryC ? primaryC : "";
    if (msg.rfind("ORA-", 0) == 0) return msg;
    static const std::map<std::string, const char*> exact = {
        {"28P01", kLogonDenied},
        {"28000", kLogonDenied},
        {"23505", "ORA-00001: unique constraint violated"},
        {"23502", "ORA-01400: cannot insert NULL"},
        {"22012", "ORA-01476: divisor is equal to zero"},
        {"22P02", "ORA-01722: invalid number"},
        {"40P01", "ORA-00060: deadlock detected while waiting for resource"},
        {"55P03", "ORA-00054: resource busy"},
        {"57014", "ORA-01013: user requested cancel of current operation"},
    };
    if (auto it = exact.find(state); it != exact.end()) return it->second;
    // with the server's own words, for whoever reads the details
    static const std::map<std::string, const char*> described = {
        {"42P01", "ORA-00942: table or view does not exist"},
        {"42703", "ORA-00904: invalid identifier"},
        {"42883", "ORA-00904: invalid identifier"},
        {"42601", "ORA-00900: invalid SQL statement"},
        {"42501", "ORA-01031: insufficient privileges"},
        {"22003", "ORA-01426: numeric overflow"},
        {"22008", "ORA-01839: date not valid for month specified"},
        {"22007", "ORA-01861: literal does not match format string"},
        {"22001", "ORA-12899: value too large for column"},
        {"23514", "ORA-02290: check constraint violated"},
    };
    if (auto it = described.find(state); it != described.end()) return std::string(it->second) + " (" + msg + ")";
    if (state == "23503")
        return msg.find("update or delete") != std::string::npos
            ? "ORA-02292: integrity constraint violated - child record found"
            : "ORA-02291: integrity constraint violated - parent key not found";
    return msg.empty() ? "ORA-00600: internal error" : msg;
}

// libpq writes its own words in the process's language when it has them
// (its message catalogue) and quotes the system's words for a socket error
// (strerror, in the process's language too): the words looked for in its
// messages are looked for in English and in that language.
std::string withoutNewline(std::string s)
{
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}
bool libpqSays(const std::string& m, const char* msgid)
{
    static const std::string domain = "libpq5-" + std::to_string(PQlibVersion() / 10000);
    const std::string english = withoutNewline(msgid);
    const std::string local = withoutNewline(dgettext(domain.c_str(), msgid));
    return m.find(english) != std::string::npos || (!local.empty() && m.find(local) != std::string::npos);
}
// A socket whose data or keepalive probes went unanswered (ETIMEDOUT).
bool timedOut(const std::string& m)
{
    char buffer[256];
    const char* local = strerror_r(ETIMEDOUT, buffer, sizeof buffer);
    return m.find("timed out") != std::string::npos || (local && *local && m.find(local) != std::string::npos);
}

// The Oracle text of a failed connection attempt.  libpq's words name the
// user and the socket at most, never the password; the text of a refused
// login names nothing (whether the user exists is nobody's business).
std::string connectText(const std::string& libpqMessage)
{
    const std::string m = libpqMessage;
    auto has = [&](const char* w) { return m.find(w) != std::string::npos; };
    if (has("not permitted to log in")) return "ORA-28000: the account is locked";
    if (has("password authentication failed") || has("no password supplied") ||
        (has("role \"") && has("does not exist")) || has("authentication failed"))
        return kLogonDenied;
    if (has("database \"") && has("does not exist"))
        return "ORA-12514: TNS:listener does not currently know of service requested in connect descriptor";
    if (has("too many connections") || has("remaining connection slots"))
        return "ORA-00018: maximum number of sessions exceeded";
    std::string detail = firstLine(m.c_str());
    const std::string said = detail.empty() ? std::string() : " (" + detail + ")";
    if (has("shutting down") || has("starting up") || has("in recovery mode") || has("not yet accepting"))
        return kStarting + said;
    if (libpqSays(m, "timeout expired\n") || timedOut(m)) return "ORA-12170: TNS:Connect timeout occurred" + said;
    return "ORA-12541: TNS:no listener" + said;
}

// The Oracle text of a connection that went away in a statement: the
// server's farewell when it sent one (its SQLSTATE in `res`, its words in
// the connection's message), else what the socket said.
std::string lostText(PGconn* conn, PGresult* res)
{
    const char* stateC = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const std::string state = stateC ? stateC : "";
    const char* messageC = PQerrorMessage(conn);
    const std::string message = messageC ? messageC : "";
    auto has = [&](const char* w) { return message.find(w) != std::string::npos; };
    // An ended backend: pg_terminate_backend and a fast shutdown say the
    // same ("administrator command"); an immediate shutdown says so.
    if (has("immediate shutdown")) return kShutdown;
    if (state == "57P01" || has("terminating connection due to administrator command")) return kKilled;
    if (state == "57P03") return kStarting;
    // keepalive probes or data unanswered (ETIMEDOUT)
    if (timedOut(message)) return kLostContact;
    return kLost;
}

// ------------------------------------------------------------ values

std::string two(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string dateText(DateTime v, bool withTime)
{
    int y, mo, d, h, mi, s;
    decodeDateTime(v, y, mo, d, h, mi, s);
    char b[48];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, mo, d);
    std::string r = b;
    if (withTime) r += " " + two(h) + ":" + two(mi) + ":" + two(s);
    return r;
}

std::string numberText(double v)
{
    if (std::isnan(v)) return "NaN";
    return Variant::fromDouble(v).toString();
}

std::string hexBytes(const std::vector<unsigned char>& b)
{
    static const char* digits = "0123456789abcdef";
    std::string r = "\\x";
    for (unsigned char c : b) {
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

oracle::ValueKind kindOf(const BoundParam& p)
{
    switch (p.type) {
    case ParamType::Float:
    case ParamType::Integer: return oracle::ValueKind::Number;
    case ParamType::String: return oracle::ValueKind::Text;
    case ParamType::Date:
    case ParamType::DateTime: return oracle::ValueKind::Date;
    case ParamType::Unknown: break;
    }
    const Variant& v = p.value;
    if (v.isEmptyOrNull()) return oracle::ValueKind::Unknown;
    if (v.isNumeric() || v.type() == VarType::Boolean) return oracle::ValueKind::Number;
    if (v.type() == VarType::Date) return oracle::ValueKind::Date;
    if (v.isString()) return oracle::ValueKind::Text;
    return oracle::ValueKind::Unknown;
}

// The text a value is sent as; false for NULL (also the empty text, as
// Oracle stores it).
bool valueText(const BoundParam& p, std::string& out)
{
    const Variant& v = p.value;
    if (v.isEmptyOrNull()) return false;
    switch (p.type) {
    case ParamType::Float: out = numberText(v.toDouble()); return true;
    case ParamType::Integer: out = std::to_string(v.toInt64()); return true;
    case ParamType::String: out = v.toString(); return !out.empty();
    case ParamType::Date: out = dateText(std::floor(v.toDateTime()), false); return true;
    case ParamType::DateTime: out = dateText(v.toDateTime(), true); return true;
    case ParamType::Unknown: break;
    }
    if (v.isInteger()) {
        out = v.toString();
        return true;
    }
    if (v.isNumeric()) { // float or currency
        out = numberText(v.toDouble());
        return true;
    }
    switch (v.type()) {
    case VarType::Boolean: out = v.toBool() ? "1" : "0"; return true;
    case VarType::Date: out = dateText(v.toDateTime(), true); return true;
    case VarType::Blob:
        if (v.blob().empty()) return false;
        out = hexBytes(v.blob());
        return true;
    default: out = v.toString(); return !out.empty();
    }
}

// ------------------------------------------------------------ results

// Type OIDs of the built-in types the driver tells apart.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kNumeric = 1700,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
};

// The field type of a column as the embedded driver gives it for the same
// Oracle type: integer columns Integer, numbers with decimals Float, dates
// DateTime, text String, bytes Blob.  Unknown for a number whose scale the
// column does not fix (a computed value): its values decide.
FieldType typeFromOid(Oid oid, int typmod)
{
    switch (oid) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return FieldType::Integer;
    case kFloat4:
    case kFloat8: return FieldType::Float;
    case kNumeric:
        if (typmod >= 4) return ((typmod - 4) & 0xffff) == 0 ? FieldType::Integer : FieldType::Float;
        return FieldType::Unknown;
    case kDate: return FieldType::Date;
    case kTimestamp:
    case kTimestampTz: return FieldType::DateTime;
    case kBytea: return FieldType::Blob;
    default: return FieldType::String;
    }
}

bool isPlainInteger(const std::string& s)
{
    size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i >= s.size() || s.size() - i > 18) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

Variant readValue(PGresult* res, int row, int col, FieldType ft, Oid oid)
{
    if (PQgetisnull(res, row, col)) return Variant::null();
    const char* raw = PQgetvalue(res, row, col);
    std::string s(raw, static_cast<size_t>(PQgetlength(res, row, col)));
    if (oid == kBytea) {
        size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
        if (!bytes) return Variant::null();
        std::vector<unsigned char> b(bytes, bytes + n);
        PQfreemem(bytes);
        if (ft == FieldType::String) return Variant::fromString(std::string(b.begin(), b.end()));
        return Variant::fromBlob(std::move(b));
    }
    if (oid == kBool) s = (s == "t") ? "1" : "0";
    switch (ft) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Unknown: {
        if (ft != FieldType::Float && isPlainInteger(s)) return integerVariant(std::strtoll(s.c_str(), nullptr, 10));
        double d;
        if (tryParseNumber(s, d)) {
            if (ft == FieldType::Integer && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                return integerVariant(static_cast<int64_t>(d));
            return Variant::fromDouble(d);
        }
        return Variant::fromString(std::move(s));
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        auto dot = s.find('.');
        std::string t = dot == std::string::npos ? s : s.substr(0, dot);
        if (oid == kTimestampTz) {
            auto tz = t.find_last_of("+-");
            if (tz != std::string::npos && tz > 10) t.resize(tz);
        }
        DateTime d;
        if (tryParseDateTime(t, d)) return Variant::fromDate(d);
        return Variant::fromString(std::move(s));
    }
    case FieldType::String: return Variant::fromString(std::move(s));
    case FieldType::Blob: return Variant::fromBlob(std::vector<unsigned char>(s.begin(), s.end()));
    }
    return Variant::fromString(std::move(s));
}

// A number column of computed values: Float when any value has decimals.
FieldType settleNumbers(std::vector<std::vector<Variant>>& rows, size_t c)
{
    bool anyReal = false, anyNumber = false;
    for (auto& r : rows) {
        const Variant& v = r[c];
        if (v.type() == VarType::Double) anyReal = true;
        if (v.isNumeric()) anyNumber = true;
    }
    if (!anyReal) return anyNumber || rows.empty() ? FieldType::Integer : FieldType::String;
    for (auto& r : rows) {
        Variant& v = r[c];
        if (v.type() == VarType::Integer || v.type() == VarType::Int64)
            v = Variant::fromDouble(static_cast<double>(v.toInt64()));
    }
    return FieldType::Float;
}

// ------------------------------------------------------------ translations

class TranslationCache {
public:
    // A translation that carries a password is never kept: it is handed back
    // through `secret` too, for the caller to clear after use.
    std::shared_ptr<const oracle::Translation> get(const std::string& key, const std::string& sql,
                                                   const oracle::Options& options,
                                                   std::shared_ptr<oracle::Translation>& secret)
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (auto* held = cache_.find(key)) return *held;
        }
        auto made = std::make_shared<oracle::Translation>(oracle::translate(sql, options));
        if (made->holdsSecret()) {
            secret = made;
            return made;
        }
        std::shared_ptr<const oracle::Translation> tr = made;
        std::lock_guard<std::mutex> lock(m_);
        return cache_.put(key, std::move(tr));
    }

private:
    std::mutex m_;
    LruCache<std::string, std::shared_ptr<const oracle::Translation>> cache_{512};
};

TranslationCache& translationCache()
{
    static TranslationCache cache;
    return cache;
}

struct ResultHolder {
    PGresult* r = nullptr;
    explicit ResultHolder(PGresult* res) : r(res) { }
    ~ResultHolder()
    {
        if (r) PQclear(r);
    }
    ResultHolder(const ResultHolder&) = delete;
    ResultHolder& operator=(const ResultHolder&) = delete;
};

// ------------------------------------------------------------ connection

class PgConnection final : public Connection {
public:
    explicit PgConnection(const ParamList& params);
    ~PgConnection() override
    {
        if (conn_) PQfinish(conn_);
    }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    ResultSet executeHeld(const std::string& sql, const std::vector<BoundParam>& params) override;
    std::string userName() const override { return user_; }
    bool aliveHeld() override;
    void cancel() override;
    Sent describe(const std::string& sql, const std::vector<BoundParam>& params) override;

private:
    // Runs a text of the driver's own (no values); failures raise db::Error.
    void command(const char* sql);
    int run(const oracle::SqlStatement& s, const std::vector<BoundParam>& params, ResultSet* out);
    [[noreturn]] void fail(PGresult* res);
    std::string unknownFunctionText(const std::string& msg);

    PGconn* conn_ = nullptr;
    // The server-side cancel of this session, made once after connecting
    // (PQcancel may then be called from any thread); shared with a request
    // that outlives the connection.
    std::shared_ptr<PGcancel> cancel_;
    // A cancel request under way on a thread of its own: it reaches the
    // server through a new connection, which a server that does not answer
    // leaves hanging.
    struct CancelRequest {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool delivered = false; // the server took it
    };
    std::shared_ptr<CancelRequest> cancelRequest_;
    std::mutex cancelMutex_; // one cancel request at a time; guards what follows
    std::uint64_t cancelledStatement_ = 0; // the statement the cancels below are for
    std::chrono::steady_clock::time_point firstCancel_;
    std::atomic<bool> running_{false}; // a statement of the application is on the server
    std::atomic<std::uint64_t> statements_{0}; // statements of the application sent
    std::atomic<bool> abandoned_{false}; // a cancel gave the running statement up
    bool lost_ = false;
    std::string user_;
    oracle::Options options_;
    std::string optionsKey_;
};

PgConnection::PgConnection(const ParamList& params)
{
    const std::string uri = params.value("SERVER NAME");
    if (uri.empty()) throw Error("Unable to connect: the parameter SERVER NAME names no database");
    std::string serverOptions; // the address's own, kept ahead of the driver's
    std::set<std::string> addressGives; // libpq keywords the address sets
    {
        char* err = nullptr;
        PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
        if (!opts) {
            if (err) PQfreemem(err); // its words may quote the address: not repeated
            throw Error("Unable to connect: the database address is not a valid PostgreSQL URI");
        }
        bool hasPassword = false;
        for (PQconninfoOption* o = opts; o->keyword; ++o) {
            if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) hasPassword = true;
            if (std::strcmp(o->keyword, "options") == 0 && o->val) serverOptions = o->val;
            if (o->val && *o->val) addressGives.insert(o->keyword);
        }
        PQconninfoFree(opts);
        if (hasPassword)
            throw Error("Unable to connect: the database address must not contain a password: use the settings "
                        "file (PASSWORD) or a libpq password file");
    }
    const std::string user = text::toUpperAscii(params.value("USER NAME"));
    std::string password = params.value("PASSWORD");

    std::vector<const char*> keys, values;
    auto add = [&](const char* k, const std::string& v) {
        keys.push_back(k);
        values.push_back(v.c_str());
    };
    // the address first: what follows overrides it
    add("dbname", uri);
    if (!user.empty()) add("user", user);
    if (!password.empty()) add("password", password);
    const std::string app = "est026", encoding = "UTF8";
    add("application_name", app);
    add("client_encoding", encoding);
    // A server that stops answering is noticed, never waited for: a
    // connection attempt gives up after 10 s; an idle or waiting connection
    // probes the server after 5 s of silence, every 5 s, and gives up after
    // 3 probes unanswered; data the server never acknowledges is given up
    // after 20 s.  A lost server ends a statement within about 20 s.  The
    // address may set any of them (e.g. keepalives_idle=1&tcp_user_timeout=3000).
    static const std::pair<const char*, std::string> kAnswerLimits[] = {
        {"connect_timeout", "10"},    {"keepalives", "1"},       {"keepalives_idle", "5"},
        {"keepalives_interval", "5"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "20000"},
    };
    for (const auto& [key, value] : kAnswerLimits)
        if (!addressGives.count(key)) add(key, value);
    // How the server reads the translated text, fixed for the whole session
    // whatever the role's or the database's settings say (settings sent at
    // connect outrank both): backslashes in literals are plain characters,
    // names not qualified are the dialect's (public), never a temporary
    // object's ahead of them; dd/mm/yyyy reads day first; "= NULL" is never
    // true; floating-point values come back exactly.  The planner orders
    // the joins of a statement over a view of several tables as one problem
    // (up to 12 tables, where it would otherwise plan the view's joins apart
    // from the statement's beyond 8).
    if (serverOptions.empty())
        if (const char* env = std::getenv("PGOPTIONS")) serverOptions = env; // libpq's default, which ours replace
    for (const auto& [name, value] : sessionSettings())
        serverOptions += std::string(serverOptions.empty() ? "" : " ") + "-c " + name + "=" + value;
    add("options", serverOptions);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    // the copy of the password is not needed any more
    for (auto& c : password) const_cast<volatile char&>(c) = 0;
    if (!conn_) throw Error("ORA-12541: TNS:no listener");
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string msg = connectText(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw Error(msg);
    }
    // the server's notices (names cut to 63 characters...) are nobody's business here
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    try {
        user_ = user.empty() ? text::toUpperAscii(PQuser(conn_)) : user;
        // what the database offers
        ResultHolder probe(PQexec(conn_,
                                  "SELECT to_regclass('public.\"ORA_SCHEMAS\"') IS NOT NULL, "
                                  "to_regclass('public.\"ORA_SESSION_OBJECTS\"') IS NOT NULL, "
                                  "to_regprocedure('public.ora_session_start()') IS NOT NULL, "
                                  "to_regclass('public.\"ORA_ROUTINE_FORMS\"') IS NOT NULL"));
        if (PQresultStatus(probe.r) != PGRES_TUPLES_OK) fail(probe.r);
        const bool schemas = std::strcmp(PQgetvalue(probe.r, 0, 0), "t") == 0;
        const bool sessionObjects = std::strcmp(PQgetvalue(probe.r, 0, 1), "t") == 0;
        const bool sessionStart = std::strcmp(PQgetvalue(probe.r, 0, 2), "t") == 0;
        const bool routineForms = std::strcmp(PQgetvalue(probe.r, 0, 3), "t") == 0;
        options_.target = oracle::Target::Postgres;
        if (schemas) {
            ResultHolder r(PQexec(conn_, "SELECT upper(\"NAME\") FROM public.\"ORA_SCHEMAS\" ORDER BY 1"));
            if (PQresultStatus(r.r) != PGRES_TUPLES_OK) fail(r.r);
            for (int i = 0; i < PQntuples(r.r); ++i)
                if (!PQgetisnull(r.r, i, 0) && *PQgetvalue(r.r, i, 0))
                    options_.schemas.push_back(PQgetvalue(r.r, i, 0));
        }
        if (sessionObjects) {
            ResultHolder r(PQexec(conn_,
                                  "SELECT upper(coalesce(nullif(\"SCHEMA_NAME\", '') || '.', '') || "
                                  "\"OBJECT_NAME\") FROM public.\"ORA_SESSION_OBJECTS\""));
            if (PQresultStatus(r.r) != PGRES_TUPLES_OK) fail(r.r);
            for (int i = 0; i < PQntuples(r.r); ++i)
                if (!PQgetisnull(r.r, i, 0)) options_.sessionObjects.insert(PQgetvalue(r.r, i, 0));
        }
        if (routineForms) {
            ResultHolder r(PQexec(conn_,
                                  "SELECT upper(\"ROUTINE_NAME\"), upper(\"OBJECT_NAME\"), upper(\"KEY_COLUMN\"), "
                                  "\"FORM\" FROM public.\"ORA_ROUTINE_FORMS\" ORDER BY 1, 2, 3"));
            if (PQresultStatus(r.r) != PGRES_TUPLES_OK) fail(r.r);
            for (int i = 0; i < PQntuples(r.r); ++i)
                options_.routineForms.push_back(
                    {PQgetvalue(r.r, i, 0), PQgetvalue(r.r, i, 1), PQgetvalue(r.r, i, 2), PQgetvalue(r.r, i, 3)});
        }
        if (sessionStart) command("SELECT public.ora_session_start()");
        if (PGcancel* c = PQgetCancel(conn_)) cancel_.reset(c, PQfreeCancel);
        optionsKey_ = oracle::optionsKey(options_);
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

void PgConnection::fail(PGresult* res)
{
    if (PQstatus(conn_) == CONNECTION_BAD) {
        lost_ = true;
        throw Error(abandoned_ ? kCancelled : lostText(conn_, res));
    }
    if (!res) throw Error(oracleText(nullptr, PQerrorMessage(conn_)));
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    if (state && std::strcmp(state, "42883") == 0) throw Error(unknownFunctionText(primary ? primary : ""));
    throw Error(oracleText(state, primary));
}

// "function name(types) does not exist": Oracle tells an unknown name
// (ORA-00904) from a known one called with another number of arguments
// (ORA-00909) or with arguments of other types (ORA-00932).
std::string PgConnection::unknownFunctionText(const std::string& msg)
{
    const std::string generic = oracleText("42883", msg.c_str());
    const std::string head = "function ";
    auto open = msg.find('(');
    auto close = msg.rfind(')');
    if (msg.rfind(head, 0) != 0 || open == std::string::npos || close == std::string::npos || close < open ||
        PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return generic;
    std::string name = msg.substr(head.size(), open - head.size());
    if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    if (!name.empty() && name.front() == '"' && name.back() == '"' && name.size() > 1)
        name = name.substr(1, name.size() - 2);
    std::string args = msg.substr(open + 1, close - open - 1);
    int count = text::trimmed(args).empty() ? 0 : 1;
    for (char c : args)
        if (c == ',') ++count;
    const std::string countText = std::to_string(count);
    const char* values[] = {name.c_str(), countText.c_str()};
    ResultHolder r(PQexecParams(conn_,
                                "SELECT count(*), count(*) FILTER (WHERE pronargs - pronargdefaults <= $2::int "
                                "AND ($2::int <= pronargs OR provariadic <> 0)) "
                                "FROM pg_catalog.pg_proc WHERE proname = $1",
                                2, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(r.r) != PGRES_TUPLES_OK || PQntuples(r.r) != 1) return generic;
    if (std::strcmp(PQgetvalue(r.r, 0, 0), "0") == 0) return generic;
    if (std::strcmp(PQgetvalue(r.r, 0, 1), "0") == 0) return "ORA-00909: invalid number of arguments (" + msg + ")";
    return "ORA-00932: inconsistent datatypes (" + msg + ")";
}

void PgConnection::command(const char* sql)
{
    ResultHolder r(PQexec(conn_, sql));
    ExecStatusType st = r.r ? PQresultStatus(r.r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(r.r);
}

int PgConnection::run(const oracle::SqlStatement& s, const std::vector<BoundParam>& params, ResultSet* out)
{
    const size_t n = s.paramNames.size() + s.extraValues.size();
    std::vector<std::string> texts(s.paramNames.size());
    std::vector<const char*> values(n, nullptr);
    for (size_t i = 0; i < s.paramNames.size(); ++i) {
        const BoundParam* p = findBound(params, s.paramNames[i]);
        if (!p) throw Error("No value for parameter '" + s.paramNames[i] + "'");
        if (valueText(*p, texts[i])) values[i] = texts[i].c_str();
    }
    for (size_t i = 0; i < s.extraValues.size(); ++i)
        values[s.paramNames.size() + i] = s.extraValues[i].empty() ? nullptr : s.extraValues[i].c_str();

    // every value as text of no declared type (OID 0)
    ++statements_;
    running_ = true;
    ResultHolder res(
        PQexecParams(conn_, s.sql.c_str(), static_cast<int>(n), nullptr, values.data(), nullptr, nullptr, 0));
    running_ = false;
    ExecStatusType st = res.r ? PQresultStatus(res.r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(res.r);

    if (st == PGRES_TUPLES_OK && out && s.returnsRows) {
        const int nCols = PQnfields(res.r);
        const int nRows = PQntuples(res.r);
        out->columns.resize(static_cast<size_t>(nCols));
        std::vector<FieldType> types(static_cast<size_t>(nCols));
        std::vector<Oid> oids(static_cast<size_t>(nCols));
        for (int c = 0; c < nCols; ++c) {
            auto uc = static_cast<size_t>(c);
            oids[uc] = PQftype(res.r, c);
            FieldType t = FieldType::Unknown;
            if (uc < s.columnHints.size()) t = s.columnHints[uc];
            if (t == FieldType::Unknown && uc < s.columnParams.size() && !s.columnParams[uc].empty()) {
                if (const BoundParam* p = findBound(params, s.columnParams[uc])) t = typeFromParam(p->type);
            }
            if (t == FieldType::Unknown) t = typeFromOid(oids[uc], PQfmod(res.r, c));
            types[uc] = t;
            out->columns[uc].type = t;
            out->columns[uc].name =
                uc < s.columnNames.size() && !s.columnNames[uc].empty() ? s.columnNames[uc] : PQfname(res.r, c);
        }
        out->rows.reserve(static_cast<size_t>(nRows));
        for (int r = 0; r < nRows; ++r) {
            std::vector<Variant> row;
            row.reserve(static_cast<size_t>(nCols));
            for (int c = 0; c < nCols; ++c)
                row.push_back(readValue(res.r, r, c, types[static_cast<size_t>(c)], oids[static_cast<size_t>(c)]));
            out->rows.push_back(std::move(row));
        }
        for (int c = 0; c < nCols; ++c) {
            auto uc = static_cast<size_t>(c);
            if (types[uc] == FieldType::Unknown) out->columns[uc].type = settleNumbers(out->rows, uc);
        }
        return 0;
    }
    if (st == PGRES_COMMAND_OK) {
        const char* affected = PQcmdTuples(res.r);
        return affected && *affected ? std::atoi(affected) : 0;
    }
    return 0;
}

bool PgConnection::aliveHeld()
{
    if (!conn_ || lost_) return false;
    // A session the server ended while it was idle has left the server's
    // farewell and the end of the stream on the socket: what is there is
    // read, a few times at most, never waiting.
    for (int i = 0; i < 4 && PQstatus(conn_) == CONNECTION_OK; ++i) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (p.fd < 0) break;
        const int ready = ::poll(&p, 1, 0);
        if (ready <= 0) return true; // nothing waiting (or a signal: taken as alive)
        if (!PQconsumeInput(conn_)) break;
    }
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    lost_ = true;
    return false;
}

void PgConnection::cancel()
{
    // Only a statement of the application, never the driver's own
    // ROLLBACK of a block; a cancel that reaches an idle session is
    // dropped by the server.
    using namespace std::chrono;
    // How long a caller waits for a request to reach the server, and how
    // long the server may stay out of reach of the requests for a statement
    // before the statement is given up here: a server that cannot be told
    // to stop would not answer the statement either.
    constexpr auto kWait = milliseconds(1000);
    constexpr auto kGiveUp = milliseconds(3000);
    std::lock_guard<std::mutex> lock(cancelMutex_);
    if (!cancel_ || !running_.load()) return;
    const auto now = steady_clock::now();
    if (const std::uint64_t statement = statements_.load(); statement != cancelledStatement_) {
        cancelledStatement_ = statement;
        firstCancel_ = now;
    }
    auto giveUp = [this] {
        if (!abandoned_.exchange(true))
            ::shutdown(PQsocket(conn_), SHUT_RDWR); // the statement ends; the connection is lost
    };
    std::shared_ptr<CancelRequest> request = cancelRequest_;
    if (request) {
        std::lock_guard<std::mutex> r(request->mutex);
        if (!request->done) { // still on its way
            if (now - firstCancel_ >= kGiveUp) giveUp();
            return;
        }
    }
    request = std::make_shared<CancelRequest>();
    cancelRequest_ = request;
    std::thread([request, target = cancel_] {
        char err[256];
        const bool delivered = PQcancel(target.get(), err, sizeof err) == 1;
        std::lock_guard<std::mutex> r(request->mutex);
        request->done = true;
        request->delivered = delivered;
        request->ended.notify_all();
    }).detach();
    std::unique_lock<std::mutex> r(request->mutex);
    request->ended.wait_for(r, kWait, [&] { return request->done; });
    if (!(request->done && request->delivered) && steady_clock::now() - firstCancel_ >= kGiveUp) giveUp();
}

Connection::Sent PgConnection::describe(const std::string& sql, const std::vector<BoundParam>& params)
{
    oracle::Options options = options_;
    for (const auto& p : params) {
        const std::string name = text::toUpperAscii(p.name);
        if (!options.paramKinds.count(name)) options.paramKinds[name] = kindOf(p);
    }
    oracle::Translation tr = oracle::translate(sql, options);
    if (tr.holdsSecret() || tr.statements.size() != 1) {
        tr.wipe();
        throw Error("Only a single statement without a password can be described");
    }
    const oracle::SqlStatement& s = tr.statements.front();
    Sent out;
    out.text = s.sql;
    for (const auto& name : s.paramNames) {
        const BoundParam* p = findBound(params, name);
        if (!p) throw Error("No value for parameter '" + name + "'");
        std::string t;
        if (valueText(*p, t))
            out.values.emplace_back(std::move(t));
        else
            out.values.emplace_back(std::nullopt);
    }
    return out;
}

ResultSet PgConnection::executeHeld(const std::string& sql, const std::vector<BoundParam>& params)
{
    if (!conn_ || lost_) throw Error(kNotConnected);

    oracle::Options options = options_;
    std::string key = optionsKey_;
    key += '\x1e';
    for (const auto& p : params) {
        const oracle::ValueKind k = kindOf(p);
        const std::string name = text::toUpperAscii(p.name);
        if (options.paramKinds.count(name)) continue; // the first of a name is the one bound
        options.paramKinds[name] = k;
        key += name;
        key += '=';
        key += static_cast<char>('0' + static_cast<int>(k));
        key += ',';
    }
    key += '\x1f';
    key += sql;

    std::shared_ptr<oracle::Translation> secret;
    std::shared_ptr<const oracle::Translation> tr = translationCache().get(key, sql, options, secret);
    struct Wipe {
        std::shared_ptr<oracle::Translation>& t;
        std::string& key;
        ~Wipe()
        {
            if (!t) return;
            t->wipe();
            // the key holds the statement's text, password included
            for (auto& c : key) const_cast<volatile char&>(c) = 0;
            key.clear();
        }
    } wipe{secret, key};

    ResultSet rs;
    if (tr->statements.empty()) return rs;
    if (tr->statements.size() == 1) {
        rs.rowsAffected = run(tr->statements.front(), params, &rs);
        return rs;
    }
    // A block runs whole or not at all.
    const bool inTransaction = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    command(inTransaction ? "SAVEPOINT est026_block" : "BEGIN");
    try {
        for (const auto& s : tr->statements) rs.rowsAffected += run(s, params, nullptr);
    } catch (...) {
        if (!lost_) {
            try {
                if (inTransaction) {
                    command("ROLLBACK TO SAVEPOINT est026_block");
                    command("RELEASE SAVEPOINT est026_block");
                } else {
                    command("ROLLBACK");
                }
            } catch (...) {
                // the statement's own failure is the one to report
            }
        }
        throw;
    }
    command(inTransaction ? "RELEASE SAVEPOINT est026_block" : "COMMIT");
    return rs;
}

} // namespace

std::shared_ptr<Connection> connect(const ParamList& params) { return std::make_shared<PgConnection>(params); }

} // namespace db::pg
