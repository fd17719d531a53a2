// SPDX-License-Identifier: GPL-3.0-or-later
// How far a command has come, for the window: the pass's percentage, the time
// since the command began and the time its pass still needs, from the
// addresses the routine reports and a clock; on the bench the clock is its
// virtual one, and the times are its estimate of a board's.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

class PassProgress {
public:
    // A command starts at `now` (ns); its passes cover `count` addresses from `first`.
    void Start(uint64_t now, uint32_t first, uint32_t count);
    // A pass starts over: the time left is judged by this pass alone.
    void NewPass(uint64_t now) { passStart_ = now; }
    // "45 %   0:12 gone   0:15 to go" at `address` (the routine's report: its block, low byte FF).
    std::string At(uint16_t address, uint64_t now) const;

private:
    uint64_t commandStart_ = 0, passStart_ = 0;
    uint32_t first_ = 0, count_ = 1;
};

// "0:07", "1:02:03".
std::string Duration(uint64_t nanoseconds);

// "1 µs", "0.5 µs": a port access.
std::string AccessTimeText(uint64_t nanoseconds);

// After a command on the bench, what a board would have taken: "On a board
// this takes about 12.3 s, as the bench estimates it at 1 µs per port access."
std::string BoardTimeText(uint64_t nanoseconds, uint64_t accessNanoseconds);

}  // namespace shell
