// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/PpdevPortIo.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <linux/parport.h>
#include <linux/ppdev.h>

#include "io/PortTable.h"
#include "io/PpdevClaim.h"

namespace io {
namespace {

// How often the wait looks at the kernel's record of the port's holder: a
// stop ends the wait within this.
constexpr std::chrono::milliseconds kRecordRead{10};

// The longest a claim that lost the race for a port sleeps in the kernel,
// holding every other ppdev call of the machine back.
constexpr std::chrono::milliseconds kClaimBackstop{20};

std::string Named(const Parport& port) {
    return "The parallel port at " + PortAddressText(port.base) + " (" + port.device + ")";
}

// Who holds the port, and what the user can do about it.
std::string BusyText(const Parport& port, const ParportPaths& paths, std::chrono::milliseconds patience) {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(patience.count()) / 1000);
    const std::string waited = " did not come free within " + std::string(seconds) + " s";
    const auto holder = ParportHolder(port.number, paths);
    if (holder && holder->starts_with("lp"))
        return Named(port) + " is held by the kernel's printer driver (" + *holder + ") and" + waited +
               ".\nLet any printing on it finish, or unload the printer driver (sudo modprobe -r lp), then try again.";
    if (holder && holder->starts_with("ppdev"))
        return Named(port) + " is held by another program that uses " + port.device + " and" + waited +
               ".\n'fuser -v " + port.device + "' shows which; let it finish or end it, then try again.";
    if (holder)
        return Named(port) + " is held by the kernel driver " + *holder + " and" + waited +
               ".\nUnload that driver, or let it finish, then try again.";
    return Named(port) + waited + ": another program or driver (for example the printer driver lp) holds it.\n"
           "Let it finish, or unload the printer driver (sudo modprobe -r lp), then try again.";
}

}  // namespace

PpdevCalls PpdevCalls::System() {
    return {[](const char* path, int flags) { return ::open(path, flags); },
            [](int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); },
            [](int fd) { return ::close(fd); }};
}

PpdevPortIo::~PpdevPortIo() {
    Release();
    for (const Device& device : devices_) calls_.close(device.fd);
}

PpdevPortIo::Device* PpdevPortIo::Opened(const Parport& port, std::string& why) {
    for (Device& device : devices_)
        if (device.port == port) return &device;
    const int fd = calls_.open(port.device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        why = port.device + ": " + std::strerror(error);
        errno = error;  // for the caller's judgement
        return nullptr;
    }
    return &devices_.emplace_back(Device{port, fd});
}

void PpdevPortIo::Forget(const Device& device) {
    calls_.close(device.fd);
    devices_.remove_if([&](const Device& d) { return &d == &device; });
}

// The kernel hands the port over inside the claim and restores the device's
// saved control value (0x0C for a new one) before it looks for a signal: a
// claim cut short may hold the port all the same. The kernel's claim returns
// at once for a device that holds the port, so a claim that was cut short is
// finished by claiming again: closing the device instead would release the
// port with that value on the lines.
int PpdevPortIo::ClaimNow(Device& device) {
    const int error =
        ClaimWithBackstop([&] { return calls_.ioctl(device.fd, PPCLAIM, nullptr); }, kClaimBackstop);
    device.queued = error == EINTR;
    return error;
}

// A device whose cut-short claim the kernel still keeps waiting would be
// handed the port later, with its saved control value, and hold it with no
// command to rest the board: closing it is the one way off the wait list.
// Any other device stays open, so that its next claim restores this
// program's values, not the kernel's.
std::string PpdevPortIo::GiveUp(Device& device, Refusal refusal, std::string why) {
    if (device.queued) Forget(device);
    refusal_ = refusal;
    return why;
}

std::string PpdevPortIo::Claim(uint16_t portBase, const std::function<bool()>& stopped) {
    Release();
    refusal_ = Refusal::None;
    const auto port = ParportAt(portBase, paths_);
    if (!port) {
        refusal_ = Refusal::NoPort;
        return "no parallel port of this system is at " + PortAddressText(portBase) + " (" + paths_.proc + ")";
    }
    std::string why;
    Device* device = Opened(*port, why);
    if (!device) {
        const int error = errno;
        refusal_ = error == EACCES || error == EPERM                     ? Refusal::NoPermission
                   : error == ENOENT || error == ENXIO || error == ENODEV ? Refusal::NoDevice
                                                                          : Refusal::NoAccess;
        return why;
    }
    const auto giveUp = std::chrono::steady_clock::now() + patience_;
    for (;;) {
        // No record (an unknown holder) is tried as a free port: the backstop keeps that claim short.
        const auto holder = ParportHolder(port->number, paths_);
        if (!holder || (device->queued && holder->starts_with("ppdev"))) {
            const int error = ClaimNow(*device);
            if (error == 0) {
                claimed_ = device;
                return {};
            }
            if (error != EINTR)
                return GiveUp(*device, Refusal::NoAccess, port->device + ": claim: " + std::strerror(error));
        }
        if (stopped && stopped())
            return GiveUp(*device, Refusal::Interrupted, "the wait for " + port->device + " was stopped");
        if (std::chrono::steady_clock::now() >= giveUp)
            return GiveUp(*device, Refusal::Busy, BusyText(*port, paths_, patience_));
        std::this_thread::sleep_for(kRecordRead);
    }
}

std::string PpdevPortIo::LockPath(uint16_t portBase) const {
    const auto port = ParportAt(portBase, paths_);
    if (!port) return {};
    struct stat node {};
    if (stat(port->device.c_str(), &node) != 0 || !S_ISCHR(node.st_mode) ||
        faccessat(AT_FDCWD, port->device.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
        return {};
    return port->device;
}

void PpdevPortIo::Release() {
    if (!claimed_) return;
    const Device* device = claimed_;
    claimed_ = nullptr;
    if (calls_.ioctl(device->fd, PPRELEASE, nullptr) != 0) Forget(*device);  // closing releases it too
}

void PpdevPortIo::Lost(const char* what) const {
    throw PortError(Named(claimed_->port) + " stopped answering: " + what + " failed: " + std::strerror(errno) + ".");
}

void PpdevPortIo::PortOut(uint16_t port, uint16_t value) {
    if (!claimed_) return;
    unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    const uint16_t base = claimed_->port.base;
    if (port == base && calls_.ioctl(claimed_->fd, PPWDATA, &byte) != 0) Lost("writing its data register");
    if (port == base + 2 && calls_.ioctl(claimed_->fd, PPWCONTROL, &byte) != 0) Lost("writing its control register");
}

// The claimed device's descriptor is a plain int, and ioctl a system call.
void PpdevPortIo::PortOutFromHandler(uint16_t port, uint8_t value) noexcept {
    const Device* device = claimed_;
    if (!device) return;
    unsigned char byte = value;
    if (port == device->port.base) calls_.ioctl(device->fd, PPWDATA, &byte);
    if (port == device->port.base + 2) calls_.ioctl(device->fd, PPWCONTROL, &byte);
}

uint16_t PpdevPortIo::PortIn(uint16_t port) {
    unsigned char byte = 0xFF;
    if (!claimed_) return byte;
    const uint16_t base = claimed_->port.base;
    if (port == base && calls_.ioctl(claimed_->fd, PPRDATA, &byte) != 0) Lost("reading its data register");
    if (port == base + 1 && calls_.ioctl(claimed_->fd, PPRSTATUS, &byte) != 0) Lost("reading its status register");
    return byte;
}

}  // namespace io
