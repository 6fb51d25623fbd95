// Fuzz target: translate, then prepare and run on an in-memory database with
// the Oracle built-ins and two small tables.  Any text gives rows or an
// error; the work of one input is bounded so that a slow statement is not
// taken for a hang.
#include "db/db.h"
#include "db/oracle/translate_p.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

sqlite3* database()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        db::oracle::registerBuiltins(d, "fuzz");
        sqlite3_exec(d,
                     "CREATE TABLE T(K INTEGER, N NUMBER, S VARCHAR2(20), D DATE);"
                     "INSERT INTO T VALUES (1, 5, 'x', '2024-01-31 10:00:00'), (2, NULL, NULL, NULL),"
                     " (3, '6', '6', '2024-02-29 00:00:00');"
                     "CREATE TABLE NORVA__USUARIO(NOME_USUARIO, SENHA_HASH);",
                     nullptr, nullptr, nullptr);
        // results and texts stay small: no input may ask for gigabytes
        sqlite3_limit(d, SQLITE_LIMIT_LENGTH, 1 << 20);
        return d;
    }();
    return db;
}

int steps = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    db::oracle::Translation t;
    try {
        t = db::oracle::translate(sql, db::oracle::Options{{"NORVA", "NORVA_FIS", "NORVA_VEN"}});
    } catch (const db::Error&) {
        return 0;
    }
    sqlite3* db = database();
    steps = 0;
    sqlite3_progress_handler(
        db, 1000, [](void*) { return ++steps > 2000 ? 1 : 0; }, nullptr);
    sqlite3_exec(db, "SAVEPOINT fuzz", nullptr, nullptr, nullptr);
    for (const auto& st : t.statements) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, st.sql.c_str(), -1, &s, nullptr) != SQLITE_OK) break;
        for (size_t i = 0; i < st.paramNames.size(); ++i) sqlite3_bind_int(s, static_cast<int>(i) + 1, 7);
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW && ++rows < 1000) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) sqlite3_column_text(s, c);
        }
        sqlite3_finalize(s);
    }
    sqlite3_exec(db, "ROLLBACK TO fuzz; RELEASE fuzz", nullptr, nullptr, nullptr);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return 0;
}
