// The demo ERP database of the kit tests (the shared one of tests/support),
// opened once per test program and attached to the database "Data_Base".
#pragma once

#include "demo_database.h"

#include <string>

namespace kittest {

using Demo = testsupport::SharedDemo;

// Creates the file and the connection on first use.
Demo& demo();

// Runs one statement on Data_Base.
void exec(const std::string& sql);
// First column of the first row as text ("" when no row).
std::string scalar(const std::string& sql);
// Rows of a table (count).
int count(const std::string& table);

} // namespace kittest
