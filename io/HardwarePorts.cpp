#include "io/HardwarePorts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/PortTable.h"
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define CQ_DIRECT_IO 1
#endif

namespace io {
namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string PortAccessFailure(uint16_t portBase, const std::string& directReason, const std::string& ppdevReason) {
    return "Cannot reach the parallel port at " + PortAddressText(portBase) + ".\n\n" + "Direct I/O: " + directReason +
           "\n" + "ppdev: " + ppdevReason + "\n\n" +
           "Add your user to the group lp (sudo adduser $USER lp, then log in again) so that the port can be "
           "used through /dev/parport, or run the program as root. Check that the port chosen in the Port menu "
           "is the one the board is on.";
}

// Direct I/O.

DirectPortIo::DirectPortIo() {
#if CQ_DIRECT_IO
    permission_ = [](unsigned long from, unsigned long count, int on) { return ioperm(from, count, on); };
#endif
}

std::string DirectPortIo::Claim(uint16_t portBase) {
    if (!permission_) return "not available on this processor";
    if (granted_ && portBase == base_) return {};
    Release();  // another base: the old range goes back before the new one is asked for
    if (permission_(portBase, 3, 1) != 0) return SystemError("ioperm " + PortAddressText(portBase));
    if (permission_(kTimerCountPort, 2, 1) != 0 || permission_(kSystemControlPort, 1, 1) != 0) {
        const std::string reason = SystemError("ioperm of the timer ports");
        permission_(portBase, 3, 0);
        permission_(kTimerCountPort, 2, 0);
        return reason;
    }
    base_ = portBase;
    granted_ = true;
    return {};
}

void DirectPortIo::Release() {
    if (!granted_) return;
    permission_(base_, 3, 0);
    permission_(kTimerCountPort, 2, 0);
    permission_(kSystemControlPort, 1, 0);
    granted_ = false;
}

void DirectPortIo::PortOut(uint16_t port, uint16_t value) {
#if CQ_DIRECT_IO
    if (granted_) outb(static_cast<unsigned char>(value & 0xFF), port);
#else
    (void)port, (void)value;
#endif
}

uint16_t DirectPortIo::PortIn(uint16_t port) {
#if CQ_DIRECT_IO
    if (granted_) return inb(port);
#else
    (void)port;
#endif
    return 0xFF;
}

// Either.

std::string HardwarePortIo::Claim(uint16_t portBase) {
    // A port card's range may hold anything else too: only the standard ports are opened up directly.
    std::string direct = "only for LPT-1 to LPT-3 (0x378, 0x278, 0x3BC)";
    if (PortByBase(portBase)) direct = direct_.Claim(portBase);
    if (direct.empty()) {
        active_ = &direct_;
        return {};
    }
    const std::string ppdev = ppdev_.Claim(portBase);
    if (ppdev.empty()) {
        active_ = &ppdev_;
        return {};
    }
    using Refusal = PpdevPortIo::Refusal;
    if (ppdev_.LastRefusal() == Refusal::Busy || ppdev_.LastRefusal() == Refusal::Interrupted) return ppdev;
    return PortAccessFailure(portBase, direct, ppdev);
}

std::string HardwarePortIo::LockName(uint16_t portBase) const {
    return "corvina-quillon-port-" + PortAddressText(portBase);
}

void HardwarePortIo::Release() {
    direct_.Release();
    ppdev_.Release();
}

}  // namespace io
