// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a file: what stands at the path decides whether it is replaced, for
// every save that goes through ReplaceFile (an output file, the window's
// Save, the settings, a virtual chip's file), and a refusal changes nothing.
// The new bytes reach the disk before the name moves, and the name after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FolderSnapshot.h"
#include "Programs.h"
#include "programs/ChipFiles.h"
#include "shell/AtomicFile.h"
#include "shell/HexFile.h"
#include "shell/Settings.h"

namespace test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// A known umask for the case, the old one put back afterwards.
struct Umask {
    explicit Umask(mode_t mask) : old(umask(mask)) {}
    ~Umask() { umask(old); }
    mode_t old;
};

// The folder `here` that a save goes to and `there`, where links lead.
struct Layout {
    explicit Layout(const std::string& name) {
        fs::create_directory(here);
        fs::create_directory(there);
        path = (here / name).string();
        real = "here/" + name;
    }
    TempFolder root;
    fs::path here = root.path() / "here";
    fs::path there = root.path() / "there";
    std::string path;  // what the save is given
    std::string real;  // below root: where the bytes land
    std::string There(const std::string& name) const { return (there / name).string(); }
};

std::string Write(const std::string& path, const std::string& contents, mode_t mode) {
    std::ofstream(path, std::ios::binary) << contents;
    chmod(path.c_str(), mode);
    return path;
}

bool MakeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return made;
}

// The reason a save gives for the target made, empty when it saves into
// Layout::real; none when the system would not let the test make it.
using Made = std::optional<std::string>;

struct Target {
    const char* what;
    bool rootOnly;
    Made (*make)(Layout&);
};

const Target kTargets[] = {
    // A node of its own with /dev/null's numbers: a save that replaced it would
    // replace the system's when given /dev/null.
    {"DeviceNode", true, [](Layout& l) -> Made {
         if (mknod(l.path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return std::nullopt;
         return l.path + " is not a regular file (a character device)";
     }},
    {"Fifo", false, [](Layout& l) -> Made {
         if (mkfifo(l.path.c_str(), 0644) != 0) return std::nullopt;
         return l.path + " is not a regular file (a FIFO)";
     }},
    {"Socket", false, [](Layout& l) -> Made {
         if (!MakeSocket(l.path)) return std::nullopt;
         return l.path + " is not a regular file (a socket)";
     }},
    {"Folder", false, [](Layout& l) -> Made {
         fs::create_directory(l.path);
         Write(l.path + "/inside", "kept", 0644);
         return l.path + " is not a regular file (a folder)";
     }},
    {"WriteProtectedFile", false, [](Layout& l) -> Made {
         Write(l.path, "old", 0444);
         return l.path + " is write-protected";
     }},
    {"LinkToAFile", false, [](Layout& l) -> Made {
         fs::create_symlink(Write(l.There("real"), "old", 0640), l.path);
         l.real = "there/real";
         return "";
     }},
    {"ChainOfLinksOneRelative", false, [](Layout& l) -> Made {
         fs::create_symlink("hop", l.path);
         fs::create_symlink(Write(l.There("real"), "old", 0600), l.here / "hop");
         l.real = "there/real";
         return "";
     }},
    {"DanglingLink", false, [](Layout& l) -> Made {
         fs::create_symlink(l.There("new"), l.path);
         l.real = "there/new";
         return "";
     }},
    {"LinkIntoAMissingFolder", false, [](Layout& l) -> Made {
         fs::create_symlink(l.There("gone/new"), l.path);
         return l.There("gone") + ": No such file or directory";
     }},
    {"LinkToAWriteProtectedFile", false, [](Layout& l) -> Made {
         fs::create_symlink(Write(l.There("real"), "old", 0444), l.path);
         return l.path + " (a link to " + l.There("real") + ") is write-protected";
     }},
    {"LinkToADeviceNode", true, [](Layout& l) -> Made {
         if (mknod(l.There("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return std::nullopt;
         fs::create_symlink("../there/null", l.path);
         return l.path + " (a link to " + l.here.string() + "/../there/null) is not a regular file (a character device)";
     }},
    {"LinkToAFifo", false, [](Layout& l) -> Made {
         if (mkfifo(l.There("pipe").c_str(), 0644) != 0) return std::nullopt;
         fs::create_symlink(l.There("pipe"), l.path);
         return l.path + " (a link to " + l.There("pipe") + ") is not a regular file (a FIFO)";
     }},
    {"LoopOfLinks", false, [](Layout& l) -> Made {
         fs::create_symlink("other", l.path);
         fs::create_symlink(fs::path(l.path).filename(), l.here / "other");
         return l.path + ": Too many levels of symbolic links";
     }},
    // As in /tmp: another user's link there could point a save by root anywhere.
    {"AnotherUsersLinkInASharedFolder", true, [](Layout& l) -> Made {
         chmod(l.here.c_str(), 01777);
         fs::create_symlink(Write(l.There("real"), "old", 0644), l.path);
         if (lchown(l.path.c_str(), kNobody, kNobody) != 0) return std::nullopt;
         return l.path + " is another user's link in a folder open to all; it is not followed";
     }},
};

struct Saved {
    bool saved = false;
    std::string message;   // what the user is told
    std::string contents;  // what a save writes
};

struct Saver {
    const char* what;
    const char* name;                                   // the file's name it saves to
    Saved (*save)(const Layout&);
    std::string (*says)(const std::string& reason);     // the message for a refusal
};

const Saver kSavers[] = {
    {"ReplaceFile", "out.hex",
     [](const Layout& l) {
         const std::string contents = "new contents\n";
         const std::string failure = shell::ReplaceFile(l.path, contents);
         return Saved{failure.empty(), failure, contents};
     },
     [](const std::string& reason) { return reason; }},
    {"WindowSave", "out.hex",
     [](const Layout& l) {
         Corvina c;
         for (size_t i = 0; i < c.state.DeviceSize; ++i) c.state.DataBuffer[i] = static_cast<uint8_t>(i * 5);
         c.view.chosenFile = l.path;
         c.view.answers = {Answer::Yes};  // replace what is there
         c.logic.mnuFileSaveClick();
         Saved saved{c.state.HexFileName == l.path, "", shell::HexText(c.state.DataBuffer, c.state.DeviceSize)};
         for (const ShownBox& box : c.view.boxes)
             if (box.title == "SAVE FILE" && box.kind == Box::Error) saved.message += box.text;
         return saved;
     },
     [](const std::string& reason) { return "File Saving Error . . .\n" + reason; }},
    {"Settings", "Program.set",
     [](const Layout& l) {
         const auto bytes = shell::EncodeSettings({3, 0x0B, 2, "/last/folder/", "image.hex"});
         const bool saved = shell::SettingsLocation("Program.set", {l.here}).Save(bytes);
         return Saved{saved, "", std::string(bytes.begin(), bytes.end())};
     },
     [](const std::string&) { return std::string(); }},  // a settings save is silent
    {"ChipFile", "89C2051.bin",
     [](const Layout& l) {
         const std::vector<uint8_t> memory{0x12, 0x34, 0x00, 0xFF};
         const std::string failure = programs::ChipFiles(l.here, "89C2051", 4, {}).Save(&memory, nullptr);
         return Saved{failure.empty(), failure, std::string(memory.begin(), memory.end())};
     },
     [](const std::string& reason) {
         return "The virtual 89C2051 could not be saved: " + reason +
                ".\nIts change is lost: the next command finds the chip as its file holds it.";
     }},
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.what; }
void PrintTo(const Saver& saver, std::ostream* out) { *out << saver.what; }

class SaveTo : public testing::TestWithParam<std::tuple<Target, Saver>> {};

TEST_P(SaveTo, ReplacesOnlyARegularFileWithWritePermissionFollowingLinks) {
    const auto& [target, saver] = GetParam();
    if (target.rootOnly && geteuid() != 0) GTEST_SKIP() << "only root can make this target";
    const Umask mask(022);
    Layout layout(saver.name);
    const Made reason = target.make(layout);
    if (!reason) GTEST_SKIP() << "this system would not let the test make the target";
    auto expected = Snapshot(layout.root.path());

    const Saved saved = saver.save(layout);
    if (reason->empty()) {
        EXPECT_TRUE(saved.saved);
        EXPECT_EQ(saved.message, "");
        FolderEntry& file = expected[layout.real];
        if (file.mode == 0) file = {S_IFREG | 0644, geteuid(), getegid(), {}};  // made as any new file
        file.holds = saved.contents;  // links and modes stay as they were
    } else {
        EXPECT_FALSE(saved.saved);
        EXPECT_EQ(saved.message, saver.says(*reason));
    }
    EXPECT_EQ(Snapshot(layout.root.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfTarget, SaveTo, testing::Combine(testing::ValuesIn(kTargets), testing::ValuesIn(kSavers)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).what) + "_" + std::get<1>(p.param).what;
                         });

TEST(ReplaceFile, KeepsTheModeAndOwnerOfTheFileItReplacesAndGivesANewOneTheUmasks) {
    const bool root = geteuid() == 0;
    struct Case {
        std::optional<mode_t> old;  // none: no file yet
        mode_t mask, mode;
    } cases[] = {{0600, 022, 0600}, {0664, 077, 0664}, {0750, 022, 0750}, {0200, 022, 0200},
                 {std::nullopt, 022, 0644}, {std::nullopt, 077, 0600}, {std::nullopt, 0, 0666}};
    for (const Case& c : cases) {
        TempFolder folder;
        const Umask mask(c.mask);
        const std::string path = folder / "file";
        if (c.old) {
            Write(path, "old", *c.old);
            // Root gives the file away first: the new one must go back to its owner.
            if (root) {
                ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
            }
        }
        ASSERT_EQ(shell::ReplaceFile(path, "new"), "");
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode, S_IFREG | c.mode) << std::oct << c.mode;
        const bool givenAway = c.old && root;
        EXPECT_EQ(info.st_uid, givenAway ? kNobody : geteuid()) << std::oct << c.mode;
        EXPECT_EQ(info.st_gid, givenAway ? kNobody : getegid()) << std::oct << c.mode;
        chmod(path.c_str(), 0600);  // for anyone but root to read a write-only file
        EXPECT_EQ(TempFolder::Read(path), "new");
    }
}

TEST(ReplaceFile, ALongNameSavesWhereItsTemporaryNameWouldBeTooLong) {
    std::string accents;
    for (int i = 0; i < 127; ++i) accents += "\xC3\xA9";  // é: 254 bytes, cut between characters
    struct Case {
        std::string name;
        bool fits;
    } cases[] = {{std::string(250, 'n'), true}, {std::string(255, 'n'), true}, {accents, true},
                 {std::string(256, 'n'), false}};
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder / c.name;
        EXPECT_EQ(shell::ReplaceFile(path, "bytes"), c.fits ? "" : path + ": File name too long") << c.name.size();
        EXPECT_EQ(Snapshot(folder.path()).size(), c.fits ? 1u : 0u) << "the file and no temporary";
        if (c.fits) {
            EXPECT_EQ(TempFolder::Read(path), "bytes");
        }
    }
}

// What `body` returns, run in a child process: as nobody when asked, with a
// limit on the size of a file it writes when one is given.
std::string InChild(bool asNobody, rlim_t fileSizeLimit, const std::function<std::string()>& body) {
    int result[2];
    if (pipe(result) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        std::string text = "could not become nobody";
        if (!asNobody || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0)) {
            if (fileSizeLimit) {
                signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            text = body();
        }
        [[maybe_unused]] const ssize_t ignored = write(result[1], text.data(), text.size());
        _exit(0);
    }
    close(result[1]);
    std::string text;
    char chunk[256];
    for (ssize_t got; (got = read(result[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
    close(result[0]);
    waitpid(child, nullptr, 0);
    return text;
}

TEST(ReplaceFile, AFailureOnTheWayLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* what;
        bool lockedFolder;     // a folder the process may not write to: as nobody under root
        rlim_t fileSizeLimit;  // a write that runs out of room
    } cases[] = {{"a folder it may not write to", true, 0}, {"a write that does not fit", false, 1000}};
    for (const Case& c : cases) {
        TempFolder root;
        const fs::path folder = root.path() / "folder";
        fs::create_directory(folder);
        const std::string path = Write((folder / "out.hex").string(), "old contents", 0666);
        const bool asNobody = c.lockedFolder && geteuid() == 0;
        if (asNobody) chmod(root.path().c_str(), 0755);  // for nobody to reach the folder
        if (c.lockedFolder) chmod(folder.c_str(), 0555);
        const auto before = Snapshot(root.path());
        const std::string failure = InChild(asNobody, c.fileSizeLimit, [&] {
            return shell::ReplaceFile(path, std::string(5000, 'x'));
        });
        EXPECT_EQ(failure, c.lockedFolder ? folder.string() + ": Permission denied" : path + ": File too large") << c.what;
        EXPECT_EQ(Snapshot(root.path()), before) << c.what;
    }
}

// ---- What a save asks of the system, in order

// The save's calls as the test watches them, each named by what it touched:
// the temporary file, a folder below the test's root, or a path below it.
struct Watch {
    fs::path root;
    bool temporaryFsyncFails = false;
    std::vector<std::string> calls;
    std::map<int, std::string> names;  // open descriptors
    std::string temporaryPath;

    std::string Below(const char* path) const { return fs::path(path).lexically_relative(root).string(); }
    std::string Named(int fd) const {
        const auto name = names.find(fd);
        return name == names.end() ? "descriptor " + std::to_string(fd) : name->second;
    }
};
Watch* watching = nullptr;

const shell::FileCalls kWatched{
    [](const char* path, int flags, mode_t mode) {
        const int fd = shell::FileCalls{}.open(path, flags, mode);
        const std::string name = flags & O_DIRECTORY ? "folder " + watching->Below(path) : "temporary";
        if (!(flags & O_DIRECTORY)) watching->temporaryPath = path;
        watching->calls.push_back("open " + name);
        if (fd >= 0) watching->names[fd] = name;
        return fd;
    },
    [](int fd, const void* bytes, size_t size) {
        watching->calls.push_back("write " + watching->Named(fd));
        return shell::FileCalls{}.write(fd, bytes, size);
    },
    [](int fd) {
        const std::string name = watching->Named(fd);
        watching->calls.push_back("fsync " + name);
        if (name == "temporary" && watching->temporaryFsyncFails) {
            errno = EIO;  // the disk could not take the bytes
            return -1;
        }
        return shell::FileCalls{}.fsync(fd);
    },
    [](int fd) {
        watching->calls.push_back("close " + watching->Named(fd));
        watching->names.erase(fd);
        return shell::FileCalls{}.close(fd);
    },
    [](const char* from, const char* to) {
        const std::string what = from == watching->temporaryPath ? "temporary" : watching->Below(from);
        watching->calls.push_back("rename " + what + " to " + watching->Below(to));
        return shell::FileCalls{}.rename(from, to);
    },
};

struct CallsCase {
    const char* what;
    bool old;                // a file stands at the path
    bool link;               // the path is a link to there/real
    bool temporaryFsyncFails;
    std::vector<std::string> calls;
};

// The bytes on the disk before the name moves, and the folder that holds the
// new name on the disk after it: the old file or the new one, whatever the
// moment of a crash. A temporary the disk could not take replaces nothing.
const CallsCase kCallsCases[] = {
    {"ANewFile", false, false, false,
     {"open temporary", "write temporary", "fsync temporary", "close temporary", "rename temporary to here/out.hex",
      "open folder here", "fsync folder here", "close folder here"}},
    {"AFileReplaced", true, false, false,
     {"open temporary", "write temporary", "fsync temporary", "close temporary", "rename temporary to here/out.hex",
      "open folder here", "fsync folder here", "close folder here"}},
    {"ALinksFileInAnotherFolder", true, true, false,
     {"open temporary", "write temporary", "fsync temporary", "close temporary", "rename temporary to there/real",
      "open folder there", "fsync folder there", "close folder there"}},
    {"ATemporaryTheDiskCannotTake", true, false, true,
     {"open temporary", "write temporary", "fsync temporary", "close temporary"}},
};

void PrintTo(const CallsCase& c, std::ostream* out) { *out << c.what; }

class SaveCalls : public testing::TestWithParam<CallsCase> {};

TEST_P(SaveCalls, SyncTheFileBeforeItsRenameAndTheFolderAfter) {
    const CallsCase& c = GetParam();
    Layout layout("out.hex");
    if (c.link)
        fs::create_symlink(Write(layout.There("real"), "old", 0644), layout.path);
    else if (c.old)
        Write(layout.path, "old", 0644);
    Watch watch;
    watch.root = layout.root.path();
    watch.temporaryFsyncFails = c.temporaryFsyncFails;
    watching = &watch;
    const std::string failure = shell::ReplaceFile(layout.path, "new", kWatched);
    watching = nullptr;
    EXPECT_EQ(watch.calls, c.calls);
    EXPECT_EQ(failure, c.temporaryFsyncFails ? layout.path + ": Input/output error" : "");
    const std::string real = c.link ? layout.There("real") : layout.path;
    EXPECT_EQ(TempFolder::Read(real), c.temporaryFsyncFails ? "old" : "new");
    EXPECT_EQ(Snapshot(layout.root.path()).size(), c.link ? 4u : 3u) << "the folders, the file and no temporary";
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveCalls, testing::ValuesIn(kCallsCases),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace test
