// What the translator writes differently for each target: the spellings
// and rules of the SQL it produces, one description per target.  Internal
// to platform/db.
#pragma once

#include "db/oracle/translate_p.h"

namespace db::oracle {

struct Dialect {
    // Parameters: the marker's first character ('?' for ?1, '$' for $1), and
    // whether each occurrence of a name has a marker of its own (so that each
    // takes the type of its own place) or one marker serves every occurrence.
    char paramMarker;
    bool paramPerOccurrence;
    // A parameter where its value counts: wrapped in this function (nullptr:
    // cast to the kind of its bound value instead).
    const char* paramFunction;
    // The server types operands strictly: arguments of the dialect's
    // functions, comparisons, NVL, DECODE and arithmetic are converted to
    // their kind in the text, and a parameter whose type the context decides
    // stays a bare marker.
    bool explicitConversions;
    // SCHEMA.NAME: "SCHEMA"."NAME" (schemas of the server), or one name
    // "SCHEMA__NAME" (one database file).
    bool schemaQualified;
    // Schema of the session-private objects (pg_temp."SCHEMA__NAME"); nullptr: none.
    const char* sessionSchema;
    // Concatenation of any number of terms: the call's opening and closing.
    const char* concatOpen;
    const char* concatClose;
    // + and - with a date operand go through ORA_ADD / ORA_SUB (ORA_SUB_DAYS
    // for TRUNC(a) - TRUNC(b), whole days apart).
    bool dateArithmeticByFunction;
    // ESCAPE written for a LIKE without one (nullptr: none).
    const char* defaultLikeEscape;
    // A subquery in FROM needs an alias.
    bool subqueryNeedsAlias;
    // A comma after a JOIN is written CROSS JOIN (an ON condition sees the
    // earlier tables only when every item is joined left to right).
    bool crossJoinAfterJoins;
    // ROWNUM <= v and ROWNUM < v with v a parameter: the LIMIT's expression
    // around v (a number cast on its own where the server needs it).
    const char* limitAtMostOpen;
    const char* limitAtMostClose;
    const char* limitBelowOpen;
    const char* limitBelowClose;
    // SET ROLE: role and password bound as values (never in the text).
    bool setRoleBound;
};

inline constexpr Dialect kSqliteDialect{'?',
                                        false,
                                        "ORA_PARAM",
                                        false,
                                        false,
                                        nullptr,
                                        "ORA_CONCAT(",
                                        ")",
                                        false,
                                        nullptr,
                                        false,
                                        false,
                                        "IFNULL(MAX(CAST(ORA_FLOOR(",
                                        ") AS INTEGER), 0), 0)",
                                        "IFNULL(MAX(CAST(ORA_CEIL(",
                                        ") AS INTEGER) - 1, 0), 0)",
                                        false};

inline constexpr Dialect kPostgresDialect{'$',
                                          true,
                                          nullptr,
                                          true,
                                          true,
                                          "pg_temp",
                                          "ora_concat(VARIADIC ARRAY[",
                                          "]::text[])",
                                          true,
                                          "''",
                                          true,
                                          true,
                                          "GREATEST(FLOOR(",
                                          "), 0)",
                                          "GREATEST(CEIL(",
                                          ") - 1, 0)",
                                          true};

inline const Dialect& dialectOf(Target t) { return t == Target::Postgres ? kPostgresDialect : kSqliteDialect; }

} // namespace db::oracle
