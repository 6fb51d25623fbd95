// Shared set-up of the module tests: one demo ERP database per test run,
// deployment settings in the environment, the module started and finished
// around every test, and a "host" side that opens its own connections.
#pragma once

#include "db/db.h"
#include "demo_database.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace moduletest {

struct DemoDb {
    std::string dir;
    std::string path;
    std::string user;
    std::string password;
    std::string rolePassword;
};
// Created on first use in a fresh temporary folder (tests/support), with
// credentials of the module's deployment form made up at run time.
const DemoDb& demo();

// Random text of upper-case letters and digits.
using testsupport::randomSecret;

struct SessionRow {
    std::string name;
    std::string value;
    double order;
};

// Runs `fn` with a database of the tests' own attached to `h`.
void onHost(db::ConnectionHandle h, const std::function<void(const std::string& dbName)>& fn);

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Deployment settings of the module (before StartModule).
    void setSetting(const char* envName, const std::string& value);
    void startModule();

    // A connection opened the way the host opens it; closed after the test.
    db::ConnectionHandle openHost();
    void publish(db::ConnectionHandle h, const std::vector<SessionRow>& rows);
    // NAME of every row of norva.norva_session on that connection, in N_VALUE order.
    std::vector<std::string> sessionNames(db::ConnectionHandle h);
    // The connection's current company.
    double empresa(db::ConnectionHandle h);
    // Parameter lines of Data_Base.
    std::vector<std::string> params();

    std::vector<db::ConnectionHandle> hosts_;
    std::vector<std::string> envSet_;
};

// Closes every modal window that shows up while it lives, recording titles.
class ModalCloser {
public:
    ModalCloser();
    std::vector<std::string> shown;
    std::vector<bool> wasVisible;

private:
    QTimer timer_;
};

} // namespace moduletest
