// Shared helpers of the ERP database tests: demo files in a temporary
// folder, raw connections set up by the ERP server, small query helpers.
#pragma once

#include "erp/erp_server.h"
#include "erp/server_internal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "text/numbers.h"
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace erptest {

namespace fs = std::filesystem;

inline const char* kUser = "norva_teste";
// Credentials of the throwaway databases are made afresh for every run.
// A role password is an identifier: it begins with a letter.
inline std::string freshSecret(size_t n, bool upperOnly)
{
    static const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static const std::string mixed = upper + "abcdefghijklmnopqrstuvwxyz-!";
    const std::string& alphabet = upperOnly ? upper : mixed;
    std::random_device rd;
    std::string s(1, upper[rd() % 26]);
    while (s.size() < n) s += alphabet[rd() % alphabet.size()];
    return s;
}
inline const std::string kPasswordText = freshSecret(18, false);
inline const std::string kRolePasswordText = freshSecret(29, true);
inline const std::string kRestrictedPasswordText = freshSecret(14, false) + " 42";
inline const char* kPassword = kPasswordText.c_str();
inline const char* kRolePassword = kRolePasswordText.c_str();
inline const char* kRestrictedPassword = kRestrictedPasswordText.c_str();

// 2025-06-30 as a day number.
inline double anchor() { return 45838.0; }

inline fs::path tempDir()
{
    static fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "est026-erp-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        return fs::path(tmpl);
    }();
    return dir;
}

inline erp::DemoOptions demoOptions(int64_t boxes = 600, uint64_t seed = 26)
{
    erp::DemoOptions o;
    o.boxes = boxes;
    o.seed = seed;
    o.anchorDate = anchor();
    o.userName = kUser;
    o.password = kPassword;
    o.rolePassword = kRolePassword;
    o.restrictedPassword = kRestrictedPassword;
    o.hashIterations = 1000; // throw-away databases: cheap logins
    return o;
}

// A demo database made once per name and process.
inline std::string demoFile(const std::string& name, int64_t boxes = 600, uint64_t seed = 26)
{
    fs::path p = tempDir() / (name + ".db");
    if (!fs::exists(p)) erp::createDemoDatabase(p.string(), demoOptions(boxes, seed));
    return p.string();
}

// Raw connection set up as the embedded driver does it.
class Conn {
public:
    Conn(const std::string& path, const std::string& user = kUser, const std::string& pw = kPassword)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        try {
            erp::server::initConnection(db_, user, pw);
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    ~Conn()
    {
        erp::server::finalizeConnection(db_);
        sqlite3_close_v2(db_);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    sqlite3* db() const { return db_; }

    // Runs statements; returns the error text or "" on success.
    std::string exec(const std::string& sql)
    {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        std::string m = rc == SQLITE_OK ? "" : (err ? err : "error");
        sqlite3_free(err);
        return m;
    }
    // First column of the first row as text; nullopt for NULL or no row.
    std::optional<std::string> text(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db_));
        std::optional<std::string> out;
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string err = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? "" : sqlite3_errmsg(db_);
        sqlite3_finalize(s);
        if (!err.empty()) throw std::runtime_error(err);
        return out;
    }
    double num(const std::string& sql)
    {
        auto t = text(sql);
        if (!t) throw std::runtime_error("NULL result: " + sql);
        return text::readDecimal(*t).value();
    }
    int64_t count(const std::string& sql) { return static_cast<int64_t>(num(sql)); }

private:
    sqlite3* db_ = nullptr;
};

// Quotes a text as an SQL literal.
inline std::string lit(const std::string& s)
{
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

} // namespace erptest
