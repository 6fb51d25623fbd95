// Files written whole or not at all.
//
// AtomicFile writes a new file aside, in the target's folder, under a hidden
// temporary name made exclusively and readable by its owner only; commit()
// checks that every byte reached the disk (checked writes, fsync, checked
// close), gives the file its final permissions and renames it over the
// target in one step, then syncs the folder.  Until then the target is as it
// was; a file that is dropped (discard(), destruction, an error) leaves
// nothing behind.  commitAll() puts several files in place together or none
// of them: an earlier file replaced before a later rename fails gets its
// content back.
//
// Targets: a symbolic link is followed (the file it names is replaced); a
// target that exists and is not a regular file (a folder, a device, a FIFO,
// a socket) is refused and never opened.  Names are bytes: nothing here
// reads them as text.  The new file keeps the permissions (and, where the
// system allows it, the owner) of the file it replaces; a new file gets
// 0666 less the umask.  Permissions::Private makes it 0600 whatever there
// was (files holding secrets).
//
// While files are aside, SIGINT, SIGTERM and SIGHUP remove them before the
// process ends as the signal asks (the handler is installed with each file
// made, for the signals whose action is the default one at that moment).
// Whichever thread the signal reaches, it never cuts commitAll() in two: a
// signal that comes while files are being put in place takes effect once
// they all are (or, after a failure, once every earlier file is back).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace text {

class FileError : public std::runtime_error {
public:
    enum class Kind {
        System, // the system refused a step (no space, no right...)
        BadName, // the name cannot be a file here (folder, device, too long, no such folder...)
    };
    FileError(std::string path, std::string reason, Kind kind, int code = 0);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    Kind kind() const { return kind_; }
    int code() const { return code_; } // errno, 0 when not from the system

private:
    std::string path_, reason_;
    Kind kind_;
    int code_;
};

enum class Permissions {
    Keep, // the earlier file's; a new file 0666 less the umask
    Private, // 0600
};

class AtomicFile {
public:
    // Makes the temporary file beside `target`; FileError when the target
    // cannot be written (see the kinds above).
    explicit AtomicFile(std::string target, Permissions permissions = Permissions::Keep);
    ~AtomicFile(); // discards what was not committed
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept; // discards this one first
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& target() const { return target_; } // symbolic links resolved
    const std::string& tempPath() const { return temp_; }
    Permissions permissions() const { return permissions_; }
    // The temporary file's descriptor (-1 once finished).  Others may write
    // the file by its temporary name too (then call finish() or commit()).
    int fd() const { return fd_; }

    // Buffered; every system write is checked.  FileError on failure (the
    // file can then only be discarded).
    void write(const void* data, std::size_t size);
    void write(std::string_view data) { write(data.data(), data.size()); }
    void flush();

    // Everything on disk, final permissions, descriptor closed: the file is
    // complete and waits to be put in place.
    void finish();
    bool finished() const { return finished_; }
    // finish() and the rename over the target.
    void commit();
    bool committed() const { return committed_; }
    // Removes the temporary file (never raises).
    void discard() noexcept;

private:
    friend void commitAll(const std::vector<AtomicFile*>& files);
    [[noreturn]] void fail(const std::string& reason, int code);
    void release() noexcept;

    std::string target_, temp_;
    Permissions permissions_ = Permissions::Keep;
    int fd_ = -1;
    int slot_ = -1; // in the signal handler's table
    bool earlier_ = false; // a file was there when this one was begun (its owner is kept)
    bool failed_ = false, finished_ = false, committed_ = false;
    mode_t mode_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::vector<char> buffer_;
};

// Puts every file in place, or none: when a rename fails, the targets
// already replaced get their earlier content back (or are removed when there
// was none) and FileError tells which file failed.  The files must have
// distinct targets.
void commitAll(const std::vector<AtomicFile*>& files);

// The same checks AtomicFile makes, without making anything: FileError when
// `target` cannot be written as a new file there.
void checkTarget(const std::string& target);

// True when the two names reach the same file (the same existing file, or
// the same name in the same folder once links and "." / ".." are resolved).
bool sameTarget(const std::string& a, const std::string& b);

} // namespace text
