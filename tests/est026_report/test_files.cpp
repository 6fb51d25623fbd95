// est026-report's files under a failing disk and hostile names: the PDF,
// the workbook and both.  The tool runs as a separate process started with
// the names' bytes as given (no text conversion), a file-size limit or a
// tiny tmpfs where asked, a timeout, and a signal where asked.  After every
// run: the exit code, the message on stderr, and the folder holding exactly
// what it should (earlier files byte for byte, no temporary file).
#include "demo_database.h"
#include "tests/est026_report/tool_demo.h"
#include "tests/text/file_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using filetest::modeOf;
using filetest::readAll;
using filetest::writePlain;

// A folder of the test's own beside the tool's other outputs.
class Folder : public filetest::Folder {
public:
    Folder() : filetest::Folder(std::string(EST026_REPORT_TMP) + "-files") { }
};

struct ToolResult {
    bool finished = false; // within the time allowed
    int code = -1; // exit code; -1 when ended by a signal
    int signal = 0;
    std::string out, err;
};

struct How {
    rlim_t sizeLimit = RLIM_INFINITY; // RLIMIT_FSIZE, SIGXFSZ ignored
    int seconds = 240;
    // Sent once a hidden file shows up in this folder (the run's files aside).
    int signal = 0;
    std::string watch;
};

// The tool with `args` as bytes, its settings in its environment.
ToolResult runTool(const std::vector<std::string>& args, const How& how = {})
{
    const auto& d = demo();
    Folder logs;
    const std::string outFile = logs.file("out"), errFile = logs.file("err");
    // Everything the child needs is made before the fork (the test program
    // has threads: the child only calls what is safe after a fork).
    const std::map<std::string, std::string> set = {
        {"EST026_SERVER_NAME", d.path},           {"EST026_USER_NAME", d.user},    {"EST026_PASSWORD", d.password},
        {"EST026_ROLE_PASSWORD", d.rolePassword}, {"EST026_DEFAULT_COMPANY", "1"}, {"QT_QPA_PLATFORM", "offscreen"},
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key != "EST026_SETTINGS" && !set.count(key)) env.push_back(entry);
    }
    for (const auto& [key, value] : set) env.push_back(key + "=" + value);
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    argv.push_back(const_cast<char*>(EST026_REPORT_TOOL));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int o = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(o, 1);
        ::dup2(e, 2);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
        if (how.sizeLimit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit r{how.sizeLimit, how.sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        ::execve(EST026_REPORT_TOOL, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(o);
    ::close(e);
    ToolResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(how.seconds);
    bool signalled = false;
    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            r.finished = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        if (how.signal && !signalled) {
            for (const auto& e : fs::directory_iterator(how.watch))
                if (e.path().filename().string().rfind('.', 0) == 0) {
                    // A file aside is known to the run's handler as soon
                    // as it exists: the signal goes at once, while the run
                    // still has its work ahead.
                    ::kill(pid, how.signal);
                    signalled = true;
                    break;
                }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    r.out = readAll(outFile);
    r.err = readAll(errFile);
    for (const std::string& secret : {d.password, d.rolePassword}) {
        EXPECT_EQ(r.out.find(secret), std::string::npos);
        EXPECT_EQ(r.err.find(secret), std::string::npos);
    }
    return r;
}

// The system's text for an error as the tool words it (in the locale of
// the environment).
std::string systemText(int err)
{
    locale_t loc = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) return std::strerror(err);
    std::string s = ::strerror_l(err, loc);
    ::freelocale(loc);
    return s;
}

// Which files a run asks for.
// The files of a run: the PDF, a workbook (the rows' with --xlsx, the
// report's with --workbook), or both.
enum class Kind { Pdf, Workbook, Both, ReportWorkbook, ReportBoth };

const char* nameOf(Kind k)
{
    const char* names[] = {"pdf", "workbook", "both", "report workbook", "pdf and report workbook"};
    return names[static_cast<int>(k)];
}

bool withPdf(Kind k) { return k == Kind::Pdf || k == Kind::Both || k == Kind::ReportBoth; }
bool withWorkbook(Kind k) { return k != Kind::Pdf; }

// The options for a PDF and a workbook named `pdf` and `xlsx` in `d`.
std::vector<std::string> outputs(Kind k, const std::string& pdf, const std::string& xlsx)
{
    std::vector<std::string> a;
    if (withPdf(k)) a.insert(a.end(), {"--pdf", pdf});
    if (withWorkbook(k))
        a.insert(a.end(), {k == Kind::ReportWorkbook || k == Kind::ReportBoth ? "--workbook" : "--xlsx", xlsx});
    return a;
}

const Kind kKinds[] = {Kind::Pdf, Kind::Workbook, Kind::Both, Kind::ReportWorkbook, Kind::ReportBoth};

bool isPdf(const std::string& bytes)
{
    return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF") != std::string::npos;
}

bool isZip(const std::string& bytes)
{
    return bytes.size() > 22 && bytes.rfind("PK", 0) == 0 && bytes.compare(bytes.size() - 22, 4, "PK\x05\x06") == 0;
}

// Names the run may be given: written, kept byte for byte.
TEST(Est026ReportFiles, NamesThatCanBeFilesAreWrittenAsGiven)
{
    struct Case {
        const char* what;
        std::string stem; // the files are stem + ".pdf" / ".xlsx"
    };
    const Case cases[] = {
        {"long name (250 bytes)", std::string(245, 'n')},
        {"not UTF-8", "relat\xe9rio-\xff"},
    };
    for (const Case& c : cases)
        for (Kind k : kKinds) {
            SCOPED_TRACE(std::string(c.what) + ", " + nameOf(k));
            Folder d;
            const std::string pdf = c.stem + ".pdf", xlsx = c.stem + ".xlsx";
            const ToolResult r = runTool(outputs(k, d.file(pdf), d.file(xlsx)));
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.code, 0) << r.err;
            std::set<std::string> expected;
            if (withPdf(k)) {
                expected.insert(pdf);
                EXPECT_TRUE(isPdf(readAll(d.file(pdf))));
                EXPECT_NE(r.out.find("file: " + d.file(pdf) + "\n"), std::string::npos) << r.out;
            }
            if (withWorkbook(k)) {
                expected.insert(xlsx);
                EXPECT_TRUE(isZip(readAll(d.file(xlsx))));
                EXPECT_NE(r.out.find("workbook: " + d.file(xlsx) + "\n"), std::string::npos) << r.out;
            }
            EXPECT_EQ(d.names(), expected);
        }
}

// Names that cannot be files there: refused before the run (exit 2), the
// reason on stderr, nothing made, nothing touched, never blocking on a FIFO.
TEST(Est026ReportFiles, NamesThatCannotBeFilesAreRefusedUntouched)
{
    struct Case {
        const char* what;
        std::string name; // for the PDF; the workbook's adds ".xlsx"
        const char* message;
    };
    const Case cases[] = {
        {"name too long", std::string(256, 'n'), "cannot write"},
        {"FIFO", "fifo", "não é um arquivo comum"},
        {"folder", "pasta", "é uma pasta"},
        {"device", "null", "não é um arquivo comum"},
        {"missing folder", "nao/existe", "does not exist"},
    };
    for (const Case& c : cases)
        for (Kind k : kKinds) {
            SCOPED_TRACE(std::string(c.what) + ", " + nameOf(k));
            Folder d;
            ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0644), 0);
            ASSERT_EQ(::mkfifo(d.file("fifo.xlsx").c_str(), 0644), 0);
            fs::create_directory(d.file("pasta"));
            fs::create_directory(d.file("pasta.xlsx"));
            fs::create_symlink("/dev/null", d.file("null"));
            fs::create_symlink("/dev/null", d.file("null.xlsx"));
            const std::set<std::string> before = d.names();
            How how;
            how.seconds = 60; // a FIFO opened for writing would block
            // For "both", only one of the two is a bad name: the other is a
            // plain new file, which must not appear either.
            const std::string pdf = d.file(c.name);
            const std::string xlsx = withPdf(k) && withWorkbook(k) ? d.file("bom.xlsx") : d.file(c.name + ".xlsx");
            const ToolResult r = runTool(outputs(k, pdf, xlsx), how);
            ASSERT_TRUE(r.finished) << "the run blocked";
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_EQ(d.names(), before);
            EXPECT_TRUE(fs::is_fifo(d.file("fifo")));
            EXPECT_TRUE(fs::is_directory(d.file("pasta")));
        }
}

TEST(Est026ReportFiles, TheSameFileTwiceIsRefused)
{
    Folder d;
    fs::create_directory(d.file("sub"));
    fs::create_directory_symlink(d.file("sub"), d.file("atalho"));
    writePlain(d.file("sub/r.pdf"), "earlier");
    const std::pair<std::string, std::string> cases[] = {
        {d.file("sub/r.pdf"), d.file("sub/r.pdf")},
        {d.file("sub/r.pdf"), d.file("sub/../sub/./r.pdf")},
        {d.file("sub/r.pdf"), d.file("atalho/r.pdf")},
        {d.file("sub/novo.pdf"), d.file("atalho/novo.pdf")}, // not there yet
    };
    const std::pair<const char*, const char*> options[] = {
        {"--pdf", "--xlsx"}, {"--pdf", "--workbook"}, {"--xlsx", "--workbook"}};
    for (const auto& [pdf, xlsx] : cases)
        for (const auto& [first, second] : options) {
            SCOPED_TRACE(pdf + " / " + xlsx + " " + first + " " + second);
            const ToolResult r = runTool({first, pdf, second, xlsx});
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_NE(r.err.find(std::string(first) + " and " + second + " name the same file"), std::string::npos)
                << r.err;
            EXPECT_EQ(readAll(d.file("sub/r.pdf")), "earlier");
            EXPECT_EQ(d.names(), (std::set<std::string>{"atalho", "sub"}));
            EXPECT_EQ(Folder::namesIn(d.file("sub")), std::set<std::string>{"r.pdf"});
        }
}

// A re-run keeps the earlier files' permissions; new files get the usual
// mode under the umask.
TEST(Est026ReportFiles, EarlierPermissionsAreKept)
{
    for (Kind k : kKinds) {
        SCOPED_TRACE(nameOf(k));
        Folder d;
        const std::string pdf = d.file("r.pdf"), xlsx = d.file("r.xlsx");
        writePlain(pdf, "old pdf", 0600);
        writePlain(xlsx, "old workbook", 0640);
        const ToolResult r = runTool(outputs(k, pdf, xlsx));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.code, 0) << r.err;
        if (withPdf(k)) {
            EXPECT_TRUE(isPdf(readAll(pdf)));
            EXPECT_EQ(modeOf(pdf), 0600u);
        }
        if (withWorkbook(k)) {
            EXPECT_TRUE(isZip(readAll(xlsx)));
            EXPECT_EQ(modeOf(xlsx), 0640u);
        }
        EXPECT_EQ(d.names(), (std::set<std::string>{"r.pdf", "r.xlsx"}));
    }
    Folder d;
    const mode_t mask = ::umask(027);
    const ToolResult r = runTool({"--pdf", d.file("novo.pdf"), "--xlsx", d.file("novo.xlsx")});
    ::umask(mask);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(modeOf(d.file("novo.pdf")), 0640u);
    EXPECT_EQ(modeOf(d.file("novo.xlsx")), 0640u);
}

// The disk fills up while the files are written: an error (exit 4) with the
// system's reason, the earlier files byte for byte, nothing left aside.
TEST(Est026ReportFiles, AFullDiskLeavesTheEarlierFiles)
{
    struct Medium {
        const char* what;
        bool tmpfs;
    };
    const Medium media[] = {{"file-size limit", false}, {"tiny tmpfs", true}};
    for (const Medium& m : media)
        for (Kind k : kKinds) {
            SCOPED_TRACE(std::string(m.what) + ", " + nameOf(k));
            Folder d;
            std::string where = d.path();
            How how;
            if (m.tmpfs) {
                where = d.file("tmpfs");
                fs::create_directory(where);
                if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=12k") != 0) {
                    std::cout << "[  SKIPPED ] cannot mount a tmpfs here: " << std::strerror(errno) << "\n";
                    continue;
                }
            } else {
                how.sizeLimit = 4 * 1024;
            }
            const std::string pdf = where + "/r.pdf", xlsx = where + "/r.xlsx";
            writePlain(pdf, "good pdf of yesterday", 0600);
            writePlain(xlsx, "good workbook of yesterday");
            const ToolResult r = runTool(outputs(k, pdf, xlsx), how);
            EXPECT_TRUE(r.finished);
            EXPECT_EQ(r.code, 4) << r.err;
            EXPECT_NE(r.err.find(systemText(m.tmpfs ? ENOSPC : EFBIG)), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("pages:"), std::string::npos) << r.out;
            EXPECT_EQ(readAll(pdf), "good pdf of yesterday");
            EXPECT_EQ(modeOf(pdf), 0600u);
            EXPECT_EQ(readAll(xlsx), "good workbook of yesterday");
            EXPECT_EQ(Folder::namesIn(where), (std::set<std::string>{"r.pdf", "r.xlsx"}));
            if (m.tmpfs) ::umount(where.c_str());
        }
}

// SIGTERM and SIGINT during a run remove its files aside; the earlier files
// stay as they were.
TEST(Est026ReportFiles, ASignalDuringTheRunLeavesNoTemporaryFile)
{
    for (int sig : {SIGTERM, SIGINT})
        for (Kind k : kKinds) {
            SCOPED_TRACE(std::string(nameOf(k)) + ", signal " + std::to_string(sig));
            Folder d;
            const std::string pdf = d.file("r.pdf"), xlsx = d.file("r.xlsx");
            writePlain(pdf, "earlier pdf");
            writePlain(xlsx, "earlier workbook");
            How how;
            how.signal = sig;
            how.watch = d.path();
            const ToolResult r = runTool(outputs(k, pdf, xlsx), how);
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.signal, sig) << "exit " << r.code << ": " << r.err;
            EXPECT_EQ(readAll(pdf), "earlier pdf");
            EXPECT_EQ(readAll(xlsx), "earlier workbook");
            EXPECT_EQ(d.names(), (std::set<std::string>{"r.pdf", "r.xlsx"}));
        }
}

} // namespace
