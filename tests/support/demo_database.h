// Demo ERP database files for the tests: made by the erp code in a private
// temporary folder, with credentials made up at run time (never written in
// the code), and the database "Data_Base" of the tests attached to them.
#pragma once

#include "db/db.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

// Random text of upper-case letters and digits.
std::string randomSecret(std::size_t length);

struct DemoSetup {
    // Start of the folder's name; "-XXXXXX" is appended and made unique.  A
    // relative one is placed in the system's temporary folder.
    std::string folderPrefix = "est026-demo";
    std::int64_t boxes = 200;
    std::uint64_t seed = 26;
    std::string user = "NORVA";
    std::string password; // empty: "Pw" and 14 random characters
    std::string rolePassword; // empty: a letter and 28 random characters
};

// One demo database file in a folder of its own, removed with the object.
class DemoDatabase {
public:
    // Installs the ERP server into the session and makes the file.
    explicit DemoDatabase(const DemoSetup& setup = {});
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase&) = delete;
    DemoDatabase& operator=(const DemoDatabase&) = delete;

    const std::string& folder() const { return folder_; }
    const std::string& path() const { return path_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    const std::string& rolePassword() const { return rolePassword_; }

    // SERVER NAME, USER NAME and PASSWORD of the file.
    db::ParamList params() const;
    // A connection of the default session opened with params().
    db::ConnectionHandle openConnection() const;
    // A database of that name with a connection of its own (params()), open.
    std::unique_ptr<db::Database> openDatabase(const std::string& name) const;

private:
    std::string folder_, path_, user_, password_, rolePassword_;
};

// The demo database of a whole test program.
struct SharedDemo {
    std::string path;
    std::string user;
    std::string password;
    std::string rolePassword;
    db::ConnectionHandle handle = db::kNoHandle;
    db::Database* database = nullptr; // "Data_Base", attached to handle
};

// Made by the first call (the setup of later calls is not looked at):
// "Data_Base" attached to a connection of the default session, the current
// company set to 1.  Both live for the program; the folder goes at its end.
SharedDemo& sharedDemo(const DemoSetup& setup = {});

// Runs one statement on Data_Base.
void exec(const std::string& sql);
// First column of the first row on Data_Base as text ("" when no row).
std::string scalar(const std::string& sql);
// Rows of a table.
int count(const std::string& table);

// The shared demo database of one area's test program (its folder prefix and
// boxes), made by the first use, and the statements on Data_Base that make
// sure it is there first.
struct AreaDemo {
    std::string folderPrefix;
    std::int64_t boxes;

    SharedDemo& demo() const;
    void exec(const std::string& sql) const;
    std::string scalar(const std::string& sql) const;
    int count(const std::string& table) const;
};

} // namespace testsupport
