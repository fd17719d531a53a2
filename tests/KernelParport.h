// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux kernel's ppdev driver over one bench port, as far as a program
// meets it through open, ioctl and close on /dev/parportN:
// - every ioctl of every device runs under one lock, the driver's, so a call
//   waits while another call, of any program, is inside;
// - a newly opened device starts with the parallel-port driver's initial
//   state, control register 0x0C, and the kernel writes a device's saved
//   control value to the port each time that device claims it;
// - a release saves the port's control value into the device; the data
//   register is neither saved nor restored;
// - a claim while another device holds the port sleeps, inside the driver's
//   lock, until that one releases it, or until a signal comes (EINTR); a
//   device whose wait was cut short stays on the wait list and is handed the
//   port when it comes free; a claim by a device that holds the port
//   returns at once;
// - a signal that comes with the handover cuts the claim short all the same:
//   the device holds the port, and the call says EINTR;
// - the kernel's record of the port's holder (devices/active) names the
//   holder ("ppdev0", "lp0") or "none";
// - the register calls need the port claimed (EINVAL otherwise), and take
//   only the low four bits of a control value;
// - any call can be made to fail.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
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

    // `record`: the file the kernel's record of the holder is kept in; none
    // for a kernel that keeps none.
    KernelParport(sim::Bench& port, uint16_t base, std::string device, std::string record = {});
    ~KernelParport();
    KernelParport(const KernelParport&) = delete;
    KernelParport& operator=(const KernelParport&) = delete;

    io::PpdevCalls Calls();

    // Another driver takes the port (the printer driver lp printing), and
    // gives it back; its release hands the port to the first waiter.
    void HeldByAnother(const std::string& name = "lp0");
    void ReleasedByAnother();
    // The race: another driver takes the port just as the next claim comes,
    // after the program looked at the record; with `givenBack`, it lets go
    // while the claim sleeps, handing the port over.
    void TakenAtNextClaim(const std::string& name = "lp0", bool givenBack = false);
    // A signal comes with the next handover to a sleeping claim.
    void SignalAtHandover();

    // A call of `request` (PPCLAIM, PPWDATA, ..., or kOpen) fails with `error`:
    // the one after the next `after` calls, or from then on every one.
    static constexpr unsigned long kOpen = 0;
    void Fail(unsigned long request, int error, long after = 0, bool forever = false) {
        const std::lock_guard held(state_);
        failures_[request] = {error, after, forever};
    }

    int Opens() const;
    // The control value the kernel wrote to the port at each claim, in order.
    std::vector<uint8_t> Restored() const;
    int OpenDevices() const;
    // Devices of this model waiting for the port.
    int Waiting() const;
    // As the record names the holder.
    std::string Holder() const;
    // Claims that slept inside the driver's lock, holding every other call back.
    int ClaimsThatSlept() const;
    // Claims made while one of the stop signals (SIGINT, SIGTERM, SIGHUP,
    // SIGQUIT) could have cut them short.
    int ClaimsOpenToStops() const;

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
    int Claim(int fd, std::unique_lock<std::mutex>& state);
    void Give(int fd);
    void ReleasePort();
    void Record(const std::string& holder);
    bool Fails(unsigned long request);

    sim::Bench& port_;
    uint16_t base_;
    std::string device_;
    std::string record_;
    std::string ppdevName_;  // as the kernel names a device of this port
    std::mutex driver_;      // the one lock of every ioctl
    mutable std::mutex state_;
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
    std::optional<std::string> takenAtNextClaim_;
    bool givenBack_ = false;
    bool signalAtHandover_ = false;
    int slept_ = 0;
    int openToStops_ = 0;
};

}  // namespace test
