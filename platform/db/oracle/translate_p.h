// Oracle dialect -> SQLite or PostgreSQL translation used by the drivers.
// Works on a parse of the statement (tokens and a syntax tree), never on
// string patterns.  Internal to platform/db.
#pragma once

#include "db/db.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace db::oracle {

struct SqlStatement {
    std::string sql; // SQLite text (parameters ?1, ?2, ...) or PostgreSQL text ($1, $2, ...)
    std::vector<std::string> paramNames; // upper-case name of ?1, ?2, ... (index 0 is ?1); on
        // PostgreSQL of $1, $2, ..., one per occurrence (a name may repeat)
    std::vector<FieldType> columnHints; // per result column when known (Unknown otherwise)
    std::vector<std::string> columnParams; // per result column: upper-case parameter name when the
        // column is a bare parameter (its type is the bound type)
    std::vector<std::string> columnNames; // per result column: the name Oracle would report
    bool returnsRows = false;
    bool holdsSecret = false; // carries a password (SET ROLE ... IDENTIFIED BY):
        // never cached, cleared after use
    std::vector<std::string> extraValues; // values bound after the named parameters (the
        // role and password of SET ROLE on PostgreSQL); cleared with the text
};

struct Translation {
    std::vector<SqlStatement> statements; // a PL/SQL block may give several, run in order
    bool returnsRows = false; // true for a query (one statement)
    bool holdsSecret() const; // any statement carries a password
    void wipe(); // overwrites and empties every text
};

enum class Target { Sqlite, Postgres };

// A routine whose value for a row of a table or view the database can give
// in a form its engine runs faster: ROUTINE(alias.KEY_COLUMN) over a row of
// OBJECT is written as FORM, an expression in the statements' own dialect
// whose columns qualified by ROW are that row's (e.g. "ROW.VALOR_KG", a
// column the view computes, or "SCHEMA.PACKAGE.OTHER(ROW.A, ROW.B)").  The
// database declares the two equal for every row.  Names upper case, dotted
// as statements write them ("SCHEMA.PACKAGE.NAME", "SCHEMA.NAME").
struct RoutineForm {
    std::string routine;
    std::string object;
    std::string keyColumn;
    std::string form;
};

// Kind of a bound value, as far as the PostgreSQL text needs to know it.
enum class ValueKind { Unknown, Number, Text, Date };

struct Options {
    std::vector<std::string> schemas; // known schema names, upper case
    Target target = Target::Sqlite;
    // PostgreSQL: session-private objects ("SCHEMA.NAME", or "NAME" without a
    // schema, upper case), written pg_temp."SCHEMA__NAME".
    std::set<std::string> sessionObjects;
    // PostgreSQL: kind of each bound parameter (upper-case name); a value
    // used where its type matters is cast to it.
    std::map<std::string, ValueKind> paramKinds;
    // Faster forms of routines over the rows of an object (see RoutineForm).
    std::vector<RoutineForm> routineForms;
};

// The part of the options that changes a translation, as one text (for a
// cache of translations shared by connections to different databases).
std::string optionsKey(const Options& options);

// Throws db::Error ("ORA-00900: invalid SQL statement" style) for text it
// cannot parse.  The message never quotes the statement text.
Translation translate(const std::string& oracleSql, const Options& options);

// Registers on a connection the ORA_* built-ins that translated texts call:
// every row of the function table (functions.h) with an embedded
// implementation.  `userName` is what USER returns on this connection.
void registerBuiltins(sqlite3* db, const std::string& userName);

} // namespace db::oracle
