// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/PortSession.h"

#include "device/BoardGuard.h"

namespace device {
namespace {

// Releases the port however the scope is left.
struct Released {
    io::PortIo& port;
    ~Released() { port.Release(); }
};

}  // namespace

std::string PortSession::Claim(uint16_t portBase) {
    if (std::string reason = port_.Claim(portBase, [this] { return Stopped(); }); !reason.empty()) return reason;
    board_.PortBase = portBase;
    return {};
}

// Whatever another program, the kernel or the board's own power-up left on
// the lines, this program's last port values go back first (the control
// register first: it carries the programming voltage), then the board is put
// at rest. Before the first rest the shadows hold nothing of this program's,
// and the rest sequence itself is the first write. The rest's writes are
// kept as they go out, for the guard's last resort.
void PortSession::BringUp() {
    if (shadowsSet_) board_.WriteShadows();
    if (!timerReady_) {
        timer_.TimerInit();
        timerReady_ = true;
    }
    board_.RecordWrites(&restWrites_);
    restWrites_ = {};
    try {
        rest_();
    } catch (...) {
        board_.RecordWrites(nullptr);
        throw;
    }
    board_.RecordWrites(nullptr);
    shadowsSet_ = true;
}

void PortSession::Prepare(uint16_t portBase) {
    CommandLock lock;
    const std::string path = port_.LockPath(portBase);
    // Another program's command runs there: leave its board alone, the first command rests it.
    if (!path.empty() && !lock.Take(path, std::chrono::milliseconds(0)).empty()) return;
    if (!Claim(portBase).empty()) return;  // the first command will tell why
    Released released{port_};
    try {
        BringUp();
    } catch (const io::PortError&) {
        // the first command will tell
    }
}

std::string PortSession::Run(uint16_t portBase, const std::function<void()>& command) {
    if (Stopped()) return kStoppedBeforeStart;
    // From here to the port's release every way out of the process rests the board.
    BoardHold hold(Stop(), port_);
    CommandLock lock;
    if (const std::string path = port_.LockPath(portBase); !path.empty())
        if (std::string refused = lock.Take(path, io::kPortPatience, [this] { return Stopped(); }); !refused.empty())
            return refused;
    if (std::string reason = Claim(portBase); !reason.empty()) return Stopped() ? kStoppedBeforeStart : reason;
    Released released{port_};
    try {
        BringUp();
        hold.RestIs(restWrites_);
        if (Stopped()) return kStoppedBeforeStart;
        command();
    } catch (const io::PortError& lost) {
        std::string text = lost.what();
        try {
            rest_();
            text += "\nThe command was cut short; the board is at rest.";
        } catch (const io::PortError&) {
            text += "\nThe command was cut short, and the board could not be put at rest: switch the board off "
                    "before you take the chip out of its socket.";
        }
        return text;
    } catch (...) {
        try {
            rest_();
        } catch (...) {
            // the first error is the one to report
        }
        throw;
    }
    return {};
}

}  // namespace device
