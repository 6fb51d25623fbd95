// Starting spreadsheet programs detached: programs on a controlled PATH
// record how they were called; one real LibreOffice Calc, headless, loads a
// written workbook.
#include "sheet/opener.h"
#include "sheet/sheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A folder of programs that is the whole PATH while the object lives.
class FakePath {
public:
    FakePath()
    {
        std::string t = (fs::temp_directory_path() / "est026-path-XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
        log_ = dir_ + "/calls.log";
        const char* p = std::getenv("PATH");
        oldPath_ = p ? p : "";
        ::setenv("PATH", (dir_ + "/bin").c_str(), 1);
        fs::create_directory(dir_ + "/bin");
    }
    ~FakePath()
    {
        ::setenv("PATH", oldPath_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A program that records its name and arguments, then runs `tail` (shell).
    void program(const std::string& name, const std::string& tail)
    {
        std::string path = dir_ + "/bin/" + name;
        std::ofstream f(path);
        f << "#!/bin/sh\n"
          << "printf '%s' \"" << name << "\" >> '" << log_ << "'\n"
          << "for a in \"$@\"; do printf ' [%s]' \"$a\" >> '" << log_ << "'; done\n"
          << "echo >> '" << log_ << "'\n"
          << tail << "\n";
        f.close();
        ::chmod(path.c_str(), 0755);
    }
    std::string calls() const { return slurp(log_); }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_, log_, oldPath_;
};

// Ends a detached program's whole process group (it leads a session of its own).
void endGroup(long pid)
{
    if (pid <= 0) return;
    ::kill(-static_cast<pid_t>(pid), SIGTERM);
    for (int i = 0; i < 200 && ::kill(-static_cast<pid_t>(pid), 0) == 0; ++i) std::this_thread::sleep_for(50ms);
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

} // namespace

TEST(FindProgram, LooksOnThePathOnly)
{
    FakePath path;
    path.program("xdg-open", "exit 0");
    EXPECT_EQ(sheet::findProgram("xdg-open"), path.dir() + "/bin/xdg-open");
    EXPECT_EQ(sheet::findProgram("soffice"), "");
    EXPECT_EQ(sheet::findProgram(""), "");
    EXPECT_EQ(sheet::findProgram(path.dir() + "/bin/xdg-open"), path.dir() + "/bin/xdg-open");
    // A file that is not executable is no program.
    std::ofstream(path.dir() + "/bin/soffice") << "#!/bin/sh\n";
    EXPECT_EQ(sheet::findProgram("soffice"), "");
}

TEST(StartDetached, OutcomeByHowTheProgramEnds)
{
    FakePath path;
    struct Case {
        std::string name, tail;
        bool started;
        bool stillRunning;
    } cases[] = {
        {"ok", "exit 0", true, false},          {"fails", "exit 4", false, false},
        {"killed", "kill -9 $$", false, false}, {"lingers", "exec /bin/sleep 30", true, true},
        {"notexec", "", false, false},
    };
    for (auto& c : cases) {
        if (c.name != "notexec") path.program(c.name, c.tail);
    }
    std::ofstream(path.dir() + "/bin/notexec") << "#!/bin/sh\nexit 0\n"; // no execute bit
    for (auto& c : cases) {
        auto t0 = std::chrono::steady_clock::now();
        if (c.started) {
            sheet::Launch l;
            ASSERT_NO_THROW(l = sheet::startDetached(c.name, {"a b", "c"}, 400ms)) << c.name;
            EXPECT_EQ(l.program, path.dir() + "/bin/" + c.name);
            EXPECT_EQ(l.arguments, (std::vector<std::string>{"a b", "c"}));
            if (c.stillRunning) {
                ASSERT_GT(l.pid, 0);
                // Detached: it leads a session of its own and outlives the call.
                EXPECT_EQ(::getsid(static_cast<pid_t>(l.pid)), l.pid);
                EXPECT_EQ(::kill(static_cast<pid_t>(l.pid), 0), 0);
                endGroup(l.pid);
            } else {
                EXPECT_EQ(l.pid, 0);
            }
        } else {
            EXPECT_THROW(sheet::startDetached(c.name, {"x"}, 400ms), sheet::Error) << c.name;
        }
        // Never waits much beyond the grace time.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s) << c.name;
    }
    EXPECT_THROW(sheet::startDetached("missing-program", {}, 400ms), sheet::Error);
    EXPECT_EQ(path.calls(), "ok [a b] [c]\nfails [x]\nkilled [x]\nlingers [a b] [c]\n");
}

TEST(Openers, CallTheDesktopOpenerAndCalcWithTheFile)
{
    FakePath path;
    path.program("xdg-open", "exit 0");
    path.program("soffice", "exit 0");
    sheet::setOpenerGrace(500ms);
    auto a = sheet::openWithDefaultApplication("/tmp/dados/rel 1.xlsx");
    auto b = sheet::openWithCalc("/tmp/dados/rel 1.xlsx");
    EXPECT_TRUE(a.started());
    EXPECT_TRUE(b.started());
    EXPECT_EQ(path.calls(), "xdg-open [/tmp/dados/rel 1.xlsx]\nsoffice [--calc] [/tmp/dados/rel 1.xlsx]\n");
    fs::remove(path.dir() + "/bin/soffice");
    EXPECT_THROW(sheet::openWithCalc("/tmp/x.xlsx"), sheet::Error);
}

TEST(Openers, RealLibreOfficeCalcLoadsAWrittenWorkbook)
{
    if (sheet::findProgram("/usr/bin/soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed";
    FakePath path;
    // The soffice on the PATH records the call and starts the real one
    // headless with a private profile, so no window and no user profile.
    path.program("soffice",
                 "PATH=/usr/bin:/bin exec /usr/bin/soffice -env:UserInstallation=file://" + path.dir() +
                     "/profile --headless --norestore \"$@\"");
    const std::string book = path.dir() + "/estoque.xlsx";
    sheet::Workbook wb;
    wb.sheet(0).setName("Relatório");
    wb.sheet(0).setText(0, 0, "Produto");
    wb.sheet(0).setFloat(0, 1, 12.5);
    wb.saveAs(book);

    sheet::setOpenerGrace(1500ms);
    sheet::Launch l;
    ASSERT_NO_THROW(l = sheet::openWithCalc(book));
    ASSERT_GT(l.pid, 0) << "LibreOffice ended at once";
    EXPECT_EQ(path.calls(), "soffice [--calc] [" + book + "]\n");
    // LibreOffice marks a document it has loaded with a lock file beside it.
    const std::string lock = path.dir() + "/.~lock.estoque.xlsx#";
    bool loaded = false;
    for (int i = 0; i < 1200 && !loaded; ++i) {
        loaded = fs::exists(lock);
        if (!loaded) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(loaded) << "no lock file: the workbook was not loaded";
    if (loaded) { EXPECT_NE(slurp(lock).find(','), std::string::npos); }
    endGroup(l.pid);
}
