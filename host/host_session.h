// The host's side of the database: where its ERP database and settings are,
// its own connection and the session rows it publishes for the module.
#pragma once

#include "db/db.h"

#include <string>
#include <utility>
#include <vector>

namespace host {

struct Credentials {
    std::string serverName;
    std::string userName;
    std::string password; // never shown, logged or published
    std::string rolePassword; // never shown, logged or published
    std::string defaultCompany;
};

// Reads the deployment settings (environment EST026_* over the file named
// by EST026_SETTINGS).
Credentials readSettings();

struct Prepared {
    std::string databasePath;
    std::string settingsPath; // the file used, empty when the environment gave all
    bool createdSettings = false;
    bool createdDatabase = false;
    Credentials credentials;
};

// Finds what the host needs: the database is `databasePath` (when empty: the
// settings' server name, else `defaultDatabase`).  When neither the
// environment nor a file named by EST026_SETTINGS gives a user and password,
// the settings file est026.ini beside the database is used; the process's
// EST026_SETTINGS then names it (the module reads the same settings).  A
// file named by EST026_SETTINGS that gives no user and password is an
// error: no other file is used or written in its place.
//
// A database file that does not exist is an error ("database not found:
// PATH"; nothing is created) unless `createDemo`: then it is created as a
// demo database with those credentials, and, when no settings were given at
// all, demo settings with fresh random passwords are written beside it
// first.
Prepared prepare(const std::string& databasePath, const std::string& defaultDatabase, bool createDemo);

// The host's default database file: demo-erp.db in est026-host's local data
// folder (./out when the system names none).  Needs a Q(Core)Application.
std::string defaultDatabasePath();

// Opens the host's connection through the default session and sets it up
// as the ERP does (role, language settings, company).  Error texts never
// carry a password.
db::ConnectionHandle connect(const Credentials& c, const std::string& databasePath);

// A failure as the host reports it in one line: a fault of the database
// itself (db::faultOf: the server down, the connection lost, the file
// locked...) in words of the language, the error's own text after it in
// parentheses; any other error as it stands.
std::string failureLine(const std::string& error, int language);

// Publishes the session rows for the module on the host's connection, in
// order (N_VALUE 1, 2, ...), each named "*BDE*" + name.
void publish(db::ConnectionHandle handle, const std::vector<std::pair<std::string, std::string>>& rows);

// The rows the host publishes: its connection parameters except the
// password, then LANGUAGE, then the extra rows asked for.
std::vector<std::pair<std::string, std::string>>
sessionRows(const Credentials& c, const std::string& databasePath, int language,
            const std::vector<std::pair<std::string, std::string>>& extra);

} // namespace host
