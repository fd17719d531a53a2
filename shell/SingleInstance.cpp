// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/SingleInstance.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "device/CommandLock.h"

namespace shell {
namespace {

// The folder of the pair's own within the user's cache folder.
constexpr const char* kOwnFolder = "corvina-quillon";

// A folder of this user's that no one else may write in.
bool Private(const std::string& folder) {
    // The folder must be a directory owned by the effective user, with no group or other write
    // bits.
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string CacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::string(home) + "/.cache";
    return {};
}

}  // namespace

std::string InstanceLockPath(std::string_view name) {
    const std::string file = std::string(name) + ".lock";
    // The runtime folder is preferred when it is absolute and passes Private.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && Private(runtime))
        return std::string(runtime) + "/" + file;
    const std::string cache = CacheFolder();
    if (cache.empty()) return {};
    std::error_code ignored;  // the check below judges what is there
    std::filesystem::create_directories(cache, ignored);
    const std::string folder = cache + "/" + kOwnFolder;
    // An existing folder makes mkdir fail, and that is ignored: Private then judges its owner and
    // mode.
    mkdir(folder.c_str(), 0700);
    // A folder that is not private gives an empty path, so the constructor opens no lock.
    return Private(folder) ? folder + "/" + file : std::string();
}

SingleInstance::SingleInstance(std::string_view name) {
    const std::string path = InstanceLockPath(name);
    if (path.empty()) return;
    std::string refused;
    fd_ = device::OpenLockFile(path, refused, 0600);
    if (fd_ < 0) return;
    int rc;
    // Retried when a signal interrupts it. LOCK_NB means it never waits for another holder.
    do rc = flock(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        outcome_ = Outcome::Acquired;
    } else {
        // EWOULDBLOCK means another process holds the lock; any other error counts as Unavailable.
        // The descriptor is closed and reset to -1, so the destructor skips it.
        outcome_ = errno == EWOULDBLOCK ? Outcome::Taken : Outcome::Unavailable;
        close(fd_);
        fd_ = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
}

}  // namespace shell
