// SPDX-License-Identifier: GPL-3.0-or-later
// The socket's state as the bench's board was last left, in a small text file
// that outlives the program, as a real board outlives the process that drove
// it: whether the supply is on, the parallel port's control bits (pulse,
// programming voltage, auxiliary line) and whether the board drives the data
// lines, with a count of changes; then the board's registers as the socket
// sees them, the bus register's byte where it drives the data lines. One
// fixed-width line, rewritten in place at each change, so that what a program
// left behind, or holds now, can be read however it ended, a crash or a kill
// included:
//   supply off control-port 07 data-lines released changes 0000000042 control-register 81 address-high 00 address-low 00 bus --
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "sim/Socket.h"

namespace sim {

class LinesFile {
public:
    explicit LinesFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~LinesFile();
    LinesFile(const LinesFile&) = delete;
    LinesFile& operator=(const LinesFile&) = delete;

    // The lines changed. The file is made at the first, in a folder that is
    // there: without one there is no record.
    void Record(const SocketLines& lines);

    const std::filesystem::path& Path() const { return path_; }

    // What a line of the file says, read back; none for a file that holds no such line.
    struct State {
        bool supplyOn;
        uint8_t controlPort;
        bool dataDriven;
        uint64_t changes;
        uint8_t controlRegister;
        uint8_t addressHigh;
        uint8_t addressLow;
        std::optional<uint8_t> bus;  // while it drives the data lines
        bool operator==(const State&) const = default;
    };
    static std::optional<State> Read(const std::filesystem::path& path);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool failed_ = false;
    uint64_t changes_ = 0;
    std::optional<State> last_;
};

}  // namespace sim
