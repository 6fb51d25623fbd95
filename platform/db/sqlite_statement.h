// Owning handle of a prepared SQLite statement, for the embedded driver and
// the ERP server code: finalized when the handle goes, movable, never copied.
// Failures raise db::Error with SQLite's message.
#pragma once

#include "db/db.h"

#include <sqlite3.h>

#include <string_view>
#include <utility>

namespace db::sqlite {

class Statement {
public:
    Statement() = default;
    // Takes over a statement prepared elsewhere (nullptr: none).
    explicit Statement(sqlite3_stmt* adopted) noexcept : s_(adopted) { }
    // Prepares `sql` on `db` (flags of sqlite3_prepare_v3, e.g.
    // SQLITE_PREPARE_PERSISTENT).  A text of nothing but blanks or comments
    // gives an empty handle.  `tail`, when given, receives where the text
    // after the first statement begins.
    Statement(sqlite3* db, std::string_view sql, unsigned flags = 0, const char** tail = nullptr)
    {
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &s_, tail) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(db);
            sqlite3_finalize(s_);
            s_ = nullptr;
            throw Error(msg);
        }
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(Statement&& o) noexcept : s_(std::exchange(o.s_, nullptr)) { }
    Statement& operator=(Statement&& o) noexcept
    {
        if (this != &o) {
            sqlite3_finalize(s_);
            s_ = std::exchange(o.s_, nullptr);
        }
        return *this;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

    // One step: true on a row, false when done; db::Error otherwise.
    bool step()
    {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw Error(sqlite3_errmsg(sqlite3_db_handle(s_)));
    }
    // Back to the start, bindings cleared, ready for another run.
    void rewind()
    {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

} // namespace db::sqlite
