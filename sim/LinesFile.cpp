// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/LinesFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>

namespace sim {

LinesFile::~LinesFile() {
    if (fd_ >= 0) close(fd_);
}

void LinesFile::Record(const SocketLines& lines) {
    const State now{lines.SupplyOn(), lines.controlPort, lines.bus.has_value(), changes_ + 1};
    if (last_ && last_->supplyOn == now.supplyOn && last_->controlPort == now.controlPort &&
        last_->dataDriven == now.dataDriven)
        return;
    if (failed_) return;
    if (fd_ < 0) {
        fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ < 0) {
            failed_ = true;  // the bench runs on without its record
            return;
        }
    }
    char line[80];
    const int length = std::snprintf(line, sizeof line, "supply %-3s control-port %02X data-lines %-8s changes %010" PRIu64 "\n",
                                     now.supplyOn ? "on" : "off", now.controlPort, now.dataDriven ? "driven" : "released",
                                     now.changes);
    if (length <= 0 || pwrite(fd_, line, static_cast<size_t>(length), 0) != length) return;
    changes_ = now.changes;
    last_ = now;
}

std::optional<LinesFile::State> LinesFile::Read(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    char supply[8] = {}, data[16] = {};
    unsigned control = 0;
    uint64_t changes = 0;
    if (std::sscanf(line.c_str(), "supply %7s control-port %x data-lines %15s changes %" SCNu64, supply, &control, data,
                    &changes) != 4)
        return std::nullopt;
    return State{std::string(supply) == "on", static_cast<uint8_t>(control), std::string(data) == "driven", changes};
}

}  // namespace sim
