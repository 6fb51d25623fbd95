// DDL of the development ERP database.  Internal to erp/.
#pragma once

#include <string>

namespace erp::schema {

// The columns of the stock position views, one row per box: the current
// position (the label's own state and the day it left) or the position at
// a base date (the state at that date, and the date).  One per line, each
// line after the first led by `indent`; `quoted` puts every name in double
// quotes (PostgreSQL); a `value` expression ends them with the box's value
// per kg as VALOR_KG (computed by the view; the server's views have it).
// Both engines' views select these, so they offer the same columns.
enum class Position { Current, AtBaseDate };
std::string positionColumns(Position p, bool quoted, const std::string& indent, const std::string& value = "");

// Tables, views and fixed rows of a new database (before the demo data).
extern const std::string kTables;
// Indexes, created after the bulk load.
extern const char* const kIndexes;
// Per-connection (TEMP) objects: keyed list, session rows, pending and
// recorded accounting inconsistencies, base-date position and its view,
// session roles.
std::string sessionObjects();

} // namespace erp::schema
