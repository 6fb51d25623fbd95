// The report on the embedded database file when the file fails it: locked
// by another writer beyond the busy wait, no room for the statement's sort
// in the temporary folder, damaged pages.  The tool ends with exit 4, the
// cause in words and no file; the window shows one message naming the
// cause and no preview, keeps its filters, and runs again once the file is
// sound.
#include "faults.h"
#include "window.h"

#include "db/error.h"
#include "demo_database.h"
#include "erp/erp_server.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <pty.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using faults::WindowRun;

// A plant whose report statement sorts more than memory holds (the sort
// goes to temporary files).
testsupport::DemoDatabase& plant()
{
    static testsupport::DemoDatabase d([] {
        testsupport::DemoSetup s;
        s.folderPrefix = "est026-faults-sqlite";
        s.boxes = 100000;
        return s;
    }());
    return d;
}

// A copy of the plant whose box table and its indexes have damaged pages
// (every other table, and so the connection, is sound).
std::string damagedCopy()
{
    const std::string path = plant().folder() + "/damaged.db";
    fs::copy_file(plant().path(), path, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<int> roots;
    int pageSize = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rootpage FROM sqlite_master WHERE tbl_name = 'NORVA_PCP__LOTE_ENTRADA' AND rootpage > 0",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) roots.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) pageSize = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_FALSE(roots.empty());
    EXPECT_GT(pageSize, 0);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string garbage(static_cast<std::size_t>(pageSize), '\xa5');
    for (int r : roots) {
        f.seekp(static_cast<std::streamoff>(r - 1) * pageSize);
        f.write(garbage.data(), pageSize);
    }
    return path;
}

// A copy of the plant in rollback-journal mode (as a file made by another
// tool, or before the plant kept a write-ahead log), where a writer's
// exclusive transaction locks readers out.
std::string lockedCopy()
{
    const std::string path = plant().folder() + "/rollback.db";
    fs::copy_file(plant().path(), path, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return path;
}

// A temporary folder of 64 KiB (a tmpfs of its own), removed with the
// object; empty path where the machine does not let us mount one.
struct TinyFolder {
    std::string path;
    TinyFolder()
    {
        const std::string dir = plant().folder() + "/tiny";
        fs::create_directories(dir);
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0) path = dir;
    }
    ~TinyFolder()
    {
        if (!path.empty()) ::umount(path.c_str());
    }
};

// Another connection's write transaction on the file, holding it locked
// (once the reader that holds it now lets go) until it goes.  Only a file in
// rollback-journal mode (lockedCopy()) is ever locked so for its readers:
// the plant's own file keeps a write-ahead log, where a writer holds back
// no reader.
struct Writer {
    sqlite3* db = nullptr;
    explicit Writer(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 60000);
    }
    bool lock() { return sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    ~Writer()
    {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

faults::ToolRun tool(const std::string& database, const QStringList& args)
{
    const auto& p = plant();
    return faults::runTool(database, p.user(), p.password(), p.rolePassword(), args);
}

// est026-report on a terminal (its steps show there): the writer locks the
// file as the base-date stock is being made, so that one of the run's
// statements after it meets the lock.  Exit code and what the terminal showed.
std::pair<int, std::string> toolLockedInTheRun(const std::string& pdf)
{
    const auto& p = plant();
    const std::string file = lockedCopy();
    Writer writer(file);
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::unsetenv("EST026_SETTINGS");
        ::setenv("EST026_SERVER_NAME", file.c_str(), 1);
        ::setenv("EST026_USER_NAME", p.user().c_str(), 1);
        ::setenv("EST026_PASSWORD", p.password().c_str(), 1);
        ::setenv("EST026_ROLE_PASSWORD", p.rolePassword().c_str(), 1);
        ::execl(EST026_REPORT_TOOL, EST026_REPORT_TOOL, "--pdf", pdf.c_str(), "--warehouse", "1", "--base-date",
                "2030-01-01", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    bool locked = false;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        shown.append(buf, static_cast<std::size_t>(n));
        if (!locked && shown.find("Gerando estoque na data base") != std::string::npos) locked = writer.lock();
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(locked);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown};
}

} // namespace

TEST(ToolOnFileFaults, LockedFullOrDamagedIsExit4WithItsCauseAndNoFile)
{
    erp::installServer();
    const QString folder = faults::freshFolder("tool-file");
    const QStringList args{"--pdf", folder + "/estoque.pdf", "--analytic"};
    {
        SCOPED_TRACE("damaged pages");
        const faults::ToolRun r = tool(damagedCopy(), args);
        EXPECT_EQ(r.code, 4) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed().toStdString(), db::faultText(db::Fault::Corrupt, 1));
        EXPECT_TRUE(faults::filesIn(folder).isEmpty());
    }
    {
        SCOPED_TRACE("no room for the sort");
        TinyFolder tiny;
        if (tiny.path.empty()) {
            std::printf("[ SKIPPED  ] no room for the sort: cannot mount a tmpfs here\n");
        } else {
            ::setenv("SQLITE_TMPDIR", tiny.path.c_str(), 1);
            const faults::ToolRun r = tool(plant().path(), args);
            ::unsetenv("SQLITE_TMPDIR");
            EXPECT_EQ(r.code, 4) << r.err.toStdString();
            EXPECT_EQ(r.err.trimmed().toStdString(), db::faultText(db::Fault::NoSpace, 1));
            EXPECT_TRUE(faults::filesIn(folder).isEmpty());
        }
    }
    {
        SCOPED_TRACE("locked by a writer");
        const std::string pdf = (folder + "/estoque.pdf").toStdString();
        const auto [code, shown] = toolLockedInTheRun(pdf);
        EXPECT_EQ(code, 4) << shown;
        EXPECT_NE(shown.find(db::faultText(db::Fault::Locked, 1)), std::string::npos) << shown;
        EXPECT_TRUE(faults::filesIn(folder).isEmpty());
    }
    // The sound file: the file is written.
    const faults::ToolRun ok = tool(plant().path(), args);
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
}

TEST(WindowOnFileFaults, LockedFullOrDamagedShowsItsCauseAndTheWindowRunsAgain)
{
    erp::installServer();
    const auto& p = plant();
    struct Case {
        const char* name;
        std::string database;
        db::Fault cause;
    };
    const Case cases[] = {
        {"damaged pages", damagedCopy(), db::Fault::Corrupt},
        {"no room for the sort", p.path(), db::Fault::NoSpace},
        {"locked by a writer", lockedCopy(), db::Fault::Locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRun run(c.database, p.user(), p.password(), p.rolePassword(), 2);
        TF_REstoqueFisicoValorizadoQuelmar& w = run.window();
        // Every box (the sort goes to temporary files), analytic.
        w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
        std::unique_ptr<TinyFolder> tiny;
        std::unique_ptr<Writer> writer;
        auto beforeOpen = w.Q_Linha->beforeOpen;
        if (c.cause == db::Fault::NoSpace) {
            tiny = std::make_unique<TinyFolder>();
            if (tiny->path.empty()) {
                std::printf("[ SKIPPED  ] %s: cannot mount a tmpfs here\n", c.name);
                continue;
            }
            sqlite3_temp_directory = sqlite3_mprintf("%s", tiny->path.c_str());
        } else if (c.cause == db::Fault::Locked) {
            // Locked by the writer as the statement is about to run.
            w.Q_Linha->beforeOpen = [&](db::Query& q) {
                beforeOpen(q);
                writer = std::make_unique<Writer>(c.database);
                EXPECT_TRUE(writer->lock());
            };
        }
        run.preview();
        w.Q_Linha->beforeOpen = beforeOpen;
        EXPECT_TRUE(run.boxes.empty()) << (run.boxes.empty() ? "" : run.boxes.front());
        ASSERT_EQ(run.errors.size(), 1u);
        std::string text = run.errors.front();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        EXPECT_EQ(text, db::faultText(c.cause, 2));
        EXPECT_EQ(run.previews, 0);
        EXPECT_FALSE(run.progressLeft);
        EXPECT_EQ(w.rdgOpcoesAnaliticoSintetico->ItemIndex(), 1);
        if (c.cause == db::Fault::Corrupt) continue; // nothing mends it
        // Sound again: the same window runs.
        writer.reset();
        if (tiny) {
            sqlite3_free(sqlite3_temp_directory);
            sqlite3_temp_directory = nullptr;
            tiny.reset();
        }
        run.preview();
        EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
        EXPECT_EQ(run.previews, 1);
    }
}
