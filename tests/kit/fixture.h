// A demo ERP database file, opened once per test program and attached to
// the database "Data_Base".  Credentials are made up at run time.
#pragma once

#include "db/db.h"

#include <string>

namespace kittest {

struct Demo {
    std::string path;
    std::string user;
    std::string password;
    std::string rolePassword;
    db::ConnectionHandle handle = db::kNoHandle;
    db::Database* database = nullptr;   // "Data_Base", attached to handle
};

// Creates the file and the connection on first use.
Demo& demo();

// Runs one statement on Data_Base.
void exec(const std::string& sql);
// First column of the first row as text ("" when no row).
std::string scalar(const std::string& sql);
// Rows of a table (count).
int count(const std::string& table);

} // namespace kittest
