// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/LinesFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace sim {

// Only a descriptor that Record opened is closed; -1 means the file was never opened or could not
// be.
LinesFile::~LinesFile() {
    if (fd_ >= 0) close(fd_);
}

namespace {

// The line put together by hand: it is written at every change of the
// lines, hundreds of thousands of times in a whole write, and a formatted
// print would cost more than the write itself.
class LineText {
public:
    // Copies the bytes with no terminating NUL: Data() and Size() give the line by its length,
    // which is how pwrite takes it.
    LineText& operator<<(std::string_view text) {
        text.copy(end_, text.size());
        end_ += text.size();
        return *this;
    }
    LineText& Hex(uint8_t byte) {
        constexpr char kDigits[] = "0123456789ABCDEF";
        *end_++ = kDigits[byte >> 4];
        *end_++ = kDigits[byte & 0x0F];
        return *this;
    }
    // Writes the digits from the right into a fixed width, so 42 at width 10 gives 0000000042; any
    // digits past the width are dropped.
    LineText& Decimal(uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) end_[i] = static_cast<char>('0' + value % 10);
        end_ += width;
        return *this;
    }
    const char* Data() const { return text_; }
    size_t Size() const { return static_cast<size_t>(end_ - text_); }

private:
    char text_[160];
    char* end_ = text_;
};

}  // namespace

void LinesFile::Record(const SocketLines& lines) {
    // now carries the count last written, so it equals last_ exactly when the lines are unchanged,
    // and such a call writes nothing.
    State now{lines.SupplyOn(),      lines.controlPort, lines.bus.has_value(), changes_,
              lines.controlRegister, lines.addressHigh, lines.addressLow,      lines.bus};
    if (last_ && *last_ == now) return;
    // The count rises only for a real change; changes_ takes the new number only after a full
    // write below.
    ++now.changes;
    // Once the open has failed, no later call tries again.
    if (failed_) return;
    if (fd_ < 0) {
        // There is no O_TRUNC because every line has the same length ("on " and "off", "driven  "
        // and "released", two hex digits or "--"), so a write at offset 0 replaces the previous
        // line whole.
        fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ < 0) {
            failed_ = true;  // the bench runs on without its record
            return;
        }
    }
    LineText line;
    line << "supply " << (now.supplyOn ? "on " : "off") << " control-port ";
    line.Hex(now.controlPort) << " data-lines " << (now.dataDriven ? "driven  " : "released") << " changes ";
    line.Decimal(now.changes, 10) << " control-register ";
    line.Hex(now.controlRegister) << " address-high ";
    line.Hex(now.addressHigh) << " address-low ";
    line.Hex(now.addressLow) << " bus ";
    (now.bus ? line.Hex(*now.bus) : line << "--") << "\n";
    // A short or failed write keeps changes_ and last_, so the next call writes the same count
    // again rather than skipping one.
    if (pwrite(fd_, line.Data(), line.Size(), 0) != static_cast<ssize_t>(line.Size())) return;
    changes_ = now.changes;
    last_ = now;
}

std::optional<LinesFile::State> LinesFile::Read(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    // Only the first line is read; an empty or missing file gives none.
    if (!std::getline(file, line)) return std::nullopt;
    char supply[8] = {}, data[16] = {}, bus[8] = {};
    unsigned control = 0, controlRegister = 0, high = 0, low = 0;
    uint64_t changes = 0;
    // All eight fields must match; the buffers hold the %7s and %15s limits plus the NUL.
    if (std::sscanf(line.c_str(),
                    "supply %7s control-port %x data-lines %15s changes %" SCNu64
                    " control-register %x address-high %x address-low %x bus %7s",
                    supply, &control, data, &changes, &controlRegister, &high, &low, bus) != 8)
        return std::nullopt;
    std::optional<uint8_t> driven;
    // "--" is a released bus, and a field that is not hex also leaves it none.
    if (unsigned byte = 0; std::string(bus) != "--" && std::sscanf(bus, "%x", &byte) == 1)
        driven = static_cast<uint8_t>(byte);
    return State{std::string(supply) == "on",      static_cast<uint8_t>(control), std::string(data) == "driven",
                 changes,                          static_cast<uint8_t>(controlRegister), static_cast<uint8_t>(high),
                 static_cast<uint8_t>(low),        driven};
}

}  // namespace sim
