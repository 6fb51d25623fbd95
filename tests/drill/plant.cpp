/*
 * Builds the demo plants on first use and hands out their connection data as Plant values. plantOf
 * keeps what fileDemo and serverPlant give in function-level statics, so the tests of one process
 * share a plant and see the changes plainExec has made to it. Session joins a plant to the shared
 * "Data_Base" object for as long as it lives and undoes that when it ends. plainRows and plainExec
 * go round that object, with table and daysToToday supplying the SQL that differs between the
 * engines.
 */
#include "plant.h"

#include "demo_database.h"
#include "fixture.h" // the ERP on the test server (tests/erp_pg)
#include "host/host_session.h"
#include "ui/language.h"

#include <sqlite3.h>

#include <clocale>
#include <cmath>
#include <memory>

namespace drill {

namespace {

constexpr std::int64_t kBoxes = 1500;

struct ServerPlant {
    pgtest::Database database{kBoxes};
};

ServerPlant* serverPlant()
{
    // The lambda runs on the first call. A null plant, for want of a server address, is kept; if
    // create() throws, the static stays uninitialised and the next call tries again.
    static std::unique_ptr<ServerPlant> plant = []() -> std::unique_ptr<ServerPlant> {
        if (!pgtest::adminUri() || !*pgtest::adminUri()) return nullptr;
        auto p = std::make_unique<ServerPlant>();
        // Boxes made up to today, and a role password that a SET ROLE
        // text takes bare, as the ERP's are.
        p->database.options().anchorDate = std::floor(db::localNow());
        p->database.options().rolePassword = pgtest::randomText(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") +
            pgtest::randomText(28, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        // Made in the C locale, as est026-erp makes it.
        const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
        // The old locale's name was copied into a string first, since a later setlocale call may
        // overwrite what the pointer refers to. Both ways out put it back.
        std::setlocale(LC_NUMERIC, "C");
        try {
            p->database.create();
        } catch (...) {
            std::setlocale(LC_NUMERIC, numeric.c_str());
            throw;
        }
        std::setlocale(LC_NUMERIC, numeric.c_str());
        return p;
    }();
    return plant.get();
}

testsupport::DemoDatabase& fileDemo()
{
    static testsupport::DemoDatabase d([] {
        testsupport::DemoSetup s;
        s.folderPrefix = DRILL_TMP;
        s.boxes = kBoxes;
        return s;
    }());
    return d;
}

db::Database& dataBase()
{
    static db::Database d("Data_Base");
    return d;
}

} // namespace

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

const Plant* plantOf(Engine engine)
{
    static std::optional<Plant> file, server;
    if (engine == Engine::SQLite) {
        if (!file) {
            const testsupport::DemoDatabase& d = fileDemo();
            file = Plant{Engine::SQLite, d.path(), d.user(), d.password(), d.rolePassword()};
        }
        return &*file;
    }
    if (!server) {
        ServerPlant* s = serverPlant();
        if (!s) return nullptr;
        server = Plant{Engine::PostgreSQL, s->database.uri(), s->database.user(), s->database.password(),
                       s->database.options().rolePassword};
    }
    return &*server;
}

Session::Session(const Plant& plant, int language)
{
    const host::Credentials c{plant.database, plant.user, plant.password, plant.rolePassword, "1"};
    handle_ = host::connect(c, plant.database);
    dataBase().setHandle(handle_);
    ui::LanguageDispatcher::main().setActiveLanguage(language);
}

// The handle leaves the shared object before the connection closes, so "Data_Base" doesn't hold a
// closed one in between. Errors of the close are swallowed because an exception leaving a
// destructor ends the program.
Session::~Session()
{
    ui::LanguageDispatcher::main().setActiveLanguage(1);
    dataBase().setHandle(db::kNoHandle);
    try {
        db::Session::defaultSession().closeConnection(handle_);
    } catch (...) {
    }
}

void OnEngine::SetUp()
{
    if (!plantOf(GetParam()))
        GTEST_SKIP() << "no PostgreSQL instance: start one with eval \"$(bash scripts/pg-instance.sh start)\"";
}

std::vector<std::vector<std::optional<std::string>>> plainRows(const Plant& p, const std::string& sql)
{
    if (p.engine == Engine::PostgreSQL) return serverPlant()->database.admin()->rows(sql);
    std::vector<std::vector<std::optional<std::string>>> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(p.database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << p.database;
        // A failed open can still leave a handle that has to be closed; closing null does nothing.
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
    } else {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // Null stands for SQL NULL. The text is copied at once, as the next sqlite3_step
                // invalidates the pointer.
                const unsigned char* t = sqlite3_column_text(st, i);
                row.push_back(t ? std::optional<std::string>(reinterpret_cast<const char*>(t)) : std::nullopt);
            }
            out.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

void plainExec(const Plant& p, const std::string& sql)
{
    if (p.engine == Engine::PostgreSQL) {
        const std::string e = serverPlant()->database.admin()->exec(sql);
        EXPECT_TRUE(e.empty()) << e << " in: " << sql;
        return;
    }
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open_v2(p.database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << (error ? error : sqlite3_errmsg(db)) << " in: " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string table(const Plant& p, const std::string& schema, const std::string& name)
{
    // LOTE_ENTRADA in NORVA_PCP becomes "NORVA_PCP"."LOTE_ENTRADA" on the server and
    // "NORVA_PCP__LOTE_ENTRADA" in the file, one name holding both parts.
    return p.engine == Engine::PostgreSQL ? "\"" + schema + "\".\"" + name + "\"" : "\"" + schema + "__" + name + "\"";
}

std::string daysToToday(const Plant& p, const std::string& column)
{
    if (p.engine == Engine::PostgreSQL) return "(CURRENT_DATE - " + column + "::date)";
    // The cast drops the time of day: with today as day 45000, a box made at 44990.6 counts 10
    // days.
    return "(" + std::to_string(static_cast<long long>(std::floor(db::localNow()))) + " - CAST(" + column +
        " AS INTEGER))";
}

} // namespace drill
