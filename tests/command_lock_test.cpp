// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs never run a command on one port, or one folder of virtual
// chips, at once, whichever users run them: the second waits a moment, then
// says who holds it, as the kernel names it. The lock is the port's device
// node, or a lock file where only the board's users can make it; what
// anybody else left at a lock's path is refused and left as it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "AsNobody.h"
#include "FakeParports.h"
#include "KernelParport.h"
#include "TempFolder.h"
#include "device/CommandLock.h"
#include "device/PortSession.h"
#include "device/Stop.h"
#include "io/HardwarePorts.h"
#include "sim/BenchBoard.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A holder as a busy message names it: by its command name and pid.
std::string Named(pid_t pid, const std::string& command = "logic_tests") {
    return command + " (pid " + std::to_string(pid) + ")";
}

std::string Busy(const std::string& holder) {
    return "The programmer is busy: " + holder + " is running a command on it.\nTry again when it has finished.";
}

// A folder of the test's own where another user may plant things too.
struct LockFolder : TempFolder {
    LockFolder() { chmod(path().c_str(), 01777); }
    std::string Lock(const std::string& name) const { return *this / (name + ".lock"); }
};

// A device node, as /dev/parportN is, for the group lp: `mode` 0666 lets nobody stand in for a member.
std::optional<std::string> Node(const LockFolder& folder, mode_t mode = 0666) {
    const std::string node = folder / "parport0";
    if (mknod(node.c_str(), S_IFCHR | mode, makedev(1, 3)) != 0 || chmod(node.c_str(), mode) != 0) return std::nullopt;
    return node;
}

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
    device::CommandLock first, second;
    ASSERT_EQ(first.Take(path), "");
    EXPECT_EQ(TempFolder::Read(path), "") << "the kernel names the holder: nothing is written in the file";
    const auto started = std::chrono::steady_clock::now();
    const std::string busy = second.Take(path, milliseconds(100));
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(100)) << "it waited";
    EXPECT_EQ(busy, Busy(Named(getpid())));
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
    EXPECT_EQ(busy, Busy(Named(child)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(lock.Take(path, milliseconds(0)), "") << "the kernel freed it";
    close(ready[0]);
    close(ready[1]);
}

// Root's command and a user's command (a member of the group lp) on one port
// exclude each other over the port's device node, whoever holds it; nothing
// is written in the node.
TEST(CommandLock, ProgramsOfDifferentUsersExcludeEachOtherOnThePortsDeviceNode) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a device node and run a program as another user";
    LockFolder folder;
    const auto node = Node(folder);
    ASSERT_TRUE(node) << "mknod: " << std::strerror(errno);
    const auto take = [&](device::CommandLock& lock) { return lock.Take(*node); };
    const auto tryBriefly = [&](device::CommandLock& lock) { return lock.Take(*node, milliseconds(50)); };
    {
        SCOPED_TRACE("root holds it, nobody waits");
        device::CommandLock rootsLock;
        ASSERT_EQ(rootsLock.Take(*node), "");
        EXPECT_EQ(AsNobody(tryBriefly).Result(), Busy(Named(getpid())));
        rootsLock.Release();
        EXPECT_EQ(AsNobody(take).Result(), "");
    }
    {
        SCOPED_TRACE("nobody holds it, root waits");
        AsNobody nobodysLock(take, true);
        ASSERT_EQ(nobodysLock.Result(), "");
        EXPECT_EQ(device::CommandLock().Take(*node, milliseconds(50)), Busy(Named(nobodysLock.pid())));
        nobodysLock.End();
        EXPECT_EQ(device::CommandLock().Take(*node), "");
    }
    struct stat info {};
    ASSERT_EQ(lstat(node->c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the node is left as it is";
}

// Whatever stands at a lock file's path, or a folder where it cannot be
// made: the command is refused with the reason, and nothing there changes, a
// file a link points to least of all.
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

// Any program may name itself as it likes: the holder's command name is
// shown without what a terminal or a window would act on.
TEST(CommandLock, TheHoldersNameIsShownWithoutControlCharacters) {
    const struct Case {
        const char* named;  // as the holder names itself, 15 bytes at the most
        const char* shown;
    } cases[] = {
        {"corvina-cli", "corvina-cli"},
        {"\x1b[2J\x1b[31mcorv", "[2J[31mcorv"},
        {"ann\tbob\x7f\x07", "annbob"},
        {"caf\xc3\xa9", "caf??"},
        {"\n\t ", "another program"},
    };
    LockFolder folder;
    const std::string path = folder.Lock("port");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            prctl(PR_SET_NAME, c.named);
            device::CommandLock held;
            if (held.Take(path).empty()) [[maybe_unused]] const ssize_t ignored = write(ready[1], "x", 1);
            pause();
            _exit(0);
        }
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_EQ(device::CommandLock().Take(path, milliseconds(0)), Busy(Named(holder, c.shown)));
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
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

// A port other programs reach: the bench, with a lock as a real port has.
struct SharedPort : sim::Bench {
    std::string path;
    explicit SharedPort(const LockFolder& folder) : path(folder.Lock("port")) {}
    std::string LockPath(uint16_t) const override { return path; }
};

TEST(CommandLock, ACommandOnABusyPortTouchesNothing) {
    LockFolder folder;
    SharedPort port(folder);
    io::Timer timer(port, port);
    io::Board board(port, timer);
    int rests = 0, runs = 0;
    device::PortSession session(port, timer, board, [&] { ++rests; });
    device::CommandLock other;
    ASSERT_EQ(other.Take(port.path), "");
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
    SharedPort port(folder);
    io::Timer timer(port, port);
    io::Board board(port, timer);
    device::PortSession first(port, timer, board, [] {});
    device::PortSession second(port, timer, board, [] {});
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
    SharedPort port(folder);
    io::Timer timer(port, port);
    io::Board board(port, timer);
    int rests = 0, runs = 0;
    device::PortSession session(port, timer, board, [&] { ++rests; });
    symlink((folder / "elsewhere").c_str(), port.path.c_str());
    const std::string why = session.Run(0x378, [&] { ++runs; });
    EXPECT_NE(why.find("a symbolic link stands there"), std::string::npos) << why;
    EXPECT_EQ(runs + rests, 0);
    EXPECT_EQ(port.AccessCount(), 0u);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

// Device nodes are the kernel's to make: a lock never makes one of its own.
TEST(CommandLock, ANodeThatIsNotThereIsNeverMade) {
    const std::string missing = "/dev/corvina-quillon-test-" + std::to_string(getpid());
    const std::string why = device::CommandLock().Take(missing, milliseconds(0));
    EXPECT_EQ(why, "Cannot lock " + missing + ": it is not there.\nCheck that the port's driver is loaded, then try again.");
    EXPECT_FALSE(fs::exists(missing));
}

// A real port behind the kernel's ppdev driver, its device node made as udev would.
struct ListedPort {
    FakeParports system;
    sim::Bench bench{0x378};
    KernelParport kernel{bench, 0x378, system.Device(0), system.Record(0)};
    LockFolder directLocks;  // stands for /run
    io::HardwarePortIo port{[](unsigned long, unsigned long, int) { return 0; }, system.paths, kernel.Calls(),
                            directLocks.path().string()};
    io::Timer timer{port, bench};
    io::Board board{port, timer};
    device::PortSession session{port, timer, board, [] {}};
    ListedPort() { chmod(system.root.path().c_str(), 0755); }  // other users reach the node, as in /dev
};

// A port the system lists is locked by its device node, root's command
// included, from before the claim to after the release.
TEST(CommandLock, APortTheSystemListsIsLockedByItsDeviceNode) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a device node";
    ListedPort p;
    EXPECT_EQ(p.port.LockPath(0x378), "") << "no node: no lock, and the claim says why";
    ASSERT_TRUE(p.system.MakeNode(0));
    EXPECT_EQ(p.port.LockPath(0x378), p.system.Device(0));
    std::string meanwhile;
    EXPECT_EQ(p.session.Run(0x378, [&] { meanwhile = device::CommandLock().Take(p.system.Device(0), milliseconds(0)); }),
              "");
    EXPECT_EQ(meanwhile, Busy(Named(getpid())));
    EXPECT_EQ(device::CommandLock().Take(p.system.Device(0), milliseconds(0)), "") << "free once the command has ended";
    EXPECT_EQ(p.port.LockPath(0xD010), "") << "a card the system lists, without its node";
}

// Direct I/O, root's alone, for a standard port the system does not list:
// its lock file is made in a folder only root may write in, so no other user
// can make it first.
TEST(CommandLock, DirectIoLocksAFileOnlyRootCanMake) {
    if (geteuid() != 0) GTEST_SKIP() << "only root has direct I/O";
    ListedPort p;
    chmod(p.directLocks.path().c_str(), 0755);  // as /run
    const std::string path = p.port.LockPath(0x3BC);
    EXPECT_EQ(path, p.directLocks / "corvina-quillon-port-0x3BC.lock");
    EXPECT_EQ(p.port.LockPath(0xD000), "") << "no back end reaches an unlisted card's address";
    const std::string refused = AsNobody([&](device::CommandLock& lock) { return lock.Take(path); }).Result();
    EXPECT_NE(refused.find("Cannot create the lock file " + path + ": Permission denied."), std::string::npos) << refused;
    EXPECT_FALSE(fs::exists(path));
    device::CommandLock roots;
    EXPECT_EQ(roots.Take(path), "");
}

// Locks in the old shared folder, /run/lock, stop nothing: another user's
// file there, held for ever, leaves every command on the board free to run.
TEST(CommandLock, AnotherUsersFileAtTheOldLockPathStopsNoCommand) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a device node and run a program as another user";
    const std::string old = "/run/lock/corvina-quillon-port-0x378.lock";
    if (fs::exists(old) || access("/run/lock", W_OK) != 0) GTEST_SKIP() << "the old lock path is not free to plant";
    const struct Planted {
        std::string path;
        ~Planted() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } planted{old};
    ListedPort p;
    ASSERT_TRUE(p.system.MakeNode(0));
    AsNobody squatter([&](device::CommandLock& lock) { return lock.Take(old); }, true);
    ASSERT_EQ(squatter.Result(), "");
    int runs = 0;
    EXPECT_EQ(p.session.Run(0x378, [&] { ++runs; }), "");
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace test
