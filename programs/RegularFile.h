// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file that must be a regular one: opened without blocking, so that
// a pipe or a device put in the file's place cannot hang the program, and its
// size looked at before its bytes are read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace programs {

struct FileRead {
    bool missing = false;
    std::string error;  // why it cannot be read
    uint64_t size = 0;  // as found, also when it was too big to read
    std::string bytes;  // only when size <= limit
};

// A regular file's bytes, when it holds no more than `limit`.
FileRead ReadRegularFile(const std::filesystem::path& path, uint64_t limit);

}  // namespace programs
