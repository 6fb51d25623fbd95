// Files written whole or not at all: real files in a folder of the test's
// own, failing writes made by a file-size limit and, where the machine lets
// the test mount one, a tiny tmpfs.
#include "text/atomic_file.h"

#include "file_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using filetest::modeOf;
using filetest::readAll;

// A folder of the test's own in the system's temporary folder.
class Folder : public filetest::Folder {
public:
    Folder() : filetest::Folder((fs::temp_directory_path() / "est026-atomic").string()) { }
};

// Also reads the file back, so a test does not start from a file that was not written. ASSERT_EQ
// returns from this helper only: the calling test goes on after the failure is recorded.
void writePlain(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    filetest::writePlain(path, bytes, mode);
    ASSERT_EQ(readAll(path), bytes) << path;
}

// The umask belongs to the whole process, so it is put back at the end of the scope; otherwise one
// test's mask would decide the modes of files made by later tests.
class UmaskScope {
public:
    explicit UmaskScope(mode_t m) : old_(::umask(m)) { }
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(AtomicFile, NewFileIsInPlaceOnlyAfterCommitWithTheUsualMode)
{
    Folder d;
    // A file asked for with 0666 comes out as 0644 under this mask, the mode expected after the
    // commit.
    const UmaskScope mask(022);
    const std::string target = d.file("novo.pdf");
    text::AtomicFile f(target);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(modeOf(f.tempPath()), 0600u); // private while aside
    EXPECT_EQ(fs::path(f.tempPath()).parent_path(), fs::path(d.path()));
    std::string big(200000, 'x');
    big[0] = '%';
    f.write("%PDF");
    f.write(big);
    // Even with all the data written the target must not show; only commit() may make it appear.
    EXPECT_FALSE(fs::exists(target));
    f.commit();
    EXPECT_TRUE(f.committed());
    EXPECT_EQ(readAll(target), "%PDF" + big);
    EXPECT_EQ(modeOf(target), 0644u);
    // A single name also proves that the temporary file is gone.
    EXPECT_EQ(d.names(), std::set<std::string>{"novo.pdf"});
}

TEST(AtomicFile, PermissionsOfTheEarlierFileOrPrivate)
{
    // earlier is the mode of the file already there, asked the policy given to AtomicFile, and
    // expected the mode after the commit.
    struct Case {
        const char* what;
        mode_t earlier;
        text::Permissions asked;
        mode_t expected;
    };
    const Case cases[] = {
        {"0600 stays 0600", 0600, text::Permissions::Keep, 0600},
        {"0640 stays 0640", 0640, text::Permissions::Keep, 0640},
        {"0666 stays 0666", 0666, text::Permissions::Keep, 0666},
        {"private whatever there was", 0644, text::Permissions::Private, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder d;
        // Under 077 a newly made file would get 0600, so a result of 0640 or 0666 can only have
        // been taken over from the earlier file. writePlain sets its mode with chmod, which the
        // mask does not affect.
        const UmaskScope mask(077);
        const std::string target = d.file("r.pdf");
        writePlain(target, "old", c.earlier);
        ASSERT_EQ(modeOf(target), c.earlier);
        text::AtomicFile f(target, c.asked);
        f.write("new");
        f.commit();
        EXPECT_EQ(readAll(target), "new");
        EXPECT_EQ(modeOf(target), c.expected);
        EXPECT_EQ(d.names(), std::set<std::string>{"r.pdf"});
    }
}

TEST(AtomicFile, OwnerOfTheEarlierFileIsKeptWhereTheSystemAllows)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    Folder d;
    const std::string target = d.file("dono.pdf");
    writePlain(target, "old");
    // chown takes bare numbers, so no account with these ids has to exist. They differ from each
    // other, so a swap of owner and group would show.
    ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    text::AtomicFile f(target);
    f.write("new");
    f.commit();
    struct stat st { };
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

TEST(AtomicFile, DroppedFilesLeaveTheEarlierOneAndNothingElse)
{
    Folder d;
    const std::string target = d.file("r.xlsx");
    writePlain(target, "yesterday");
    {
        text::AtomicFile f(target);
        f.write(std::string(100000, 'n'));
    } // destroyed without commit
    {
        // finish() completes the data without replacing the target, so the file can still be
        // dropped; after discard() nothing is left to commit, and commit() must throw.
        text::AtomicFile f(target);
        f.write("x");
        f.finish();
        EXPECT_TRUE(f.finished());
        f.discard();
        EXPECT_THROW(f.commit(), text::FileError);
    }
    EXPECT_EQ(readAll(target), "yesterday");
    EXPECT_EQ(d.names(), std::set<std::string>{"r.xlsx"});
}

TEST(AtomicFile, TargetsThatAreNotRegularFilesAreRefusedUntouched)
{
    Folder d;
    ASSERT_EQ(::mkdir(d.file("pasta").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = d.file("sock");
    // sun_path is a fixed array and strcpy checks no length. Strictly smaller leaves room for the
    // closing null; a long temporary folder path fails here instead of overrunning it.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    // Binding is what makes the socket's entry in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::symlink("/dev/null", d.file("null").c_str()), 0);
    // Taken once every odd target exists, so the comparison at the end shows both a leftover
    // temporary file and a target that was replaced or removed.
    const std::set<std::string> before = d.names();

    struct Case {
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {"pasta", "é uma pasta"},           {"pasta/", "não é um nome de arquivo"}, {".", "é uma pasta"},
        {"fifo", "não é um arquivo comum"}, // never opened: that would block
        {"sock", "não é um arquivo comum"}, {"null", "não é um arquivo comum"}, // a link to a device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Round 0 asks checkTarget, round 1 constructs an AtomicFile: a name must be refused by
        // both with the same kind and reason.
        for (int construct = 0; construct < 2; ++construct) {
            try {
                if (construct)
                    text::AtomicFile f(d.file(c.name));
                else
                    text::checkTarget(d.file(c.name));
                // Reached only when nothing was thrown, which means that the target was taken.
                ADD_FAILURE() << "accepted";
            } catch (const text::FileError& e) {
                EXPECT_EQ(e.kind(), text::FileError::Kind::BadName);
                EXPECT_EQ(e.reason(), c.reason);
            }
        }
    }
    ::close(sock);
    EXPECT_EQ(d.names(), before);
    EXPECT_TRUE(fs::is_fifo(d.file("fifo")));
    EXPECT_TRUE(fs::is_directory(d.file("pasta")));
}

TEST(AtomicFile, LongNamesFitTheirTemporaryNameAndTooLongOnesAreRefused)
{
    struct Case {
        std::size_t length;
        bool fits;
    };
    // NAME_MAX is 255 here; the temporary name is cut to fit.
    const Case cases[] = {{200, true}, {244, true}, {250, true}, {255, true}, {256, false}, {400, false}};
    // The temporary name adds 8 bytes to the target's: two dots and six random characters. 200 and
    // 244 give 208 and 252 and fit as they are; 250 and 255 would give 258 and 263, so those names
    // have to be cut.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Folder d;
        // length counts the whole name: 255 is 251 letters and the four bytes of ".pdf".
        std::string name(c.length - 4, 'a');
        name += ".pdf";
        const std::string target = d.file(name);
        if (c.fits) {
            text::AtomicFile f(target);
            EXPECT_LE(fs::path(f.tempPath()).filename().string().size(), 255u);
            f.write("whole");
            f.commit();
            EXPECT_EQ(readAll(target), "whole");
            EXPECT_EQ(d.names(), std::set<std::string>{name});
        } else {
            try {
                text::AtomicFile f(target);
                ADD_FAILURE() << "accepted";
            } catch (const text::FileError& e) {
                EXPECT_EQ(e.kind(), text::FileError::Kind::BadName);
                EXPECT_EQ(e.code(), ENAMETOOLONG);
                EXPECT_EQ(e.reason(), std::strerror(ENAMETOOLONG));
            }
            // A refused name must not leave a temporary file behind either.
            EXPECT_TRUE(d.names().empty());
        }
    }
    // Cutting never splits a character: 'é' is two bytes.
    Folder d;
    // The loop makes 125 characters, 250 bytes. With the 8 extra bytes that is 3 over the limit,
    // which leaves 247 for the stem; an odd count would end in half a character, so at most 246
    // can be used.
    std::string name;
    while (name.size() < 250) name += "\xc3\xa9";
    text::AtomicFile f(d.file(name));
    const std::string temp = fs::path(f.tempPath()).filename().string();
    // Drops the leading dot and the last seven bytes, the second dot and the random part: 8 in
    // all.
    const std::string stem = temp.substr(1, temp.size() - 8); // ".NAME.XXXXXX"
    EXPECT_EQ(stem.size() % 2, 0u) << stem.size();
    // The stem must be the beginning of the real name, not just something of even length.
    EXPECT_EQ(name.compare(0, stem.size(), stem), 0);
}

TEST(AtomicFile, MissingFolderIsABadName)
{
    Folder d;
    try {
        // The folder "nao" is not there, so no temporary file can be made beside the target; that
        // counts as a bad name and not as a system error.
        text::AtomicFile f(d.file("nao/existe.pdf"));
        ADD_FAILURE() << "accepted";
    } catch (const text::FileError& e) {
        EXPECT_EQ(e.kind(), text::FileError::Kind::BadName);
        EXPECT_EQ(e.code(), ENOENT);
    }
    EXPECT_THROW(text::checkTarget(""), text::FileError);
}

TEST(AtomicFile, NamesAreBytes)
{
    Folder d;
    // The bytes 0xff and 0xfe never occur in UTF-8, so a conversion on the way would change the
    // name and the comparison of the folder's names would fail.
    const std::string name = "relat\xe9rio \xff\xfe.pdf"; // Latin-1, not UTF-8
    const std::string target = d.file(name);
    text::AtomicFile f(target);
    f.write("bytes");
    f.commit();
    EXPECT_EQ(d.names(), std::set<std::string>{name});
    EXPECT_EQ(readAll(target), "bytes");
}

TEST(AtomicFile, LinksAreFollowedToTheFileTheyName)
{
    Folder d;
    writePlain(d.file("real.pdf"), "old", 0600);
    // The link's text is relative and resolves against the link's own folder, not the working
    // directory of the test.
    ASSERT_EQ(::symlink("real.pdf", d.file("link.pdf").c_str()), 0);
    text::AtomicFile f(d.file("link.pdf"));
    f.write("new");
    f.commit();
    // A rename onto the given path would have replaced the link itself by a regular file. It must
    // stay a link, with the new content and the kept mode in the file behind it.
    EXPECT_TRUE(fs::is_symlink(d.file("link.pdf")));
    EXPECT_EQ(readAll(d.file("real.pdf")), "new");
    EXPECT_EQ(modeOf(d.file("real.pdf")), 0600u);
    EXPECT_EQ(d.names(), (std::set<std::string>{"link.pdf", "real.pdf"}));
}

TEST(AtomicFile, SameTargetThroughOtherSpellings)
{
    Folder d;
    ASSERT_EQ(::mkdir(d.file("sub").c_str(), 0755), 0);
    // "atalho" is a second way into "sub", so equal targets can have different paths.
    ASSERT_EQ(::symlink(d.file("sub").c_str(), d.file("atalho").c_str()), 0);
    writePlain(d.file("sub/existe.pdf"), "x");
    struct Case {
        std::string a, b;
        bool same;
    };
    // r.pdf does not exist and existe.pdf does: the comparison has to work through the folder when
    // there is no file to look at, and must not take equal base names in different folders for the
    // same file.
    const Case cases[] = {
        {d.file("sub/r.pdf"), d.file("sub/r.pdf"), true},
        {d.file("sub/r.pdf"), d.file("sub/./r.pdf"), true},
        {d.file("sub/r.pdf"), d.file("sub/../sub/r.pdf"), true},
        {d.file("sub/r.pdf"), d.file("atalho/r.pdf"), true},
        {d.file("sub/existe.pdf"), d.file("atalho/existe.pdf"), true},
        {d.file("sub/r.pdf"), d.file("sub/r.xlsx"), false},
        {d.file("sub/existe.pdf"), d.file("existe.pdf"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(text::sameTarget(c.a, c.b), c.same) << c.a << " / " << c.b;

    // Both can be made, each with its own temporary file; the clash is found when they are
    // committed together. Without that check the second rename would silently replace the first
    // file.
    text::AtomicFile one(d.file("sub/r.pdf")), two(d.file("atalho/r.pdf"));
    try {
        text::commitAll({&one, &two});
        ADD_FAILURE() << "accepted";
    } catch (const text::FileError& e) {
        EXPECT_EQ(e.kind(), text::FileError::Kind::BadName);
    }
    EXPECT_FALSE(fs::exists(d.file("sub/r.pdf")));
}

TEST(AtomicFile, SeveralFilesGoInPlaceTogetherOrNone)
{
    struct Case {
        const char* what;
        bool firstExisted, secondExisted;
    };
    const Case cases[] = {
        {"both existed", true, true},
        {"only the first existed", true, false},
        {"none existed", false, false},
        {"only the second existed", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder d;
        const std::string a = d.file("r.xlsx"), b = d.file("r.pdf");
        if (c.firstExisted) writePlain(a, "old workbook", 0600);
        if (c.secondExisted) writePlain(b, "old pdf");
        // Read before the temporary files are made, so they are not part of the expected names
        // below.
        const std::set<std::string> before = d.names();

        // Both complete: both in place.
        {
            text::AtomicFile x(a), y(b);
            x.write("new workbook");
            y.write("new pdf");
            text::commitAll({&x, &y});
            EXPECT_EQ(readAll(a), "new workbook");
            EXPECT_EQ(readAll(b), "new pdf");
            if (c.firstExisted) { EXPECT_EQ(modeOf(a), 0600u); }
            EXPECT_EQ(d.names(), (std::set<std::string>{"r.pdf", "r.xlsx"}));
        }
        // The second rename fails after the first succeeded (its target
        // became a folder with something in it meanwhile): the first gets
        // its earlier content back, nothing else stays.
        fs::remove(a);
        // Both targets go, then the starting state is built again for the failing round.
        fs::remove(b);
        if (c.firstExisted) writePlain(a, "old workbook", 0600);
        if (c.secondExisted) writePlain(b, "old pdf");
        {
            text::AtomicFile x(a), y(b);
            x.write("new workbook");
            y.write("new pdf");
            std::error_code ec;
            // The target must still be a file or absent when y is made, since a folder would be
            // refused there. Turning it into one now lets the failure come at the rename.
            fs::remove(b, ec);
            ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
            writePlain(b + "/inside", "z");
            try {
                text::commitAll({&x, &y});
                ADD_FAILURE() << "accepted";
            } catch (const text::FileError& e) {
                EXPECT_EQ(e.kind(), text::FileError::Kind::System);
                // The error names the file that could not be put in place, not the first one,
                // which was taken back.
                EXPECT_EQ(e.path(), b);
            }
            if (c.firstExisted) {
                EXPECT_EQ(readAll(a), "old workbook");
                EXPECT_EQ(modeOf(a), 0600u);
            } else {
                EXPECT_FALSE(fs::exists(a));
            }
            // r.pdf is now the folder and is there in each case. With only the first file
            // existing, {r.xlsx} becomes {r.pdf, r.xlsx}; with none, just {r.pdf}. x and y are
            // still alive at the comparison, so commitAll itself must have cleared their temporary
            // files.
            std::set<std::string> expected = before;
            expected.insert("r.pdf");
            EXPECT_EQ(d.names(), expected);
        }
    }
}

TEST(AtomicFile, WhatToBringBackIsSeenWhenTheFilesArePutInPlace)
{
    // Between the making of the files and their commit, an earlier file
    // may come or go: a failure brings back what was there at the commit,
    // and a file gone meanwhile is no failure.
    struct Case {
        const char* what;
        bool firstBefore; // the first target's file when the files are made
        bool firstAtCommit; // ... and when they are put in place
        bool secondFails; // the second target became a folder meanwhile
    };
    const Case cases[] = {
        {"a file came meanwhile, the second fails", false, true, true},
        {"the earlier file went meanwhile, the second fails", true, false, true},
        {"a file came meanwhile", false, true, false},
        {"the earlier file went meanwhile", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder d;
        const std::string a = d.file("r.xlsx"), b = d.file("r.pdf");
        if (c.firstBefore) writePlain(a, "old workbook", 0600);
        text::AtomicFile x(a), y(b);
        x.write("new workbook");
        y.write("new pdf");
        std::error_code ec;
        fs::remove(a, ec);
        // Content and mode both differ from those of the file that was there at the start, so the
        // checks can tell which of the two was brought back.
        if (c.firstAtCommit) writePlain(a, "written meanwhile", 0640);
        if (c.secondFails) {
            ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
            writePlain(b + "/inside", "z");
        }
        // The listing still holds both temporary names, which are erased next. In the first case
        // r.xlsx and the folder r.pdf remain; in the second only r.pdf does. For the rounds that
        // succeed the erasing changes nothing.
        std::set<std::string> expected = c.secondFails ? d.names() : std::set<std::string>{"r.pdf", "r.xlsx"};
        expected.erase(fs::path(x.tempPath()).filename().string());
        expected.erase(fs::path(y.tempPath()).filename().string());
        try {
            text::commitAll({&x, &y});
            // Coming this far without an exception is right only for the cases in which the second
            // target is still usable.
            EXPECT_FALSE(c.secondFails) << "accepted";
        } catch (const text::FileError& e) {
            EXPECT_TRUE(c.secondFails) << e.what();
            EXPECT_EQ(e.path(), b);
        }
        if (c.secondFails) {
            if (c.firstAtCommit) {
                EXPECT_EQ(readAll(a), "written meanwhile");
                EXPECT_EQ(modeOf(a), 0640u);
            } else {
                EXPECT_FALSE(fs::exists(a));
            }
        } else {
            EXPECT_EQ(readAll(a), "new workbook");
            EXPECT_EQ(readAll(b), "new pdf");
        }
        EXPECT_EQ(d.names(), expected) << "nothing else stays";
    }
}

// The child's part of a commit cut by a signal: the files made and
// complete, one thread puts them in place while another sends SIGTERM to
// the whole process `delayUs` after it began; the main thread and two more
// (as a Qt program has) only wait.  The commit's outcome goes to `report`
// ('c' in place, 'f' failed) if the process lives that long.  Never returns.
[[noreturn]] void commitWhileSignalled(const std::vector<std::string>& targets, int delayUs, int report)
{
    ::signal(SIGTERM, SIG_DFL); // the handler comes with the first file
    // all keeps plain pointers to the files. Owning them through unique_ptr keeps those addresses
    // valid while this vector grows.
    std::vector<std::unique_ptr<text::AtomicFile>> files;
    std::vector<text::AtomicFile*> all;
    try {
        for (const std::string& t : targets) {
            files.push_back(std::make_unique<text::AtomicFile>(t));
            files.back()->write("new " + fs::path(t).filename().string());
            files.back()->finish(); // the disk's part before: the race is the renames
            all.push_back(files.back().get());
        }
    } catch (...) {
        ::_exit(2);
    }
    // Both threads spin on this flag, so they leave it at nearly the same moment and delayUs is
    // measured from about the start of the commit.
    std::atomic<bool> go{false};
    std::thread committer([&] {
        while (!go) { }
        char outcome = 'c';
        try {
            text::commitAll(all);
        } catch (...) {
            outcome = 'f';
        }
        (void)!::write(report, &outcome, 1);
    });
    std::thread signaller([&] {
        while (!go) { }
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs);
        // A busy wait, because a sleep may overshoot by more than the few hundred microseconds at
        // stake.
        while (std::chrono::steady_clock::now() < until) { }
        ::kill(::getpid(), SIGTERM);
    });
    // pause() returns after a handled signal, hence the loop.
    auto idle = [] {
        for (;;) ::pause();
    };
    // A signal sent to a process may be delivered to any thread that does not block it. These give
    // the system more threads to choose from than the committing one.
    std::thread idle1(idle), idle2(idle);
    go = true;
    for (;;) ::pause();
}

TEST(AtomicFile, ASignalOnAnyThreadNeverCutsCommitAllInTwo)
{
    // Several files, earlier ones and a new one, put in place while a signal
    // reaches the process at a moment that moves a little every round, over
    // the whole time the renames take: whichever thread it reaches, every
    // earlier file stays or every new one is in place, under no other name.
    const std::vector<std::string> names = {"a.pdf", "b.xlsx", "c.csv", "d.pdf", "e.xlsx", "f.csv", "g.pdf"};
    // Has no earlier file, so its presence afterwards tells which outcome the round had: there,
    // all the others must be new; not there, all must be old.
    const std::string absent = "c.csv";
    int earlier = 0, replaced = 0;
    // The delay is round * 37 modulo 400 microseconds: 0, 37, 74 and so on to 370 in round 10,
    // then 7 in round 11. As 37 and 400 share no factor, the 120 rounds have 120 different delays.
    for (int round = 0; round < 120; ++round) {
        Folder d;
        std::vector<std::string> targets;
        for (const std::string& n : names) {
            targets.push_back(d.file(n));
            if (n != absent) writePlain(d.file(n), "old " + n);
        }
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t pid = ::fork();
        if (pid == 0) commitWhileSignalled(targets, (round * 37) % 400, report[1]);
        ::close(report[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Stays 0 when the signal ended the child before it could report: the parent has closed
        // its own writing end, so the read meets the end of the file and does not wait.
        char outcome = 0;
        (void)!::read(report[0], &outcome, 1);
        ::close(report[0]);
        // The child must die by the signal. A normal exit with status 2 means that it could not
        // make its files.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_NE(outcome, 'f') << "round " << round << ": the commit failed under the signal";
        const bool isNew = fs::exists(d.file(absent));
        std::set<std::string> expected(names.begin(), names.end());
        if (!isNew) expected.erase(absent);
        // Covers the temporary files too: a name outside the list is a failure.
        ASSERT_EQ(d.names(), expected) << "round " << round;
        for (const std::string& n : names) {
            if (n == absent && !isNew) continue;
            ASSERT_EQ(readAll(d.file(n)), (isNew ? "new " : "old ") + n) << "round " << round;
        }
        // The conditional picks the counter itself, which is then incremented.
        ++(isNew ? replaced : earlier);
    }
    // The split is printed and not checked, as it depends on the speed of the machine.
    std::printf("commits cut by a signal: %d left every earlier file, %d put every new one in place\n", earlier,
                replaced);
}

// Runs `body` in a child process with a file-size limit (SIGXFSZ ignored,
// so that a write past it fails with EFBIG); the child's exit code.
int inChildWithSizeLimit(rlim_t limit, int (*body)(const std::string&), const std::string& arg)
{
    // The limit is set in a child because a lowered hard limit cannot be raised again without
    // privilege and would hold for the tests that follow.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::_exit(body(arg));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal becomes 100 plus its number, such as 109 for SIGKILL, which keeps it apart
    // from the codes 0 to 3 of writeTooMuch.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// 0: the write failed as it should, with the system's reason.
int writeTooMuch(const std::string& target)
{
    try {
        text::AtomicFile f(target);
        // 16 blocks of 32 KiB are 512 KiB: more than the 64 KiB limit and the 128 KiB tmpfs, less
        // than the 1 MiB limit of the round that must succeed.
        const std::string block(32 * 1024, 'b');
        for (int i = 0; i < 16; ++i) f.write(block);
        f.commit();
        return 1; // written whole: the limit did not bite
    } catch (const text::FileError& e) {
        // 2 is an error of the wrong kind, 3 the right kind with another system code. EFBIG comes
        // from the file-size limit, ENOSPC from a full file system.
        if (e.kind() != text::FileError::Kind::System) return 2;
        return e.code() == EFBIG || e.code() == ENOSPC ? 0 : 3;
    }
}

TEST(AtomicFile, AFullDiskIsAnErrorAndTheEarlierFileStays)
{
    Folder d;
    const std::string target = d.file("cheio.pdf");
    writePlain(target, "good report", 0600);
    EXPECT_EQ(inChildWithSizeLimit(64 * 1024, writeTooMuch, target), 0);
    EXPECT_EQ(readAll(target), "good report");
    EXPECT_EQ(modeOf(target), 0600u);
    // f is destroyed on leaving its try block, before the child's _exit, so its temporary file has
    // had its chance to go.
    EXPECT_EQ(d.names(), std::set<std::string>{"cheio.pdf"});
    // Within the limit it works.
    EXPECT_EQ(inChildWithSizeLimit(1024 * 1024, writeTooMuch, target), 1);
    EXPECT_EQ(readAll(target).size(), 16u * 32 * 1024);
}

TEST(AtomicFile, ATinyFileSystemThatFillsUp)
{
    Folder d;
    const std::string mnt = d.file("tmpfs");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const std::string target = mnt + "/r.pdf";
    writePlain(target, "good report");
    // Runs in the test process itself: here the file system sets the limit, so nothing has to be
    // undone afterwards.
    EXPECT_EQ(writeTooMuch(target), 0);
    EXPECT_EQ(readAll(target), "good report");
    // Listed while the tmpfs is still mounted, since unmounting takes its files away. The unmount
    // in turn has to come before d is destroyed, as a mount point in use cannot be removed.
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(mnt)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"r.pdf"});
    ::umount(mnt.c_str());
}

TEST(AtomicFile, ASignalRemovesTheFilesAside)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        Folder d;
        writePlain(d.file("a.pdf"), "earlier");
        // The child writes a byte here once its files exist; a signal sent earlier could find
        // nothing to remove and prove nothing.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(sig, SIG_DFL); // the handler comes with the first file
            // One file is left unfinished and the other finished, so the clean-up is tried on both
            // states.
            text::AtomicFile a(d.file("a.pdf")), b(d.file("b.xlsx"));
            a.write(std::string(100000, 'a'));
            b.write("b");
            b.finish();
            (void)!::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]); // a child that dies early gives an end of file, not a wait
        char c = 0;
        if (::read(ready[0], &c, 1) != 1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(ready[0]);
            FAIL() << "the child ended before it made its files";
        }
        EXPECT_EQ(d.names().size(), 3u); // the earlier file and two aside
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        // The process must still end by the signal it was sent, so that its parent sees the true
        // cause and not an ordinary exit.
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(d.names(), std::set<std::string>{"a.pdf"});
        EXPECT_EQ(readAll(d.file("a.pdf")), "earlier");
        ::close(ready[0]);
    }
}

TEST(AtomicFile, MovedFileKeepsItsTemporaryAndTheOldOneGoes)
{
    Folder d;
    // Two files for one target may exist side by side, each with a temporary name of its own.
    text::AtomicFile a(d.file("r.pdf"));
    text::AtomicFile b(d.file("r.pdf"));
    // Both names are noted before the move, after which a no longer gives its first one.
    const std::string keep = b.tempPath(), drop = a.tempPath();
    b.write("second");
    a = std::move(b);
    EXPECT_EQ(a.tempPath(), keep);
    EXPECT_FALSE(fs::exists(drop));
    // Moves once more, this time by construction, so the commit is made by an object that wrote
    // nothing itself.
    text::AtomicFile c(std::move(a));
    c.commit();
    EXPECT_EQ(readAll(d.file("r.pdf")), "second");
    EXPECT_EQ(d.names(), std::set<std::string>{"r.pdf"});
}

} // namespace
