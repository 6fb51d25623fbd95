// The database layer's error: every failure of a connection, a statement, a
// value conversion or the settings is a db::Error with a text for the user
// (never a password).
#pragma once

#include <stdexcept>
#include <string>

namespace db {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& msg) : std::runtime_error(msg) { }
};

} // namespace db
