// The functions of the Oracle dialect, in one table read by the translator
// (which Oracle functions it writes as a call, their argument counts and
// types) and by the embedded driver (which ORA_* built-ins it registers).
// The PostgreSQL bodies are pg_dialect.sql's; a test checks that every row
// spelt ora_* there exists in the installed dialect with the row's counts.
// Internal to platform/db.
#pragma once

#include <span>
#include <string_view>

struct sqlite3_context;
struct sqlite3_value;

namespace db::oracle {

using SqliteFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

// PostgreSQL spelling of a row that calls the function by its own name.
inline constexpr const char kSameName[] = "=";

struct Function {
    const char* name; // what the translated text calls
    int minArgs; // the argument counts the called function takes
    int maxArgs;
    bool anyCount; // SQLite: one registration for every count, checked against
        // minArgs..maxArgs (ORA-00909); otherwise one registration per count
    SqliteFunction sqlite; // the embedded implementation; nullptr: SQLite's own or none
    const char* postgres; // spelling on PostgreSQL: kSameName, another name, or nullptr (none)
    // The Oracle function a statement names that becomes a call of this row
    // (nullptr: a function only the translator itself writes).
    const char* oracle = nullptr;
    int oracleMin = 0; // the argument counts Oracle accepts
    int oracleMax = 0;
    char result = '?'; // its type: 'n' number, 't' text, 'd' date, '1' the first argument's
    // PostgreSQL: how each argument is passed: 't' as text, 'n' as a number,
    // anything else as it stands; "*" all of them as one VARIADIC array.
    const char* postgresArgs = "";
    bool deterministic = true;
    bool userName = false; // SQLite: the connection's user name is the implementation's data
};

// Every row, in the table's order.
std::span<const Function> functions();

// The row translating the Oracle function `upperName` (upper case), or nullptr.
const Function* oracleFunction(std::string_view upperName);

// The name a row is called by on PostgreSQL (nullptr when it has none there).
const char* postgresName(const Function& f);

} // namespace db::oracle
