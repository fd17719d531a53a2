// SPDX-License-Identifier: GPL-3.0-or-later
// Held while one device command runs, so that two programs (two windows, a
// window and a command line, two command lines, a user's and root's) never
// drive one port, or one set of virtual chips, at once. A lock file with
// flock: the kernel frees it when its holder ends, however it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace device {

// The system's lock folder for devices: one for every user and for root, so
// that a command run with direct I/O as root sees a user's command on the board.
inline constexpr const char* kLockFolder = "/run/lock";

// A lock file holds its holder's name and nothing more; anything bigger at
// its path is not ours.
inline constexpr long kLockFileLimit = 256;

// Where the lock named `name` lives: <folder>/<name>.lock.
std::string CommandLockPath(const std::string& name, const std::string& folder = kLockFolder);

// Opens the lock file at `path` for flock, making it with `mode` (by default
// writable by everyone, so that each holder can write its name) when there
// is none. Shared folders are open to every user, so it never follows a
// symbolic link and takes only a small regular file with one name; whatever
// else stands there is left as it is. Read-only where it may not be written:
// flock works on that too. Returns the file descriptor, or -1 with `why`
// telling the user what is wrong and what to do.
int OpenLockFile(const std::string& path, std::string& why, mode_t mode = 0666);

class CommandLock {
public:
    CommandLock() = default;
    CommandLock(CommandLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    CommandLock& operator=(CommandLock&& other) noexcept;
    ~CommandLock();

    // Takes the lock at `path`, waiting up to `patience` for another holder
    // to finish, and giving up at once with kStoppedBeforeStart when
    // `stopped` turns true meanwhile. Empty when it is held; else why not
    // (the holder, or what is wrong with the lock file): never run a
    // command without it.
    std::string Take(const std::string& path, std::chrono::milliseconds patience = std::chrono::milliseconds(2000),
                     const std::function<bool()>& stopped = {});
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

}  // namespace device
