// SPDX-License-Identifier: GPL-3.0-or-later
// Held while one device command runs, so that two programs (two windows, a
// window and a command line, two command lines, a user's and root's) never
// drive one port, or one set of virtual chips, at once. flock on the port's
// device node, or on a lock file where there is none: the kernel frees it
// when its holder ends, however it ends, and names the holder meanwhile.
//
// Each lock sits where only those who may drive the board can reach it: the
// device node (root and the group lp), a folder only root may write in
// (direct I/O), the chips' own folder (the bench). Nobody else can make a
// lock first and hold it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace device {

// A lock file is empty; anything bigger at its path is not ours.
inline constexpr long kLockFileLimit = 256;

// Opens what stands at `path` for flock, without writing to it: a device
// node as it is, else a lock file, made with `mode` where there is none. It
// never follows a symbolic link, and takes only a device node or a small
// regular file with one name; whatever else stands there is left as it is,
// and nothing is made in /dev, the kernel's. Returns the file descriptor, or
// -1 with `why` telling the user what is wrong and what to do.
int OpenLockFile(const std::string& path, std::string& why, mode_t mode = 0644);

// Who holds a flock on the file open at `fd`, as the kernel's lock table and
// the holder's command name say: "corvina-cli (pid 1234)"; "another program"
// where the kernel does not say.
std::string LockHolder(int fd);

class CommandLock {
public:
    CommandLock() = default;
    CommandLock(CommandLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    CommandLock& operator=(CommandLock&& other) noexcept;
    ~CommandLock();

    // Takes the lock at `path`, waiting up to `patience` for another holder
    // to finish, and giving up at once with kStoppedBeforeStart when
    // `stopped` turns true meanwhile. Empty when it is held; else why not
    // (the holder, or what is wrong with the lock's path): never run a
    // command without it.
    std::string Take(const std::string& path, std::chrono::milliseconds patience = std::chrono::milliseconds(2000),
                     const std::function<bool()>& stopped = {});
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

}  // namespace device
