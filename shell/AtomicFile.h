// SPDX-License-Identifier: GPL-3.0-or-later
// Replaces a file as a whole: the bytes go to a temporary file in the same
// folder, which is then renamed over the old one, so a failed save leaves the
// old file as it was.
//
// A symbolic link stays a link: the file it leads to is what gets replaced, or
// made when it is missing. What is not a regular file (a device, a FIFO, a
// socket, a folder) and a file whose mode has no write permission at all are
// refused and left as they are.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace shell {

// The calls that put a save on the disk, in the order that makes it last
// through a crash: the temporary file's bytes written and synced, the file
// renamed over the old one, its folder synced. The C library's, unless a test
// watches them.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode) = [](const char* path, int flags, mode_t mode) {
        return ::open(path, flags, mode);
    };
    ssize_t (*write)(int fd, const void* bytes, size_t size) = ::write;
    int (*fsync)(int fd) = ::fsync;
    int (*close)(int fd) = ::close;
    int (*rename)(const char* from, const char* to) = ::rename;
};

// Empty when `path` holds `contents`, else why not, for the user: it names the
// path or folder and the system's reason.
std::string ReplaceFile(const std::string& path, std::string_view contents, const FileCalls& calls = {});

}  // namespace shell
