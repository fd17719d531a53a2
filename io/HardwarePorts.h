// SPDX-License-Identifier: GPL-3.0-or-later
// The real parallel port, reached either by direct I/O (root or CAP_SYS_RAWIO,
// x86 only, the three standard ports; the timer ports too) or through the
// kernel's ppdev driver (/dev/parportN, for members of group lp; any port the
// kernel lists, no timer ports).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "io/PortIo.h"
#include "io/PpdevPortIo.h"

namespace io {

class DirectPortIo : public PortIo {
public:
    // The kernel's grant of a range of ports, as ioperm(2): 0 when done.
    using Permission = std::function<int(unsigned long from, unsigned long count, int on)>;

    DirectPortIo();  // ioperm on x86, none elsewhere
    // For tests: the calls go to `permission` (then send nothing: the bytes
    // would go to the real ports).
    explicit DirectPortIo(Permission permission) : permission_(std::move(permission)) {}

    std::string Claim(uint16_t portBase) override;
    void Release() override;
    void PortOut(uint16_t port, uint16_t value) override;
    uint16_t PortIn(uint16_t port) override;
    void PortOutFromHandler(uint16_t port, uint8_t value) noexcept override;
    bool HasTimerPorts() const override { return true; }

private:
    Permission permission_;
    uint16_t base_ = 0;
    bool granted_ = false;
};

// Direct I/O where the process may and the port is a standard one, else
// ppdev. A claim that neither can make reports both reasons and what the
// user can do; a port that another program holds is reported as busy.
class HardwarePortIo : public PortIo {
public:
    HardwarePortIo() = default;
    // For tests: the kernel's calls of both back ends faked.
    HardwarePortIo(DirectPortIo::Permission permission, ParportPaths paths, PpdevCalls calls)
        : direct_(std::move(permission)), ppdev_(std::move(paths), std::move(calls)) {}

    std::string Claim(uint16_t portBase) override;
    void Release() override;
    void PortOut(uint16_t port, uint16_t value) override { active_->PortOut(port, value); }
    uint16_t PortIn(uint16_t port) override { return active_->PortIn(port); }
    void PortOutFromHandler(uint16_t port, uint8_t value) noexcept override { active_->PortOutFromHandler(port, value); }
    bool HasTimerPorts() const override { return active_->HasTimerPorts(); }
    std::string LockName(uint16_t portBase) const override;
    // Where the user chooses the port, for the failure texts: "the Port menu" (the
    // default) in the windows, the option on the command line.
    void PortChosenWith(std::string chooser) { chooser_ = std::move(chooser); }

private:
    DirectPortIo direct_;
    PpdevPortIo ppdev_;
    PortIo* active_ = &direct_;
    std::string chooser_ = "the Port menu";
};

// Why neither back end reached the port.
struct PortFailure {
    uint16_t base;
    std::string direct;                     // direct I/O's reason
    std::string ppdev;                      // ppdev's reason
    PpdevPortIo::Refusal refusal;           // and its kind
    std::vector<Parport> listed;            // the ports the system has
    std::string chooser;                    // where the user chooses the port
};

// The text shown when no back end reaches the port: the cause, and what the
// user can do about it (root only where nothing else is left), then both reasons.
std::string PortAccessFailure(const PortFailure& failure);

}  // namespace io
