// The database layer's error: every failure of a connection, a statement, a
// value conversion or the settings is a db::Error with a text for the user
// (never a password).
//
// Failures of the database itself rather than of a statement (the session
// ended by the server, the connection lost, a server that does not answer,
// a file locked, full or damaged) carry the Oracle code the drivers give
// them; faultOf() tells them from the text, and faultText() puts them in
// words for the user in the application's languages: these faults are
// worded here, because the database cannot be asked for its own wording
// when it is the one at fault.
#pragma once

#include <stdexcept>
#include <string>

namespace db {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& msg) : std::runtime_error(msg) { }
};

enum class Fault {
    None,
    SessionEnded, // ORA-00028: the server ended the session (administrator, shutdown)
    ServerStopping, // ORA-01089, ORA-01033: the server shuts down or starts up
    ConnectionLost, // ORA-03113, ORA-03114: the connection went away
    NoAnswer, // ORA-03135: the server stopped answering (network)
    Unreachable, // ORA-12541, ORA-12170: no server to connect to
    Locked, // ORA-30006: the database stayed locked by a writer beyond the wait
    NoSpace, // ORA-01652: no disk space for the database's work
    Corrupt, // ORA-01578: the database file is damaged
};

// The fault named by the first Oracle code ("ORA-nnnnn") of an error text;
// Fault::None for any other text.
Fault faultOf(const std::string& message);

// One line for the user naming the fault and what to do, in a language
// (1 Portuguese, 2 Spanish, 3 English; any other value as 1); empty for
// Fault::None.
std::string faultText(Fault fault, int language);

} // namespace db
