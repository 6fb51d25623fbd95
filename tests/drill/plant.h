// The demo plants of the drill tests, one an engine: a demo ERP database
// file (SQLite) and a demo plant on the test PostgreSQL server (skipped
// without one), both with boxes made up to today; the report window's
// "Data_Base" attached to a host connection to either, as the host sets it
// up; and statements run straight on a plant (sqlite3 on the file, libpq as
// the server's administrator), never through the database layer.
#pragma once

#include "db/db.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace drill {

enum class Engine { SQLite, PostgreSQL };
std::string engineName(const ::testing::TestParamInfo<Engine>& info);

struct Plant {
    Engine engine = Engine::SQLite;
    std::string database; // a path or a URI
    std::string user, password, rolePassword;
    std::vector<std::string> secrets() const { return {password, rolePassword}; }
};

// Made by the first call; null for the server without one.
const Plant* plantOf(Engine engine);

// "Data_Base" attached to a host connection to the plant, the module's
// language `language`; detached and closed at the end.
class Session {
public:
    explicit Session(const Plant& plant, int language = 1);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    db::ConnectionHandle handle_ = db::kNoHandle;
};

// A test on either engine; the server's skipped without one.
class OnEngine : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    const Plant& plant() const { return *plantOf(GetParam()); }
};

// The rows of a statement run straight on the plant, every value as text
// (nullopt for NULL).
std::vector<std::vector<std::optional<std::string>>> plainRows(const Plant& p, const std::string& sql);
// Runs a statement straight on the plant.
void plainExec(const Plant& p, const std::string& sql);
// A table of the ERP's schemas as the plant's engine names it.
std::string table(const Plant& p, const std::string& schema, const std::string& name);
// Whole days from a date column of the boxes to today, as the report counts
// them.
std::string daysToToday(const Plant& p, const std::string& column);

} // namespace drill
