// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/PortSession.h"

#include <signal.h>

#include <atomic>

namespace device {
namespace {

// Releases the port however the scope is left.
struct Released {
    io::PortIo& port;
    ~Released() { port.Release(); }
};

std::atomic<int> heldStop{0};
static_assert(std::atomic<int>::is_always_lock_free);

void HoldStop(int signal) { heldStop.store(signal); }

// Ctrl-Z must not freeze a command with the socket powered: a terminal stop
// waits until the board is at rest and the port released, then takes effect.
// Output to the terminal from the background goes on meanwhile.
class TerminalStopsHeld {
public:
    TerminalStopsHeld() {
        heldStop.store(0);
        struct sigaction hold {};
        hold.sa_handler = HoldStop;
        sigemptyset(&hold.sa_mask);
        hold.sa_flags = SA_RESTART;
        sigaction(SIGTSTP, &hold, &tstp_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGTTOU, &ignore, &ttou_);
        sigaction(SIGTTIN, &ignore, &ttin_);
    }
    ~TerminalStopsHeld() {
        sigaction(SIGTTIN, &ttin_, nullptr);
        sigaction(SIGTTOU, &ttou_, nullptr);
        sigaction(SIGTSTP, &tstp_, nullptr);
        if (const int held = heldStop.exchange(0)) raise(held);
    }
    TerminalStopsHeld(const TerminalStopsHeld&) = delete;
    TerminalStopsHeld& operator=(const TerminalStopsHeld&) = delete;

private:
    struct sigaction tstp_ {}, ttou_ {}, ttin_ {};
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
// and the rest sequence itself is the first write.
void PortSession::BringUp() {
    if (shadowsSet_) board_.WriteShadows();
    if (!timerReady_) {
        timer_.TimerInit();
        timerReady_ = true;
    }
    rest_();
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
    TerminalStopsHeld held;
    CommandLock lock;
    if (const std::string path = port_.LockPath(portBase); !path.empty())
        if (std::string refused = lock.Take(path, io::kPortPatience, [this] { return Stopped(); }); !refused.empty())
            return refused;
    if (std::string reason = Claim(portBase); !reason.empty()) return Stopped() ? kStoppedBeforeStart : reason;
    Released released{port_};
    try {
        BringUp();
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
