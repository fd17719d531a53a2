// SPDX-License-Identifier: GPL-3.0-or-later
// The real parallel port, reached through the kernel's ppdev driver
// (/dev/parportN, for members of group lp and root; any port the kernel
// lists, no timer ports), or by direct I/O where the kernel lists no port
// (root or CAP_SYS_RAWIO, x86 only, the three standard ports; the timer ports
// too).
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

    std::string Claim(uint16_t portBase, const std::function<bool()>& stopped = {}) override;
    void Release() override;
    void PortOut(uint16_t port, uint16_t value) override;
    uint16_t PortIn(uint16_t port) override;
    void PortOutFromHandler(uint16_t port, uint8_t value) noexcept override;
    bool HasTimerPorts() const override { return true; }
    // Whether this processor has direct I/O at all.
    bool Available() const { return static_cast<bool>(permission_); }

private:
    Permission permission_;
    uint16_t base_ = 0;
    bool granted_ = false;
};

// Where direct I/O keeps its lock: a folder only root may write in, so that
// no other user can make the lock first and hold it.
inline constexpr const char* kDirectLockFolder = "/run";

// ppdev for every port the kernel lists, root's commands included: only the
// kernel's claim keeps its printer driver off the port while a command runs.
// Direct I/O for a standard port the kernel does not list. A claim that
// neither can make reports both reasons and what the user can do; a port
// that another program holds is reported as busy.
class HardwarePortIo : public PortIo {
public:
    HardwarePortIo() = default;
    // For tests: the kernel's calls of both back ends faked, and direct I/O's lock folder.
    HardwarePortIo(DirectPortIo::Permission permission, ParportPaths paths, PpdevCalls calls,
                   std::string directLockFolder = kDirectLockFolder)
        : direct_(std::move(permission)),
          ppdev_(std::move(paths), std::move(calls)),
          directLockFolder_(std::move(directLockFolder)) {}

    std::string Claim(uint16_t portBase, const std::function<bool()>& stopped = {}) override;
    void Release() override;
    void PortOut(uint16_t port, uint16_t value) override { active_->PortOut(port, value); }
    uint16_t PortIn(uint16_t port) override { return active_->PortIn(port); }
    void PortOutFromHandler(uint16_t port, uint8_t value) noexcept override { active_->PortOutFromHandler(port, value); }
    bool HasTimerPorts() const override { return active_->HasTimerPorts(); }
    // The device node of a port the kernel lists; for direct I/O, which only
    // root has, a lock file in the root-only folder; else none (no command
    // can reach the port).
    std::string LockPath(uint16_t portBase) const override;
    // Where the user chooses the port, for the failure texts: "the Port menu" (the
    // default) in the windows, the option on the command line.
    void PortChosenWith(std::string chooser) { chooser_ = std::move(chooser); }

private:
    DirectPortIo direct_;
    PpdevPortIo ppdev_;
    std::string directLockFolder_ = kDirectLockFolder;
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
