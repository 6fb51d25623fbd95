#include "text/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// --- files to remove on a signal ------------------------------------------
// A fixed table the handler reads without allocating or locking: a slot is
// free (0), being filled (1) or holds a path (2).

constexpr int kSlots = 64;
constexpr std::size_t kSlotPath = PATH_MAX + 1;

struct Slot {
    std::atomic<int> state{0};
    char path[kSlotPath];
};

Slot g_slots[kSlots];
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Steps that a signal must not cut in two (a file made aside and entered in
// the table; several files put in place) are held sections.  A signal may
// reach any thread of the process, not only the one in such a step: one that
// comes while a step is held waits for the last held step to end, and the
// thread that ends it ends the process as the signal asks.  One word, so
// that a signal and the end of the last step always agree on who ends the
// process: the number of held steps, the signal that waits (0: none) and
// whether the process is ending.
std::atomic<std::uint32_t> g_held{0};
constexpr std::uint32_t kHeldCount = 0xFFFFu;
constexpr int kWaitingShift = 16;
constexpr std::uint32_t kWaiting = 0xFFu << kWaitingShift;
constexpr std::uint32_t kEnding = 1u << 31;

// Removes the files aside and ends the process with the signal's default
// action (every signal of the table ends a process).
[[noreturn]] void endProcess(int sig)
{
    for (Slot& s : g_slots)
        if (s.state.load(std::memory_order_acquire) == 2) ::unlink(s.path);
    struct sigaction sa { };
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig); // not reached
}

extern "C" void removeTempFiles(int sig)
{
    const int saved = errno;
    std::uint32_t s = g_held.load(std::memory_order_acquire);
    for (;;) {
        if (s & kEnding) break; // another thread ends the process already
        if ((s & kHeldCount) != 0) {
            // The end of the last held step ends the process.
            if ((s & kWaiting) != 0 ||
                g_held.compare_exchange_weak(s, s | (static_cast<std::uint32_t>(sig) << kWaitingShift),
                                             std::memory_order_acq_rel))
                break;
            continue;
        }
        if (g_held.compare_exchange_weak(s, s | kEnding, std::memory_order_acq_rel)) endProcess(sig);
    }
    errno = saved;
}

// For each signal whose action is the default one (a program's own
// handler, or an ignored signal, is left as it is).
void installHandler()
{
    for (int sig : kSignals) {
        struct sigaction old { };
        if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa { };
        sa.sa_handler = removeTempFiles;
        sigemptyset(&sa.sa_mask);
        for (int other : kSignals) sigaddset(&sa.sa_mask, other);
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

int registerPath(const std::string& path)
{
    if (path.size() >= kSlotPath) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(2, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void unregisterPath(int slot)
{
    if (slot >= 0) g_slots[slot].state.store(0, std::memory_order_release);
}

// A held step, for the scope of the object (see g_held).
class Held {
public:
    Held()
    {
        std::uint32_t s = g_held.load(std::memory_order_acquire);
        for (;;) {
            // A signal ends the process now: nothing more is begun.
            while (s & kEnding) {
                ::pause();
                s = g_held.load(std::memory_order_acquire);
            }
            if (g_held.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) return;
        }
    }
    ~Held()
    {
        std::uint32_t s = g_held.load(std::memory_order_acquire);
        for (;;) {
            std::uint32_t next = s - 1;
            const bool last = (next & kHeldCount) == 0 && (s & kWaiting) != 0;
            if (last) next = (next & ~kWaiting) | kEnding;
            if (g_held.compare_exchange_weak(s, next, std::memory_order_acq_rel)) {
                if (last) endProcess(static_cast<int>((s & kWaiting) >> kWaitingShift));
                return;
            }
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// --- names -----------------------------------------------------------------

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Longest name a file may have in the folder.
std::size_t nameMax(const std::string& folder)
{
    const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : NAME_MAX;
}

// The first `max` bytes of a name, never cutting a UTF-8 sequence.
std::string cutName(const std::string& name, std::size_t max)
{
    if (name.size() <= max) return name;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// Symbolic links lead to the file they name; a dangling one stays as it is.
std::string resolveLinks(const std::string& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out(real);
    std::free(real);
    return out;
}

FileError badName(const std::string& path, const std::string& reason, int code = 0)
{
    return FileError(path, reason, FileError::Kind::BadName, code);
}

FileError systemError(const std::string& path, int code)
{
    return FileError(path, std::strerror(code), FileError::Kind::System, code);
}

struct Checked {
    std::string target; // links resolved
    bool exists = false;
    struct stat st { };
};

Checked check(const std::string& asked)
{
    if (asked.empty()) throw badName(asked, "nome do arquivo não informado");
    if (asked.back() == '/') throw badName(asked, "não é um nome de arquivo");
    Checked c;
    c.target = resolveLinks(asked);
    const std::string folder = folderOf(c.target);
    const std::string base = baseOf(c.target);
    if (base == "." || base == "..") throw badName(asked, "é uma pasta");
    if (base.size() > nameMax(folder)) throw badName(asked, std::strerror(ENAMETOOLONG), ENAMETOOLONG);
    if (::stat(c.target.c_str(), &c.st) == 0) {
        if (S_ISDIR(c.st.st_mode)) throw badName(asked, "é uma pasta");
        if (!S_ISREG(c.st.st_mode)) throw badName(asked, "não é um arquivo comum");
        c.exists = true;
        return c;
    }
    const int err = errno;
    if (err != ENOENT) {
        if (err == ENAMETOOLONG || err == ENOTDIR || err == ELOOP) throw badName(asked, std::strerror(err), err);
        throw systemError(asked, err);
    }
    struct stat fs { };
    if (::stat(folder.c_str(), &fs) != 0) {
        const int e = errno;
        if (e == ENOENT) throw badName(asked, "a pasta não existe", e);
        throw FileError(asked, std::strerror(e), e == EACCES ? FileError::Kind::System : FileError::Kind::BadName, e);
    }
    if (!S_ISDIR(fs.st_mode)) throw badName(asked, std::strerror(ENOTDIR), ENOTDIR);
    return c;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void syncFolder(const std::string& folder)
{
    // Best effort: the files are in place already, and some file systems
    // cannot sync a folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileError::FileError(std::string path, std::string reason, Kind kind, int code)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)), kind_(kind),
      code_(code)
{
}

void checkTarget(const std::string& target) { check(target); }

bool sameTarget(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) return false;
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    auto canonical = [](const std::string& p) {
        const std::string r = resolveLinks(p);
        char* folder = ::realpath(folderOf(r).c_str(), nullptr);
        if (!folder) return r;
        std::string out = joinPath(folder, baseOf(r));
        std::free(folder);
        return out;
    };
    return canonical(a) == canonical(b);
}

AtomicFile::AtomicFile(std::string target, Permissions permissions) : permissions_(permissions)
{
    const Checked c = check(target);
    target_ = c.target;
    earlier_ = c.exists;
    if (permissions == Permissions::Private)
        mode_ = 0600;
    else
        mode_ = c.exists ? (c.st.st_mode & 0777) : newFileMode();
    uid_ = c.st.st_uid;
    gid_ = c.st.st_gid;

    // ".NAME.XXXXXX" beside the target, the name cut to fit (with room for
    // the ".old" of commitAll's backup).
    const std::string folder = folderOf(target_);
    const std::size_t room = std::max<std::size_t>(nameMax(folder), 20) - 12;
    std::string tmpl = joinPath(folder, "." + cutName(baseOf(target_), room) + ".XXXXXX");
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // Made and registered in one held step, so that a signal never finds
    // a file aside that its handler does not know of.
    installHandler();
    const Held held;
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        if (err == ENAMETOOLONG) throw badName(target, std::strerror(err), err);
        throw systemError(target, err);
    }
    temp_.assign(name.data());
    slot_ = registerPath(temp_);
}

AtomicFile::~AtomicFile() { discard(); }

AtomicFile::AtomicFile(AtomicFile&& o) noexcept
    : target_(std::move(o.target_)), temp_(std::move(o.temp_)), permissions_(o.permissions_), fd_(o.fd_),
      slot_(o.slot_), earlier_(o.earlier_), failed_(o.failed_), finished_(o.finished_), committed_(o.committed_),
      mode_(o.mode_), uid_(o.uid_), gid_(o.gid_), buffer_(std::move(o.buffer_))
{
    o.release();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& o) noexcept
{
    if (this != &o) {
        discard();
        target_ = std::move(o.target_);
        temp_ = std::move(o.temp_);
        permissions_ = o.permissions_;
        fd_ = o.fd_;
        slot_ = o.slot_;
        earlier_ = o.earlier_;
        failed_ = o.failed_;
        finished_ = o.finished_;
        committed_ = o.committed_;
        mode_ = o.mode_;
        uid_ = o.uid_;
        gid_ = o.gid_;
        buffer_ = std::move(o.buffer_);
        o.release();
    }
    return *this;
}

// Forgets the file without touching it (it moved to another object).
void AtomicFile::release() noexcept
{
    fd_ = -1;
    slot_ = -1;
    temp_.clear();
    committed_ = true;
}

void AtomicFile::fail(const std::string& reason, int code)
{
    failed_ = true;
    throw FileError(target_, reason, FileError::Kind::System, code);
}

void AtomicFile::write(const void* data, std::size_t size)
{
    if (failed_ || fd_ < 0) fail("o arquivo não pode mais ser gravado", 0);
    const char* p = static_cast<const char*>(data);
    if (buffer_.size() + size > kBufferSize) {
        flush();
        if (size >= kBufferSize) {
            buffer_.assign(p, p + size);
            flush();
            return;
        }
    }
    buffer_.insert(buffer_.end(), p, p + size);
}

void AtomicFile::flush()
{
    if (failed_ || fd_ < 0) fail("o arquivo não pode mais ser gravado", 0);
    std::size_t off = 0;
    while (off < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + off, buffer_.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            buffer_.clear();
            fail(std::strerror(err), err);
        }
        if (n == 0) {
            buffer_.clear();
            fail(std::strerror(EIO), EIO);
        }
        off += static_cast<std::size_t>(n);
    }
    // What went out may have been a secret (settings files).  An empty
    // buffer may have no storage at all.
    if (!buffer_.empty()) std::memset(buffer_.data(), 0, buffer_.size());
    buffer_.clear();
}

void AtomicFile::finish()
{
    if (finished_) return;
    flush();
    if (earlier_ && permissions_ == Permissions::Keep) {
        // The owner only where the system lets us (root, or a group of ours).
        struct stat st { };
        if (::fstat(fd_, &st) == 0 && (st.st_uid != uid_ || st.st_gid != gid_))
            if (::fchown(fd_, uid_, gid_) != 0) (void)!::fchown(fd_, static_cast<uid_t>(-1), gid_);
    }
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) {
        const int err = errno;
        fail(std::strerror(err), err);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        if (err != EINTR) fail(std::strerror(err), err);
    }
    finished_ = true;
}

void AtomicFile::commit() { commitAll({this}); }

void AtomicFile::discard() noexcept
{
    if (committed_) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    unregisterPath(slot_);
    slot_ = -1;
    temp_.clear();
    committed_ = true; // nothing left to do
}

void commitAll(const std::vector<AtomicFile*>& files)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->committed_)
            throw FileError(files[i]->target_, "o arquivo já foi gravado ou descartado", FileError::Kind::System);
        for (std::size_t j = 0; j < i; ++j)
            if (sameTarget(files[i]->target_, files[j]->target_))
                throw badName(files[i]->target_, "o mesmo arquivo pedido duas vezes");
    }
    try {
        for (AtomicFile* f : files) f->finish();
    } catch (...) {
        for (AtomicFile* f : files) f->discard();
        throw;
    }

    // Every rename, and the undoing of them after a failure, is one held
    // step: a signal on any thread meanwhile finds either every earlier
    // file or every new one in place, and no second name.
    const Held held;
    // Earlier files that a later failure must bring back: a second name for
    // each (a hard link; where the file system has none, the file itself is
    // moved aside just before its replacement).
    struct Step {
        std::string backup;
        bool linked = false, movedAside = false, placed = false;
    };
    std::vector<Step> steps(files.size());
    auto undo = [&] {
        for (std::size_t j = 0; j < files.size(); ++j) {
            const AtomicFile& f = *files[j];
            const Step& s = steps[j];
            if (s.placed || s.movedAside) {
                if (s.linked || s.movedAside)
                    ::rename(s.backup.c_str(), f.target_.c_str());
                else
                    ::unlink(f.target_.c_str());
            } else if (s.linked) {
                ::unlink(s.backup.c_str());
            }
            if (!s.placed) ::unlink(f.temp_.c_str());
        }
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        AtomicFile& f = *files[i];
        Step& s = steps[i];
        // Whether there is an earlier file to bring back is seen now, not
        // when the file was begun: a file may have come or gone meanwhile.
        // The last file needs no backup: nothing comes after it.
        struct stat st { };
        const bool backup = i + 1 < files.size() && ::stat(f.target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (backup) {
            s.backup = f.temp_ + ".old";
            if (::link(f.target_.c_str(), s.backup.c_str()) == 0) s.linked = true;
        }
        int err = 0;
        if (backup && !s.linked) {
            if (::rename(f.target_.c_str(), s.backup.c_str()) == 0)
                s.movedAside = true;
            else
                err = errno;
        }
        if (!err && ::rename(f.temp_.c_str(), f.target_.c_str()) == 0)
            s.placed = true;
        else if (!err)
            err = errno;
        if (err) {
            undo();
            for (AtomicFile* other : files) {
                unregisterPath(other->slot_);
                other->slot_ = -1;
                other->temp_.clear();
                other->committed_ = true;
            }
            throw systemError(f.target_, err);
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (steps[i].linked || steps[i].movedAside) ::unlink(steps[i].backup.c_str());
        AtomicFile& f = *files[i];
        unregisterPath(f.slot_);
        f.slot_ = -1;
        f.committed_ = true;
        bool synced = false;
        for (std::size_t j = 0; j < i; ++j) synced = synced || folderOf(files[j]->target_) == folderOf(f.target_);
        if (!synced) syncFolder(folderOf(f.target_));
    }
}

} // namespace text
