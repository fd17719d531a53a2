// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux kernel's ppdev driver over one bench port, as far as a program
// meets it through open, ioctl and close on /dev/parportN:
// - a newly opened device starts with the parallel-port driver's initial
//   state, control register 0x0C, and the kernel writes a device's saved
//   control value to the port each time that device claims it;
// - a release saves the port's control value into the device; the data
//   register is neither saved nor restored;
// - a claim while another device holds the port sleeps until that one
//   releases it, or until a signal comes (EINTR); a device whose wait was
//   cut short stays on the wait list and is handed the port when it comes free;
// - the register calls need the port claimed (EINVAL otherwise), and take
//   only the low four bits of a control value;
// - any call can be made to fail.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "io/PpdevPortIo.h"
#include "sim/Bench.h"

namespace test {

class KernelParport {
public:
    // The kernel's initial control value for a new device.
    static constexpr uint8_t kInitialControl = 0x0C;

    KernelParport(sim::Bench& port, uint16_t base, std::string device);
    ~KernelParport();
    KernelParport(const KernelParport&) = delete;
    KernelParport& operator=(const KernelParport&) = delete;

    io::PpdevCalls Calls();

    // Another driver takes the port (the printer driver lp printing), and
    // gives it back; its release hands the port to the first waiter.
    void HeldByAnother();
    void ReleasedByAnother();

    // A call of `request` (PPCLAIM, PPWDATA, ..., or kOpen) fails with `error`:
    // the one after the next `after` calls, or from then on every one.
    static constexpr unsigned long kOpen = 0;
    void Fail(unsigned long request, int error, long after = 0, bool forever = false) {
        failures_[request] = {error, after, forever};
    }

    int Opens() const { return opens_; }
    // The control value the kernel wrote to the port at each claim, in order.
    const std::vector<uint8_t>& Restored() const { return restored_; }
    int OpenDevices() const { return static_cast<int>(devices_.size()); }
    // Devices of this model waiting for the port.
    int Waiting() const;

private:
    struct Device {
        uint8_t control = kInitialControl;  // the saved state
        bool claimed = false;
        bool waiting = false;
    };
    static constexpr int kAnother = -1;

    int Open(const char* path);
    int Ioctl(int fd, unsigned long request, void* arg);
    int Close(int fd);
    int Claim(int fd, Device& device);
    void Give(int fd);
    void ReleasePort();
    bool Fails(unsigned long request);

    sim::Bench& port_;
    uint16_t base_;
    std::string device_;
    std::map<int, Device> devices_;
    std::optional<int> holder_;  // the fd that has the port, or kAnother
    uint8_t control_ = 0;        // what the port's control register holds
    std::vector<int> waitList_;
    int nextFd_ = 100;
    int opens_ = 0;
    int wake_[2] = {-1, -1};  // a release wakes a sleeping claim
    struct Failure {
        int error;
        long after;
        bool forever;
    };
    std::map<unsigned long, Failure> failures_;
    std::vector<uint8_t> restored_;
};

}  // namespace test
