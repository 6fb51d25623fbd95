/*
 * Implements the module tests' surroundings. The demo database is built on first use, and SetUp
 * hands its path and credentials to the module through environment variables, which must be in
 * place before startModule. The host side opens separate connections with the same credentials,
 * and its helpers reach a connection by wrapping its handle in a short-lived named database.
 * TearDown ends the module first and closes the host connections afterwards.
 */
#include "fixture.h"

#include "data/U_Datamodule_Library.h"
#include "data/helpers.h"
#include "db/sqlite_server.h"
#include "erp/erp_server.h"
#include "module/exports.h"
#include "module/module.h"
#include "ui/application.h"
#include "ui/guard.h"
#include "ui/language.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>

namespace moduletest {

namespace {

// The ERP server in the session before the first test, as the module's host
// has it before it loads the module.
class ErpServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { erp::installServer(); }
};
// Registered during static initialisation, before main runs. GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const erpServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ErpServerEnvironment);

testsupport::DemoSetup moduleDemoSetup()
{
    testsupport::DemoSetup s;
    s.folderPrefix = "est026-module";
    s.boxes = 200;
    // The fixed prefix guarantees a leading letter, since the random part may start with a digit.
    s.user = "EST026_" + randomSecret(6);
    s.password = randomSecret(20);
    // Upper-case letters and digits like the shipped configuration; a
    // letter first, as an unquoted password must start.
    s.rolePassword = "R" + randomSecret(28);
    return s;
}

struct DemoHolder {
    // Must stay declared before `db`: members are initialised in this order, and `db` reads its
    // values from `file`.
    testsupport::DemoDatabase file{moduleDemoSetup()};
    DemoDb db{file.folder(), file.path(), file.user(), file.password(), file.rolePassword()};
};

} // namespace

const DemoDb& demo()
{
    static DemoHolder holder;
    return holder.db;
}

// Queries find their connection by database name, so the handle is lent to a database called
// TEST_HOST until `fn` returns. Calls must not nest, as the inner one would claim the same name
// again.
void onHost(db::ConnectionHandle h, const std::function<void(const std::string&)>& fn)
{
    db::Database base("TEST_HOST");
    base.setHandle(h);
    fn("TEST_HOST");
}

void ModuleTest::SetUp()
{
    const DemoDb& d = demo();
    // Values inherited from the developer's shell would otherwise reach the module.
    unsetenv("EST026_SETTINGS");
    unsetenv("EST026_DEFAULT_COMPANY");
    setSetting("EST026_SERVER_NAME", d.path);
    setSetting("EST026_USER_NAME", d.user);
    setSetting("EST026_PASSWORD", d.password);
    setSetting("EST026_ROLE_PASSWORD", d.rolePassword);
}

void ModuleTest::TearDown()
{
    // Comes before the host connections are closed, because the module may still be attached to
    // one. It does no harm when the test has already called it.
    LibExit();
    ui::resetExceptionHandler();
    // Frees modeless report windows, which belong to the application object and not to the test.
    ui::Application::instance().destroyOwned();
    ui::setActiveLanguage(1);
    est026::SetLocalClock(nullptr);
    db::sqlite::setServerClock(nullptr);
    // Handles that are already closed are skipped.
    for (auto h : hosts_)
        if (db::Session::defaultSession().isValidHandle(h)) db::Session::defaultSession().closeConnection(h);
    // A name set twice is listed twice; unsetting it again has no effect.
    for (const auto& name : envSet_) unsetenv(name.c_str());
}

void ModuleTest::setSetting(const char* envName, const std::string& value)
{
    setenv(envName, value.c_str(), 1);
    envSet_.push_back(envName);
}

void ModuleTest::startModule()
{
    // The assertions below return from this helper only. A calling test carries on after a
    // failure.
    est026::StartModule();
    ASSERT_TRUE(est026::ModuleStarted());
    ASSERT_NE(DataModule_Library, nullptr);
}

db::ConnectionHandle ModuleTest::openHost()
{
    const DemoDb& d = demo();
    db::ParamList p;
    p.setValue("SERVER NAME", d.path);
    p.setValue("USER NAME", d.user);
    p.setValue("PASSWORD", d.password);
    const db::ConnectionHandle h = db::Session::defaultSession().openConnection(p);
    hosts_.push_back(h);
    return h;
}

// One insert statement serves all rows, with its parameters set anew each time. `order` lands in
// n_value, the column sessionNames sorts by.
void ModuleTest::publish(db::ConnectionHandle h, const std::vector<SessionRow>& rows)
{
    onHost(h, [&](const std::string& name) {
        db::Query q(name);
        q.setSqlText("insert into norva.norva_session (name, c_value, n_value) values (:name, :c_value, :n_value)");
        for (const auto& r : rows) {
            q.paramByName("name").setAsString(r.name);
            q.paramByName("c_value").setAsString(r.value);
            q.paramByName("n_value").setAsFloat(r.order);
            q.execSql();
        }
    });
}

std::vector<std::string> ModuleTest::sessionNames(db::ConnectionHandle h)
{
    std::vector<std::string> out;
    onHost(h, [&](const std::string& name) {
        db::Query q(name);
        q.setSqlText("select name from norva.norva_session order by n_value");
        q.open();
        for (q.first(); !q.eof(); q.next()) out.push_back(q.field(0).asString());
    });
    return out;
}

double ModuleTest::empresa(db::ConnectionHandle h)
{
    double v = -1;
    onHost(h, [&](const std::string& name) {
        db::Query q(name);
        q.setSqlText("select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual");
        q.open();
        v = q.fieldByName("EMPRESA").asFloat();
    });
    return v;
}

// Needs a started module: DataModule_Library is null after LibExit.
std::vector<std::string> ModuleTest::params() { return DataModule_Library->Database1().params().lines(); }

// A modal window runs its own event loop, which still delivers this timer, so the blocked call
// returns soon after the window closes. Create the closer before the call that opens the window. A
// window still modal at the next tick would be recorded again.
ModalCloser::ModalCloser()
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        shown.push_back(w->windowTitle().toStdString());
        wasVisible.push_back(w->isVisible());
        w->close();
    });
    timer_.start();
}

} // namespace moduletest
