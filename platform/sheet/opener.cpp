/*
 * Starts a desktop program detached from the caller and reports failures that show up early.
 * startDetached resolves the program through findProgram and forks an intermediate process, which
 * forks again to execute the program in a session of its own. One pipe takes the errno of a failed
 * exec to the intermediate process; the other takes a fixed-size Report from there to the caller.
 * The caller reaps the intermediate process and turns the Report into a Launch or an Error. The
 * two openers choose the command line and share one grace time, held in an atomic so that threads
 * can read and set it without a lock.
 */
#include "sheet/opener.h"

#include "sheet/sheet.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sheet {

namespace {

std::atomic<long long> graceMs{2500};

// stat() follows symbolic links, so a link to a program passes. The regular-file test turns away
// directories, for which X_OK means searchable, not runnable.
bool isExecutableFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// What the intermediate process tells the caller.
struct Report {
    // The struct crosses a pipe as raw bytes, so it must stay trivially copyable: no strings and
    // no pointers.
    int kind = 0; // 1 exec failed (value = errno), 2 ended (value = wait status), 3 running (pid)
    int value = 0;
    long pid = 0;
};

// A pipe may deliver fewer bytes than asked, hence the loop. End of file before n bytes gives
// false, which is how the caller learns that the intermediate process ended without reporting.
bool readAll(int fd, void* buf, std::size_t n)
{
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t k = ::read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

void writeAll(int fd, const void* buf, std::size_t n)
{
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}

std::string describe(const std::string& program)
{
    auto slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

} // namespace

std::string findProgram(const std::string& program)
{
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return isExecutableFile(program) ? program : std::string();
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets an empty last entry be seen: with "/bin:" the first pass ends at 4, start
    // becomes 5, equal to the size, and the entry is empty, which on a PATH means the current
    // directory.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + program;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

Launch startDetached(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds grace)
{
    const std::string full = findProgram(program);
    if (full.empty()) throw Error("Programa não encontrado: " + describe(program));

    // Everything the children need is prepared before forking: after fork()
    // only async-signal-safe calls are made.
    std::vector<std::string> argStore;
    argStore.push_back(full);
    for (auto& a : arguments) argStore.push_back(a);
    std::vector<char*> argv;
    // argv points into the strings of argStore, so argStore must be complete by now: a later
    // push_back could move the strings and leave these pointers dangling.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    const long long waitMs = std::max<long long>(0, grace.count());

    int status[2];
    // Close-on-exec keeps both pipes out of the started program. For execPipe it is also the
    // success signal: a working exec closes the write end and the reader sees end of file.
    if (::pipe2(status, O_CLOEXEC) != 0)
        throw Error("Não foi possível iniciar " + describe(program) + ": " + std::strerror(errno));
    int execPipe[2];
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        // Saved first because close() may overwrite errno.
        int err = errno;
        ::close(status[0]);
        ::close(status[1]);
        throw Error("Não foi possível iniciar " + describe(program) + ": " + std::strerror(err));
    }

    pid_t mid = ::fork();
    if (mid < 0) {
        int err = errno;
        ::close(status[0]);
        ::close(status[1]);
        ::close(execPipe[0]);
        ::close(execPipe[1]);
        throw Error("Não foi possível iniciar " + describe(program) + ": " + std::strerror(err));
    }
    if (mid == 0) {
        // Intermediate process: starts the program, watches it for the grace
        // time, reports and ends, leaving the program to init.
        ::close(status[0]);
        // The second fork makes the program a child of the intermediate process, so the caller
        // never has to reap it.
        pid_t g = ::fork();
        if (g == 0) {
            // The program leads a session (and process group) of its own.
            ::setsid();
            ::close(execPipe[0]);
            int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, 0);
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
                if (devnull > 2) ::close(devnull);
            }
            // exec keeps ignored signals ignored and keeps the signal mask, so both are reset
            // here; otherwise the program would inherit the caller's choices. The calls for
            // SIGKILL and SIGSTOP fail, and that is ignored.
            struct sigaction sa { };
            sa.sa_handler = SIG_DFL;
            for (int s = 1; s < NSIG; ++s) ::sigaction(s, &sa, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(argv[0], argv.data());
            int err = errno;
            writeAll(execPipe[1], &err, sizeof err);
            ::_exit(127);
        }
        ::close(execPipe[1]);
        Report rep;
        if (g < 0) {
            rep.kind = 1;
            rep.value = errno;
            writeAll(status[1], &rep, sizeof rep);
            ::_exit(0);
        }
        int err = 0;
        ssize_t k;
        // Blocks until the exec is decided: an errno arrives when it failed, end of file (k == 0)
        // when it worked. The write end held by this process must be closed before, or end of file
        // would never come.
        do {
            k = ::read(execPipe[0], &err, sizeof err);
        } while (k < 0 && errno == EINTR);
        if (k == static_cast<ssize_t>(sizeof err)) {
            ::waitpid(g, nullptr, 0);
            rep.kind = 1;
            rep.value = err;
            writeAll(status[1], &rep, sizeof rep);
            ::_exit(0);
        }
        rep.kind = 3;
        rep.pid = g;
        long long waited = 0;
        // The program is looked at before the time is, so a grace of 0 still gets one look. With
        // 25 ms the looks come at 0, 10, 20 and 30 ms of counted sleep.
        while (true) {
            int st = 0;
            pid_t w = ::waitpid(g, &st, WNOHANG);
            if (w == g) {
                rep.kind = 2;
                rep.value = st;
                rep.pid = 0;
                break;
            }
            if (waited >= waitMs) break;
            struct timespec ts {
                0, 10 * 1000 * 1000
            };
            ::nanosleep(&ts, nullptr);
            waited += 10;
        }
        writeAll(status[1], &rep, sizeof rep);
        ::_exit(0);
    }

    ::close(status[1]);
    ::close(execPipe[0]);
    ::close(execPipe[1]);
    Report rep;
    bool got = readAll(status[0], &rep, sizeof rep);
    ::close(status[0]);
    int midStatus = 0;
    // Reaps the intermediate process so that no zombie stays. Its own exit status is not used; the
    // outcome is in rep.
    while (::waitpid(mid, &midStatus, 0) < 0 && errno == EINTR) { }
    if (!got) throw Error("Não foi possível iniciar " + describe(program));
    if (rep.kind == 1) throw Error("Não foi possível iniciar " + describe(program) + ": " + std::strerror(rep.value));
    if (rep.kind == 2) {
        // Exit status 0 within the grace time is a success: a launcher may hand the file to
        // another process and end.
        if (WIFEXITED(rep.value) && WEXITSTATUS(rep.value) != 0)
            throw Error(describe(program) + " terminou com o código " + std::to_string(WEXITSTATUS(rep.value)));
        if (WIFSIGNALED(rep.value))
            throw Error(describe(program) + " foi interrompido pelo sinal " + std::to_string(WTERMSIG(rep.value)));
    }
    Launch l;
    l.program = full;
    l.arguments = arguments;
    l.pid = rep.kind == 3 ? rep.pid : 0;
    return l;
}

std::chrono::milliseconds openerGrace() { return std::chrono::milliseconds(graceMs.load()); }
void setOpenerGrace(std::chrono::milliseconds grace) { graceMs.store(grace.count()); }

Launch openWithDefaultApplication(const std::string& file) { return startDetached("xdg-open", {file}, openerGrace()); }

Launch openWithCalc(const std::string& file) { return startDetached("soffice", {"--calc", file}, openerGrace()); }

} // namespace sheet
