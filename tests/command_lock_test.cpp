// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs never run a command on one port, or one folder of virtual
// chips, at once, whichever users run them: the second waits a moment, then
// says who holds it. The lock folder is open to every user, so whatever
// another user leaves at a lock's path is refused and left as it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "TempFolder.h"
#include "device/CommandLock.h"
#include "device/PortSession.h"
#include "device/Stop.h"
#include "sim/BenchBoard.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr uid_t kNobody = 65534;

std::string UserName(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

// A holder as a busy message names it.
std::string Named(pid_t pid, uid_t uid) {
    return "logic_tests (pid " + std::to_string(pid) + ", user " + UserName(uid) + ")";
}

std::string Busy(const std::string& holder) {
    return "The programmer is busy: " + holder + " is running a command on it.\nTry again when it has finished.";
}

// A lock folder of the test's own, open to every user as /run/lock is.
struct LockFolder : TempFolder {
    LockFolder() { chmod(path().c_str(), 01777); }
    std::string Lock(const std::string& name) const { return device::CommandLockPath(name, path().string()); }
};

// Another user's program: `body` runs in a child process as nobody, with a
// lock of its own, and what it returns comes back. With `hold` the child
// keeps its lock until End().
class AsNobody {
public:
    explicit AsNobody(const std::function<std::string(device::CommandLock&)>& body, bool hold = false) {
        if (pipe(result_) != 0 || pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(result_[0]);
            close(go_[1]);
            std::string text = "could not become nobody";
            if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
                device::CommandLock lock;
                text = body(lock);
                text += '\0';
                [[maybe_unused]] ssize_t ignored = write(result_[1], text.data(), text.size());
                char byte;
                if (hold) ignored = read(go_[0], &byte, 1);  // until the parent closes its end
                _exit(0);
            }
            text += '\0';
            [[maybe_unused]] const ssize_t ignored = write(result_[1], text.data(), text.size());
            _exit(1);
        }
        close(result_[1]);
        close(go_[0]);
    }
    ~AsNobody() {
        End();
        close(result_[0]);
    }
    pid_t pid() const { return pid_; }
    // What `body` returned.
    std::string Result() {
        if (pid_ <= 0) return "no child to run it";
        std::string text;
        char byte;
        while (read(result_[0], &byte, 1) == 1 && byte != '\0') text += byte;
        return text;
    }
    void End() {
        if (go_[1] < 0) return;
        close(go_[1]);
        go_[1] = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

private:
    int result_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// Everything in a folder, as it stands: kinds, modes, contents, link targets.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        lstat(entry.path().c_str(), &info);
        std::string seen = std::to_string(info.st_mode) + " " + std::to_string(info.st_nlink);
        if (S_ISLNK(info.st_mode)) seen += " -> " + fs::read_symlink(entry.path()).string();
        if (S_ISREG(info.st_mode)) seen += " " + TempFolder::Read(entry.path());
        found[entry.path().lexically_relative(folder).string()] = seen;
    }
    return found;
}

TEST(CommandLock, ASecondHolderWaitsThenSaysWhoHoldsIt) {
    LockFolder folder;
    const std::string path = folder.Lock("port-0x378");
    EXPECT_EQ(path, folder / "port-0x378.lock");
    EXPECT_EQ(device::CommandLockPath("corvina-quillon-port-0x378"), "/run/lock/corvina-quillon-port-0x378.lock");
    device::CommandLock first, second;
    const mode_t umasked = umask(022);
    ASSERT_EQ(first.Take(path), "");
    umask(umasked);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u) << "every user writes their name in it, whatever the umask";
    const auto started = std::chrono::steady_clock::now();
    const std::string busy = second.Take(path, milliseconds(100));
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(100)) << "it waited";
    EXPECT_EQ(busy, Busy(Named(getpid(), getuid())));
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(second.Take(path, milliseconds(0)), "");

    // A holder that finishes within the wait lets the next one go on.
    std::thread finisher([&] {
        std::this_thread::sleep_for(milliseconds(50));
        second.Release();
    });
    EXPECT_EQ(first.Take(path, milliseconds(2000)), "");
    finisher.join();
}

TEST(CommandLock, AHolderThatDiesFreesTheLock) {
    LockFolder folder;
    const std::string path = folder.Lock("port-0x278");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        device::CommandLock held;
        held.Take(path);
        [[maybe_unused]] const ssize_t ignored = write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    device::CommandLock lock;
    const std::string busy = lock.Take(path, milliseconds(50));
    EXPECT_NE(busy.find("(pid " + std::to_string(child) + ","), std::string::npos) << busy;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(lock.Take(path, milliseconds(0)), "") << "the kernel freed it";
    close(ready[0]);
    close(ready[1]);
}

// Root's command (direct I/O) and a user's command (ppdev) on one board
// exclude each other, whoever made the lock file.
TEST(CommandLock, ProgramsOfDifferentUsersExcludeEachOther) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user";
    enum class Who { Root, Nobody };
    const struct Case {
        const char* what;
        Who maker;
        mode_t premade;  // the file as someone else left it, empty; 0: the maker's Take makes it
        Who holder;
        bool named;  // the holder could write its name
    } cases[] = {
        {"nobody's file, nobody holds, root waits", Who::Nobody, 0, Who::Nobody, true},
        {"root's file, nobody holds, root waits", Who::Root, 0, Who::Nobody, true},
        {"root's file, root holds, nobody waits", Who::Root, 0, Who::Root, true},
        {"nobody's file, root holds, nobody waits", Who::Nobody, 0, Who::Root, true},
        {"a file only root may write: nobody holds it all the same", Who::Root, 0644, Who::Nobody, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LockFolder folder;
        const std::string path = folder.Lock("corvina-quillon-port-0x378");
        const auto take = [&](device::CommandLock& lock) { return lock.Take(path); };
        const auto tryBriefly = [&](device::CommandLock& lock) { return lock.Take(path, milliseconds(50)); };
        if (c.premade) {
            folder.Write("corvina-quillon-port-0x378.lock", "");
            chmod(path.c_str(), c.premade);
        } else if (c.maker == Who::Root) {
            ASSERT_EQ(device::CommandLock().Take(path), "");
        } else {
            ASSERT_EQ(AsNobody(take).Result(), "");
        }
        struct stat made {};
        ASSERT_EQ(stat(path.c_str(), &made), 0);
        ASSERT_EQ(made.st_uid, c.maker == Who::Root ? 0u : kNobody);

        device::CommandLock rootsLock;
        std::optional<AsNobody> nobodysLock;
        std::string busy, holder = "another program";
        if (c.holder == Who::Root) {
            ASSERT_EQ(rootsLock.Take(path), "");
            busy = AsNobody(tryBriefly).Result();
            if (c.named) holder = Named(getpid(), 0);
        } else {
            nobodysLock.emplace(take, true);
            ASSERT_EQ(nobodysLock->Result(), "");
            busy = device::CommandLock().Take(path, milliseconds(50));
            if (c.named) holder = Named(nobodysLock->pid(), kNobody);
        }
        EXPECT_EQ(busy, Busy(holder));

        rootsLock.Release();
        nobodysLock.reset();
        if (c.holder == Who::Root)
            EXPECT_EQ(AsNobody(take).Result(), "");
        else
            EXPECT_EQ(device::CommandLock().Take(path), "");
    }
}

// Whatever another user leaves at the lock's path, or a folder where it
// cannot be made: the command is refused with the reason, and nothing there
// changes, a file a link points to least of all.
TEST(CommandLock, WhatIsNoLockFileIsRefusedAndLeftAlone) {
    const struct Case {
        const char* what;
        // Leaves it there; returns the lock's path.
        std::function<std::string(const LockFolder&)> plant;
        const char* says;
        bool asNobody = false;  // root may write anywhere
    } cases[] = {
        {"a symbolic link to another file",
         [](const LockFolder& f) {
             symlink(f.Write("victim", "the victim's data").c_str(), f.Lock("port").c_str());
             return f.Lock("port");
         },
         ": a symbolic link stands there.\nRemove it, then try again."},
        {"a symbolic link to where no file is",
         [](const LockFolder& f) {
             symlink((f / "made-through-the-link").c_str(), f.Lock("port").c_str());
             return f.Lock("port");
         },
         ": a symbolic link stands there.\nRemove it, then try again."},
        {"a folder",
         [](const LockFolder& f) {
             mkdir(f.Lock("port").c_str(), 0777);
             return f.Lock("port");
         },
         ": a folder stands there.\nRemove it, then try again."},
        {"a named pipe",
         [](const LockFolder& f) {
             mkfifo(f.Lock("port").c_str(), 0666);
             return f.Lock("port");
         },
         ": a named pipe stands there.\nRemove it, then try again."},
        {"a hard link to another file",
         [](const LockFolder& f) {
             link(f.Write("victim", "the victim's data").c_str(), f.Lock("port").c_str());
             return f.Lock("port");
         },
         ": it is a hard link, one of 2 names of the same file.\nRemove it, then try again."},
        {"a file bigger than a lock file",
         [](const LockFolder& f) {
             f.Write("port.lock", std::string(4096, 'x'));
             return f.Lock("port");
         },
         ": it holds 4096 bytes, more than a lock file ever does.\nRemove it, then try again."},
        {"a file only root may open",
         [](const LockFolder& f) {
             f.Write("port.lock", "");
             chmod(f.Lock("port").c_str(), 0600);
             return f.Lock("port");
         },
         ": Permission denied.\nRemove it, then try again.", true},
        {"a missing folder", [](const LockFolder& f) { return f / "gone/port.lock"; },
         ": No such file or directory.\nThe folder "},
        {"a folder nobody may write in",
         [](const LockFolder& f) {
             mkdir((f / "shut").c_str(), 0555);
             return f / "shut/port.lock";
         },
         ": Permission denied.\nThe folder ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && geteuid() != 0) continue;  // without root the test cannot become nobody
        LockFolder folder;
        const std::string path = c.plant(folder);
        const auto before = Snapshot(folder.path());
        std::string why;
        if (c.asNobody) {
            why = AsNobody([&](device::CommandLock& lock) { return lock.Take(path, milliseconds(0)); }).Result();
        } else {
            device::CommandLock lock;
            why = lock.Take(path, milliseconds(0));
            EXPECT_FALSE(lock.Held());
        }
        EXPECT_NE(why.find(path + c.says), std::string::npos) << why;
        EXPECT_EQ(Snapshot(folder.path()), before);
    }
}

// Anyone may write into a shared lock file: the holder's name is shown
// without what a terminal or a window would act on.
TEST(CommandLock, TheHoldersNameIsShownWithoutControlCharacters) {
    const struct Case {
        std::string written;
        std::string shown;
    } cases[] = {
        {"corvina-cli (pid 12, user ann)", "corvina-cli (pid 12, user ann)"},
        {"\x1b[2J\x1b[31mcorvina\x1b[0m\r\n", "[2J[31mcorvina[0m"},
        {"ann\tbob\x7f\x07\n", "annbob"},
        {"caf\xc3\xa9", "caf??"},
        {"\n\t ", "another program"},
        {std::string(250, 'a'), std::string(100, 'a') + "..."},
    };
    LockFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string path = folder.Write("port.lock", c.written);
        const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
        EXPECT_EQ(device::CommandLock().Take(path, milliseconds(0)), Busy(c.shown));
        close(holder);
    }
}

TEST(CommandLock, AStopWhileWaitingGivesUpAtOnce) {
    LockFolder folder;
    const std::string path = folder.Lock("port");
    device::CommandLock holder, waiter;
    ASSERT_EQ(holder.Take(path), "");
    int asked = 0;
    EXPECT_EQ(waiter.Take(path, std::chrono::seconds(10), [&] { return ++asked == 3; }), device::kStoppedBeforeStart);
    EXPECT_EQ(asked, 3) << "it gave up as soon as the stop came";
    EXPECT_FALSE(waiter.Held());
    holder.Release();
    EXPECT_EQ(waiter.Take(path, milliseconds(0), [] { return false; }), "");
}

// A port other programs reach: the bench, named as a real port would be.
struct SharedPort : sim::Bench {
    std::string LockName(uint16_t base) const override { return "port-" + std::to_string(base); }
};

TEST(CommandLock, ACommandOnABusyPortTouchesNothing) {
    LockFolder folder;
    SharedPort port;
    io::Timer timer(port, port);
    io::Board board(port, timer);
    int rests = 0, runs = 0;
    device::PortSession session(port, timer, board, [&] { ++rests; }, folder.path());
    device::CommandLock other;
    ASSERT_EQ(other.Take(folder.Lock("port-888")), "");
    session.Prepare(0x378);
    EXPECT_EQ(rests, 0) << "the start-up leaves a busy port alone";
    const std::string busy = session.Run(0x378, [&] { ++runs; });
    EXPECT_NE(busy.find("busy"), std::string::npos) << busy;
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(port.AccessCount(), 0u);
    other.Release();
    EXPECT_EQ(session.Run(0x378, [&] { ++runs; }), "");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(rests, 1) << "rested first, as the start-up could not";
}

// The lock is held from before the command's first port access to after its
// last: a second session on the board, in the middle of the first one's
// command, is told the board is busy.
TEST(CommandLock, IsHeldForTheWholeCommand) {
    LockFolder folder;
    SharedPort port;
    io::Timer timer(port, port);
    io::Board board(port, timer);
    device::PortSession first(port, timer, board, [] {}, folder.path());
    device::PortSession second(port, timer, board, [] {}, folder.path());
    std::string meanwhile;
    int runs = 0;
    EXPECT_EQ(first.Run(0x378, [&] { meanwhile = second.Run(0x378, [&] { ++runs; }); }), "");
    EXPECT_NE(meanwhile.find("The programmer is busy"), std::string::npos) << meanwhile;
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(second.Run(0x378, [&] { ++runs; }), "") << "free once the first command has ended";
    EXPECT_EQ(runs, 1);
}

TEST(CommandLock, ACommandWhoseLockCannotBeTakenDoesNotRun) {
    LockFolder folder;
    SharedPort port;
    io::Timer timer(port, port);
    io::Board board(port, timer);
    int rests = 0, runs = 0;
    device::PortSession session(port, timer, board, [&] { ++rests; }, folder.path());
    symlink((folder / "elsewhere").c_str(), folder.Lock("port-888").c_str());
    const std::string why = session.Run(0x378, [&] { ++runs; });
    EXPECT_NE(why.find("a symbolic link stands there"), std::string::npos) << why;
    EXPECT_EQ(runs + rests, 0);
    EXPECT_EQ(port.AccessCount(), 0u);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

}  // namespace
}  // namespace test
