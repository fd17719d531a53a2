// SPDX-License-Identifier: GPL-3.0-or-later
// Running one device command on the board: the machine-wide lock for the
// board taken, the port claimed, this program's port values written back and
// the board put at rest before anything else (a board switched on late, or
// left in any state by another program, is never powered as it is), the
// command run, the board at rest again on every abnormal way out, and the
// port released. The window's frame and the command line use it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device/CommandLock.h"
#include "device/Stop.h"
#include "io/PortIo.h"
#include "io/LastResort.h"
#include "io/Unitio.h"

namespace device {

class PortSession {
public:
    // `rest` puts the socket into its rest state as the start-up does (the
    // device layer's BoardIdle, and what else the socket wants).
    PortSession(io::PortIo& port, io::Board& board, std::function<void()> rest)
        : port_(port), board_(board), rest_(std::move(rest)) {}

    // The stop the routines hear, and the signals while a command runs: one
    // requested while a command waits for the board or the port ends the wait,
    // and the command does not begin. The session has its own until given one.
    void StopOn(StopRequest* stop) { stop_ = stop; }
    const StopRequest& Stopping() const { return stop_ ? *stop_ : ownStop_; }

    // Start-up: the board at rest, when the port can be had at once;
    // otherwise quietly nothing, and the first command does it.
    void Prepare(uint16_t portBase);

    // Runs `command` with the port at `portBase` claimed and the board at
    // rest. Empty when it ran; otherwise why not (the board busy, the port
    // not to be had, a stop before it began: nothing was touched), or why it
    // was cut short (the port stopped answering).
    std::string Run(uint16_t portBase, const std::function<void()>& command);

private:
    std::string Claim(uint16_t portBase);
    void BringUp();
    StopRequest& Stop() { return stop_ ? *stop_ : ownStop_; }
    bool Stopped() { return Stop().Requested(); }

    io::PortIo& port_;
    io::Board& board_;
    std::function<void()> rest_;
    StopRequest* stop_ = nullptr;
    StopRequest ownStop_;
    io::RestWrites restWrites_;  // the last rest's port writes
    bool shadowsSet_ = false;  // the shadows hold values this program wrote
};

}  // namespace device
