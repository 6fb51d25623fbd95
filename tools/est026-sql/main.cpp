// est026-sql: runs statements on an ERP database through the database
// layer, as the module would send them.
//
//   est026-sql DATABASE [-p NAME=TYPE:VALUE]... SQL [SQL...]
//
// DATABASE is a file path or a server URI (postgresql:///DBNAME?host=...&
// port=...); it goes to the driver unchanged as SERVER NAME, with USER NAME
// and PASSWORD from the settings.
// TYPE is number, integer, text, date (YYYY-MM-DD), datetime
// (YYYY-MM-DDTHH:MM:SS) or null.  All statements run in order on one
// connection.  A query prints its column names and its rows, tab-separated
// (null as \N; backslash, tab and line breaks inside values escaped as \\,
// \t, \n, \r); any other statement prints the number of rows it changed.
#include "db/db.h"
#include "db/driver.h"
#include "db/settings.h"
#include "text/secrets.h"

#include "est026_version.h"
#include "text/strings.h"

#ifdef EST026_HAVE_ERP_SERVER
#include "erp/erp_server.h"
#endif

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kUsage = "usage: est026-sql DATABASE [-p NAME=TYPE:VALUE]... SQL [SQL...]\n"
                           "       est026-sql --help | --version\n"
                           "  DATABASE: a file path or postgresql:///DBNAME?host=DIR&port=P\n"
                           "  TYPE: number, integer, text, date (YYYY-MM-DD), datetime (YYYY-MM-DDTHH:MM:SS), null\n";

void usage() { std::cerr << kUsage; }

// Splits at the first '=' and then at the first ':', so the value may contain both: T=text:a=b:c
// gives name T, type text and value a=b:c. On failure err is set and out may be partly filled, so
// the caller must not use it.
bool parseParam(const std::string& spec, db::BoundParam& out, std::string& err)
{
    auto eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) {
        err = "parameter must be NAME=TYPE:VALUE";
        return false;
    }
    out.name = spec.substr(0, eq);
    std::string rest = spec.substr(eq + 1);
    auto colon = rest.find(':');
    std::string type = rest.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    // Tested before the missing colon is refused, because null needs no value: both X=null and
    // X=null: are accepted.
    if (type == "null") {
        out.type = db::ParamType::Unknown;
        out.value = db::Variant::null();
        return true;
    }
    // Only a missing colon is an error here; X=text: passes an empty string.
    if (colon == std::string::npos) {
        err = "parameter '" + out.name + "' has no value";
        return false;
    }
    if (type == "text") {
        out.type = db::ParamType::String;
        out.value = db::Variant::fromString(value);
    } else if (type == "number" || type == "integer") {
        double d;
        if (!db::tryParseNumber(value, d)) {
            err = "parameter '" + out.name + "': not a number";
            return false;
        }
        if (type == "integer") {
            // The cast drops the fraction, so 2.5 becomes 2 and is refused, while 3.0 is accepted
            // as 3.
            if (d != static_cast<double>(static_cast<int64_t>(d))) {
                err = "parameter '" + out.name + "': not an integer";
                return false;
            }
            out.type = db::ParamType::Integer;
            out.value = db::Variant::fromInt64(static_cast<int64_t>(d));
        } else {
            out.type = db::ParamType::Float;
            out.value = db::Variant::fromDouble(d);
        }
    } else if (type == "date" || type == "datetime") {
        db::DateTime d;
        // The length is tested first, so that reading positions 4 and 10 stays inside the string.
        // The dash at position 4 turns away other ten-character forms such as 01.02.2024 before
        // the parser sees them.
        bool shapeOk = type == "date" ? value.size() == 10 : (value.size() == 19 && value[10] == 'T');
        if (!shapeOk || value[4] != '-' || !db::tryParseDateTime(value, d)) {
            err = "parameter '" + out.name + "': expected " + (type == "date" ? "YYYY-MM-DD" : "YYYY-MM-DDTHH:MM:SS");
            return false;
        }
        out.type = type == "date" ? db::ParamType::Date : db::ParamType::DateTime;
        out.value = db::Variant::fromDate(d);
    } else {
        err = "parameter '" + out.name + "': unknown type '" + type + "'";
        return false;
    }
    return true;
}

// The backslash is escaped as well, so a text value that is literally \N prints as \\N and cannot
// be confused with a null.
std::string escaped(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '\t': r += "\\t"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        default: r += c;
        }
    }
    return r;
}

std::string cellText(const db::Variant& v, db::FieldType t)
{
    if (v.isEmptyOrNull()) return "\\N";
    // The column type matters as well as the value's own type: a plain number in a date column is
    // printed as a date, not as a number.
    if (v.type() == db::VarType::Date || ((t == db::FieldType::Date || t == db::FieldType::DateTime) && v.isNumeric()))
        return db::formatIsoDate(v.toDouble());
    if (v.type() == db::VarType::Blob) {
        static const char* hex = "0123456789abcdef";
        // The prefix is added unescaped, while a text value starting with \x would come out with
        // two backslashes. Each byte gives two digits, high half first: 0xAF prints as af.
        std::string r = "\\x";
        for (unsigned char b : v.blob()) {
            r += hex[b >> 4];
            r += hex[b & 15];
        }
        return r;
    }
    return escaped(v.toString());
}

} // namespace

int main(int argc, char** argv)
{
    db::markProcessNotDumpable(); // it holds passwords
    // Recognised only as the sole argument; with more arguments, the first one is taken as the
    // database name.
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        est026PrintVersion("est026-sql");
        return 0;
    }
    if (argc < 3) {
        usage();
        return 2;
    }
    std::string path = argv[1];
    std::vector<db::BoundParam> params;
    std::vector<std::string> statements;
    // All arguments are read before the first statement runs, so a -p may stand anywhere, even
    // after the SQL that uses it, and serves every statement. A bad one ends the run with exit
    // code 2 before a connection is opened.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-p") {
            if (i + 1 >= argc) {
                usage();
                return 2;
            }
            db::BoundParam p;
            std::string err;
            if (!parseParam(argv[++i], p, err)) {
                std::cerr << "est026-sql: " << err << "\n";
                return 2;
            }
            params.push_back(std::move(p));
        } else {
            statements.push_back(std::move(a));
        }
    }
    // The count test above is not enough: a database followed only by -p X=null has four arguments
    // but no statement.
    if (statements.empty()) {
        usage();
        return 2;
    }

    db::ConnectionHandle h = db::kNoHandle;
    try {
#ifdef EST026_HAVE_ERP_SERVER
        erp::installServer();
#endif
        db::Settings settings = db::loadSettings();
        db::ParamList cp;
        cp.setValue("SERVER NAME", path);
        // Empty settings are left out of the list rather than passed on as empty values.
        if (!settings.userName.empty()) cp.setValue("USER NAME", settings.userName);
        if (!settings.password.empty()) cp.setValue("PASSWORD", settings.password);
        db::Session& session = db::Session::defaultSession();
        h = session.openConnection(cp);
        std::shared_ptr<db::Connection> conn = session.connectionFor(h);

        // An exception stops the loop and ends with exit code 1. Statements before it have already
        // run and their output has been written; those after it are not sent.
        for (const std::string& sql : statements) {
            // Every parameter the statement names must have been given.
            std::vector<db::BoundParam> bound;
            // Values are looked up for each statement by the names it uses, so a -p that no
            // statement names is ignored.
            for (const std::string& name : db::deriveParamNames(sql)) {
                const db::BoundParam* found = nullptr;
                for (const auto& p : params) {
                    // Case is ignored and the first match wins: with -p X=integer:1 -p
                    // x=integer:2, both :X and :x would get 1.
                    if (text::equalsIgnoreCase(p.name, name)) {
                        found = &p;
                        break;
                    }
                }
                if (!found) throw db::Error("No value for parameter '" + name + "'");
                db::BoundParam b = *found;
                // Bound under the statement's own spelling, which may differ in case from the one
                // given with -p.
                b.name = name;
                bound.push_back(std::move(b));
            }
            db::ResultSet rs = conn->execute(sql, bound);
            std::string out;
            // Columns, not rows, tell a query from other statements, so a query that finds nothing
            // still prints its header line.
            if (!rs.columns.empty()) {
                for (size_t c = 0; c < rs.columns.size(); ++c) {
                    if (c) out += '\t';
                    out += escaped(rs.columns[c].name);
                }
                out += '\n';
                for (const auto& row : rs.rows) {
                    // Cells are paired with columns by position, so a row must not be wider than
                    // the column list.
                    for (size_t c = 0; c < row.size(); ++c) {
                        if (c) out += '\t';
                        out += cellText(row[c], rs.columns[c].type);
                    }
                    out += '\n';
                }
            } else {
                out = std::to_string(rs.rowsAffected) + "\n";
            }
            // Each statement's text is built in full first, so an error while formatting prints
            // none of it. The explicit length keeps any zero bytes inside values.
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        std::fflush(stdout);
        session.closeConnection(h);
    } catch (const std::exception& e) {
        // Flushed before the message so that, when both streams go to the same place, earlier
        // results appear ahead of the error.
        std::fflush(stdout);
        // The database argument can be a URI carrying credentials, and an error text may quote it,
        // so the message is filtered against that argument before printing.
        std::cerr << "est026-sql: " << text::withoutSecretsOf(e.what(), path) << "\n";
        return 1;
    }
    return 0;
}
