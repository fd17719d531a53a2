// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace programs {

FileRead ReadRegularFile(const std::filesystem::path& path, uint64_t limit) {
    FileRead file;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the file's type is checked
    // after opening.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)  // no such file, nor can there be one
            file.missing = true;
        else
            file.error = std::strerror(errno);
        return file;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        file.error = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        file.error = "not a regular file";
    } else {
        file.size = static_cast<uint64_t>(info.st_size);
        char chunk[8192];
        // A file stat finds bigger than limit is not read, and size keeps its stat value; reading
        // also stops once bytes pass limit, which can overshoot by up to one chunk.
        while (file.size <= limit && file.bytes.size() <= limit) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            // A read interrupted by a signal is retried.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) file.error = std::strerror(errno);
            if (got <= 0) break;
            file.bytes.append(chunk, static_cast<size_t>(got));
        }
        // When read in full, size becomes the count of bytes actually read, in case the file
        // changed after fstat.
        if (file.error.empty() && file.size <= limit) file.size = file.bytes.size();  // what was there when read
    }
    close(fd);
    return file;
}

}  // namespace programs
