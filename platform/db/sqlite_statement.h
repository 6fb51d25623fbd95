// Owning handle of a prepared SQLite statement, for the embedded driver and
// the ERP server code: finalized when the handle goes, movable, never copied.
// Failures raise db::Error with SQLite's message.
#pragma once

#include "db/db.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>

namespace db::sqlite {

// The text of the last failure on `db` (its result code `rc`): SQLite's
// own words, except for faults of the database itself, which carry the
// Oracle code of the same fault ahead of them: a database still locked by
// a writer when the busy wait ran out (ORA-30006), no space left for the
// database or its temporary files (ORA-01652), a damaged file (ORA-01578).
std::string errorText(sqlite3* db, int rc);
inline std::string errorText(sqlite3* db) { return errorText(db, sqlite3_extended_errcode(db)); }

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
        if (const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &s_, tail);
            rc != SQLITE_OK) {
            std::string msg = errorText(db, rc);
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
        throw Error(errorText(sqlite3_db_handle(s_), rc));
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
