// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window needs of a program's device layer and its board: the
// entries the command frame calls, and the port, timer and board that the
// start-up sequence prepares.
#pragma once

#include <string>
#include <vector>

#include "device/LineTest.h"
#include "device/Progress.h"
#include "io/Parports.h"
#include "io/PortIo.h"
#include "io/Timer.h"
#include "io/Unitio.h"

namespace shell {

// Each entry reads the selected device from the application state, runs to
// completion with the port claimed, returns its outcome as the text to show
// ("OK" or the message) and leaves the board at rest.
class DeviceLayer {
public:
    virtual ~DeviceLayer() = default;
    virtual std::string BlankCheckDevice(device::ProgressSink& progress) = 0;
    virtual std::string ReadDevice(device::ProgressSink& progress) = 0;
    virtual std::string WriteDevice(device::ProgressSink& progress) = 0;
    virtual std::string VerifyDevice(device::ProgressSink& progress) = 0;
    virtual std::string EraseDevice(device::ProgressSink&) { return "This programmer has no Erase command"; }
    virtual std::string ReadSignature(device::ProgressSink&) { return "This programmer reads no signature"; }
    // Software data protection switched on, or off.
    virtual std::string ProtectDevice(device::ProgressSink&) { return "This programmer has no protection commands"; }
    virtual std::string UnprotectDevice(device::ProgressSink&) { return "This programmer has no protection commands"; }
    // Whether a result of ReadDevice, though not "OK", leaves the chip's bytes
    // in the buffer: they are in doubt, and the text says why (a locked chip
    // reads one value at every address).
    virtual bool ReadInDoubt(const std::string&) const { return false; }
    // The board values the program starts with, before the board is touched.
    virtual void StartUpBoard() {}
    // The socket's rest state.
    virtual void BoardIdle() = 0;
    // The first rest after start-up.
    virtual void RestAtStart() { BoardIdle(); }
    // The line test's walk over the socket of the selected device; none for a
    // board without one.
    virtual const device::SocketWalk* LinesOfSocket() const { return nullptr; }
};

// The board side of a program: the port back end, the timer and the board
// registers over it, and the device layer, once the program has one.
struct Hardware {
    io::PortIo& port;
    io::Timer& timer;
    io::Board& board;
    DeviceLayer* device = nullptr;
    // The parallel ports the kernel lists besides the three standard ones:
    // port cards, offered in the Port menu.
    std::vector<io::Parport> cards = {};
    // The virtual bench: its clock's times are its estimate of a board's.
    bool bench = false;
};

}  // namespace shell
