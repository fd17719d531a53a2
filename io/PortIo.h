// SPDX-License-Identifier: GPL-3.0-or-later
// Byte access to I/O ports, and the clock that the timer falls back on. The
// hardware back ends and the virtual bench implement these.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace io {

// The PC's interval timer ports: channel 2 count, mode/command, system control.
inline constexpr uint16_t kTimerCountPort = 0x42;
inline constexpr uint16_t kTimerModePort = 0x43;
inline constexpr uint16_t kSystemControlPort = 0x61;

// How long a command waits for a port, or a board, that another program holds.
inline constexpr std::chrono::milliseconds kPortPatience{2000};

// A port that stopped answering in the middle of a command (a read or write
// call the system refused): the command ends at once, with this text.
class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PortIo {
public:
    virtual ~PortIo() = default;

    // Gets access to the parallel port at `portBase` (and the timer ports where
    // the back end reaches them) for one device command. Empty on success,
    // otherwise the reason, for the user. A wait for a port that another
    // holds ends early when `stopped` turns true.
    virtual std::string Claim(uint16_t portBase, const std::function<bool()>& stopped = {}) = 0;
    virtual void Release() = 0;

    // The low byte is written; zero-extended. Both throw PortError when the
    // system refuses the call.
    virtual void PortOut(uint16_t port, uint16_t value) = 0;
    virtual uint16_t PortIn(uint16_t port) = 0;
    // A write from a signal handler or a process that is ending: async-signal-
    // safe calls only, nothing thrown. By default the ordinary write, for the
    // bench, whose model runs in the process anyway.
    virtual void PortOutFromHandler(uint16_t port, uint8_t value) noexcept;
    virtual bool HasTimerPorts() const = 0;
    // The absolute path of what to flock while a command runs on the port at
    // `portBase`, so that no second program drives the board meanwhile; empty
    // where no other program can reach it.
    virtual std::string LockPath(uint16_t) const { return {}; }
};

// Monotonic time in nanoseconds, and a busy wait on it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t Now() = 0;
    virtual void WaitUntil(uint64_t nanoseconds) = 0;
};

// The system's monotonic clock.
class SteadyClock : public Clock {
public:
    uint64_t Now() override;
    void WaitUntil(uint64_t nanoseconds) override;
};

}  // namespace io
