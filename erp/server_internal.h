// Connection-level entry points of the ERP server, independent of the
// database layer: the embedded driver's hooks call them (see installServer),
// and tests may call them on raw sqlite3 connections.  Internal to erp/.
#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace erp::server {

// Refusal of a connection or failure of the set-up; the text is the Oracle
// message the client sees and never contains a password.
class LogonError : public std::runtime_error {
public:
    explicit LogonError(const std::string& m) : std::runtime_error(m) { }
};

// True when the open file holds the ERP's users table.
bool isErpDatabase(sqlite3* db);

// Checks the credentials (ERP databases only), registers the routines and
// creates the session objects.  Throws LogonError.  A file that is not an
// ERP database is left untouched.
void initConnection(sqlite3* db, const std::string& userName, const std::string& password);

// Releases what initConnection attached to the connection (prepared
// statements, session state).  Safe to call for any connection.
void finalizeConnection(sqlite3* db);

} // namespace erp::server
