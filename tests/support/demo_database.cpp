/*
 * Makes throw-away ERP database files with random credentials and gives a test program one shared
 * instance of them. The first successful sharedDemo call makes the file, opens a connection and
 * attaches "Data_Base" to it; later calls return the same state. The free exec, scalar and count
 * reach that database by its name alone, so the shared demo has to exist before they run, which
 * the AreaDemo methods see to on each call. Function-local statics own the file, the state and the
 * database object until an exit handler releases them.
 */
#include "demo_database.h"

#include "erp/erp_server.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Throw-away databases: a cheap hash count keeps the many logins of the tests
// fast.  Real databases keep the default.
constexpr std::uint32_t kTestHashIterations = 1000;

std::mt19937_64& rng()
{
    static std::mt19937_64 r{std::random_device{}()};
    return r;
}

// Upper-case letters and digits that start with a letter: written unquoted
// after IDENTIFIED BY, a password that starts with a digit is not a valid
// identifier.
std::string identifierSecret(std::size_t length)
{
    std::uniform_int_distribution<int> letter(0, 25);
    // Indexes 0 to 25 of the alphabet are its letters, so the first character cannot be a digit.
    // length must be at least 1, since length - 1 is unsigned; 29 gives one letter and 28 mixed
    // characters.
    return std::string(1, kAlphabet[letter(rng())]) + randomSecret(length - 1);
}

std::string makeFolder(const std::string& prefix)
{
    // Joining with an absolute prefix drops the temporary folder. mkdtemp overwrites the six X in
    // tmpl itself, so tmpl holds the real name afterwards.
    std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder from " + tmpl);
    return tmpl;
}

} // namespace

std::string randomSecret(std::size_t length)
{
    // sizeof counts the closing null: 37 bytes, so the last usable index is 35.
    std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += kAlphabet[pick(rng())];
    return s;
}

DemoDatabase::DemoDatabase(const DemoSetup& setup)
    : user_(setup.user), password_(setup.password.empty() ? "Pw" + randomSecret(14) : setup.password),
      rolePassword_(setup.rolePassword.empty() ? identifierSecret(29) : setup.rolePassword)
{
    erp::installServer();
    folder_ = makeFolder(setup.folderPrefix);
    path_ = (fs::path(folder_) / "erp.db").string();
    erp::DemoOptions o;
    o.boxes = setup.boxes;
    o.seed = setup.seed;
    o.userName = user_;
    o.password = password_;
    o.rolePassword = rolePassword_;
    o.hashIterations = kTestHashIterations;
    try {
        erp::createDemoDatabase(path_, o);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the folder has to
        // go here. The error_code form keeps a failed removal from replacing the original
        // exception.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        throw;
    }
}

DemoDatabase::~DemoDatabase()
{
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

db::ParamList DemoDatabase::params() const
{
    db::ParamList p;
    p.setValue("SERVER NAME", path_);
    p.setValue("USER NAME", user_);
    p.setValue("PASSWORD", password_);
    return p;
}

db::ConnectionHandle DemoDatabase::openConnection() const
{
    return db::Session::defaultSession().openConnection(params());
}

std::unique_ptr<db::Database> DemoDatabase::openDatabase(const std::string& name) const
{
    auto database = std::make_unique<db::Database>(name);
    database->setParams(params());
    database->open();
    return database;
}

namespace {

std::unique_ptr<DemoDatabase>& sharedFile()
{
    static std::unique_ptr<DemoDatabase> file;
    return file;
}

std::unique_ptr<SharedDemo>& sharedState()
{
    static std::unique_ptr<SharedDemo> d;
    return d;
}

std::unique_ptr<db::Database>& sharedDatabase()
{
    static std::unique_ptr<db::Database> database;
    return database;
}

// At the program's end, before the session goes: the database object, its
// connection, then the file.  Nothing is left behind for a leak check.
void releaseSharedDemo()
{
    auto& d = sharedState();
    sharedDatabase().reset();
    if (d && d->handle != db::kNoHandle) {
        // An exception leaving an exit handler would terminate the program; swallowing it lets the
        // folder still be removed.
        try {
            db::Session::defaultSession().closeConnection(d->handle);
        } catch (...) {
        }
    }
    d.reset();
    sharedFile().reset();
}

} // namespace

SharedDemo& sharedDemo(const DemoSetup& setup)
{
    auto& d = sharedState();
    if (d) return *d;
    auto& file = sharedFile();
    file = std::make_unique<DemoDatabase>(setup);
    auto demo = std::make_unique<SharedDemo>();
    demo->path = file->path();
    demo->user = file->user();
    demo->password = file->password();
    demo->rolePassword = file->rolePassword();
    demo->handle = file->openConnection();
    // This first use constructs the last of the three statics. Being constructed before the atexit
    // call below, they are destroyed after the handler has run, so it finds them alive.
    sharedDatabase() = std::make_unique<db::Database>("Data_Base");
    demo->database = sharedDatabase().get();
    demo->database->setHandle(demo->handle);
    // Set only after the steps above succeeded: an exception in one of them leaves d null, and the
    // next call starts again.
    d = std::move(demo);
    // registered after the session exists, so it runs before the session ends
    std::atexit(releaseSharedDemo);
    exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
    return *d;
}

void exec(const std::string& sql)
{
    db::Query q("Data_Base");
    q.setSqlText(sql);
    q.execSql();
}

std::string scalar(const std::string& sql)
{
    db::Query q("Data_Base");
    q.setSqlText(sql);
    q.open();
    return q.eof() ? std::string() : q.field(0).asString();
}

int count(const std::string& table) { return std::stoi(scalar("select count(*) from " + table)); }

SharedDemo& AreaDemo::demo() const
{
    DemoSetup setup;
    setup.folderPrefix = folderPrefix;
    setup.boxes = boxes;
    return sharedDemo(setup);
}

void AreaDemo::exec(const std::string& sql) const
{
    demo();
    // The qualified name reaches the free function; a plain exec here would be this method calling
    // itself.
    testsupport::exec(sql);
}

std::string AreaDemo::scalar(const std::string& sql) const
{
    demo();
    return testsupport::scalar(sql);
}

int AreaDemo::count(const std::string& table) const
{
    demo();
    return testsupport::count(table);
}

} // namespace testsupport
