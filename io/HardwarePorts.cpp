// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/HardwarePorts.h"

#include <unistd.h>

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

// Appends the text of the current errno, so it must be called right after the failing call, before
// anything else can change errno.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string PortAccessFailure(const PortFailure& f) {
    using Refusal = PpdevPortIo::Refusal;
    const std::string at = PortAddressText(f.base);
    const std::string reasons = "\n\nDirect I/O: " + f.direct + "\nppdev: " + f.ppdev;
    std::string text = "Cannot reach the parallel port at " + at;
    // With no port at that base, the text lists what the kernel has instead, such as "It has
    // parport0 at 0x378, parport1 at 0xD010."
    if (f.refusal == Refusal::NoPort) {
        std::string ports;
        for (const Parport& port : f.listed)
            ports += (ports.empty() ? "" : ", ") + ("parport" + std::to_string(port.number)) + " at " + PortAddressText(port.base);
        text += ": the system has no parallel port there. ";
        text += f.listed.empty() ? "It has none: no driver has found one." : "It has " + ports + ".";
        text += "\n\nChoose the board's port with " + f.chooser + ".";
        if (f.listed.empty()) {
            text += " If the port is there, load its driver (sudo modprobe parport_pc).";
            // Root is suggested only for a standard port, the only kind that direct I/O opens.
            if (PortByBase(f.base))
                text += " Where no driver takes it, running as root is the one way left: it reaches " + at + " directly.";
        }
        return text + reasons;
    }
    if (f.refusal == Refusal::NoDevice)
        return text + ": the system has the port, but not its device for programs.\n\nLoad the ppdev driver "
                      "(sudo modprobe ppdev), then try again." + reasons;
    if (f.refusal == Refusal::NoPermission)
        return text + ": this user may not use the port's device.\n\nAdd your user to the group lp (sudo adduser $USER lp), "
                      "then log out and in again." + reasons;
    return text + "." + reasons + "\n\nCheck that the port chosen with " + f.chooser + " is the one the board is on.";
}

// Direct I/O.

DirectPortIo::DirectPortIo() {
#if CQ_DIRECT_IO
    permission_ = [](unsigned long from, unsigned long count, int on) { return ioperm(from, count, on); };
#endif
}

std::string DirectPortIo::Claim(uint16_t portBase, const std::function<bool()>&) {
    // The default constructor leaves this empty off x86, so no grant is ever asked for there.
    if (!permission_) return "not available on this processor";
    // Claiming the base already held changes nothing, so repeated commands on one port keep their
    // grant.
    if (granted_ && portBase == base_) return {};
    Release();  // another base: the old range goes back before the new one is asked for
    // Three ports from the base: 0x378 grants 0x378 to 0x37A.
    if (permission_(portBase, 3, 1) != 0) return SystemError("ioperm " + PortAddressText(portBase));
    // A count of 2 from 0x42 also covers the mode port 0x43; if either timer grant fails, the
    // parallel range is given back too, so a failed claim holds nothing.
    if (permission_(kTimerCountPort, 2, 1) != 0 || permission_(kSystemControlPort, 1, 1) != 0) {
        const std::string reason = SystemError("ioperm of the timer ports");
        permission_(portBase, 3, 0);
        permission_(kTimerCountPort, 2, 0);
        return reason;
    }
    // The base and the grant are recorded only once all three ranges are held, and Release relies
    // on that flag.
    base_ = portBase;
    granted_ = true;
    return {};
}

void DirectPortIo::Release() {
    // Without a grant nothing is revoked, so Release may be called twice or before any Claim.
    if (!granted_) return;
    permission_(base_, 3, 0);
    permission_(kTimerCountPort, 2, 0);
    permission_(kSystemControlPort, 1, 0);
    granted_ = false;
}

void DirectPortIo::PortOut(uint16_t port, uint16_t value) {
#if CQ_DIRECT_IO
    // Without a grant the byte is dropped.
    if (granted_) outb(static_cast<unsigned char>(value & 0xFF), port);
#else
    (void)port, (void)value;
#endif
}

void DirectPortIo::PortOutFromHandler(uint16_t port, uint8_t value) noexcept {
    // Only base and base+2 pass; any other port, the timer's included, is ignored when writing
    // from a handler.
    if (port == base_ || port == base_ + 2) PortOut(port, value);  // outb: one instruction
}

uint16_t DirectPortIo::PortIn(uint16_t port) {
#if CQ_DIRECT_IO
    if (granted_) return inb(port);
#else
    (void)port;
#endif
    // Without a grant, or off x86, every read gives 0xFF.
    return 0xFF;
}

// Either.

std::string HardwarePortIo::Claim(uint16_t portBase, const std::function<bool()>& stopped) {
    // Kept as direct I/O's reason when the kernel lists the port, since direct I/O is then not
    // tried.
    std::string direct = "not used for a port the system has: ppdev's claim keeps the printer driver off it";
    if (!ParportAt(portBase, ppdev_.Paths())) {
        // A port card's range may hold anything else too: only the standard ports are opened up directly.
        direct = PortByBase(portBase) ? direct_.Claim(portBase) : "only for LPT-1 to LPT-3 (0x378, 0x278, 0x3BC)";
        if (direct.empty()) {
            active_ = &direct_;
            return {};
        }
    }
    const std::string ppdev = ppdev_.Claim(portBase, stopped);
    if (ppdev.empty()) {
        active_ = &ppdev_;
        return {};
    }
    using Refusal = PpdevPortIo::Refusal;
    // A busy or interrupted claim returns ppdev's own text, without the failure advice.
    if (ppdev_.LastRefusal() == Refusal::Busy || ppdev_.LastRefusal() == Refusal::Interrupted) return ppdev;
    return PortAccessFailure({portBase, direct, ppdev, ppdev_.LastRefusal(), ListParports(ppdev_.Paths()), chooser_});
}

std::string HardwarePortIo::LockPath(uint16_t portBase) const {
    if (ParportAt(portBase, ppdev_.Paths())) return ppdev_.LockPath(portBase);
    // A direct lock exists only for a standard port, on a processor with direct I/O, in a process
    // whose effective user is root.
    if (!PortByBase(portBase) || !direct_.Available() || geteuid() != 0) return {};
    // With the default folder, port 0x378 gives "/run/corvina-quillon-port-0x378.lock".
    return directLockFolder_ + "/corvina-quillon-port-" + PortAddressText(portBase) + ".lock";
}

void HardwarePortIo::Release() {
    // Both back ends are released, whichever one was active.
    direct_.Release();
    ppdev_.Release();
}

}  // namespace io
