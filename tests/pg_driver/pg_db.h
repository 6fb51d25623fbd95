// A test database with one login and a named db::Database connected to it
// through the session, as the module connects; Oracle text runs through
// db::Query and comes back as text rows.
#pragma once

#include "dialect/cases.h"
#include "pg_fixture.h"

#include "text/numbers.h"
#include <cmath>
#include <map>
#include <memory>

namespace pg_test {

using dialect_test::Value;
using Row = std::vector<std::string>; // values as text; NULL written "NULL"

class PgDb {
public:
    PgDb() : database_(std::make_unique<db::Database>("pg_" + randomSuffix()))
    {
        user_ = server_.createLogin("TESTER", password_);
        database_->setParams(loginParams(server_.uri(), user_, password_));
    }
    ~PgDb() { database_.reset(); } // disconnects before the database goes
    PgDb(const PgDb&) = delete;
    PgDb& operator=(const PgDb&) = delete;

    TestDatabase& server() { return server_; }
    db::Database& database() { return *database_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }

    // Runs Oracle text; returns the rows of a query.
    // `dates` binds day-based date-times (setAsDateTime) by name.
    std::vector<Row> run(const std::string& oracle, const std::map<std::string, Value>& params = {},
                         const std::map<std::string, db::DateTime>& dates = {})
    {
        db::Query q(database_->name());
        q.setSqlText(oracle);
        for (const auto& [name, d] : dates)
            if (db::Param* p = q.findParam(name)) p->setAsDateTime(d);
        if (bindMissingAsNull)
            for (int i = 0; i < q.paramCount(); ++i)
                if (!q.param(i).bound()) q.param(i).setNull();
        for (const auto& [name, v] : params) {
            db::Param* p = q.findParam(name);
            if (!p) continue;
            if (std::holds_alternative<std::monostate>(v))
                p->setNull();
            else if (auto i = std::get_if<long long>(&v))
                p->setAsInteger(static_cast<int32_t>(*i));
            else if (auto d = std::get_if<double>(&v))
                p->setAsFloat(*d);
            else
                p->setAsString(std::get<std::string>(v));
        }
        std::vector<Row> rows;
        const std::string head = text(oracle);
        if (head.rfind("SELECT", 0) != 0 && head.rfind("(", 0) != 0) {
            q.execSql();
            return rows;
        }
        q.open();
        fieldNames.clear();
        for (int c = 0; c < q.fieldCount(); ++c) fieldNames.push_back(q.field(c).name());
        for (q.first(); !q.eof(); q.next()) {
            Row r;
            for (int c = 0; c < q.fieldCount(); ++c) {
                db::Field& f = q.field(c);
                r.push_back(f.isNull() ? "NULL" : f.asString());
            }
            rows.push_back(r);
        }
        return rows;
    }

    // First column of the first row.
    std::string value(const std::string& oracle, const std::map<std::string, Value>& params = {})
    {
        auto rows = run(oracle, params);
        return rows.empty() ? "<no row>" : rows[0][0];
    }

    // The value, or the error's text.
    std::string valueOrError(const std::string& oracle, const std::map<std::string, Value>& params = {})
    {
        try {
            return value(oracle, params);
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    std::vector<std::string> fieldNames; // of the last query run
    bool bindMissingAsNull = false; // a parameter given no value is bound as NULL

private:
    static std::string text(const std::string& sql)
    {
        size_t b = sql.find_first_not_of(" \t\r\n");
        std::string s = b == std::string::npos ? std::string() : sql.substr(b, 6);
        for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    TestDatabase server_;
    std::string password_ = "Pw-" + randomSuffix();
    std::string user_;
    std::unique_ptr<db::Database> database_;
};

// Equal as text, or as numbers where both are numbers ("3.0" and "3").
inline bool sameValue(const std::string& expected, const std::string& got)
{
    if (expected == got) return true;
    const auto a = text::readDecimal(expected), b = text::readDecimal(got);
    if (!a || !b) return false;
    return std::fabs(*a - *b) <= 1e-12 * std::max(1.0, std::fabs(*a));
}

} // namespace pg_test
