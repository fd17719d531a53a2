// SPDX-License-Identifier: GPL-3.0-or-later
// The board's rest as a list of port writes, for a process that is ending
// while a command holds the board: a fatal signal, std::terminate, or exit()
// from inside a library. The list is recorded while the rest sequence runs at
// the start of each command, and written again with async-signal-safe calls
// only, without running any routine. After that nothing in the process
// writes the port again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/PortIo.h"

namespace io {

// The port writes of one run of the rest sequence, in order. Every write sets a
// whole register, so the list brings the board to rest from any state.
struct RestWrites {
    struct Write {
        uint16_t port;
        uint8_t value;
    };
    std::array<Write, 512> writes{};
    size_t count = 0;
    bool overflowed = false;  // the sequence was longer than the list: it is not written

    void Add(uint16_t port, uint8_t value) {
        if (count == writes.size()) {
            overflowed = true;
            return;
        }
        writes[count++] = {port, value};
    }
    bool Usable() const { return count > 0 && !overflowed; }
};

// Writes `rest` through `port` with at least one settling tick between two
// writes, timed on the monotonic clock. Safe in a signal handler.
void WriteRestAtOnce(PortIo& port, const RestWrites& rest) noexcept;

// From now on the board's register operations refuse to write (PortError):
// a routine still running on another thread cannot undo the rest written above.
void FreezePorts() noexcept;
bool PortsFrozen() noexcept;

}  // namespace io
