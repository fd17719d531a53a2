// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/CommandLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "device/Stop.h"

namespace device {
namespace {

// Never wait on a FIFO, never make a terminal ours.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// As much of a holder's name as a message shows.
constexpr size_t kShownLimit = 100;

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::string FolderHint(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return "\nThe folder " + folder + " must exist and every user must be able to write in it.";
}

// What stands at a lock file's path when it is not one; empty when it is.
std::string NotALockFile(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return "a symbolic link stands there";
    if (S_ISDIR(info.st_mode)) return "a folder stands there";
    if (S_ISFIFO(info.st_mode)) return "a named pipe stands there";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device file stands there";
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

// Who holds it, as its holder wrote it, fit to be shown: anyone may write
// into a shared lock file, so only printable ASCII passes.
std::string Holder(int fd) {
    char text[kLockFileLimit];
    const ssize_t got = pread(fd, text, sizeof text, 0);
    std::string holder;
    for (ssize_t i = 0; i < got; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) continue;
        holder += c < 0x80 ? static_cast<char>(c) : '?';
    }
    while (!holder.empty() && holder.back() == ' ') holder.pop_back();
    while (!holder.empty() && holder.front() == ' ') holder.erase(0, 1);
    if (holder.size() > kShownLimit) holder = holder.substr(0, kShownLimit) + "...";
    return holder.empty() ? "another program" : holder;
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry {}, *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && *found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

// "corvina-cli (pid 1234, user ann)". A file opened read-only keeps the last name.
void WriteHolder(int fd) {
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) return;
    std::string me = std::string(program_invocation_short_name) + " (pid " + std::to_string(getpid()) + ", user " +
                     UserName(getuid()) + ")";
    me.resize(std::min(me.size(), static_cast<size_t>(kLockFileLimit)));
    if (ftruncate(fd, 0) == 0) [[maybe_unused]] const ssize_t ignored = pwrite(fd, me.data(), me.size(), 0);
}

}  // namespace

std::string CommandLockPath(const std::string& name, const std::string& folder) {
    return folder + "/" + name + ".lock";
}

int OpenLockFile(const std::string& path, std::string& why, mode_t mode) {
    why.clear();
    // A few rounds: between looking and opening, another program may make
    // the file or its holder may see it removed.
    for (int round = 0; round < 8; ++round) {
        struct stat info {};
        // Look before opening: opening a device file may already do something.
        if (lstat(path.c_str(), &info) == 0) {
            if (std::string what = NotALockFile(info); !what.empty()) {
                why = Refused(path, what);
                return -1;
            }
        } else if (errno != ENOENT) {
            why = "Cannot reach the lock file " + path + ": " + ErrorText(errno) + "." + FolderHint(path);
            return -1;
        }
        // Without O_CREAT first: in a sticky shared folder the kernel may
        // refuse an O_CREAT open of another user's file, even for root.
        int fd = open(path.c_str(), O_RDWR | kOpenFlags);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd = open(path.c_str(), O_RDONLY | kOpenFlags);  // it still locks; the holder's name goes unwritten
        if (fd < 0 && errno == ENOENT) {
            fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, mode);
            if (fd < 0 && errno == EEXIST) continue;  // someone else made it meanwhile: open theirs
            if (fd < 0) {
                why = "Cannot create the lock file " + path + ": " + ErrorText(errno) + "." + FolderHint(path);
                return -1;
            }
            fchmod(fd, mode);  // the umask cut the mode; the next holder writes its name too
        }
        if (fd < 0) {
            if (errno == ENOENT) continue;  // removed meanwhile
            const int error = errno;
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
    why = "Cannot open the lock file " + path + ": it keeps appearing and vanishing.\nTry again.";
    return -1;
}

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

std::string CommandLock::Take(const std::string& path, std::chrono::milliseconds patience,
                              const std::function<bool()>& stopped) {
    Release();
    std::string why;
    const int fd = OpenLockFile(path, why);
    if (fd < 0) return why;
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            why = "Cannot lock " + path + ": " + ErrorText(errno) + ".";
            close(fd);
            return why;
        }
        if (stopped && stopped()) {
            close(fd);
            return kStoppedBeforeStart;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            const std::string holder = Holder(fd);
            close(fd);
            return "The programmer is busy: " + holder + " is running a command on it.\nTry again when it has finished.";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    WriteHolder(fd);
    fd_ = fd;
    return {};
}

}  // namespace device
