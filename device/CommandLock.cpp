// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/CommandLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "device/Stop.h"

namespace device {
namespace {

// Never wait on a FIFO, never make a terminal ours.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The holder's name whenever the process holding the lock cannot be named.
constexpr const char* kSomeone = "another program";

std::string ErrorText(int error) { return std::generic_category().message(error); }

// The folder part of the path, for the hint: "lock" gives ".", "/lock" gives "/", and
// "/run/q/lock" gives "/run/q".
std::string FolderHint(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return "\nThe folder " + folder + " must exist, and this user must be able to write in it.";
}

// What stands at a lock file's path when it is not one; empty when it is.
std::string NotALockFile(const struct stat& info) {
    // Only a regular file with exactly one name and at most kLockFileLimit bytes passes; each
    // other kind is named so that the user knows what to remove.
    if (S_ISLNK(info.st_mode)) return "a symbolic link stands there";
    if (S_ISDIR(info.st_mode)) return "a folder stands there";
    if (S_ISFIFO(info.st_mode)) return "a named pipe stands there";
    if (S_ISBLK(info.st_mode)) return "a device file stands there";
    if (S_ISSOCK(info.st_mode)) return "a socket stands there";
    if (!S_ISREG(info.st_mode)) return "something other than a file stands there";
    if (info.st_nlink != 1)
        return "it is a hard link, one of " + std::to_string(info.st_nlink) + " names of the same file";
    if (info.st_size > kLockFileLimit)
        return "it holds " + std::to_string(info.st_size) + " bytes, more than a lock file ever does";
    return {};
}

std::string Refused(const std::string& path, const std::string& what) {
    return "Cannot use the lock file " + path + ": " + what + ".\nRemove it, then try again.";
}

// A device node is locked as it stands: opened for reading, never written.
int OpenNode(const std::string& path, const struct stat& seen, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) {
        why = "Cannot open " + path + " to lock it: " + ErrorText(errno) + ".";
        return -1;
    }
    struct stat info {};
    // The node is checked again on the open descriptor: it must still be a character device with
    // the same device number that lstat saw, or it is closed and refused.
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || info.st_rdev != seen.st_rdev) {
        why = "Cannot lock " + path + ": it changed while it was opened.\nTry again.";
        close(fd);
        return -1;
    }
    return fd;
}

// A name for messages, from a source anyone may set: only printable ASCII passes.
std::string Shown(const std::string& text) {
    // Control bytes and DEL are dropped, bytes from 0x80 up become '?', and edge spaces are
    // trimmed: " cli\t\xC3 " becomes "cli?".
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        shown += byte < 0x80 ? c : '?';
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    while (!shown.empty() && shown.front() == ' ') shown.erase(0, 1);
    return shown;
}

// "corvina-cli (pid 1234)", by the command name the kernel keeps for the process.
std::string ProcessNamed(long pid) {
    // An unreadable or empty comm file leaves the name empty, and kSomeone stands in its place.
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    std::getline(file, command);
    command = Shown(command);
    return (command.empty() ? kSomeone : command) + " (pid " + std::to_string(pid) + ")";
}

}  // namespace

int OpenLockFile(const std::string& path, std::string& why, mode_t mode) {
    // Returns an open descriptor with `why` empty, or -1 with `why` holding the whole message for
    // the user.
    why.clear();
    // A few rounds: between looking and opening, another program may make
    // the file or its holder may see it removed.
    for (int round = 0; round < 8; ++round) {
        struct stat info {};
        // Look before opening: opening a device file may already do something.
        if (lstat(path.c_str(), &info) == 0) {
            // A character device is locked as it stands and never created, so it skips the file
            // checks and the retry rounds.
            if (S_ISCHR(info.st_mode)) return OpenNode(path, info, why);
            if (std::string what = NotALockFile(info); !what.empty()) {
                why = Refused(path, what);
                return -1;
            }
        } else if (errno != ENOENT) {
            why = "Cannot reach the lock file " + path + ": " + ErrorText(errno) + "." + FolderHint(path);
            return -1;
        } else if (path.starts_with("/dev/")) {
            why = "Cannot lock " + path + ": it is not there.\nCheck that the port's driver is loaded, then try again.";
            return -1;
        }
        int fd = open(path.c_str(), O_RDONLY | kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            // O_EXCL lets only one program create the file; the one that loses gets EEXIST and
            // goes round again to open the winner's file.
            fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | kOpenFlags, mode);
            if (fd < 0 && errno == EEXIST) continue;  // someone else made it meanwhile: open theirs
            if (fd < 0) {
                why = "Cannot create the lock file " + path + ": " + ErrorText(errno) + "." + FolderHint(path);
                return -1;
            }
        }
        if (fd < 0) {
            // A file seen missing and then made, or seen and then removed, between the look and
            // the open, costs one round.
            if (errno == ENOENT) continue;  // removed meanwhile
            const int error = errno;
            // O_NOFOLLOW makes open fail with ELOOP on a symbolic link, and a folder fails with
            // EISDIR, so both get the same refusal as the lstat look gives.
            if (error == ELOOP) why = Refused(path, "a symbolic link stands there");
            else if (error == EISDIR) why = Refused(path, "a folder stands there");
            else why = "Cannot open the lock file " + path + ": " + ErrorText(error) + ".\nRemove it, then try again.";
            return -1;
        }
        // Again on what was opened: the path may have changed since the look.
        if (fstat(fd, &info) != 0) {
            why = "Cannot open the lock file " + path + ": " + ErrorText(errno) + ".";
            close(fd);
            return -1;
        }
        if (std::string what = NotALockFile(info); !what.empty()) {
            why = Refused(path, what);
            close(fd);
            return -1;
        }
        return fd;
    }
    // Reached only after all 8 rounds raced with another program creating or removing the file.
    why = "Cannot open the lock file " + path + ": it keeps appearing and vanishing.\nTry again.";
    return -1;
}

std::string LockHolder(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return kSomeone;
    std::ifstream table("/proc/locks");
    std::string line;
    while (std::getline(table, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:02:1234567 0 EOF"; a waiter's
        // line has "->" before the kind.
        std::istringstream fields(line);
        std::string number, kind, advisory, access, file;
        long pid = 0;
        // A waiter's line reads "1: -> FLOCK ...", so its second field is "->" and it is skipped;
        // only the holders' flock entries are read.
        if (!(fields >> number >> kind >> advisory >> access >> pid >> file) || kind != "FLOCK") continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // The file field is major:minor in hex, then the inode in decimal, and it is matched
        // against the fstat of the descriptor that was given.
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (major != ::major(info.st_dev) || minor != ::minor(info.st_dev) || inode != info.st_ino) continue;
        return pid > 0 ? ProcessNamed(pid) : kSomeone;  // 0: a process this one cannot see
    }
    return kSomeone;
}

// The lock held now is released first; `other` is left holding nothing, so its destructor closes
// nothing.
CommandLock& CommandLock::operator=(CommandLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

CommandLock::~CommandLock() { Release(); }

void CommandLock::Release() {
    if (fd_ >= 0) close(fd_);  // closing frees the lock
    fd_ = -1;
}

// Any lock held already is released, then flock is tried without blocking every 20 ms until it
// succeeds, fails for another reason, `stopped` says yes, or `patience` runs out; a patience of
// 1000 ms gives about 50 tries.
std::string CommandLock::Take(const std::string& path, std::chrono::milliseconds patience,
                              const std::function<bool()>& stopped) {
    Release();
    std::string why;
    const int fd = OpenLockFile(path, why);
    if (fd < 0) return why;
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // An interrupted call is retried at once, without the sleep.
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            why = "Cannot lock " + path + ": " + ErrorText(errno) + ".";
            close(fd);
            return why;
        }
        // `stopped` is asked only while another program holds the lock, so a lock that is free is
        // always taken.
        if (stopped && stopped()) {
            close(fd);
            return kStoppedBeforeStart;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            // The holder is looked up before the close, because LockHolder needs the open
            // descriptor to find the file's device and inode.
            const std::string holder = LockHolder(fd);
            close(fd);
            return "The programmer is busy: " + holder + " is running a command on it.\nTry again when it has finished.";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The lock lasts as long as this descriptor stays open, that is until Release, a move
    // assignment or the destructor.
    fd_ = fd;
    return {};
}

}  // namespace device
