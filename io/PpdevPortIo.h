// SPDX-License-Identifier: GPL-3.0-or-later
// The parallel port through the kernel's ppdev driver (/dev/parportN, for
// members of the group lp): any port the kernel lists, port cards included,
// but no timer ports.
//
// The kernel gives a newly opened device its own initial port state (control
// register 0x0C: on the flash board, programming voltage applied) and writes
// a device's saved state to the port whenever that device claims it. So each
// port is opened once and kept open for the program's life, and claimed and
// released per command: from the second claim on, the kernel puts back this
// program's own last values. Nothing closes a device before the program ends
// but a claim that the kernel would otherwise finish later, unseen.
//
// The kernel runs every ppdev call of the machine under one lock, and a claim
// of a port that another holds sleeps in it: the wait for the port is the
// program's, on the kernel's record of the port's holder, and the claim comes
// when that record shows the port free.
#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <string>

#include "io/Parports.h"
#include "io/PortIo.h"

namespace io {

// The system calls the back end makes: the real ones, or a model of the
// kernel's driver in tests. Each returns -1 and sets errno on failure.
struct PpdevCalls {
    std::function<int(const char* path, int flags)> open;
    std::function<int(int fd, unsigned long request, void* arg)> ioctl;
    std::function<int(int fd)> close;
    static PpdevCalls System();
};

class PpdevPortIo : public PortIo {
public:
    explicit PpdevPortIo(ParportPaths paths = {}, PpdevCalls calls = PpdevCalls::System(),
                         std::chrono::milliseconds patience = kPortPatience)
        : paths_(std::move(paths)), calls_(std::move(calls)), patience_(patience) {}
    ~PpdevPortIo() override;
    PpdevPortIo(const PpdevPortIo&) = delete;
    PpdevPortIo& operator=(const PpdevPortIo&) = delete;

    // Waits at most `patience` for a port that another driver or program
    // holds, then says who holds it; gives up at once when `stopped` turns true.
    std::string Claim(uint16_t portBase, const std::function<bool()>& stopped = {}) override;
    void Release() override;
    void PortOut(uint16_t port, uint16_t value) override;
    uint16_t PortIn(uint16_t port) override;
    void PortOutFromHandler(uint16_t port, uint8_t value) noexcept override;
    bool HasTimerPorts() const override { return false; }
    // The port's device node, which only root and the group lp may open; empty
    // where this process may not open it (the claim then says why).
    std::string LockPath(uint16_t portBase) const override;

    // Why the last claim failed: no port there, no device node for it, the
    // device may not be opened by this user, another failure of the device,
    // another holder, a stop.
    enum class Refusal { None, NoPort, NoDevice, NoPermission, NoAccess, Busy, Interrupted };
    Refusal LastRefusal() const { return refusal_; }
    const ParportPaths& Paths() const { return paths_; }

private:
    struct Device {
        Parport port;
        int fd;
        // A claim was cut short: the kernel keeps the device waiting for the
        // port, and may have handed it over already.
        bool queued = false;
    };
    Device* Opened(const Parport& port, std::string& why);
    int ClaimNow(Device& device);
    std::string GiveUp(Device& device, Refusal refusal, std::string why);
    void Forget(const Device& device);
    [[noreturn]] void Lost(const char* what) const;

    ParportPaths paths_;
    PpdevCalls calls_;
    std::chrono::milliseconds patience_;
    std::list<Device> devices_;  // every port opened so far, each once
    const Device* claimed_ = nullptr;
    Refusal refusal_ = Refusal::None;
};

}  // namespace io
