// Test fixture of the Oracle dialect: an in-memory SQLite database with the
// Oracle built-ins registered, on which Oracle text is translated, bound by
// name and run.
#pragma once

#include "db/oracle/translate_p.h"

#include <sqlite3.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace dialect_test {

using Value = std::variant<std::monostate, long long, double, std::string>;
using Row = std::vector<std::string>; // values as text; NULL written "NULL"

// Runs Oracle text on a private in-memory SQLite database, using one fixed schema list for every
// translation. Tables are created through exec in plain SQLite with flattened names such as
// NORVA__T, while run and value take Oracle text such as NORVA.T. Data stays in the Db between
// calls, so a test can insert with one run and read with the next.
inline db::oracle::Options schemas()
{
    return db::oracle::Options{{"NORVA", "NORVA_FIS", "NORVA_MAT", "NORVA_VEN", "NORVA_PCP", "NORVA_CST"}};
}

// Owns the connection and closes it once, which is why copying is disabled.
class Db {
public:
    explicit Db(const std::string& user = "tester")
    {
        sqlite3_open(":memory:", &db_);
        db::oracle::registerBuiltins(db_, user);
    }
    // sqlite3_close refuses while statements are still open, so run finalizes each one before it
    // throws a step error.
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* handle() const { return db_; }

    // Plain SQLite text (fixtures).
    void exec(const std::string& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error("fixture: " + m);
        }
    }

    // Translates and runs Oracle text; returns the rows of the last statement.
    std::vector<Row> run(const std::string& oracle, const std::map<std::string, Value>& params = {},
                         db::oracle::Translation* out = nullptr)
    {
        db::oracle::Translation t = db::oracle::translate(oracle, schemas());
        // Copied before anything runs, so the caller has the translation even if a statement
        // fails.
        if (out) *out = t;
        std::vector<Row> rows;
        for (auto& st : t.statements) {
            // Only the last statement's rows survive; a block that ends in a DELETE returns none.
            rows.clear();
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db_, st.sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db_) + " in " + st.sql);
            for (size_t i = 0; i < st.paramNames.size(); ++i) {
                auto it = params.find(st.paramNames[i]);
                // A parameter missing from the map stays unbound, which SQLite reads as NULL;
                // monostate matches no branch below and ends the same way. A misspelt key
                // therefore raises no error.
                if (it == params.end()) continue;
                // SQLite counts places from 1, so paramNames[0] binds ?1.
                int k = (int)i + 1;
                const Value& v = it->second;
                if (auto p = std::get_if<long long>(&v))
                    sqlite3_bind_int64(s, k, *p);
                else if (auto d = std::get_if<double>(&v))
                    sqlite3_bind_double(s, k, *d);
                else if (auto t2 = std::get_if<std::string>(&v))
                    sqlite3_bind_text(s, k, t2->c_str(), -1, SQLITE_TRANSIENT);
            }
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                Row r;
                for (int c = 0; c < sqlite3_column_count(s); ++c) {
                    // The type is asked before the text, because reading a value as text may
                    // convert it.
                    if (sqlite3_column_type(s, c) == SQLITE_NULL)
                        r.push_back("NULL");
                    else
                        r.push_back((const char*)sqlite3_column_text(s, c));
                }
                rows.push_back(r);
            }
            // Copied before finalizing, since later SQLite calls may overwrite the connection's
            // message.
            std::string msg = sqlite3_errmsg(db_);
            sqlite3_finalize(s);
            if (rc != SQLITE_DONE) throw std::runtime_error(msg);
        }
        return rows;
    }

    // First column of the first row.
    std::string value(const std::string& oracle, const std::map<std::string, Value>& params = {})
    {
        auto rows = run(oracle, params);
        // "<no row>" keeps an empty result apart from a row holding NULL, which reads "NULL".
        return rows.empty() ? "<no row>" : rows[0][0];
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace dialect_test
